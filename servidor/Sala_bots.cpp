// Bots: server-side soldiers that fill a room up to its minimum and leave as people join. Each one looks
// around a few times a second with the valley's own sight lines, reacts after a human delay, turns at a
// human rate, fires in bursts with a spread that makes it miss at range, walks between weapon points,
// takes cover when its shield is gone and chases a rival it lost sight of.
//
// Sections: filling the room, the tick, looking, moving, firing, places.
#include "servidor/Sala.h"

#include "reglas/EscrituraServidor.h"
#include "servidor/Mapa.h"
#include "servidor/Sala_local.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace servidor {
namespace {

constexpr float Grados = 57.29578f;

// What a difficulty changes: reaction (s, from, to), aim spread (degrees), turn rate (degrees/s) and the
// pause between bursts (s).
struct Nivel {
    float ReaccionMin, ReaccionMax;
    float Dispersion;
    float Giro;
    float PausaMin, PausaMax;
    float Vista; // m it notices rivals at
};
constexpr std::array<Nivel, 3> Niveles = {{
    {0.65f, 1.0f, 2.0f, 220.0f, 0.7f, 1.3f, 70.0f},
    {0.4f, 0.65f, 1.2f, 330.0f, 0.45f, 0.9f, 95.0f},
    {0.26f, 0.4f, 0.7f, 480.0f, 0.3f, 0.6f, 120.0f},
}};

const Nivel& NivelDe(Dificultad d) {
    return Niveles[static_cast<size_t>(std::clamp(static_cast<int>(d), 0, 2))];
}

constexpr std::array<const char*, 20> Indicativos = {"Coyote_91", "Lince",     "ElPuma",    "Cuervo77", "Jaguar_x",
                                                     "Tejon",     "Condor_22", "ZorroGris", "Lobo_13",  "Vibora",
                                                     "Gavilan_5", "OsoPardo",  "Halcon88",  "Toro_04",  "Aguilucho",
                                                     "Orca_7",    "Milano",    "Carcaju",   "Borrasca", "Ceniza_3"};

float Angulo(float a) {
    a = std::fmod(a + 180.0f, 360.0f);
    if (a < 0.0f) a += 360.0f;
    return a - 180.0f;
}

float YawHacia(vec3 desde, vec3 hacia) {
    return std::atan2(hacia.x - desde.x, hacia.z - desde.z) * Grados;
}

float Normal(Random& r) {
    float u = std::max(r.value(), 1.0e-6f), v = r.value();
    return std::sqrt(-2.0f * std::log(u)) * std::cos(6.2831853f * v);
}

// Where a bot likes to stand from its rival with this weapon.
float DistanciaPreferida(int arma) {
    switch (arma) {
    case Tipo(TipoArma::Escopeta):
        return 7.0f;
    case Tipo(TipoArma::Francotirador):
        return 55.0f;
    case Tipo(TipoArma::Pistola):
        return 14.0f;
    case Tipo(TipoArma::Cohete):
        return 35.0f;
    default:
        return 22.0f;
    }
}

} // namespace

// --- Filling the room ---
void Sala::AjustarBots() {
    const int personas = Personas();
    const int deseados = personas == 0 ? 0 : std::max(0, config.Minimo - personas);
    bool cambio = false;
    while (Bots() > deseados) {
        // The weakest leaves first, so a bot on a streak is not cut short in front of everyone.
        Jugador* sale = nullptr;
        for (auto& j : jugadores)
            if (j->Bot && (!sale || (!j->Vivo && sale->Vivo) || (j->Vivo == sale->Vivo && j->Puntos < sale->Puntos)))
                sale = j.get();
        int idBot = sale->Id;
        std::string apodo = sale->Apodo;
        Quitar(idBot);
        salida.Todos(MsgServidor::Sale(idBot, apodo));
        cambio = true;
    }
    while (Bots() < deseados) {
        Ingreso i;
        for (int intento = 0; intento < 40; intento++) {
            std::string n = Indicativos[static_cast<size_t>(azar.range(0, static_cast<int>(Indicativos.size())))];
            bool libre = std::none_of(jugadores.begin(), jugadores.end(), [&](const auto& j) { return j->Apodo == n; });
            if (libre) {
                i.Apodo = n;
                break;
            }
        }
        if (i.Apodo.empty()) i.Apodo = "Recluta_" + std::to_string(siguienteId);
        i.Color = azar.range(0, 8);
        i.Avatar = azar.range(0, 5);
        Jugador& b = Nuevo(i, true);
        salida.Todos(MsgServidor::Entra(b.Id, b.Apodo));
        cambio = true;
    }
    (void)cambio;
}

