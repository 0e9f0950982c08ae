// Sections: set-up, joining and leaving, messages, movement, the tick and the snapshot, views.
#include "servidor/Sala.h"

#include "platform/util/Digest.h"
#include "platform/util/Log.h"
#include "reglas/EscrituraServidor.h"
#include "reglas/LecturaCliente.h"
#include "reglas/Limites.h"
#include "servidor/Mapa.h"
#include "servidor/Progresion.h"
#include "servidor/Sala_local.h"

#include <algorithm>
#include <cmath>
#include <variant>

namespace servidor {

// Matches the exact lower-case words only. On anything else it returns false and leaves d
// untouched, so a value the caller put there beforehand survives.
bool LeerDificultad(std::string_view t, Dificultad& d) {
    if (t == "facil")
        d = Dificultad::Facil;
    else if (t == "normal")
        d = Dificultad::Normal;
    else if (t == "dificil")
        d = Dificultad::Dificil;
    else
        return false;
    return true;
}

// --- Set-up ---
Sala::Sala(std::string id_, Modo m, const Mapa& mapa_, ConfigSala c, Salida& s)
    : id(std::move(id_)), modo(m), mapa(mapa_), config(c), salida(s), azar(c.Semilla) {
    // The client reads no more players than a room can hold.
    const int tope = static_cast<int>(Limites::MaxJugadores);
    config.Capacidad = std::clamp(config.Capacidad, 1, tope);
    config.Minimo = std::clamp(config.Minimo, 0, tope);
    // Every weapon point of the map gets an entry, even one that this mode does not use: that one
    // stays with Existe false. This keeps the index equal to the map's order, which the snapshot's
    // weapon list follows.
    for (const PuntosMundo::PuntoArma& p : mapa.PuntosArma()) {
        Punto q;
        q.Tipo = p.Tipo;
        q.Posicion = mapa.Suelo(p.X, p.Z);
        q.Existe = !p.SoloAsesino || modo == Modo::Asesino;
        puntos.push_back(q);
    }
    finRonda = config.DuracionRonda;
    if (modo == Modo::Coop) proximaOleada = 3.0f;
    // The rules come last because Agregar calls Iniciar at once with this room, whose points and
    // clamped limits must be ready by then. The order they are added in is also the order in which
    // every later hook runs.
    for (auto& r : ReglasSala::Para(modo)) Agregar(std::move(r));
}

Sala::~Sala() = default;

// --- Joining and leaving ---
Sala::Jugador& Sala::Nuevo(const Ingreso& ingreso, bool bot) {
    // The player is filled in completely before it enters jugadores, so Buscar cannot find it yet
    // while the rules' Unido runs. The list holds pointers, so the returned reference stays good
    // when more players join.
    auto j = std::make_unique<Jugador>();
    j->Id = siguienteId++;
    j->Apodo = ingreso.Apodo;
    j->Color = ingreso.Color;
    j->Avatar = ingreso.Avatar;
    j->Bot = bot;
    j->Identidad = bot ? std::string() : ingreso.Identidad;
    // The bot formula gives 0 to 11: id 5 gives 38 % 12 = 2. A person's level comes from stored
    // experience, counted as 0 without an identity or a progress store.
    if (bot) {
        // A level a person could have, fixed for the bot's life.
        j->Nivel = (j->Id * 7 + 3) % 12;
    } else {
        const int xp = !j->Identidad.empty() && config.Progreso ? config.Progreso->Xp(j->Identidad) : 0;
        j->Nivel = Progreso::NivelDe(xp);
    }
    j->EnRondaDesde = reloj;
    j->VozFichas = config.VocesPorSegundo;
    j->VozRelleno = reloj;
    // Unido runs before the spawn is chosen, so whatever a rule sets on the player is already in
    // place for LugarDeAparicion.
    for (auto& r : reglas) r->Unido(*this, *j);
    float yaw = 0.0f;
    j->Posicion = LugarDeAparicion(*j, yaw);
    j->Yaw = yaw;
    // Movimiento compares early reports with this place and time to tell a stale position from a
    // real move.
    j->Aparicion = j->Posicion;
    j->AparecioA = reloj;
    j->Muestra = reloj;
    if (bot) {
        j->Mente.Fase = azar.range(0.0f, 6.2831853f);
        j->Mente.EnCargador = DefArma::De(j->Arma).Cargador;
        j->Mente.Destino = j->Posicion;
    }
    jugadores.push_back(std::move(j));
    return *jugadores.back();
}

int Sala::Unir(const Ingreso& ingreso) {
    Jugador& j = Nuevo(ingreso, false);
    // The welcome first: the client takes its id from it and ignores what comes before.
    MsgServidor::HolaModo extra;
    for (auto& r : reglas) r->Hola(*this, j, extra);
    salida.A(j.Id, MsgServidor::Hola(j.Id, Modos::Clave(modo), id, j.Posicion, j.Yaw, oleada, j.Equipo, extra));
    for (const auto& o : jugadores)
        if (o->Id != j.Id && !o->Bot) salida.A(o->Id, MsgServidor::Entra(j.Id, j.Apodo));
    // Bots are adjusted before the list and the snapshot go out, so both already show the final
    // set of players.
    AjustarBots();
    EnviarLista();
    EnviarEstado();
    return j.Id;
}

void Sala::Salir(int idJugador) {
    const Jugador* j = Buscar(idJugador);
    if (!j || j->Bot) return;
    // Copied because Quitar destroys the player, and the farewell message still needs the
    // nickname.
    std::string apodo = j->Apodo;
    Quitar(idJugador);
    // The player is already gone here: rules get only the id and must clean up by it, as the
    // vehicles do when they free the seat.
    for (auto& r : reglas) r->Salido(*this, idJugador);
    salida.Todos(MsgServidor::Sale(idJugador, apodo));
    AjustarBots();
    EnviarLista();
}

// Destroys the player, so any pointer or reference to it is dead afterwards. An unknown id changes
// nothing.
void Sala::Quitar(int idJugador) {
    jugadores.erase(std::remove_if(jugadores.begin(), jugadores.end(),
                                   [&](const std::unique_ptr<Jugador>& j) { return j->Id == idJugador; }),
                    jugadores.end());
}

Sala::Jugador* Sala::Buscar(int idJugador) {
    for (auto& j : jugadores)
        if (j->Id == idJugador) return j.get();
    return nullptr;
}

const Sala::Jugador* Sala::Buscar(int idJugador) const {
    for (const auto& j : jugadores)
        if (j->Id == idJugador) return j.get();
    return nullptr;
}

int Sala::Personas() const {
    return static_cast<int>(std::count_if(jugadores.begin(), jugadores.end(), [](const auto& j) { return !j->Bot; }));
}

int Sala::Bots() const {
    return static_cast<int>(jugadores.size()) - Personas();
}

bool Sala::Enemigos(const Jugador& a, const Jugador& b) const {
    // Nobody is their own enemy, and in Coop no two players are enemies. Elsewhere everybody is a
    // rival, except teammates in team modes.
    if (a.Id == b.Id || modo == Modo::Coop) return false;
    return !Modos::PorEquipos(modo) || a.Equipo != b.Equipo;
}

// --- Messages ---
void Sala::Recibir(int idJugador, std::string_view texto) {
    // Can be entered again from inside a rule: the vehicles' run-over report on an alien comes
    // back through here as a "golpeE" text and is read and checked like any other message.
    Jugador* j = Buscar(idJugador);
    if (!j || j->Bot) return;
    std::string motivo;
    auto m = MsgCliente::Leer(texto, &motivo);
    if (!m) {
        cuentas.Invalidos++;
        return;
    }
    // The first rule to return true consumes the message. A rule may also use it and return false:
    // the vehicles take the yaw from CliEstado that way, and Movimiento still runs.
    for (auto& r : reglas)
        if (r->Recibir(*this, *j, *m)) return;
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            using namespace MsgCliente;
            if constexpr (std::is_same_v<T, CliEstado>) {
                Movimiento(*j, x);
            } else if constexpr (std::is_same_v<T, CliGolpe>) {
                Golpe(*j, x);
            } else if constexpr (std::is_same_v<T, CliGolpeEnemigo>) {
                GolpeAlien(*j, x);
            } else if constexpr (std::is_same_v<T, CliDano>) {
                DanoPropio(*j, x);
            } else if constexpr (std::is_same_v<T, CliTiro>) {
                if (!j->Vivo) return;
                if (DefArma::EsDeMano(x.a)) j->Arma = x.a;
                Oir(*j);
                for (const auto& o : jugadores)
                    if (!o->Bot && o->Id != j->Id) salida.A(o->Id, MsgServidor::Tiro(j->Id, x.a, x.o, x.f));
            } else if constexpr (std::is_same_v<T, CliGranada>) {
                if (!j->Vivo) return;
                for (const auto& o : jugadores)
                    if (!o->Bot && o->Id != j->Id) salida.A(o->Id, MsgServidor::Granada(j->Id, x.o, x.v));
            } else if constexpr (std::is_same_v<T, CliAccion>) {
                if (!j->Vivo || (x.a != "recargar" && x.a != "golpe")) return;
                for (const auto& o : jugadores)
                    if (!o->Bot && o->Id != j->Id) salida.A(o->Id, MsgServidor::Accion(j->Id, x.a));
            } else if constexpr (std::is_same_v<T, CliVoz>) {
                Voz(*j, x);
            } else if constexpr (std::is_same_v<T, CliTomar>) {
                Tomar(*j, x.k);
            } else {
                // Vehicles, the escorted person and the drop plane belong to rules this room does not have.
                cuentas.Ignorados++;
            }
        },
        *m);
}

