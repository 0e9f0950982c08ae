// The snapshot applier and the kill report: the server's periodic view of the match and its deaths.
#include "game/Juego.h"

#include "platform/scene/Time.h"

#include <algorithm>
#include <set>

// Sections: snapshot, kill report.

// --- Snapshot ---
void Juego::Estado_(const MsgEstado& m) {
    // 1. Round clock, aliens left, wave.
    SegundosRestantes = m.segundos;
    EnemigosQuedan = m.quedan;
    if (m.oleada > 0) oleada = m.oleada;

    // 2. TODO(remotes): JugadorRemoto::Reloj(m.ts) estimates the server clock (ts <= 0 is ignored).

    // 3. Players, complete entries only. Unknown ids wait for the roster.
    if (m.j) {
        const std::vector<float>& j = *m.j;
        for (size_t b = 0; b + MsgEstado::PasoJ <= j.size(); b += MsgEstado::PasoJ) {
            int id = Msg::Entero(j[b]);
            if (id == MiId) {
                if (!Local.EnAvion && !Espectador && !Espectando) {
                    Local.Vida = j[b + 8];
                    Local.Escudo = j[b + 9];
                }
                continue;
            }
            RemotoEstado* r = Remoto(id);
            if (!r) continue;
            // TODO(remotes): JugadorRemoto::Estado replays these samples smoothly.
            r->Posicion = vec3(j[b + 1], j[b + 2], j[b + 3]);
            r->Yaw = j[b + 4];
            r->Pitch = j[b + 5];
            int arma = Msg::Entero(j[b + 6]);
            if (DefArma::EsDeMano(arma)) r->ArmaTipo = arma;
            r->Anim = Msg::Entero(j[b + 7]);
            r->Vida = j[b + 8];
            r->Escudo = j[b + 9];
            r->Vivo = j[b + 10] > 0.5f;
            r->Muestra = j[b + 11];
        }
    }

    // 4. Aliens, when listed: new ids appear, listed ones move, unlisted server aliens go.
    if (m.en) {
        const std::vector<float>& en = *m.en;
        std::set<int> vistos;
        for (size_t b = 0; b + MsgEstado::PasoEn <= en.size(); b += MsgEstado::PasoEn) {
            int id = Msg::Entero(en[b]);
            vistos.insert(id);
            EnemigoEstado* e = Enemigo(id);
            if (!e) {
                EnemigoEstado nuevo;
                nuevo.Id = id;
                nuevo.Tipo = Msg::Entero(en[b + 1]);
                nuevo.Oleada = oleada;
                nuevo.Remoto = true;
                Enemigos.push_back(nuevo);
                e = &Enemigos.back();
                // TODO(actors): Enemigo::Crear of that kind at the position, for this wave, with the server id.
            }
            e->Posicion = vec3(en[b + 2], en[b + 3], en[b + 4]);
            e->Yaw = en[b + 5];
        }
        // TODO(actors): destroy the objects of the aliens removed here.
        std::erase_if(Enemigos, [&](const EnemigoEstado& e) { return e.Remoto && !vistos.count(e.Id); });
    }

    // 5. Vehicles: entry k is the world's vehicle k.
    if (m.veh) {
        const std::vector<float>& veh = *m.veh;
        for (size_t k = 0; k < Vehiculos.size() && (k + 1) * MsgEstado::PasoVeh <= veh.size(); k++) {
            size_t b = k * MsgEstado::PasoVeh;
            int conductor = Msg::Entero(veh[b + 4]);
            // Someone else drives the vehicle we sit in: we are put out, forced.
            if (Local.Vehiculo == static_cast<int>(k) && conductor != MiId) Local.Vehiculo = -1;
            VehiculoEstado& v = Vehiculos[k];
            v.Posicion = vec3(veh[b], veh[b + 1], veh[b + 2]);
            v.Yaw = veh[b + 3];
            v.Conductor = conductor;
        }
    }

    // 6. Vehicle health and damage stage.
    if (m.vv) {
        const std::vector<int>& vv = *m.vv;
        for (size_t k = 0; k < Vehiculos.size() && (k + 1) * MsgEstado::PasoVv <= vv.size(); k++) {
            Vehiculos[k].Vida = static_cast<float>(vv[2 * k]);
            Vehiculos[k].Dano = vv[2 * k + 1];
        }
    }

    // 7. Who drives.
    for (RemotoEstado& r : Remotos)
        r.Maneja = std::any_of(Vehiculos.begin(), Vehiculos.end(),
                               [&](const VehiculoEstado& v) { return v.Conductor == r.Id; });

    // 8. Weapon-point availability, filled slots only.
    if (m.armas) {
        std::vector<PuntoArmaEstado>& lista = PuntosActivos();
        for (size_t k = 0; k < m.armas->size() && k < lista.size(); k++)
            if (lista[k].Lleno) lista[k].Disponible = (*m.armas)[k] == 1;
    }

    // 9. Battle royale: players standing, the zone, who is still in the plane or under a parachute.
    if (modo == Modo::Batalla) {
        Quedan = m.quedan;
        if (Msg::Largo(m.zona) >= 9) {
            const std::vector<float>& z = *m.zona;
            HayZona = true;
            ZonaActual = vec3(z[0], z[1], z[2]);
            ZonaSiguiente = vec3(z[3], z[4], z[5]);
            ZonaSegundos = z[6];
            ZonaCerrando = z[7] > 0.5f;
            ZonaFase = Msg::Entero(z[8]);
            // TODO(actors): ZonaVisual shows both circles.
        } else {
            HayZona = false;
            // TODO(actors): ZonaVisual hides.
        }
        std::set<int> avion, paracaidas;
        if (m.av) avion.insert(m.av->begin(), m.av->end());
        if (m.pc) paracaidas.insert(m.pc->begin(), m.pc->end());
        for (RemotoEstado& r : Remotos) {
            r.EnAvion = avion.count(r.Id) > 0;
            r.ConParacaidas = paracaidas.count(r.Id) > 0 && !r.EnAvion;
        }
    }

    // 10. Escort: the escorted person.
    if (modo == Modo::Escolta && Msg::Largo(m.vip) >= 6 && Protegido) {
        const std::vector<float>& v = *m.vip;
        Protegido->Posicion = vec3(v[0], v[1], v[2]);
        Protegido->Yaw = v[3];
        Protegido->Vida = v[4];
        Protegido->Estado = Msg::Entero(v[5]);
    }

    // 11. Capture the flag: both flags, then the captures.
    if (modo == Modo::Bandera && Msg::Largo(m.ban) >= 10) {
        const std::vector<float>& b = *m.ban;
        for (size_t i = 0; i < 2; i++) {
            BanderaEstado[i] = Msg::Entero(b[5 * i]);
            BanderaPos[i] = vec3(b[5 * i + 1], b[5 * i + 2], b[5 * i + 3]);
            BanderaPortador[i] = Msg::Entero(b[5 * i + 4]);
        }
        if (Msg::Largo(m.cap) == 2) Capturas = {(*m.cap)[0], (*m.cap)[1]};
    }
}

