// Orientation aids of the overlay: the north-up map of the island (the minimap in the corner and the full
// map the player opens), the short-range radar turned with the player, and the compass tape.
//
// Sections: the map, minimap and full map, radar, compass.
#include "actors/Enemigo.h"
#include "actors/Protegido.h"
#include "game/Juego.h"
#include "game/JugadorRemoto.h"
#include "game/ReglasBatalla.h"
#include "game/ReglasEquipos.h"
#include "platform/scene/Time.h"
#include "platform/scene/Transform.h"
#include "platform/util/Format.h"
#include "player/Jugador.h"
#include "player/PuntoArma.h"
#include "ui/HUD.h"
#include "ui/HUD_local.h"
#include "world/Mundo.h"

#include <algorithm>
#include <cmath>

using hud::ConAlfa;

namespace {

constexpr float kRadioMinimapa = 125.0f; // reference pixels
constexpr float kRadioRadar = 120.0f;
constexpr float kAlcanceRadar = 30.0f; // m
constexpr float kMapaAlto = 0.36f;     // the full map's radius, a share of the screen height

// The colours of what the full map adds: weapons, ammunition, medical kits and vehicles.
const vec4 kArma(1.0f, 0.5f, 0.25f, 1.0f), kMunicion(0.45f, 0.85f, 1.0f, 1.0f), kBotiquin(0.3f, 1.0f, 0.45f, 1.0f),
    kVehiculo(0.92f, 0.92f, 0.92f, 1.0f);

// The heading of the player in degrees, in [0, 360).
float Rumbo(const Jugador& jug) {
    float r = std::fmod(jug.Yaw, 360.0f);
    return r < 0.0f ? r + 360.0f : r;
}

} // namespace

// --- The map ---
void HUD::Mapa(vec2 centro, float R, float puntos, bool completo, const Jugador& jug, const Juego& juego) {
    const Mundo* mundo = Mundo::I;
    const float limite = mundo && mundo->Limite() > 0.0f ? mundo->Limite() : 1.0f;
    const float k = R / limite; // pixels per metre
    const float ahora = Time::now();
    // North (+z) is up and the map does not turn.
    auto en = [&](float x, float z) { return vec2(centro.x + k * x, centro.y - k * z); };
    auto punto = [&](vec3 p) { return en(p.x, p.z); };
    const float u = s * puntos; // dot sizes

    // The full map is nearly opaque so the view behind it does not read as part of the island.
    Circulo(centro, R, {0.08f, 0.16f, 0.1f, completo ? 0.94f : 0.7f});
    if (!completo) {
        Circulo(centro, R, {1.0f, 1.0f, 1.0f, 0.35f}, aro.get());
    } else {
        // Stretched that far the ring picture would blur into a wide band: the full map's rim is a dotted line.
        for (int i = 0; i < 150; i++) {
            float a = static_cast<float>(i) * 2.0f * math::kPi / 150.0f;
            Circulo(centro + vec2(std::cos(a), std::sin(a)) * R, 1.8f * s, {1.0f, 1.0f, 1.0f, 0.5f});
        }
    }

    // The river, as dots every 7 m inside the island.
    if (mundo) {
        for (float z = -limite; z <= limite; z += 7.0f) {
            float x = mundo->RioX(z);
            if (x * x + z * z < limite * limite) Circulo(en(x, z), 3.2f * u, {0.3f, 0.6f, 1.0f, 0.8f});
        }
    }

    const ReglasBatalla* br = juego.Reglas<ReglasBatalla>();
    // The full map also shows what can be taken (the round's loot in battle royale) and the vehicles.
    if (completo) {
        const std::vector<Ref<PuntoArma>>* puntosArma = br ? &br->Botin : mundo ? &mundo->PuntosArma : nullptr;
        if (puntosArma) {
            for (const Ref<PuntoArma>& ref : *puntosArma) {
                const PuntoArma* pa = ref.get();
                if (!pa || !pa->Disponible) continue;
                vec4 c = pa->Tipo == PuntoArma::Municion   ? kMunicion
                         : pa->Tipo == PuntoArma::Botiquin ? kBotiquin
                                                           : kArma;
                Circulo(punto(pa->transform().position()), 3.0f * u, c);
            }
        }
        for (Conducible* v : Conducible::Todos()) {
            if (v->Destruido()) continue;
            vec2 q = punto(v->Posicion());
            Caja({q.x - 2.5f * u, q.y - 2.5f * u, 5.0f * u, 5.0f * u}, kVehiculo);
        }
    }
    if (br) {
        // The ring texture's line lies at 0.92 of its radius: dividing by 0.94 puts it near the true circle.
        if (br->HayZona) {
            auto anillo = [&](vec3 zona, vec4 c) {
                Circulo(en(zona.x, zona.y), std::max(2.0f * s, k * zona.z) / 0.94f, c, aro.get());
            };
            anillo(br->ZonaActual, {0.75f, 0.45f, 1.0f, 0.95f});
            if (br->ZonaSiguiente.z < br->ZonaActual.z - 0.5f) anillo(br->ZonaSiguiente, {1.0f, 1.0f, 1.0f, 0.9f});
        }
        if (jug.EnAvion() && br->AvionVisible) {
            for (int i = -12; i <= 12; i++)
                Circulo(punto(br->AvionPos + br->AvionRumbo * (14.0f * static_cast<float>(i))), 1.8f * u,
                        {1.0f, 1.0f, 1.0f, 0.5f});
            Circulo(punto(br->AvionPos), 7.0f * u, Ambar);
        }
    }
    auto aliados = [&](vec4 c) {
        for (const JugadorRemoto* r : JugadorRemoto::Todos())
            if (r->Vivo() && juego.EsAliado(r->Id())) Circulo(punto(r->transform().position()), 4.0f * u, c);
    };
    if (const ::Protegido* vip = ::Protegido::I; vip && juego.Reglas<ReglasEscolta>()) {
        Circulo(punto(vip->Extraccion), 9.0f * u, {0.3f, 1.0f, 0.4f, 0.6f + 0.3f * std::sin(4.0f * ahora)}, aro.get());
        Circulo(punto(vip->Base()), 8.0f * u, {1.0f, 0.8f, 0.2f, 0.7f + 0.3f * std::sin(6.0f * ahora)});
        aliados({0.4f, 0.7f, 1.0f, 1.0f});
    }
    if (const ReglasBandera* rb = juego.Reglas<ReglasBandera>()) {
        for (size_t i = 0; i < 2; i++) {
            vec4 c = hud::ColorEquipo[i];
            Circulo(punto(rb->Bases[i]), 9.0f * u, ConAlfa(c, 0.5f), aro.get());
            Circulo(punto(rb->BanderaPos[i]), (rb->BanderaEstado[i] != 0 ? 8.0f : 6.0f) * u,
                    ConAlfa(c, 0.6f + 0.4f * std::sin(6.0f * ahora)));
        }
        aliados({1.0f, 0.85f, 0.3f, 1.0f});
    }

    // Self: the plane while riding it; nothing once dead on the ground. A heading tick, then the dot.
    vec3 yo = jug.transform().position();
    if (br && jug.EnAvion() && br->AvionVisible)
        yo = br->AvionPos;
    else if (!jug.Vivo())
        return;
    float yaw = jug.Yaw * math::kDeg2Rad;
    vec2 p = punto(yo);
    Circulo(p + vec2(std::sin(yaw), -std::cos(yaw)) * (8.0f * u), 3.0f * u, vec4(1.0f));
    Circulo(p, 5.5f * u, Ambar);
}

