// The rules of capture the flag: two teams kept level, a base and a flag for each, the enemy flag taken by
// touching it and carried on the taker's back, dropped where its carrier dies or leaves, sent home by a
// touch of its own team or after lying alone for its time, and scored by carrying it to one's own base
// while one's own flag stands there. The first team to the captures wins; at the clock the one with more.
// Bots play the objective: attackers go for the enemy flag shooting on the move and turn to fight only at
// close quarters, a carrier runs it home, one or two defenders keep to their base, everybody hunts a rival
// who carries their flag, and the ones near their own dropped flag touch it home.
//
// Sections: set-up and teams, the welcome and spawns, the tick, deaths and the round, bots.
#include "servidor/ReglasBandera.h"

#include "reglas/EscrituraServidor.h"
#include "servidor/Mapa.h"
#include "servidor/ReglasEquipo.h"
#include "servidor/Sala_local.h"

#include <algorithm>
#include <cmath>

namespace servidor {
namespace {

float Plano(vec3 a, vec3 b) {
    return glm::distance(vec2(a.x, a.z), vec2(b.x, b.z));
}

std::string LaBandera(int equipo) {
    return std::string("la bandera ") + Equipos::Nombre(equipo);
}

} // namespace

// --- Set-up and teams ---
void ReglasBandera::Iniciar(Sala& sala) {
    // Both bases on the same bank of the river, which nobody on foot crosses, at either end of the valley.
    bases[0] = Equipos::SueloCerca(sala.ElMapa(), 30.0f, -70.0f);
    bases[1] = Equipos::SueloCerca(sala.ElMapa(), 30.0f, 70.0f);
    Reiniciar();
}

void ReglasBandera::Reiniciar() {
    for (int i = 0; i < 2; i++) {
        Bandera& b = banderas[static_cast<size_t>(i)];
        b.Estado = EnBase;
        b.Posicion = bases[static_cast<size_t>(i)];
        b.Portador = -1;
        b.CaidaA = -1.0f;
    }
    capturas = {0, 0};
}

void ReglasBandera::Unido(Sala& sala, Sala::Jugador& j) {
    j.Equipo = Equipos::Elegir(sala);
}

void ReglasBandera::Salido(Sala& sala, int id) {
    carreras.erase(id);
    reunidos.erase(id);
    // A carrier who leaves drops the flag where he was last.
    for (int i = 0; i < 2; i++)
        if (banderas[static_cast<size_t>(i)].Estado == Llevada && banderas[static_cast<size_t>(i)].Portador == id)
            Soltar(sala, i, banderas[static_cast<size_t>(i)].Posicion, "");
}

// --- The welcome and spawns ---
void ReglasBandera::Hola(const Sala&, const Sala::Jugador&, MsgServidor::HolaModo& extra) {
    extra.Bases = bases;
}

bool ReglasBandera::Aparicion(Sala& sala, const Sala::Jugador& j, vec3& p, float& yaw) {
    if (j.Equipo != 0 && j.Equipo != 1) return false;
    const size_t propio = static_cast<size_t>(j.Equipo);
    p = Equipos::AlrededorDe(sala, bases[propio], bases[1 - propio], yaw);
    return true;
}

// --- The tick ---
void ReglasBandera::Paso(Sala& sala, float) {
    if (Equipos::Equilibrar(sala)) sala.EnviarLista();
    if (sala.EntreRondas()) return;
    const float ahora = sala.Reloj();
    for (int i = 0; i < 2; i++) {
        Bandera& b = banderas[static_cast<size_t>(i)];
        // A carried flag rides on its carrier; one lying alone too long goes home.
        if (b.Estado == Llevada) {
            const Sala::Jugador* p = sala.Buscar(b.Portador);
            if (!p || !p->Vivo) {
                Soltar(sala, i, b.Posicion, "");
                continue;
            }
            b.Posicion = p->Posicion;
        } else if (b.Estado == Caida && ahora - b.CaidaA >= VueltaBandera) {
            Volver(sala, i);
            sala.Hacia().Todos(MsgServidor::Aviso(std::string("Vuelve a su base ") + LaBandera(i), false));
        }
    }
    for (auto& jp : sala.Lista()) {
        Sala::Jugador& j = *jp;
        if (!j.Vivo || (j.Equipo != 0 && j.Equipo != 1)) continue;
        const int propia = j.Equipo, enemiga = 1 - j.Equipo;
        Bandera& suya = banderas[static_cast<size_t>(propia)];
        Bandera& otra = banderas[static_cast<size_t>(enemiga)];
        // A touch of one's own flag out of its base sends it home.
        if (suya.Estado == Caida && Plano(j.Posicion, suya.Posicion) <= AlcanceBandera) {
            Volver(sala, propia);
            j.Puntos += PuntosDevolver;
            sala.EnviarLista();
            sala.Hacia().Todos(MsgServidor::Aviso(j.Apodo + " recupera " + LaBandera(propia), false));
        }
        // The enemy flag is taken by touching it, at its base or wherever it lies.
        if (otra.Estado != Llevada && Plano(j.Posicion, otra.Posicion) <= AlcanceBandera) {
            otra.Estado = Llevada;
            otra.Portador = j.Id;
            otra.Posicion = j.Posicion;
            otra.CaidaA = -1.0f;
            sala.Hacia().Todos(MsgServidor::Aviso(j.Apodo + " toma " + LaBandera(enemiga), false));
        }
        // Home with it while one's own flag stands there: a capture.
        if (otra.Estado == Llevada && otra.Portador == j.Id && suya.Estado == EnBase &&
            Plano(j.Posicion, bases[static_cast<size_t>(propia)]) <= AlcanceBase) {
            Capturar(sala, j);
            if (sala.EntreRondas()) return;
        }
    }
}

void ReglasBandera::Soltar(Sala& sala, int i, vec3 donde, const std::string& quien) {
    Bandera& b = banderas[static_cast<size_t>(i)];
    b.Estado = Caida;
    b.Portador = -1;
    b.Posicion = sala.ElMapa().Suelo(donde.x, donde.z);
    b.CaidaA = sala.Reloj();
    sala.Hacia().Todos(
        MsgServidor::Aviso((quien.empty() ? std::string("Cae ") : quien + " suelta ") + LaBandera(i), false));
}

void ReglasBandera::Volver(Sala&, int i) {
    Bandera& b = banderas[static_cast<size_t>(i)];
    b.Estado = EnBase;
    b.Portador = -1;
    b.Posicion = bases[static_cast<size_t>(i)];
    b.CaidaA = -1.0f;
}

void ReglasBandera::Capturar(Sala& sala, Sala::Jugador& j) {
    const int equipo = j.Equipo, enemiga = 1 - j.Equipo;
    Volver(sala, enemiga);
    capturas[static_cast<size_t>(equipo)]++;
    j.Puntos += PuntosCaptura;
    for (auto& o : sala.Lista())
        if (o->Equipo == equipo && o->Id != j.Id) o->Puntos += PuntosEquipo;
    sala.EnviarLista();
    sala.Hacia().Todos(MsgServidor::Aviso(j.Apodo + " captura " + LaBandera(enemiga) + " · ROJO " +
                                              std::to_string(capturas[0]) + " – " + std::to_string(capturas[1]) +
                                              " AZUL",
                                          true));
    if (capturas[static_cast<size_t>(equipo)] >= CapturasParaGanar) Ganar(sala, equipo);
}

void ReglasBandera::Ganar(Sala& sala, int equipo) {
    const std::string marcador = std::to_string(capturas[static_cast<size_t>(equipo)]) + " a " +
                                 std::to_string(capturas[static_cast<size_t>(1 - equipo)]);
    sala.TerminarRonda(std::string("VICTORIA DEL EQUIPO ") + Equipos::Nombre(equipo),
                       std::string("Capturas: ") + marcador, MejorDe(sala, equipo));
}

int ReglasBandera::MejorDe(const Sala& sala, int equipo) const {
    const Sala::Jugador* mejor = nullptr;
    for (const auto& j : sala.Lista())
        if (j->Equipo == equipo && (!mejor || j->Puntos > mejor->Puntos)) mejor = j.get();
    return mejor ? mejor->Id : -1;
}

void ReglasBandera::Estado(const Sala&, MsgServidor::Instantanea& s) {
    std::array<BanderaEnEstado, 2> e;
    for (size_t i = 0; i < 2; i++) e[i] = {banderas[i].Estado, banderas[i].Posicion, banderas[i].Portador};
    s.Banderas = e;
    s.Capturas = capturas;
}

// --- Deaths and the round ---
int ReglasBandera::Muerte(Sala& sala, Sala::Jugador& v, int) {
    for (int i = 0; i < 2; i++)
        if (banderas[static_cast<size_t>(i)].Estado == Llevada && banderas[static_cast<size_t>(i)].Portador == v.Id)
            Soltar(sala, i, v.Posicion, v.Apodo);
    return 0;
}

bool ReglasBandera::TrasMuerte(Sala&, Sala::Jugador&, int) {
    // Kills do not end a round of flags: captures and the clock do.
    return true;
}

bool ReglasBandera::Tiempo(Sala& sala) {
    if (capturas[0] == capturas[1]) {
        sala.TerminarRonda("TIEMPO CUMPLIDO", "Empate a " + std::to_string(capturas[0]) + " capturas");
        return true;
    }
    const int equipo = capturas[0] > capturas[1] ? Equipos::Rojo : Equipos::Azul;
    Ganar(sala, equipo);
    return true;
}

void ReglasBandera::NuevaRonda(Sala&) {
    reunidos.clear();
    Reiniciar();
}

// --- Bots ---
// Roles go by joining order within the team, so the same room plays the same way from the same seed.
ReglasBandera::Papel ReglasBandera::PapelDe(const Sala& sala, const Sala::Jugador& b) const {
    int tamano = 0, orden = -1, bots = 0;
    for (const auto& j : sala.Lista()) {
        if (j->Equipo != b.Equipo) continue;
        tamano++;
        if (!j->Bot) continue;
        if (j.get() == &b) orden = bots;
        bots++;
    }
    const int defensores = tamano >= 5 ? 2 : tamano >= 3 ? 1 : 0;
    return orden >= 0 && orden < defensores ? Papel::Defensor : Papel::Atacante;
}

// Where a bot that does not carry a flag heads this tick.
vec3 ReglasBandera::Objetivo(Sala& sala, const Sala::Jugador& b) {
    const size_t propia = static_cast<size_t>(b.Equipo), enemiga = 1 - propia;
    const Bandera& suya = banderas[propia];
    const Bandera& otra = banderas[enemiga];
    const bool defensor = PapelDe(sala, b) == Papel::Defensor;
    // An attacker at the enemy flag takes it before anything else.
    const bool aLaPuerta = !defensor && otra.Estado != Llevada && Plano(b.Posicion, otra.Posicion) <= AlcanceCarrera;
    // One's own flag on a rival's back: the defenders, whoever is near him and those with no flag to go for
    // hunt him down; the other attackers go on to take the enemy flag for the exchange.
    if (suya.Estado == Llevada && !aLaPuerta &&
        (defensor || otra.Estado == Llevada || Plano(b.Posicion, suya.Posicion) <= AlcanceRescate))
        return suya.Posicion;
    // Lying out of its base: the defenders and whoever is near go to touch it home.
    if (suya.Estado == Caida && !aLaPuerta && (defensor || Plano(b.Posicion, suya.Posicion) <= AlcanceRescate))
        return suya.Posicion;
    if (defensor) {
        const float a = 0.7f * static_cast<float>(b.Id) + 0.05f * sala.Reloj();
        return Equipos::SueloCerca(sala.ElMapa(), bases[propia].x + 9.0f * std::cos(a),
                                   bases[propia].z + 9.0f * std::sin(a));
    }
    // A team-mate carries the enemy flag: keep beside him on his way home.
    if (otra.Estado == Llevada) {
        const float a = 1.3f * static_cast<float>(b.Id);
        const vec3 lado = otra.Posicion + vec3(5.0f * std::cos(a), 0.0f, 5.0f * std::sin(a));
        return sala.ElMapa().Transitable(lado.x, lado.z) ? lado : otra.Posicion;
    }
    if (otra.Estado == EnBase) return Reunion(sala, b);
    return otra.Posicion;
}

// The attackers of a team gather short of the enemy base and go in together: each waits at the meeting
// point until the team's other living attackers are there too, or for EsperaReunion at most.
vec3 ReglasBandera::Reunion(Sala& sala, const Sala::Jugador& b) {
    const size_t propia = static_cast<size_t>(b.Equipo), enemiga = 1 - propia;
    const vec3 punto = PuntoReunion(sala, b.Equipo);
    const float ahora = sala.Reloj();
    const float d = Plano(b.Posicion, punto);
    auto it = reunidos.find(b.Id);
    if (it != reunidos.end() && d > 2.0f * AlcanceCarrera) {
        reunidos.erase(it); // it died or was sent away: it gathers again
        it = reunidos.end();
    }
    if (it == reunidos.end()) {
        if (d > 6.0f) return punto;
        it = reunidos.emplace(b.Id, ahora).first;
    }
    if (ahora - it->second >= EsperaReunion) return banderas[enemiga].Posicion;
    for (const auto& j : sala.Lista())
        if (j->Bot && j->Vivo && j->Equipo == b.Equipo && j.get() != &b && !reunidos.count(j->Id) &&
            PapelDe(sala, *j) == Papel::Atacante)
            return punto;
    return banderas[enemiga].Posicion;
}

// A carrier keeps off the straight line down the middle, where the rivals come up: until halfway home it
// heads for a point to one side of the halfway mark, then straight for its base.
vec3 ReglasBandera::CaminoACasa(Sala& sala, const Sala::Jugador& b) const {
    const vec3 casa = bases[static_cast<size_t>(b.Equipo)], salida = bases[static_cast<size_t>(1 - b.Equipo)];
    vec3 eje = casa - salida;
    eje.y = 0.0f;
    const float largo = glm::length(eje);
    if (largo < 1.0f) return casa;
    eje /= largo;
    const float hecho = glm::dot(vec3(b.Posicion.x - salida.x, 0.0f, b.Posicion.z - salida.z), eje);
    if (hecho >= 0.5f * largo) return casa;
    const float lado = b.Id % 2 == 0 ? 1.0f : -1.0f;
    const vec3 p = salida + eje * (0.55f * largo) + vec3(-eje.z, 0.0f, eje.x) * (lado * Flanco);
    return Equipos::SueloCerca(sala.ElMapa(), p.x, p.z);
}

vec3 ReglasBandera::PuntoReunion(Sala& sala, int equipo) const {
    const vec3 base = bases[static_cast<size_t>(1 - equipo)], casa = bases[static_cast<size_t>(equipo)];
    const vec3 p = base + glm::normalize(vec3(casa.x - base.x, 0.0f, casa.z - base.z)) * (AlcanceCarrera + 12.0f);
    return Equipos::SueloCerca(sala.ElMapa(), p.x, p.z);
}

// One tick of a bot on its way: the room's brain looks around and fires, and keeps the move when it must
// (cover with the shield gone, a rival at arm's length, a rival who is hitting it from close by, a defender's
// fight at its own base); otherwise the bot keeps walking to destino, shooting as it goes, and faces where
// it walks when nobody is in its sights. A carrier never stops.
void ReglasBandera::Ir(Sala& sala, Sala::Jugador& b, vec3 destino, float dt, bool portador) {
    const vec3 antes = b.Posicion;
    const float yawAntes = b.Yaw;
    sala.PensarBot(b, dt);
    MenteBot& m = b.Mente;
    const float ahora = sala.Reloj();
    if (!portador) {
        if (m.Estado == Intencion::Cubrirse) return;
        if (m.Estado == Intencion::Combatir && !m.BlancoAlien) {
            const Sala::Jugador* o = sala.Buscar(m.Blanco);
            if (o && Plano(o->Posicion, b.Posicion) <= CuerpoACuerpo) return;
            const Sala::Jugador* a = sala.Buscar(m.Atacante);
            if (a && ahora - b.UltimoDano < 1.5f && Plano(a->Posicion, b.Posicion) <= 2.5f * CuerpoACuerpo) return;
            const size_t propia = static_cast<size_t>(b.Equipo);
            if (banderas[propia].Estado == EnBase && PapelDe(sala, b) == Papel::Defensor &&
                Plano(b.Posicion, bases[propia]) <= Correa)
                return;
        }
    }
    const bool apuntando = m.Estado == Intencion::Combatir && ahora - m.VistoA < 0.5f;
    m.Agachado = false;
    const vec3 nueva = Equipos::Avanzar(sala, carreras[b.Id], antes, destino, apuntando ? 5.2f : 6.4f, dt);
    const bool movido = Plano(nueva, antes) > 0.001f;
    if (!apuntando) {
        // Toward the way at a quick human rate.
        float giro = movido ? Equipos::YawHacia(antes, nueva) - yawAntes : 0.0f;
        giro = std::fmod(giro + 540.0f, 360.0f) - 180.0f;
        const float maximo = 480.0f * dt;
        b.Yaw = yawAntes + std::clamp(giro, -maximo, maximo);
    }
    b.Posicion = nueva;
    b.Anim = movido ? 1 : 0;
    b.Muestra = ahora;
}

bool ReglasBandera::PensarBot(Sala& sala, Sala::Jugador& b, float dt) {
    if (b.Equipo != 0 && b.Equipo != 1) return false;
    const Bandera& otra = banderas[static_cast<size_t>(1 - b.Equipo)];
    if (otra.Estado == Llevada && otra.Portador == b.Id) {
        Ir(sala, b, CaminoACasa(sala, b), dt, true);
        return true;
    }
    // An attacker within a dash of the enemy flag goes for it instead of trading shots on its doorstep.
    const bool carrera = otra.Estado != Llevada && PapelDe(sala, b) == Papel::Atacante &&
                         Plano(b.Posicion, otra.Posicion) <= AlcanceCarrera;
    Ir(sala, b, carrera ? otra.Posicion : Objetivo(sala, b), dt, carrera);
    return true;
}

bool ReglasBandera::DestinoBot(Sala& sala, Sala::Jugador& b, vec3& destino) {
    if (b.Equipo != 0 && b.Equipo != 1) return false;
    destino = Objetivo(sala, b);
    return true;
}

std::unique_ptr<ReglasSala> CrearReglasBandera() {
    return std::make_unique<ReglasBandera>();
}

bool ReglasBandera::Gano(const Sala& sala, const Sala::Jugador& j, int ganador) const {
    return Equipos::DelEquipoGanador(sala, j, ganador);
}

} // namespace servidor