void Sala::Agregar(std::unique_ptr<ReglasSala> r) {
    // A factory may return null for a mode without its rule, as CrearReglasVehiculos does for
    // modes that are not online.
    if (!r) return;
    reglas.push_back(std::move(r));
    reglas.back()->Iniciar(*this);
}

// --- Voice ---
// A chunk goes to every other person who may hear the speaker: the speaker's team in team modes, everybody
// elsewhere; never back to the speaker, nor to a listener who muted the speaker's nickname. Chunks over
// the rate, over one chunk's size or not Base64 are dropped and counted: a chatty client keeps its socket.
void Sala::Voz(Jugador& h, const MsgCliente::CliVoz& m) {
    const float tope = std::max(config.VocesPorSegundo, 0.0f);
    // An allowance that refills with time and holds at most one second's worth. At 10 chunks per
    // second, 0.25 s of silence gives back 2.5, up to 10. A rate below 1 never reaches a whole
    // chunk, so nobody is heard.
    h.VozFichas = std::min(tope, h.VozFichas + (reloj - h.VozRelleno) * tope);
    h.VozRelleno = reloj;
    // The cheap checks come first, so only a chunk within the rate and size is decoded. A dropped
    // chunk costs no allowance.
    if (h.VozFichas < 1.0f || m.d.empty() || m.d.size() > MaxVoz || !digest::base64Decode(m.d)) {
        cuentas.VocesDescartadas++;
        return;
    }
    h.VozFichas -= 1.0f;
    const bool equipos = Modos::PorEquipos(modo);
    std::string texto;
    for (const auto& o : jugadores) {
        if (o->Bot || o->Id == h.Id) continue;
        if (equipos && o->Equipo != h.Equipo) continue;
        if (config.Progreso && config.Progreso->Silenciado(o->Identidad, h.Apodo)) continue;
        // Built for the first listener and reused for the rest; with no listeners it is never
        // built.
        if (texto.empty()) texto = MsgServidor::Voz(h.Id, m.d);
        salida.A(o->Id, texto);
        cuentas.VocesEnviadas++;
    }
}

