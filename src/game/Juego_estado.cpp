// The snapshot applier and the kill report: the server's periodic view of the match and its deaths.
#include "game/Juego.h"

#include "actors/Enemigo.h"
#include "actors/Vehiculo.h"
#include "game/JugadorRemoto.h"
#include "game/ReglasBatalla.h"
#include "platform/scene/Time.h"
#include "platform/scene/Transform.h"
#include "platform/util/EventLog.h"
#include "player/Jugador.h"
#include "player/PuntoArma.h"
#include "reglas/DefArma.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

// Sections: snapshot, kill report.

// --- Snapshot ---
void Juego::Estado_(const MsgEstado& m) {
    Jugador* jugador = Jugador::I;

    // 1. Round clock, aliens left, wave.
    SegundosRestantes = m.segundos;
    EnemigosQuedan = m.quedan;
    if (m.oleada > 0) oleada = m.oleada;

    // 2. The server clock the remote players replay by (ts <= 0 is ignored).
    JugadorRemoto::Reloj(m.ts);

    // 9. Battle royale: who rides the plane and who hangs under a parachute (an absent list is empty), before
    //    the positions, so that a body boarding the plane, far from where it stood, does not snap there as if
    //    it had teleported.
    if (modo == Modo::Batalla) {
        std::unordered_set<int> avion, paracaidas;
        if (m.av) avion.insert(m.av->begin(), m.av->end());
        if (m.pc) paracaidas.insert(m.pc->begin(), m.pc->end());
        for (JugadorRemoto* r : JugadorRemoto::Todos())
            r->Aire(avion.count(r->Id()) > 0, paracaidas.count(r->Id()) > 0);
    }

    // 3. Players. Our own entry is our health and shield (not while riding the plane or watching); unknown
    //    ids wait for the roster.
    if (m.j) {
        auto* ronda = Reglas<ReglasBatalla>();
        bool mirando = ronda && (ronda->Espectador || ronda->Espectando);
        std::unordered_map<int, JugadorRemoto*> cuerpos;
        for (JugadorRemoto* r : JugadorRemoto::Todos()) cuerpos.emplace(r->Id(), r);
        for (const JugadorEnEstado& e : *m.j) {
            if (e.Id == MiId) {
                if (jugador && !jugador->EnAvion() && !mirando) jugador->Sincronizar(e.Vida, e.Escudo);
                continue;
            }
            if (auto c = cuerpos.find(e.Id); c != cuerpos.end())
                c->second->Estado(e.Posicion, e.Yaw, e.Pitch, e.Arma, e.Vivo, e.Vida, e.Escudo, e.Anim, e.Muestra);
        }
    }

    // 4. Aliens, when listed: new ids appear, listed ones move, unlisted server aliens go.
    if (m.en) {
        std::unordered_set<int> vistos;
        std::unordered_map<int, ::Enemigo*> porId;
        for (::Enemigo* e : ::Enemigo::Todos())
            if (e->Remoto) porId.emplace(e->Id(), e);
        for (const EnemigoEnEstado& en : *m.en) {
            // An id listed twice is one alien.
            if (!vistos.insert(en.Id).second) continue;
            auto it = porId.find(en.Id);
            ::Enemigo* e = it != porId.end() ? it->second : &::Enemigo::Crear(en.Tipo, en.Posicion, oleada, en.Id);
            e->EstadoServidor(en.Posicion, en.Yaw);
        }
        // Server aliens no longer listed leave the list and the scene at once.
        std::vector<::Enemigo*> idos;
        for (::Enemigo* e : ::Enemigo::Todos())
            if (e->Remoto && !vistos.count(e->Id())) idos.push_back(e);
        for (::Enemigo* e : idos) e->Quitar();
    }

    // 5.-7. Vehicles (entry k is the world's vehicle k), their health and damage stage, and who drives.
    Vehiculo::Instantanea(m.veh ? &*m.veh : nullptr, m.vv ? &*m.vv : nullptr, MiId);
    for (JugadorRemoto* r : JugadorRemoto::Todos()) r->Manejando(Vehiculo::Conduce(r->Id()));

    // 8. Weapon-point availability, filled slots only.
    if (m.armas) {
        std::vector<Ref<PuntoArma>>& lista = PuntosActivos();
        for (size_t k = 0; k < m.armas->size() && k < lista.size(); k++)
            if (PuntoArma* p = lista[k].get()) p->Disponible = (*m.armas)[k] == 1;
    }

    // 9.-11. The mode's part: the battle-royale zone and plane, the escorted person, the flags.
    if (reglas) reglas->Estado(m);
}

// --- Kill report ---
std::string Juego::Nombre(int id) const {
    if (id == MiId) return "Tú";
    auto it = Marcador.find(id);
    return it != Marcador.end() ? it->second.Apodo : "?";
}

void Juego::Muerte(const MsgMuerte& m) {
    float ahora = Time::now();
    eventlog::write(
        "muerte",
        {{"victima", m.v}, {"asesino", m.k}, {"arma", m.a}, {"enemigo", m.enemigo == 1}, {"cabeza", m.cabeza == 1}});
    // 1. The weapon, "from behind" for a bat or a rifle butt with the head flag.
    std::string W = DefArma::NombreDe(m.a);
    if ((m.a == Tipo(TipoArma::Bate) || m.a == Tipo(TipoArma::Culata)) && m.cabeza == 1) W += " por la espalda";
    bool mioK = m.k == MiId;

    // 3. The victim's body falls away from the killer, when both are known.
    if (m.enemigo != 1)
        if (JugadorRemoto* victima = JugadorRemoto::ConId(m.v)) {
            std::optional<vec3> desde;
            if (mioK && Jugador::I)
                desde = Jugador::I->transform().position();
            else if (const JugadorRemoto* asesino = JugadorRemoto::ConId(m.k))
                desde = asesino->transform().position();
            if (desde) victima->MorirDesde(*desde);
        }

    // 2., 4., 5. The feed line and the kill credit.
    std::string texto;
    bool mio = mioK;
    float credito = 0.0f;
    if (m.v == -2 && modo == Modo::Escolta) {
        credito = 0.6f;
        texto = Nombre(m.k) + " abatió al Protegido (" + W + ")";
    } else if (m.enemigo == 1) {
        credito = 0.6f;
        ::Enemigo* e = Enemigo(m.v);
        std::string A = e && e->Tipo == 1 ? "un élite" : "un gruñón";
        if (e) e->MorirRemoto();
        texto = Nombre(m.k) + " neutralizó a " + A + (m.cabeza == 1 ? " · tiro a la cabeza" : "");
    } else if (m.v == MiId) {
        // The local player dies; the respawn comes with the server's "aparece".
        if (Jugador::I) Jugador::I->Matar();
        ReaparecerEn = ahora + Modos::EsperaReaparicion(modo);
        if (reglas) reglas->MuertePropia(m);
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
        if (Jugador::I) Jugador::I->MarcaBaja = 1.0f;
        Sonidos::Sonar(Sonidos::Baja, credito);
    }
    Noticia(texto, mio);
}