// --- Kill report ---
std::string Juego::Nombre(int id) const {
    if (id == MiId) return "Tú";
    auto it = Marcador.find(id);
    return it != Marcador.end() ? it->second.Apodo : "?";
}

void Juego::Muerte(const MsgMuerte& m) {
    float ahora = Time::now();
    // 1. The weapon, "from behind" for a bat or a rifle butt with the head flag.
    std::string W = DefArma::NombreDe(m.a);
    if ((m.a == Tipo(TipoArma::Bate) || m.a == Tipo(TipoArma::Culata)) && m.cabeza == 1) W += " por la espalda";
    bool mioK = m.k == MiId;

    // 3. The victim's body falls away from the killer.
    // TODO(remotes): when v is a known remote and the killer's position is known (ours when k is local,
    //                else remote k's), JugadorRemoto::MorirDesde(that position).

    // 2., 4., 5. The feed line and the kill credit.
    std::string texto;
    bool mio = mioK;
    float credito = 0.0f;
    if (m.v == -2 && modo == Modo::Escolta) {
        credito = 0.6f;
        texto = Nombre(m.k) + " abatió al Protegido (" + W + ")";
    } else if (m.enemigo == 1) {
        credito = 0.6f;
        const EnemigoEstado* e = Enemigo(m.v);
        std::string A = e && e->Tipo == 1 ? "un élite" : "un gruñón";
        if (e) {
            // TODO(actors): the alien falls (Enemigo.Morir) before it leaves the list.
            int id = m.v;
            std::erase_if(Enemigos, [id](const EnemigoEstado& x) { return x.Id == id; });
        }
        texto = Nombre(m.k) + " neutralizó a " + A + (m.cabeza == 1 ? " · tiro a la cabeza" : "");
    } else if (m.v == MiId) {
        // The local player dies; the respawn comes with the server's "aparece".
        Local.Vida = 0.0f;
        Local.MuerteEn = ahora;
        // TODO(#11): Jugador dies too (falls, loses its weapons from view).
        ReaparecerEn = ahora + (Libre() ? 3.0f : PorEquipos() ? 5.0f : 0.0f);
        if (modo == Modo::Batalla) {
            MiPuesto = m.puesto;
            espectado = 0;
        }
        mio = true;
        if (m.k == -2)
            texto = "Caíste fuera del perímetro";
        else if (m.k < 0 || mioK)
            texto = "Caíste en combate";
        else
            texto = "Neutralizado por " + Nombre(m.k) + " (" + W + ")";
    } else {
        credito = 0.7f;
        std::string S;
        if (m.k == -2)
            S = " cayó fuera del perímetro";
        else if (m.k < 0)
            S = " cayó ante fuerzas hostiles";
        else if (m.k == m.v)
            S = " se autoeliminó";
        else
            S = " fue neutralizado por " + Nombre(m.k) + " (" + W + ")";
        texto = Nombre(m.v) + S;
    }
    if (credito > 0.0f && mioK) {
        Local.MarcaBaja = 1.0f;
        Sonidos::Sonar(Sonidos::Baja, credito);
    }
    Noticia(texto, mio);
}
