// The rules of escort. The escorted person starts at the south end of the valley and walks toward the
// helipad at the north end, but only while a living player of the escort stands by him: left alone he
// stops and waits. The hunters' hits on him ("golpeV") are checked as any hit is and lower his health; at
// zero he falls ("muerte" with victim -2) and the hunters win, and when he reaches the helipad the escort
// does. When the round's clock runs out first he did not get out: the hunters win.
//
// Sections: set-up and teams, messages, the tick, the round, bots.
#include "servidor/ReglasEscolta.h"

#include "reglas/Combate.h"
#include "reglas/EscrituraServidor.h"
#include "servidor/Mapa.h"
#include "servidor/ReglasEquipo.h"
#include "servidor/Sala_local.h"

#include <algorithm>
#include <cmath>
#include <variant>

namespace servidor {
namespace {

float Plano(vec3 a, vec3 b) {
    return glm::distance(vec2(a.x, a.z), vec2(b.x, b.z));
}

vec3 CentroDe(vec3 pie) {
    return pie + vec3(0.0f, 1.15f, 0.0f);
}

} // namespace

// --- Set-up and teams ---
void ReglasEscolta::Iniciar(Sala& sala) {
    const Mapa& mapa = sala.ElMapa();
    // The clients make him at the ground under (10, -85) when they are welcomed: the same point here.
    salida = mapa.Suelo(10.0f, -85.0f);
    extraccion = Equipos::SueloCerca(mapa, 55.0f, 85.0f);
    const vec3 medio = 0.5f * (salida + extraccion);
    campoRojo = Equipos::SueloCerca(mapa, medio.x + 40.0f, medio.z);
    Reiniciar(sala);
}

void ReglasEscolta::Reiniciar(Sala&) {
    persona = Persona{};
    andar = Equipos::Andar{};
    persona.Posicion = salida;
    persona.Yaw = Equipos::YawHacia(salida, extraccion);
}

void ReglasEscolta::Unido(Sala& sala, Sala::Jugador& j) {
    j.Equipo = Equipos::Elegir(sala);
}

void ReglasEscolta::Hola(const Sala&, const Sala::Jugador&, MsgServidor::HolaModo& extra) {
    extra.Extraccion = extraccion;
}

bool ReglasEscolta::Aparicion(Sala& sala, const Sala::Jugador& j, vec3& p, float& yaw) {
    if (j.Equipo == Escolta) {
        p = Equipos::AlrededorDe(sala, persona.Posicion, extraccion, yaw);
        return true;
    }
    if (j.Equipo == Cazadores) {
        p = Equipos::AlrededorDe(sala, campoRojo, persona.Posicion, yaw);
        return true;
    }
    return false;
}

// --- Messages ---
bool ReglasEscolta::Recibir(Sala& sala, Sala::Jugador& j, const MsgCliente::MensajeCliente& m) {
    if (const auto* g = std::get_if<MsgCliente::CliGolpeProtegido>(&m)) {
        const bool valido =
            !sala.EntreRondas() && j.Vivo && j.Equipo == Cazadores && persona.Estado != Abatido &&
            persona.Estado != Extraido && g->d > 0.0f && g->d <= Combate::DanoMaximo(g->a) + 0.01f &&
            glm::distance(j.Posicion, persona.Posicion) <= Combate::AlcanceMaximo(g->a) + Sala::HolguraAlcance;
        if (valido)
            Herir(sala, j, g->d, g->a, g->c);
        else
            sala.Contar().GolpesDescartados++;
        return true;
    }
    if (const auto* a = std::get_if<MsgCliente::CliAtropello>(&m); a && a->vip) {
        // Only a hunter close enough to have driven into him.
        const bool valido = !sala.EntreRondas() && j.Vivo && j.Equipo == Cazadores && persona.Estado != Abatido &&
                            persona.Estado != Extraido && Plano(j.Posicion, persona.Posicion) <= 8.0f;
        if (valido)
            Herir(sala, j, DanoAtropello, Combate::ExplosionVehiculo, false);
        else
            sala.Contar().GolpesDescartados++;
        return true;
    }
    return false;
}

void ReglasEscolta::Herir(Sala& sala, Sala::Jugador& tirador, float dano, int arma, bool cabeza) {
    if (persona.Estado == Abatido || persona.Estado == Extraido || !(dano > 0.0f)) return;
    persona.Vida = std::max(0.0f, persona.Vida - dano);
    if (persona.Vida > 0.0f) return;
    persona.Estado = Abatido;
    tirador.Bajas++;
    tirador.Puntos += PuntosAbatir;
    for (auto& o : sala.Lista())
        if (o->Equipo == Cazadores && o->Id != tirador.Id) o->Puntos += PuntosEquipo;
    sala.Hacia().Todos(MsgServidor::Muerte(-2, tirador.Id, arma, false, cabeza));
    sala.EnviarLista();
    sala.TerminarRonda("PROTEGIDO ABATIDO", tirador.Apodo + " lo abatió: ganan los cazadores ROJOS",
                       MejorDe(sala, Cazadores));
}

// --- The tick ---
void ReglasEscolta::Paso(Sala& sala, float dt) {
    if (Equipos::Equilibrar(sala)) sala.EnviarLista();
    if (sala.EntreRondas() || persona.Estado == Abatido || persona.Estado == Extraido) return;
    bool escoltado = false;
    for (const auto& j : sala.Lista())
        if (j->Vivo && j->Equipo == Escolta && Plano(j->Posicion, persona.Posicion) <= RadioEscolta) escoltado = true;
    persona.Estado = escoltado ? Avanzando : Detenido;
    if (!escoltado) return;

    // He walks the way a bot would, around solid records and off the river banks.
    const vec3 nueva = Equipos::Avanzar(sala, andar, persona.Posicion, extraccion, Velocidad, dt);
    if (Plano(nueva, persona.Posicion) > 0.0005f) persona.Yaw = Equipos::YawHacia(persona.Posicion, nueva);
    persona.Posicion = nueva;

    if (Plano(persona.Posicion, extraccion) <= RadioExtraccion) {
        persona.Estado = Extraido;
        for (auto& o : sala.Lista())
            if (o->Equipo == Escolta)
                o->Puntos += o->Vivo && Plano(o->Posicion, extraccion) < 20.0f ? PuntosExtraer : PuntosEquipo;
        sala.EnviarLista();
        sala.TerminarRonda("EXTRACCIÓN COMPLETADA", "El Protegido está a salvo: gana la escolta AZUL",
                           MejorDe(sala, Escolta));
    }
}

void ReglasEscolta::Estado(const Sala&, MsgServidor::Instantanea& s) {
    s.Protegido = ProtegidoEnEstado{persona.Posicion, persona.Yaw, persona.Vida / VidaMaxima, persona.Estado};
}

// --- The round ---
bool ReglasEscolta::TrasMuerte(Sala&, Sala::Jugador&, int) {
    // Kills do not end the round: he does, or the clock.
    return true;
}

bool ReglasEscolta::Tiempo(Sala& sala) {
    sala.TerminarRonda("TIEMPO CUMPLIDO", "El Protegido no llegó al helipuerto: ganan los cazadores ROJOS",
                       MejorDe(sala, Cazadores));
    return true;
}

void ReglasEscolta::NuevaRonda(Sala& sala) {
    Reiniciar(sala);
}

int ReglasEscolta::MejorDe(const Sala& sala, int equipo) const {
    const Sala::Jugador* mejor = nullptr;
    for (const auto& j : sala.Lista())
        if (j->Equipo == equipo && (!mejor || j->Puntos > mejor->Puntos)) mejor = j.get();
    return mejor ? mejor->Id : -1;
}

// --- Bots ---
bool ReglasEscolta::PensarBot(Sala& sala, Sala::Jugador& b, float dt) {
    if (persona.Estado == Abatido || persona.Estado == Extraido) return false;
    MenteBot& m = b.Mente;
    if (b.Equipo == Cazadores && (m.Estado == Intencion::Explorar || m.Estado == Intencion::Perseguir)) {
        // A hunter with no rival in sight shoots at him when he is in range and in sight.
        const vec3 ojo = b.Posicion + vec3(0.0f, 1.6f, 0.0f);
        const float d = glm::distance(ojo, CentroDe(persona.Posicion));
        const DefArma& arma = DefArma::De(b.Arma);
        if (d <= std::min(45.0f, arma.Alcance) && sala.ElMapa().Visible(ojo, CentroDe(persona.Posicion))) {
            b.Yaw = Equipos::YawHacia(b.Posicion, persona.Posicion);
            b.Anim = 0;
            b.Muestra = sala.Reloj();
            DispararBot(sala, b, d);
            return true;
        }
    }
    if (m.Estado == Intencion::Explorar) {
        vec3 d{0.0f};
        DestinoBot(sala, b, d);
        m.Destino = d;
    }
    (void)dt;
    return false;
}

bool ReglasEscolta::DestinoBot(Sala& sala, Sala::Jugador& b, vec3& destino) {
    if (b.Equipo != Cazadores && b.Equipo != Escolta) return false;
    // The escort walks beside him on the helipad's side; the hunters go straight for him.
    const float a = 1.3f * static_cast<float>(b.Id);
    const vec3 lado(4.0f * std::cos(a), 0.0f, 4.0f * std::sin(a));
    vec3 objetivo = persona.Posicion + (b.Equipo == Escolta ? lado : 0.5f * lado);
    destino = Equipos::SueloCerca(sala.ElMapa(), objetivo.x, objetivo.z);
    return true;
}

void ReglasEscolta::DispararBot(Sala& sala, Sala::Jugador& b, float d) {
    MenteBot& m = b.Mente;
    const DefArma& arma = DefArma::De(b.Arma);
    const float ahora = sala.Reloj();
    if (m.FinRecarga >= 0.0f) {
        if (ahora < m.FinRecarga) return;
        m.FinRecarga = -1.0f;
        m.EnCargador = arma.Cargador;
    }
    if (ahora < m.ProximoTiro) return;
    if (m.EnCargador <= 0) {
        m.FinRecarga = ahora + arma.TiempoRecarga;
        return;
    }
    m.EnCargador--;
    // Short bursts with pauses between them: a person walking among his escort is not an easy target.
    m.ProximoTiro = ahora + arma.Cadencia + (sala.Azar().value() < 0.3f ? sala.Azar().range(0.5f, 1.2f) : 0.0f);
    // He is a slow, upright target: most shots land close in, fewer far away.
    const float acierto = std::clamp(1.1f - d / 40.0f, 0.2f, 0.85f);
    const bool da = sala.Azar().value() < acierto;
    const vec3 boca = b.Posicion + vec3(0.0f, 1.45f, 0.0f);
    vec3 fin = CentroDe(persona.Posicion);
    if (!da)
        fin += vec3(sala.Azar().range(-1.5f, 1.5f), sala.Azar().range(-0.6f, 1.2f), sala.Azar().range(-1.5f, 1.5f));
    for (const auto& o : sala.Lista())
        if (!o->Bot) sala.Hacia().A(o->Id, MsgServidor::Tiro(b.Id, b.Arma, boca, fin));
    if (da) Herir(sala, b, arma.Dano * static_cast<float>(std::max(1, arma.Perdigones)) * 0.35f, b.Arma, false);
}

std::unique_ptr<ReglasSala> CrearReglasEscolta() {
    return std::make_unique<ReglasEscolta>();
}

bool ReglasEscolta::Gano(const Sala& sala, const Sala::Jugador& j, int ganador) const {
    return Equipos::DelEquipoGanador(sala, j, ganador);
}

} // namespace servidor