// --- Minimap and full map ---
void HUD::Minimapa(float w, const Jugador& jug, const Juego& juego) {
    float R = kRadioMinimapa * s;
    Mapa({w - 30.0f * s - R, 30.0f * s + R}, R, 1.0f, false, jug, juego);
}

void HUD::MapaCompleto(float w, float h, const Jugador& jug, const Juego& juego) {
    // Over the radar and the markers, under the banners: a dimmed screen and the island in its middle, with
    // its caption between the compass and the disc and a legend below it.
    const float R = kMapaAlto * h;
    const vec2 centro(w / 2.0f, h / 2.0f + 10.0f * s);
    Caja({0.0f, 0.0f, w, h}, {0.0f, 0.02f, 0.04f, 0.6f});
    Mapa(centro, R, std::max(1.0f, 0.4f * R / (kRadioMinimapa * s)), true, jug, juego);
    Texto({centro.x - 40.0f * s, centro.y - R + 6.0f * s, 80.0f * s, 40.0f * s}, "N", normal);
    Texto({0.0f, centro.y - R - 40.0f * s, w, 36.0f * s},
          TactilEnUso() ? "MAPA · toca el mapa para cerrarlo" : "MAPA · M para cerrarlo", pequeno);

    struct Leyenda {
        const char* texto;
        vec4 color;
    };
    const Leyenda leyenda[] = {
        {"tú", Ambar}, {"armas", kArma}, {"munición", kMunicion}, {"botiquín", kBotiquin}, {"vehículos", kVehiculo}};
    // The legend in a column left of the disc, where the screen is free on any landscape screen.
    Gui::Style st = hud::Alineado(pequeno, Gui::Anchor::MiddleLeft);
    const float alto = 40.0f * s, ancho = 210.0f * s;
    Gui::Rect caja(centro.x - R - 30.0f * s - ancho, centro.y - 2.5f * alto - 10.0f * s, ancho,
                   5.0f * alto + 20.0f * s);
    Caja(caja, {0.0f, 0.0f, 0.0f, 0.45f});
    float y = caja.y + 10.0f * s;
    for (const Leyenda& l : leyenda) {
        Circulo({caja.x + 24.0f * s, y + alto / 2.0f}, 8.0f * s, l.color);
        st.color = l.color;
        Texto({caja.x + 42.0f * s, y, ancho - 50.0f * s, alto}, l.texto, st);
        y += alto;
    }
}