// --- The tick ---
void Sala::PasoBots(float dt) {
    if (reinicioEn >= 0.0f) return;
    for (size_t i = 0; i < jugadores.size(); i++) {
        Jugador& b = *jugadores[i];
        if (!b.Bot || !b.Vivo) continue;
        bool tomado = false;
        for (auto& r : reglas)
            if (r->PensarBot(*this, b, dt)) {
                tomado = true;
                break;
            }
        if (!tomado) PensarBot(b, dt);
    }
}

void Sala::PensarBot(Jugador& b, float dt) {
    MenteBot& m = b.Mente;
    const Nivel& nivel = NivelDe(config.Nivel);
    const DefArma& arma = DefArma::De(b.Arma);

    // 1. Look around a few times a second: the nearest rival in sight, aliens included in co-op.
    vec3 blanco{0.0f};
    bool hayBlanco = false;
    if (reloj >= m.ProximoVistazo) {
        m.ProximoVistazo = reloj + azar.range(0.2f, 0.3f);
        const vec3 ojo = b.Posicion + vec3(0.0f, m.Agachado ? 1.05f : 1.6f, 0.0f);
        float mejor = std::min(nivel.Vista, arma.Alcance * 1.05f);
        int elegido = 0;
        bool esAlien = false;
        vec3 donde{0.0f};
        for (const auto& o : jugadores) {
            if (!o->Vivo || !Enemigos(b, *o)) continue;
            const vec3 centro = o->Posicion + vec3(0.0f, 1.15f, 0.0f);
            float d = glm::distance(ojo, centro);
            if (d >= mejor) continue;
            // Out of its field of view it only notices who just hurt it.
            bool atacante = o->Id == m.Atacante && reloj - m.AtacadoA < 3.0f;
            if (!atacante && std::abs(Angulo(YawHacia(b.Posicion, o->Posicion) - b.Yaw)) > 80.0f && d > 6.0f) continue;
            if (!mapa.Visible(ojo, centro)) continue;
            mejor = d;
            elegido = o->Id;
            esAlien = false;
            donde = centro;
        }
        for (const Alien& a : aliens) {
            const vec3 centro = a.Posicion + vec3(0.0f, 0.5f * Combate::AlturaAlien(a.Tipo), 0.0f);
            float d = glm::distance(ojo, centro);
            if (d >= mejor || !mapa.Visible(ojo, centro)) continue;
            mejor = d;
            elegido = a.Id;
            esAlien = true;
            donde = centro;
        }
        if (elegido != 0) {
            if (elegido != m.Blanco || esAlien != m.BlancoAlien || reloj - m.VistoA > 1.5f)
                m.ListoEn = reloj + azar.range(nivel.ReaccionMin, nivel.ReaccionMax);
            m.Blanco = elegido;
            m.BlancoAlien = esAlien;
            m.VistoEn = donde;
            m.VistoA = reloj;
            if (m.Estado != Intencion::Cubrirse) m.Estado = Intencion::Combatir;
        } else if (m.Estado == Intencion::Combatir) {
            m.Estado = reloj - m.VistoA < 6.0f ? Intencion::Perseguir : Intencion::Explorar;
            m.Destino = vec3(m.VistoEn.x, 0.0f, m.VistoEn.z);
            if (m.Estado == Intencion::Explorar) m.Destino = DestinoLibre(b);
        }
    }
    // The rival's current place while it is in sight (sight is checked above a few times a second).
    if (m.Estado == Intencion::Combatir || m.Estado == Intencion::Cubrirse) {
        if (m.BlancoAlien) {
            for (const Alien& a : aliens)
                if (a.Id == m.Blanco) {
                    blanco = a.Posicion + vec3(0.0f, 0.5f * Combate::AlturaAlien(a.Tipo), 0.0f);
                    hayBlanco = true;
                }
        } else if (const Jugador* o = Buscar(m.Blanco); o && o->Vivo) {
            blanco = o->Posicion + vec3(0.0f, 1.15f, 0.0f);
            hayBlanco = true;
        }
        if (!hayBlanco && m.Estado == Intencion::Combatir) {
            m.Estado = Intencion::Explorar;
            m.Destino = DestinoLibre(b);
        }
    }

    // 2. Hurt with the shield gone: cover away from the threat until the shield is back.
    if (m.Estado != Intencion::Cubrirse && b.Escudo <= 0.0f && b.Vida < 55.0f && reloj - b.UltimoDano < 2.0f) {
        vec3 amenaza = hayBlanco ? blanco : b.Posicion + vec3(std::sin(b.Yaw / Grados), 0.0f, std::cos(b.Yaw / Grados));
        if (const Jugador* a = Buscar(m.Atacante); a && reloj - m.AtacadoA < 3.0f) amenaza = a->Posicion;
        m.Estado = Intencion::Cubrirse;
        m.Destino = Cobertura(b, amenaza);
    }
    if (m.Estado == Intencion::Cubrirse && b.Escudo >= 80.0f) {
        m.Estado = hayBlanco ? Intencion::Combatir : Intencion::Explorar;
        m.Agachado = false;
        if (!hayBlanco) m.Destino = DestinoLibre(b);
    }

    // 3. A reload in progress ends.
    if (m.FinRecarga >= 0.0f && reloj >= m.FinRecarga) {
        m.FinRecarga = -1.0f;
        m.EnCargador = arma.Cargador;
    }

    // 4. Moving.
    vec3 dir{0.0f};
    float velocidad = 4.8f;
    switch (m.Estado) {
    case Intencion::Explorar:
        if (glm::distance(vec2(b.Posicion.x, b.Posicion.z), vec2(m.Destino.x, m.Destino.z)) < 1.8f) {
            if (m.PuntoElegido >= 0) Tomar(b, m.PuntoElegido);
            m.Destino = DestinoLibre(b);
        }
        dir = Dirigir(b, m.Destino);
        break;
    case Intencion::Perseguir:
        if (glm::distance(vec2(b.Posicion.x, b.Posicion.z), vec2(m.Destino.x, m.Destino.z)) < 2.0f ||
            reloj - m.VistoA > 8.0f) {
            m.Estado = Intencion::Explorar;
            m.Destino = DestinoLibre(b);
        }
        dir = Dirigir(b, m.Destino);
        velocidad = 6.9f;
        break;
    case Intencion::Combatir: {
        vec3 hacia = blanco - b.Posicion;
        hacia.y = 0.0f;
        float d = glm::length(hacia) + 0.0001f;
        hacia /= d;
        float acercar = std::clamp((d - DistanciaPreferida(b.Arma)) / 6.0f, -1.0f, 1.0f);
        float lado = 0.8f * std::sin(m.Fase + 0.9f * reloj);
        vec3 quiero = hacia * acercar + vec3(-hacia.z, 0.0f, hacia.x) * lado;
        dir = Dirigir(b, b.Posicion + quiero * 6.0f) * std::min(1.0f, glm::length(quiero));
        // A hard bot at range drops to a knee to steady its aim.
        m.Agachado = config.Nivel == Dificultad::Dificil && d > 35.0f;
        velocidad = m.Agachado ? 2.4f : 4.2f;
        break;
    }
    case Intencion::Cubrirse:
        if (glm::distance(vec2(b.Posicion.x, b.Posicion.z), vec2(m.Destino.x, m.Destino.z)) < 1.2f) {
            m.Agachado = true;
            velocidad = 0.0f;
        } else {
            dir = Dirigir(b, m.Destino);
            velocidad = 6.9f;
        }
        break;
    }
    vec3 paso = dir * velocidad * dt;
    vec3 nueva = b.Posicion + paso;
    if (!mapa.Transitable(nueva.x, nueva.z)) {
        // Slide along whatever stops it, else stay and look for another way.
        vec3 lado(-paso.z, 0.0f, paso.x);
        nueva = b.Posicion + lado;
        if (!mapa.Transitable(nueva.x, nueva.z)) {
            nueva = b.Posicion;
            if (m.Estado == Intencion::Explorar || m.Estado == Intencion::Perseguir) {
                m.Estado = Intencion::Explorar;
                m.Destino = DestinoLibre(b);
            }
        }
    }
    const float movido = glm::distance(vec2(nueva.x, nueva.z), vec2(b.Posicion.x, b.Posicion.z));
    b.Posicion = mapa.Suelo(nueva.x, nueva.z);

    // 5. Turning: toward the rival, else where it walks, at a human rate.
    float quiereYaw = b.Yaw;
    if (hayBlanco)
        quiereYaw = YawHacia(b.Posicion, blanco);
    else if (movido > 0.01f)
        quiereYaw = std::atan2(paso.x, paso.z) * Grados;
    float giro = Angulo(quiereYaw - b.Yaw);
    float maximo = nivel.Giro * dt;
    b.Yaw = Angulo(b.Yaw + std::clamp(giro, -maximo, maximo));
    if (hayBlanco) {
        vec3 ojo = b.Posicion + vec3(0.0f, 1.6f, 0.0f);
        float h = glm::distance(vec2(ojo.x, ojo.z), vec2(blanco.x, blanco.z));
        b.Pitch = -std::atan2(blanco.y - ojo.y, std::max(h, 0.01f)) * Grados;
    } else {
        b.Pitch *= 0.8f;
    }

    // 6. Firing: once it has reacted, is on target and the weapon is ready; empty magazines reload.
    if (m.Estado == Intencion::Combatir && hayBlanco && reloj - m.VistoA < 0.35f && reloj >= m.ListoEn &&
        std::abs(Angulo(quiereYaw - b.Yaw)) < 9.0f && reloj >= m.ProximoTiro && m.FinRecarga < 0.0f) {
        if (m.EnCargador <= 0) {
            m.FinRecarga = reloj + arma.TiempoRecarga;
            for (const auto& o : jugadores)
                if (!o->Bot) salida.A(o->Id, MsgServidor::Accion(b.Id, "recargar"));
        } else {
            DispararBot(b, blanco, glm::distance(b.Posicion + vec3(0.0f, 1.6f, 0.0f), blanco), m.Blanco, m.BlancoAlien);
        }
    }

    // 7. Stance code: moving is a squared speed above 0.3.
    const bool moviendo = (movido / dt) * (movido / dt) > 0.3f;
    b.Anim = m.Agachado ? (moviendo ? 3 : 2) : (moviendo ? 1 : 0);
    b.Muestra = reloj;

    // 8. Stuck: no progress in three seconds means another destination.
    if (SinAvance(m.Progreso, m.ProximoProgreso, b.Posicion) &&
        (m.Estado == Intencion::Explorar || m.Estado == Intencion::Perseguir)) {
        m.Estado = Intencion::Explorar;
        m.Destino = DestinoLibre(b);
    }
}

