// World markers projected from the scene onto the overlay: allies and foes (foes only in plain sight and
// within range), the fixed marks of objectives with their distance, and the capture-the-flag markers, which
// stay on the screen at its edges.
#include "actors/Enemigo.h"
#include "actors/Protegido.h"
#include "game/Campana.h"
#include "game/Juego.h"
#include "game/JugadorRemoto.h"
#include "game/ReglasEquipos.h"
#include "platform/gui/Gui.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/scene/Transform.h"
#include "platform/util/Format.h"
#include "player/Jugador.h"
#include "ui/HUD.h"
#include "ui/HUD_local.h"
#include "ui/Iconos.h"

#include <algorithm>
#include <cmath>

using hud::ConAlfa;

namespace {

constexpr float kAlcanceEnemigo = 160.0f; // m of depth beyond which foes get no marker
// Measured as depth along the view, like the foe limit. It hides only the name: the ally's icon is
// drawn at any depth.
constexpr float kAlcanceNombre = 90.0f;   // m within which allies show their nickname

} // namespace

// Draws on the repaint pass only, so input events cost nothing here. Marcar and MarcarFijo read
// the mask and styles prepared below, so this setup has to come before either of them.
void HUD::Marcadores(const Jugador& jug, const Juego& juego) {
    if (!Gui::isRepaint() || !jug.Cam || !Iconos::Marcador) return;
    if (!marcadoresListos) {
        // Terrain and scenery hide foes; characters and shots do not.
        mascaraVista = static_cast<int>(
            Layers::kAll & ~Layers::mask({Layers::kIgnoreRaycast, Jugador::CapaJugador, Jugador::CapaEnemigo,
                                          Jugador::CapaProyectil, Jugador::CapaRemoto}));
        // Both styles are copied from pequeno once. Later passes refresh only their font size, so
        // any other change to pequeno does not reach them.
        nombreAliado = hud::Alineado(pequeno, Gui::Anchor::LowerCenter);
        nombreAliado.color = AzulAliado;
        estiloFijo = hud::Alineado(pequeno, Gui::Anchor::LowerCenter);
        marcadoresListos = true;
    }
    // Styles follow the pass's scale.
    nombreAliado.fontSize = pequeno.fontSize;
    estiloFijo.fontSize = pequeno.fontSize;
    const Camera& cam = *jug.Cam;

    for (const JugadorRemoto* r : JugadorRemoto::Todos()) {
        if (!r->Vivo() || r->EnAvion()) continue;
        bool aliado = juego.EsAliado(r->Id());
        // The mark floats above the head and drops with a crouching player. A foe is passed an
        // empty name, so no nickname is given away.
        Marcar(cam, r->transform().position() + vec3(0.0f, r->Agachado ? 1.55f : 2.15f, 0.0f), aliado,
               aliado ? r->Apodo : "");
    }
    for (const ::Enemigo* e : ::Enemigo::Todos()) Marcar(cam, e->Tope(), false, "");
    if (const ::Campana* c = ::Campana::I; c && ::Campana::Activa())
        for (const ::Campana::Marca& m : c->Marcas) MarcarFijo(cam, m.Punto, m.Color, m.Texto);
    if (const ::Protegido* vip = ::Protegido::I; vip && juego.Reglas<ReglasEscolta>()) {
        const ::Protegido& p = *vip;
        if (p.Vivo()) {
            // Team 1 sees the protected character as a charge, everyone else as a target.
            // MarcarFijo makes no sight test, so both see the mark through walls.
            bool escolta = juego.MiEquipo == 1;
            MarcarFijo(cam, p.Tope(), escolta ? vec4(1.0f, 0.8f, 0.2f, 1.0f) : RojoEnemigo,
                       escolta ? "PROTEGIDO" : "OBJETIVO");
        }
        // Outside the check for life, so the extraction point stays marked even when the character
        // is dead.
        MarcarFijo(cam, p.Extraccion + vec3(0.0f, 3.0f, 0.0f), {0.3f, 1.0f, 0.45f, 1.0f}, "EXTRACCIÓN");
    }
}