// --- Movement ---
void Sala::Movimiento(Jugador& j, const MsgCliente::CliEstado& m) {
    if (!j.Vivo) return;
    // A client that has not yet seen its respawn still reports where it died; that is not a move.
    vec3 p = m.p;
    if (reloj - j.AparecioA < 2.0f && glm::distance(p, j.Aparicion) > 30.0f) return;

    // Time since the last accepted report, or 1 s for the first one. The upper limit keeps a long
    // silence from saving up a long jump, and the lower one still gives reports that arrive
    // together some room.
    const float dt = j.UltimoEstado < 0.0f ? 1.0f : std::clamp(reloj - j.UltimoEstado, 1.0f / 30.0f, 1.0f);
    vec2 antes(j.Posicion.x, j.Posicion.z), ahora(p.x, p.z);
    float paso = glm::distance(antes, ahora);
    float permitido = VelocidadMaxima * dt + 1.5f;
    if (paso > permitido) {
        // A teleporter pad sends its player to its partner pad: that jump is allowed.
        bool tele = false;
        const auto& pads = mapa.Teles();
        for (size_t i = 0; i < pads.size() && !tele; i++) {
            // Pads are paired by index: 0 with 1, 2 with 3. A last pad without a partner is
            // skipped.
            size_t otro = i ^ 1u;
            if (otro >= pads.size()) continue;
            vec2 a(pads[i].first, pads[i].second), b(pads[otro].first, pads[otro].second);
            tele = glm::distance(antes, a) < 3.0f && glm::distance(ahora, b) < 5.0f;
        }
        if (!tele) {
            // Cuts the move short along its own line: with 3 m allowed and 12 m reported, the
            // player advances a quarter of the way.
            vec2 d = antes + (ahora - antes) * (permitido / paso);
            p.x = d.x;
            p.z = d.y;
            cuentas.PosicionesRecortadas++;
        }
    }
    // Taken after the cut, since the height limits must belong to the ground where the player
    // really ends up.
    const float suelo = mapa.Altura(p.x, p.z);
    p.y = std::clamp(p.y, suelo - 3.0f, suelo + 40.0f);
    j.Posicion = p;
    j.Yaw = m.yaw;
    j.Pitch = std::clamp(m.pitch, -90.0f, 90.0f);
    if (DefArma::EsDeMano(m.a)) j.Arma = m.a;
    j.Anim = std::clamp(m.m, 0, 8);
    j.Muestra = reloj;
    j.UltimoEstado = reloj;
}