// The map key, and on touch screens a tap on the corner disc (or on the open map) opens and closes the map.
// The mouse never toggles it: with the cursor locked its position stays wherever it was.
void HUD::AbrirMapa(float w) {
    const Gui::Event& e = Gui::event();
    if (e.type == Gui::EventType::KeyDown && e.key == Key::M && !e.repeat && !Gui::hasKeyboardFocus()) {
        MapaAbierto = !MapaAbierto;
        Gui::useEvent();
        return;
    }
    if (e.pointerId < 0) return;
    float h = static_cast<float>(Gui::screenHeight());
    float R = MapaAbierto ? kMapaAlto * h : kRadioMinimapa * s;
    vec2 c = MapaAbierto ? vec2(w / 2.0f, h / 2.0f + 10.0f * s) : vec2(w - 30.0f * s - R, 30.0f * s + R);
    if (Gui::button({c.x - R, c.y - R, 2.0f * R, 2.0f * R})) MapaAbierto = !MapaAbierto;
}

// --- Radar ---
void HUD::Radar(float w, const Jugador& jug, const Juego& juego) {
    const float R = kRadioRadar * s;
    const vec2 c(w - 30.0f * s - R, 30.0f * s + R); // the minimap's corner, nearly concentric with it
    const float ahora = Time::now();
    Circulo(c, R, {0.05f, 0.15f, 0.25f, 0.55f});
    Circulo(c, R, ConAlfa(Cian, 0.6f), aro.get());
    Circulo(c, R / 2.0f, ConAlfa(Cian, 0.25f), aro.get());
    Circulo(c, 6.0f * s, Cian);

    // Straight ahead is up.
    const vec3 yo = jug.transform().position();
    const float yaw = jug.Yaw * math::kDeg2Rad;
    auto blip = [&](vec3 p, float t, vec3 color, float fase) {
        float dx = p.x - yo.x, dz = p.z - yo.z;
        float d = std::sqrt(dx * dx + dz * dz);
        if (d > kAlcanceRadar) return;
        float a = std::atan2(dx, dz) - yaw;
        vec2 en(c.x + (d / kAlcanceRadar) * std::sin(a) * R, c.y - (d / kAlcanceRadar) * std::cos(a) * R);
        Circulo(en, t * s, vec4(color, 0.7f + 0.3f * std::sin(8.0f * ahora + fase)));
    };
    for (const ::Enemigo* e : ::Enemigo::Todos())
        blip(e->Base(), e->Tipo != 0 ? 13.0f : 9.0f, {1.0f, 0.25f, 0.2f}, e->Fase);
    for (const JugadorRemoto* r : JugadorRemoto::Todos())
        if (r->Vivo() && !r->EnAvion())
            blip(r->transform().position(), 11.0f,
                 juego.EsAliado(r->Id()) ? vec3(1.0f, 0.85f, 0.3f) : vec3(1.0f, 0.25f, 0.2f),
                 static_cast<float>(r->Id()));
}

// --- Compass ---
void HUD::Brujula(float w, const Jugador& jug) {
    static const char* const kPuntos[8] = {"N", "NE", "E", "SE", "S", "SO", "O", "NO"};
    const float rumbo = Rumbo(jug);
    Caja({w / 2.0f - 320.0f * s, 48.0f * s, 640.0f * s, 2.0f * s}, {1.0f, 1.0f, 1.0f, 0.35f});
    Gui::Style letra = hud::ConTamano(pequeno, 22.0f, s);
    for (int b = 0; b < 360; b += 15) {
        // The signed difference from the heading to b, in (-180, 180].
        float delta = std::fmod(static_cast<float>(b) - rumbo + 540.0f, 360.0f) - 180.0f;
        if (delta <= -180.0f) delta += 360.0f;
        if (std::abs(delta) > 60.0f) continue;
        float x = w / 2.0f + 640.0f * s * delta / 120.0f; // the tape shows 120 degrees
        float f = 1.0f - 0.7f * std::abs(delta) / 60.0f;
        bool mayor = b % 45 == 0;
        Caja({x - 1.0f * s, (mayor ? 38.0f : 43.0f) * s, 2.0f * s, (mayor ? 12.0f : 7.0f) * s},
             {1.0f, 1.0f, 1.0f, 0.8f * f});
        if (mayor) {
            letra.color = {1.0f, 1.0f, 1.0f, f};
            Texto({x - 40.0f * s, 10.0f * s, 80.0f * s, 28.0f * s}, kPuntos[b / 45], letra);
        }
    }
    Gui::Rect caja(w / 2.0f - 34.0f * s, 56.0f * s, 68.0f * s, 30.0f * s);
    Caja(caja, {0.0f, 0.0f, 0.0f, 0.45f});
    Gui::Style numero = pequeno;
    numero.color = Ambar;
    Texto(caja, std::to_string(format::roundToInt(rumbo)), numero);
}