void HUD::Marcar(const Camera& cam, vec3 punto, bool aliado, std::string_view nombre) {
    vec3 sp = cam.worldToScreenPoint(punto);
    // Depth is zero or less behind the camera, where a projected point would still give screen
    // coordinates and draw a false mark.
    if (sp.z <= 0.5f) return;
    if (!aliado) {
        // The cheap range test comes first and spares distant foes the ray below.
        if (sp.z > kAlcanceEnemigo) return;
        Hit hit;
        if (Physics::linecast(cam.transform().position(), punto, hit, static_cast<LayerMask>(mascaraVista),
                              Triggers::Ignore))
            return;
    }
    const float h = static_cast<float>(Gui::screenHeight());
    // The size shrinks with depth between two limits: 34 up to 12 m, 408 / 20 = 20.4 at 20 m, and
    // 16 from 25.5 m on. The scale is applied after the clamp, so the limits are in reference
    // pixels.
    float d = std::clamp(34.0f * 12.0f / std::max(sp.z, 1.0f), 16.0f, 34.0f) * s;
    // The icon stands on the point.
    Gui::Rect r(sp.x - d / 2.0f, (h - sp.y) - d, d, d);
    float o = 3.0f * s;
    // A dark copy, larger by 3 reference pixels on each side, goes under the coloured icon as its
    // outline.
    Imagen({r.x - o, r.y - o, r.width + 2.0f * o, r.height + 2.0f * o}, *Iconos::Marcador, {0.0f, 0.0f, 0.0f, 0.55f});
    Imagen(r, *Iconos::Marcador, aliado ? AzulAliado : RojoEnemigo);
    if (aliado && sp.z < kAlcanceNombre && !nombre.empty())
        Texto({sp.x - 200.0f * s, r.y - 44.0f * s, 400.0f * s, 40.0f * s}, nombre, nombreAliado);
}

void HUD::MarcarFijo(const Camera& cam, vec3 punto, vec4 color, std::string_view texto) {
    if (!marcadoresListos) return;
    vec3 sp = cam.worldToScreenPoint(punto);
    if (sp.z <= 0.5f) return;
    const float h = static_cast<float>(Gui::screenHeight());
    float d = 30.0f * s, o = 3.0f * s;
    Gui::Rect r(sp.x - d / 2.0f, (h - sp.y) - d, d, d);
    Imagen({r.x - o, r.y - o, r.width + 2.0f * o, r.height + 2.0f * o}, *Iconos::Marcador, {0.0f, 0.0f, 0.0f, 0.55f});
    Imagen(r, *Iconos::Marcador, color);
    estiloFijo.color = color;
    // The metres shown are depth along the view, so the figure can change as the camera turns on
    // the spot.
    Texto({sp.x - 220.0f * s, r.y - 44.0f * s, 440.0f * s, 40.0f * s},
          std::string(texto) + " · " + std::to_string(std::lround(sp.z)) + " m", estiloFijo);
}

void HUD::MarcasBandera(float w, float h, const Jugador& jug, const Juego& juego) {
    const ReglasBandera* rb = juego.Reglas<ReglasBandera>();
    if (!rb || !jug.Vivo() || !jug.Cam) return;
    const Camera& cam = *jug.Cam;
    const vec3 yo = jug.transform().position();
    // Unlike the other markers these stay on the screen: pushed in from its edges, never dropped sideways.
    auto marca = [&](vec3 p, vec4 c, const std::string& texto) {
        vec3 sp = cam.worldToScreenPoint(p);
        if (sp.z <= 0.0f) return;
        // With s = 1 and w = 1920, a flag projected at x = 2100 is drawn at 1860. Only points in
        // front of the camera get this far.
        float x = std::clamp(sp.x, 60.0f * s, w - 60.0f * s);
        float y = std::clamp(h - sp.y, 160.0f * s, h - 200.0f * s);
        Circulo({x, y}, 14.0f * s, c);
        Circulo({x, y}, 20.0f * s, ConAlfa(c, 0.6f), aro.get());
        // Straight-line distance from the player, unlike the depth shown by MarcarFijo.
        int metros = format::roundToInt(glm::length(p - yo));
        Texto({x - 200.0f * s, y + 18.0f * s, 400.0f * s, 34.0f * s}, texto + " · " + std::to_string(metros) + " m",
              pequeno);
    };
    for (int i = 0; i < 2; i++) {
        size_t k = static_cast<size_t>(i);
        int estado = rb->BanderaEstado[k];
        // The player's own carried flag gets no marker; the base mark after the loop guides the
        // carrier instead.
        if (estado == 1 && rb->BanderaPortador[k] == juego.MiId) continue;
        bool propia = juego.MiEquipo == i;
        std::string texto;
        // State 1 means carried. Since the player's own load was skipped above, a carried rival
        // flag is in someone else's hands.
        if (estado == 1)
            texto = propia ? "¡BANDERA COMPROMETIDA!" : "ESCOLTA LA BANDERA";
        else if (!propia)
            texto = "BANDERA " + hud::NombreEquipo[k];
        else
            texto = estado == 0 ? "TU BANDERA" : "¡RECUPERA TU BANDERA!";
        marca(rb->BanderaPos[k] + vec3(0.0f, hud::AlturaPunta + 0.6f, 0.0f), hud::ColorEquipo[k], texto);
    }
    // The team check also keeps the index into Bases within its two entries.
    if (juego.LlevoBandera() && (juego.MiEquipo == 0 || juego.MiEquipo == 1))
        marca(rb->Bases[static_cast<size_t>(juego.MiEquipo)] + vec3(0.0f, 3.0f, 0.0f), Ambar, "EXTRACCIÓN");
}