// --- The tick and the snapshot ---
void Sala::Paso(float dt) {
    // Written as a negation so that a NaN step is refused along with zero and negative ones.
    if (!(dt > 0.0f)) return;
    // After a stall the game advances half a second at most, rather than in one huge step.
    dt = std::min(dt, 0.5f);
    reloj += dt;
    PasoRonda();
    PasoSalud(dt);
    PasoPuntos();
    if (modo == Modo::Coop) PasoOleadas(dt);
    for (auto& r : reglas) r->Paso(*this, dt);
    PasoBots(dt);
    EnviarEstado();
}

void Sala::EnviarEstado() {
    if (Vacia()) return;
    std::vector<JugadorEnEstado> j;
    j.reserve(jugadores.size());
    for (const auto& p : jugadores)
        j.push_back({p->Id, p->Posicion, p->Yaw, p->Pitch, p->Arma, p->Anim, p->Vida, p->Escudo, p->Vivo, p->Muestra});
    // Declared outside the Coop branch because the snapshot only holds a view of it, which must
    // stay valid until the message is written.
    std::vector<EnemigoEnEstado> en;
    std::vector<int> armas;
    armas.reserve(puntos.size());
    for (const Punto& p : puntos) armas.push_back(p.Existe && p.Disponible ? 1 : 0);

    MsgServidor::Instantanea s;
    s.Ts = reloj;
    s.Jugadores = j;
    s.Armas = armas;
    s.Oleada = oleada;
    if (modo == Modo::Coop) {
        en.reserve(aliens.size());
        for (const Alien& a : aliens) en.push_back({a.Id, a.Tipo, a.Posicion, a.Yaw});
        s.Enemigos = std::span<const EnemigoEnEstado>(en);
        s.Quedan = static_cast<int>(aliens.size());
    } else {
        // Rounded up, so 12.3 s left shows as 13 and 0 appears only once the time is over. While a
        // restart is pending it is held at 0.
        s.Segundos = reinicioEn >= 0.0f ? 0 : std::max(0, static_cast<int>(std::ceil(finRonda - reloj)));
    }
    // Rules add their parts after the room's own and before the text is written; anything set
    // later would miss this snapshot.
    for (auto& r : reglas) r->Estado(*this, s);
    MsgServidor::Estado(buffer, s);
    salida.Todos(buffer);
}

void Sala::EnviarLista() {
    std::vector<MsgServidor::FilaLista> filas;
    filas.reserve(jugadores.size());
    for (const auto& j : jugadores)
        filas.push_back({j->Id, j->Apodo, j->Color, j->Bajas, j->Muertes, j->Puntos, j->Equipo, j->Bot, j->Avatar,
                         j->Nivel, j->Puesto});
    salida.Todos(MsgServidor::Lista(filas));
}

// --- Views ---
std::vector<Sala::Vista> Sala::Jugadores() const {
    std::vector<Vista> v;
    for (const auto& j : jugadores)
        v.push_back({j->Id, j->Bot, j->Apodo, j->Posicion, j->Vida, j->Escudo, j->Vivo, j->Arma, j->Bajas, j->Muertes,
                     j->Puntos, j->Nivel, j->Equipo});
    return v;
}

int Sala::AliensVivos() const {
    return static_cast<int>(aliens.size());
}

void Sala::PonerSalud(int idJugador, float vida, float escudo) {
    // Stores the values as given, without limits and without handling a death at 0. It also counts
    // as fresh damage, since UltimoDano moves to now.
    if (Jugador* j = Buscar(idJugador)) {
        j->Vida = vida;
        j->Escudo = escudo;
        j->UltimoDano = reloj;
    }
}

void Sala::PonerPosicion(int idJugador, vec3 p) {
    if (Jugador* j = Buscar(idJugador)) {
        j->Posicion = p;
        // Restarts the movement clock, so the client's next report is measured from this place and
        // moment.
        j->UltimoEstado = reloj;
    }
}

} // namespace servidor
