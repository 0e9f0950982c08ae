// Sections: hit reports, damage and deaths, respawns, weapon points, health, rounds, experience.
#include "servidor/Sala.h"

#include "platform/util/Log.h"
#include "reglas/EscrituraServidor.h"
#include "reglas/LecturaCliente.h"
#include "servidor/Mapa.h"
#include "servidor/Progresion.h"
#include "servidor/Sala_local.h"

#include <algorithm>
#include <cmath>

namespace servidor {

// --- Hit reports ---
// The shooter finds its hits with its own rays; the room takes the report only when it could be true.
void Sala::Golpe(Jugador& tirador, const MsgCliente::CliGolpe& m) {
    // A null result simply ends as a discarded report: the chain below tests victima before
    // reading anything from it, so that order must stay.
    Jugador* victima = Buscar(m.v);
    const float maximo = Combate::DanoMaximo(m.a);
    // The comparison m.d > 0.0f also fails for NaN, so such an amount cannot reach Danar. The 0.01
    // absorbs rounding: with a maximum of 40, a claim of 40.005 passes and one of 40.02 does not.
    // A non-negative reinicioEn means the end board is up and hits no longer count.
    bool valido = reinicioEn < 0.0f && tirador.Vivo && victima && victima->Vivo && Enemigos(tirador, *victima) &&
                  m.d > 0.0f && m.d <= maximo + 0.01f;
    if (valido) {
        // Measured between the positions the room itself holds, and only once victima is known to
        // exist. HolguraAlcance is added to the weapon's reach before comparing.
        float d = glm::distance(tirador.Posicion, victima->Posicion);
        valido = d <= Combate::AlcanceMaximo(m.a) + HolguraAlcance;
    }
    if (!valido) {
        cuentas.GolpesDescartados++;
        return;
    }
    Danar(*victima, m.d, tirador.Id, m.a, m.c, tirador.Posicion);
}

// Damage the sender's own game applied to it: its own grenade or rocket, or an alien's plasma.
void Sala::DanoPropio(Jugador& j, const MsgCliente::CliDano& m) {
    const float maximo = Combate::DanoMaximo(m.a);
    // Written as !(m.d > 0.0f) so that NaN is refused along with zero and negative amounts;
    // testing m.d <= 0.0f would let it through.
    if (reinicioEn >= 0.0f || !j.Vivo || !(m.d > 0.0f) || m.d > maximo + 0.01f) {
        cuentas.GolpesDescartados++;
        return;
    }
    // In co-op only the aliens' plasma and the player's own blasts can hurt: hostile forces. Elsewhere the
    // only local source is the player's own grenade or rocket.
    Danar(j, m.d, modo == Modo::Coop ? -1 : j.Id, m.a, false, m.o);
}

// --- Damage and deaths ---
void Sala::Danar(Jugador& v, float dano, int atacante, int arma, bool cabeza, vec3 desde) {
    Combate::Resultado r = Combate::Aplicar(v.Vida, v.Escudo, dano);
    v.Vida = r.Vida;
    v.Escudo = r.Escudo;
    // PasoSalud hands the time since this moment to Combate::Regenerar, so a new hit starts that
    // count again from zero.
    v.UltimoDano = reloj;
    // A bot remembers who hurt it, except for its own blasts and for damage with no player behind
    // it, which comes with atacante -1.
    if (v.Bot && atacante >= 0 && atacante != v.Id) {
        v.Mente.Atacante = atacante;
        v.Mente.AtacadoA = reloj;
    }
    // Sent before Morir so that the victim hears of the hit ahead of the broadcast of its death.
    if (!v.Bot) salida.A(v.Id, MsgServidor::Golpeado(atacante, dano, desde, r.Roto));
    if (r.Muerto) Morir(v, atacante, arma, cabeza);
}

// Settles a death in a fixed order: the victim's state, the killer's credit, the broadcast and
// roster, then whether the round ends. The round check comes last because it reads the kill count
// and the Vivo flags changed above.
void Sala::Morir(Jugador& v, int asesino, int arma, bool cabeza) {
    v.Vivo = false;
    v.Vida = 0.0f;
    v.Escudo = 0.0f;
    v.Muertes++;
    // Outside co-op the wait is at least 3 s: a mode that asks for 1 s gives 3, one that asks for
    // 5 gives 5.
    float espera = modo == Modo::Coop ? EsperaCoop : std::max(Modos::EsperaReaparicion(modo), 3.0f);
    v.ReaparecerEn = reloj + espera;
    // Killing oneself, or dying to something that is not a player in the room, credits nobody.
    if (Jugador* k = Buscar(asesino); k && k->Id != v.Id) {
        k->Bajas++;
        k->Puntos += 100;
    }
    // The rules may assign a final place; the highest answer is sent, and 0 stands when none gives
    // one.
    int puesto = 0;
    for (auto& r : reglas) puesto = std::max(puesto, r->Muerte(*this, v, asesino));
    salida.Todos(MsgServidor::Muerte(v.Id, asesino, arma, false, cabeza, puesto));
    EnviarLista();
    // The first rule that returns true has taken charge of what follows the death, and the default
    // endings below are skipped.
    for (auto& r : reglas)
        if (r->TrasMuerte(*this, v, asesino)) return;
    if (modo != Modo::Coop) {
        const Jugador* k = Buscar(asesino);
        if (k && k->Bajas >= config.BajasParaGanar)
            TerminarRonda("FIN DE LA OPERACIÓN", k->Apodo + " gana con " + std::to_string(k->Bajas) + " bajas", k->Id);
    } else if (std::none_of(jugadores.begin(), jugadores.end(), [](const auto& j) { return j->Vivo; })) {
        // The wave being fought does not count as resisted: falling in wave 4 reports 3. The max
        // keeps a loss before the first wave at 0 instead of -1.
        TerminarRonda("INSTALACIÓN PERDIDA", "Resistieron " + std::to_string(std::max(oleada - 1, 0)) + " oleadas");
    }
}

// --- Respawns ---
void Sala::Reaparecer(Jugador& j) {
    float yaw = 0.0f;
    j.Posicion = LugarDeAparicion(j, yaw);
    j.Yaw = yaw;
    j.Vida = j.Escudo = Combate::Maximo;
    j.Vivo = true;
    // Back to -1, the value PasoSalud reads as no respawn pending.
    j.ReaparecerEn = -1.0f;
    j.Arma = Tipo(TipoArma::Fusil);
    j.Aparicion = j.Posicion;
    j.AparecioA = reloj;
    j.UltimoEstado = reloj;
    j.Muestra = reloj;
    if (j.Bot) {
        // A fresh mind drops the old target, reload and attacker. Its default magazine is empty,
        // so the one of the weapon in hand has to be filled right after.
        j.Mente = MenteBot{};
        // A random angle within a full turn, so that bots appearing together do not strafe in
        // step.
        j.Mente.Fase = azar.range(0.0f, 6.2831853f);
        j.Mente.EnCargador = DefArma::De(j.Arma).Cargador;
        j.Mente.Destino = j.Posicion;
    }
    salida.Todos(MsgServidor::Aparece(j.Id, j.Posicion, j.Yaw));
}

// The candidate farthest from every living rival, picked at random among the best three so that a spawn
// cannot be camped; co-op players appear near their living comrades instead.
vec3 Sala::LugarDeAparicion(const Jugador& j, float& yaw) {
    // A rule may place the player itself; the first that does decides both position and yaw.
    for (auto& r : reglas) {
        vec3 p{0.0f};
        if (r->Aparicion(*this, j, p, yaw)) return p;
    }
    const auto& lugares = mapa.Apariciones();
    if (lugares.empty()) return mapa.Suelo(0.0f, 6.0f);
    struct Opcion {
        float Nota;
        size_t Indice;
    };
    std::vector<Opcion> opciones;
    opciones.reserve(lugares.size());
    for (size_t i = 0; i < lugares.size(); i++) {
        // 1.0e9 stands for nobody found yet.
        float cercano = 1.0e9f, comp = 1.0e9f;
        for (const auto& o : jugadores) {
            if (o->Id == j.Id || !o->Vivo) continue;
            // Distances are taken on the ground plane, so a difference in height does not make a
            // rival look farther away.
            float d = glm::distance(vec2(o->Posicion.x, o->Posicion.z), vec2(lugares[i].x, lugares[i].z));
            if (Enemigos(j, *o))
                cercano = std::min(cercano, d);
            else
                comp = std::min(comp, d);
        }
        for (const Alien& a : aliens)
            cercano =
                std::min(cercano, glm::distance(vec2(a.Posicion.x, a.Posicion.z), vec2(lugares[i].x, lugares[i].z)));
        // Beyond 120 the distance stops mattering: rivals at 130 and 300 score the same, and with
        // no rivals the small random term below decides.
        float nota = std::min(cercano, 120.0f);
        // The 1.0e8 test tells a real comrade from the 1.0e9 marker. With the nearest alien at 60
        // and a comrade at 20 the score is 60 - 10 = 50.
        if (modo == Modo::Coop && comp < 1.0e8f) nota -= 0.5f * comp; // close to comrades, far from aliens
        opciones.push_back({nota + azar.range(0.0f, 5.0f), i});
    }
    std::sort(opciones.begin(), opciones.end(), [](const Opcion& a, const Opcion& b) { return a.Nota > b.Nota; });
    // Between 1 and 3, since an empty list has already returned.
    size_t n = std::min<size_t>(3, opciones.size());
    vec3 p = lugares[opciones[static_cast<size_t>(azar.range(0, static_cast<int>(n)))].Indice];
    // Facing the centre of the valley.
    yaw = std::atan2(-p.x, -p.z) * 57.29578f;
    p.y += 0.2f;
    return p;
}

// --- Weapon points ---
void Sala::Tomar(Jugador& j, int k) {
    if (k < 0 || k >= static_cast<int>(puntos.size())) {
        cuentas.Ignorados++;
        return;
    }
    Punto& p = puntos[static_cast<size_t>(k)];
    // A refused request changes nothing and gets no answer. When two players reach for one point,
    // the request handled first clears Disponible and the second stops here.
    if (!j.Vivo || !p.Existe || !p.Disponible || glm::distance(j.Posicion, p.Posicion) > AlcanceTomar) return;
    p.Disponible = false;
    p.VuelveEn = reloj + VueltaPunto;
    if (p.Tipo == PuntoBotiquin) {
        j.Vida = j.Escudo = Combate::Maximo;
    } else if (DefArma::EsDeMano(p.Tipo)) {
        // The point's kind becomes the weapon in hand, and a bot also gets a full magazine because
        // the room tracks its ammunition.
        j.Arma = p.Tipo;
        if (j.Bot) j.Mente.EnCargador = DefArma::De(p.Tipo).Cargador;
    }
    salida.Todos(MsgServidor::Arma(k, j.Id, false, p.Tipo));
}

void Sala::PasoPuntos() {
    for (size_t k = 0; k < puntos.size(); k++) {
        Punto& p = puntos[k];
        // Skips points that are present or whose return time is still ahead.
        if (p.Disponible || reloj < p.VuelveEn) continue;
        p.Disponible = true;
        p.VuelveEn = -1.0f;
        salida.Todos(MsgServidor::Arma(static_cast<int>(k), -1, true, p.Tipo));
    }
}

// --- Health ---
void Sala::PasoSalud(float dt) {
    for (auto& j : jugadores) {
        if (!j->Vivo) {
            // A dead player returns when its time has come, no end board is showing and no rule
            // objects; with no rules in play all_of is true.
            if (j->ReaparecerEn >= 0.0f && reloj >= j->ReaparecerEn && reinicioEn < 0.0f &&
                std::all_of(reglas.begin(), reglas.end(), [&](const auto& r) { return r->Reaparece(*this, *j); }))
                Reaparecer(*j);
            continue;
        }
        Combate::Salud s = Combate::Regenerar({j->Vida, j->Escudo}, reloj - j->UltimoDano, dt);
        j->Vida = s.Vida;
        j->Escudo = s.Escudo;
    }
}

// --- Rounds ---
void Sala::PasoRonda() {
    // While the end board shows, this only waits for its time to run out, so the round clock below
    // cannot end the round twice.
    if (reinicioEn >= 0.0f) {
        if (reloj >= reinicioEn) NuevaRonda();
        return;
    }
    // One rule is enough to switch the round clock off; co-op ignores the clock altogether.
    const bool conReloj = std::all_of(reglas.begin(), reglas.end(), [](const auto& r) { return r->ConReloj(); });
    if (modo != Modo::Coop && conReloj && reloj >= finRonda) TerminarYa();
}

void Sala::TerminarYa() {
    if (reinicioEn >= 0.0f) return;
    for (auto& r : reglas)
        if (r->Tiempo(*this)) return;
    if (modo == Modo::Coop) {
        TerminarRonda("OPERACIÓN SUSPENDIDA", "Resistieron " + std::to_string(std::max(oleada - 1, 0)) + " oleadas");
        return;
    }
    const Jugador* mejor = nullptr;
    // The strict comparison keeps the earlier player on a tie: with 7 and 7 kills the first in the
    // list wins.
    for (const auto& j : jugadores)
        if (!mejor || j->Bajas > mejor->Bajas) mejor = j.get();
    if (mejor && mejor->Bajas > 0)
        TerminarRonda("TIEMPO CUMPLIDO", mejor->Apodo + " gana con " + std::to_string(mejor->Bajas) + " bajas",
                      mejor->Id);
    else
        TerminarRonda("TIEMPO CUMPLIDO", "Sin bajas en esta ronda");
}

// The end board first, then each person's experience: the client clears its last report when "fin" comes.
void Sala::TerminarRonda(const std::string& titulo, const std::string& texto, int ganador) {
    // The first ending stands. Without this guard a second cause would send another board and
    // grant the experience twice.
    if (reinicioEn >= 0.0f) return;
    reinicioEn = reloj + config.Reinicio;
    salida.Todos(MsgServidor::Fin(titulo, texto, static_cast<int>(std::lround(config.Reinicio))));
    Experiencia(ganador);
}

void Sala::NuevaRonda() {
    // Reopens the round: from here Golpe and DanoPropio accept damage again.
    reinicioEn = -1.0f;
    finRonda = reloj + config.DuracionRonda;
    for (auto& j : jugadores) {
        j->Bajas = j->Muertes = j->Puntos = 0;
        j->Puesto = 0;
        j->Oleadas = 0;
        // Experiencia counts the time played from here.
        j->EnRondaDesde = reloj;
        Reaparecer(*j);
    }
    // Points still in place are left alone; only the taken ones are restored and announced.
    for (size_t k = 0; k < puntos.size(); k++)
        if (!puntos[k].Disponible) {
            puntos[k].Disponible = true;
            puntos[k].VuelveEn = -1.0f;
            salida.Todos(MsgServidor::Arma(static_cast<int>(k), -1, true, puntos[k].Tipo));
        }
    salida.Todos(MsgServidor::Aviso(modo == Modo::Coop ? "NUEVA DEFENSA · OLEADA 1 EN 3 S" : "NUEVA RONDA", true));
    if (modo == Modo::Coop) {
        aliens.clear();
        // PasoOleadas treats an empty field as a cleared wave only when oleada is above 0, so the
        // 3 s before wave 1 give no bonus.
        oleada = 0;
        bonoPendiente = 0;
        proximaOleada = reloj + 3.0f;
    }
    // The rules run after the respawns, so they act on players already reset, and the roster goes
    // out last with the final values.
    for (auto& r : reglas) r->NuevaRonda(*this);
    EnviarLista();
}

// --- Experience ---
// Every person in the room when the round ends hears what it gave: kills (aliens in co-op), cleared waves,
// the time played and the win. With an account the record is the store's, else this room's own.
void Sala::Experiencia(int ganador) {
    int personas = 0, bajas = 0;
    for (auto& j : jugadores) {
        // Kills by bots enter the room's total, although bots earn no experience and are not
        // counted as people.
        bajas += j->Bajas;
        if (j->Bot) continue;
        personas++;
        Progreso::Partida p;
        if (modo == Modo::Coop)
            p.Aliens = j->Bajas;
        else
            p.Bajas = j->Bajas;
        p.Oleadas = j->Oleadas;
        p.Segundos = reloj - j->EnRondaDesde;
        // Besides the single winner, a rule may declare further winners, and any one of them
        // saying so is enough.
        p.Gano = (ganador >= 0 && j->Id == ganador) ||
                 std::any_of(reglas.begin(), reglas.end(), [&](const auto& r) { return r->Gano(*this, *j, ganador); });
        const int ganada = Progreso::Ganada(p);
        int antes = j->XpSala;
        // With an account, Sumar's result replaces antes as the starting total for Calcular.
        // Otherwise the room adds to XpSala, capped at XpMaxima, while antes keeps the earlier
        // value.
        if (!j->Identidad.empty() && config.Progreso)
            antes = config.Progreso->Sumar(j->Identidad, ganada, p);
        else
            j->XpSala = std::min(j->XpSala + ganada, Progreso::XpMaxima);
        const Progreso::Resultado r = Progreso::Calcular(antes, ganada, p.Gano, j->Bajas);
        // The level may have changed, which is why the roster is sent again after the loop.
        j->Nivel = r.Nivel;
        salida.A(j->Id, MsgServidor::Xp(r));
        cuentas.XpEnviadas++;
    }
    if (config.Progreso) config.Progreso->Ronda(modo, personas, bajas);
    logging::info("Servidor", "ronda terminada en " + id + ": experiencia para " + std::to_string(personas) +
                                  (personas == 1 ? " persona, " : " personas, ") + std::to_string(bajas) + " bajas");
    EnviarLista();
}

} // namespace servidor
