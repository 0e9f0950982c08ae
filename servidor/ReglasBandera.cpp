// The rules of capture the flag: two teams kept level, a base and a flag for each, the enemy flag taken by
// touching it and carried on the taker's back, dropped where its carrier dies or leaves, sent home by a
// touch of its own team or after lying alone for its time, and scored by carrying it to one's own base
// while one's own flag stands there. The first team to the captures wins; at the clock the one with more.
// Bots play the objective: most go for the enemy flag, a carrier runs it home, a few stay to defend and
// every one of them goes after a flag of its own team that is out of its base.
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
    Reiniciar();
}

// --- Bots ---
// What a bot wants this tick: the place it walks to when nothing is in sight.
vec3 ReglasBandera::Objetivo(Sala& sala, const Sala::Jugador& b) const {
    const size_t propia = static_cast<size_t>(b.Equipo), enemiga = 1 - propia;
    const Bandera& suya = banderas[propia];
    const Bandera& otra = banderas[enemiga];
    // One's own flag out of its base comes first: its carrier, or the spot where it lies.
    if (suya.Estado != EnBase) return suya.Posicion;
    // A defender (every third bot) keeps to its base.
    if (b.Id % 3 == 0) {
        const float a = 0.7f * static_cast<float>(b.Id) + 0.05f * sala.Reloj();
        return Equipos::SueloCerca(sala.ElMapa(), bases[propia].x + 9.0f * std::cos(a),
                                   bases[propia].z + 9.0f * std::sin(a));
    }
    // With a teammate carrying the enemy flag, go home with him.
    if (otra.Estado == Llevada) return bases[propia];
    return otra.Posicion;
}

bool ReglasBandera::PensarBot(Sala& sala, Sala::Jugador& b, float dt) {
    if (b.Equipo != 0 && b.Equipo != 1) return false;
    const Bandera& otra = banderas[static_cast<size_t>(1 - b.Equipo)];
    // The carrier runs home and does not stop to fight.
    if (otra.Estado == Llevada && otra.Portador == b.Id) {
        Equipos::Caminar(sala, b, carreras[b.Id], bases[static_cast<size_t>(b.Equipo)], 6.4f, dt);
        return true;
    }
    // An attacker within a dash of the enemy flag goes for it instead of trading shots on its doorstep.
    if (otra.Estado != Llevada && b.Id % 3 != 0 && banderas[static_cast<size_t>(b.Equipo)].Estado == EnBase &&
        Plano(b.Posicion, otra.Posicion) <= AlcanceCarrera) {
        Equipos::Caminar(sala, b, carreras[b.Id], otra.Posicion, 6.4f, dt);
        return true;
    }
    // Otherwise the room's own brain fights whoever it sees; with nobody in sight it walks to the objective.
    if (b.Mente.Estado == Intencion::Explorar) {
        b.Mente.Destino = Objetivo(sala, b);
        b.Mente.PuntoElegido = -1;
    }
    return false;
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