bool Sala::SinAvance(vec3& desde, float& proximo, vec3 posicion) const {
    if (reloj < proximo) return false;
    const bool quieto = glm::distance(desde, posicion) < 1.0f;
    desde = posicion;
    proximo = reloj + 3.0f;
    return quieto;
}

// --- Firing ---
// Each ray leaves with an error drawn from the bot's spread; it hits when it passes within the target's
// outline at that distance, so the same bot lands most shots close in and few far away.
void Sala::DispararBot(Jugador& b, vec3 blanco, float d, int victima, bool alien) {
    MenteBot& m = b.Mente;
    const Nivel& nivel = NivelDe(config.Nivel);
    const DefArma& arma = DefArma::De(b.Arma);
    m.EnCargador--;
    m.ProximoTiro = reloj + arma.Cadencia;
    // Automatic weapons fire in bursts, as people do.
    if (arma.Automatica && azar.value() < 0.2f) m.ProximoTiro += azar.range(nivel.PausaMin, nivel.PausaMax);

    float mitadAncho = 0.42f, mitadAlto = 0.9f;
    Alien* a = nullptr;
    Jugador* v = nullptr;
    if (alien) {
        for (Alien& x : aliens)
            if (x.Id == victima) a = &x;
        if (!a) return;
        mitadAncho = a->Tipo == 0 ? 0.45f : 0.55f;
        mitadAlto = 0.5f * Combate::AlturaAlien(a->Tipo);
    } else {
        v = Buscar(victima);
        if (!v || !v->Vivo) return;
        if (v->Anim >= 2 && v->Anim <= 5) mitadAlto = v->Anim >= 4 ? 0.3f : 0.62f;
    }

    float sigma = nivel.Dispersion + 0.35f * arma.Dispersion + (b.Anim == 1 || b.Anim == 3 ? 0.4f : 0.0f);
    if (b.Anim == 2) sigma *= 0.6f;
    const vec3 ojo = b.Posicion + vec3(0.0f, b.Anim >= 2 ? 1.05f : 1.6f, 0.0f);
    vec3 frente = glm::normalize(blanco - ojo);
    vec3 derecha = glm::normalize(vec3(frente.z, 0.0f, -frente.x));
    vec3 arriba = glm::cross(frente, derecha);
    const vec3 boca = ojo + frente * 0.6f + derecha * 0.2f - arriba * 0.15f;

    float total = 0.0f;
    bool cabeza = false;
    vec3 fin = blanco;
    for (int r = 0; r < std::max(1, arma.Perdigones); r++) {
        float eh = Normal(azar) * sigma, ev = Normal(azar) * sigma * 0.8f;
        if (arma.Perdigones > 1) {
            eh += azar.range(-arma.Dispersion, arma.Dispersion) * 0.7f;
            ev += azar.range(-arma.Dispersion, arma.Dispersion) * 0.7f;
        }
        float lateral = std::tan(eh / Grados) * d, vertical = std::tan(ev / Grados) * d;
        bool acierto = std::abs(lateral) < mitadAncho && std::abs(vertical) < mitadAlto && d <= arma.Alcance;
        if (r == 0) {
            fin = blanco + derecha * lateral + arriba * vertical;
            if (!acierto) fin = boca + glm::normalize(fin - boca) * std::min(arma.Alcance, d + 30.0f);
        }
        if (!acierto) continue;
        float dano = arma.Dano;
        if (arma.Tipo == TipoArma::Escopeta && d > 12.0f)
            dano *= 1.0f - 0.65f * std::clamp((d - 12.0f) / 20.0f, 0.0f, 1.0f);
        if (!alien && vertical > mitadAlto - 0.3f) {
            dano *= arma.Tipo == TipoArma::Francotirador ? 2.0f : DefArma::MultCabeza;
            cabeza = true;
        }
        total += dano;
    }
    for (const auto& o : jugadores)
        if (!o->Bot) salida.A(o->Id, MsgServidor::Tiro(b.Id, b.Arma, boca, fin));
    Oir(b);
    if (total <= 0.0f) return;
    if (a)
        DanarAlien(*a, total, b, b.Arma, cabeza);
    else if (v)
        Danar(*v, total, b.Id, b.Arma, cabeza, boca);
}

// --- Places ---
// Toward the destination, pushed off solid records, the river banks and the edge of the valley.
vec3 Sala::Dirigir(const Jugador& b, vec3 destino) const {
    return Dirigir(b.Posicion, destino);
}

vec3 Sala::Dirigir(vec3 desde, vec3 destino) const {
    vec3 v = destino - desde;
    v.y = 0.0f;
    float l = glm::length(v);
    if (l < 0.001f) return vec3(0.0f);
    v /= l;
    for (const Mapa::Obstaculo& o : mapa.Obstaculos()) {
        float ex = desde.x - o.X, ez = desde.z - o.Z;
        float R = o.Radio + 1.4f;
        float e2 = ex * ex + ez * ez;
        if (e2 >= R * R) continue;
        float e = std::sqrt(e2) + 0.0001f;
        v += vec3(ex / e, 0.0f, ez / e) * 2.5f * (R - e) / R;
    }
    float rio = Morvena::RioX(desde.z);
    float er = std::abs(desde.x - rio);
    if (er < 13.0f) v.x += (desde.x >= rio ? 1.0f : -1.0f) * (13.0f - er) / 13.0f * 2.0f;
    float r = std::sqrt(desde.x * desde.x + desde.z * desde.z);
    if (r > mapa.Limite() - 14.0f) v -= vec3(desde.x / r, 0.0f, desde.z / r) * 1.5f;
    l = glm::length(v);
    return l > 1.0f ? v / l : v;
}

// The nearest spot behind a solid record as seen from the threat; open ground away from it otherwise.
vec3 Sala::Cobertura(const Jugador& b, vec3 amenaza) const {
    float mejor = 30.0f;
    vec3 lugar =
        b.Posicion + glm::normalize(vec3(b.Posicion.x - amenaza.x + 0.001f, 0.0f, b.Posicion.z - amenaza.z)) * 15.0f;
    for (const Mapa::Obstaculo& o : mapa.Obstaculos()) {
        if (o.Alto < 1.0f || o.Radio < 0.7f) continue;
        vec2 c(o.X, o.Z), lejos = c - vec2(amenaza.x, amenaza.z);
        float l = glm::length(lejos);
        if (l < 0.01f) continue;
        vec2 detras = c + lejos / l * (o.Radio + 0.9f);
        float d = glm::distance(detras, vec2(b.Posicion.x, b.Posicion.z));
        if (d >= mejor || !mapa.Transitable(detras.x, detras.y)) continue;
        mejor = d;
        lugar = vec3(detras.x, 0.0f, detras.y);
    }
    return lugar;
}

// Gunfire carries: a bot with nothing in sight that hears a rival's shot within 80 m goes to look.
void Sala::Oir(const Jugador& tirador) {
    for (auto& o : jugadores) {
        if (!o->Bot || !o->Vivo || !Enemigos(*o, tirador)) continue;
        MenteBot& m = o->Mente;
        if (m.Estado == Intencion::Combatir || m.Estado == Intencion::Cubrirse) continue;
        if (glm::distance(o->Posicion, tirador.Posicion) > 80.0f) continue;
        m.Estado = Intencion::Perseguir;
        m.VistoEn = tirador.Posicion;
        m.VistoA = reloj;
        m.Destino = tirador.Posicion + vec3(azar.range(-6.0f, 6.0f), 0.0f, azar.range(-6.0f, 6.0f));
    }
}

bool Sala::DestinoDelModo(Jugador& b, vec3& destino) {
    for (auto& r : reglas)
        if (r->DestinoBot(*this, b, destino)) return true;
    return false;
}

// Where the mode sends it, else a weapon point it would walk to (ones that exist and are up, never the bat),
// else a spawn point.
vec3 Sala::DestinoLibre(Jugador& b) {
    b.Mente.PuntoElegido = -1;
    if (vec3 d{0.0f}; DestinoDelModo(b, d)) return d;
    // In co-op a bot keeps with the people it defends the installation with.
    if (modo == Modo::Coop && azar.value() < 0.7f) {
        std::vector<const Jugador*> gente;
        for (const auto& o : jugadores)
            if (o->Vivo && !o->Bot) gente.push_back(o.get());
        if (!gente.empty()) {
            const Jugador* g = gente[static_cast<size_t>(azar.range(0, static_cast<int>(gente.size())))];
            vec3 d = g->Posicion + vec3(azar.range(-14.0f, 14.0f), 0.0f, azar.range(-14.0f, 14.0f));
            if (mapa.Transitable(d.x, d.z)) return mapa.Suelo(d.x, d.z);
        }
    }
    // Often toward where a rival is, as a player hunting would guess it, not to the rival itself.
    if (azar.value() < 0.4f) {
        std::vector<const Jugador*> rivales;
        for (const auto& o : jugadores)
            if (o->Vivo && Enemigos(b, *o)) rivales.push_back(o.get());
        if (!rivales.empty()) {
            const Jugador* r = rivales[static_cast<size_t>(azar.range(0, static_cast<int>(rivales.size())))];
            vec3 d = r->Posicion + vec3(azar.range(-20.0f, 20.0f), 0.0f, azar.range(-20.0f, 20.0f));
            if (mapa.Transitable(d.x, d.z)) return mapa.Suelo(d.x, d.z);
        }
    }
    if (azar.value() < 0.6f) {
        std::vector<int> candidatos;
        for (size_t k = 0; k < puntos.size(); k++) {
            const Punto& p = puntos[k];
            if (!p.Existe || !p.Disponible || p.Tipo == Tipo(TipoArma::Bate)) continue;
            if (p.Tipo == PuntoBotiquin && b.Vida + b.Escudo > 150.0f) continue;
            if (glm::distance(p.Posicion, b.Posicion) > 90.0f || !mapa.Transitable(p.Posicion.x, p.Posicion.z))
                continue;
            candidatos.push_back(static_cast<int>(k));
        }
        if (!candidatos.empty()) {
            int k = candidatos[static_cast<size_t>(azar.range(0, static_cast<int>(candidatos.size())))];
            b.Mente.PuntoElegido = k;
            return puntos[static_cast<size_t>(k)].Posicion;
        }
    }
    const auto& lugares = mapa.Apariciones();
    if (lugares.empty()) return b.Posicion;
    return lugares[static_cast<size_t>(azar.range(0, static_cast<int>(lugares.size())))];
}

} // namespace servidor
