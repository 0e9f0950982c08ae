// The combat overlay's second half: world markers, the aim (crosshair, hit marks, where a hit came from),
// the radar, the texts in the middle of the screen (out of the zone, the plane and the fall, the death
// panel, banners and notices) and the one context prompt.
//
// Sections: the rest of the overlay, crosshair, damage direction.
#include "game/Juego.h"
#include "game/ReglasBatalla.h"
#include "platform/scene/Object.h"
#include "platform/scene/Time.h"
#include "platform/scene/Transform.h"
#include "player/Jugador.h"
#include "player/PuntoArma.h"
#include "services/Actualizador.h"
#include "services/Voz.h"
#include "ui/HUD.h"
#include "ui/HUD_local.h"
#include "ui/Iconos.h"
#include "ui/Marcador.h"
#include "ui/Rango.h"

#include <algorithm>
#include <cmath>

using hud::ConAlfa;

namespace {

int Arriba(float v) {
    return std::max(0, static_cast<int>(std::ceil(v)));
}

} // namespace

// --- The rest of the overlay ---
void HUD::CombateResto(float w, float h, const Jugador& jug, const Juego& juego) {
    const float ahora = Time::now();
    const bool vivo = jug.Vivo();
    const bool suelo = jug.FaseAire == Jugador::Aire::Suelo;
    const ReglasBatalla* br = juego.Reglas<ReglasBatalla>();
    const vec2 centro(w / 2.0f, h / 2.0f);

    // 1. World markers.
    Marcadores(jug, juego);

    // 2. Aim: the crosshair, or the open-sights ring while aiming without a telescope.
    if (!jug.Apuntando) {
        if (vivo && suelo && !jug.EnVehiculo()) Reticula(w, h, jug);
    } else if (!jug.Telescopica() && vivo) {
        Circulo(centro, 26.0f * s, {1.0f, 0.2f, 0.15f, 0.35f}, aro.get());
        Circulo(centro, 5.0f * s, jug.ApuntandoEnemigo ? vec4(1.0f, 0.1f, 0.1f, 1.0f) : vec4(1.0f, 0.25f, 0.2f, 0.9f));
    }
    if (vivo) DireccionGolpe(w, h, jug);

    // 3. Radar.
    Radar(w, jug, juego);

    // 4. Outside the safe zone.
    if (br && br->HayZona && vivo && !jug.EnAvion()) {
        vec3 p = jug.transform().position();
        float d = glm::length(vec2(p.x - br->ZonaActual.x, p.z - br->ZonaActual.y)) - br->ZonaActual.z;
        if (d > 0.0f) {
            Caja({0.0f, 0.0f, w, h}, {0.45f, 0.1f, 0.7f, 0.16f + 0.05f * std::sin(4.0f * ahora)});
            Texto({0.0f, 0.17f * h, w, 60.0f * s},
                  "¡FUERA DEL PERÍMETRO!  Regresa al área segura (" + std::to_string(Arriba(d)) + " m)", normal,
                  vec4(0.3f, 0.0f, 0.45f, 0.9f));
        }
    }

    // 5. The drop plane, then the fall and the parachute.
    if (br && jug.EnAvion()) {
        Gui::Rect arriba(0.0f, 0.3f * h, w, 90.0f * s), linea(0.0f, 0.3f * h + 90.0f * s, w, 50.0f * s);
        if (br->FaseBR == "espera" || !br->PuedeSaltar()) {
            Texto(arriba,
                  br->FaseBR == "espera" ? "DESPEGUE EN " + std::to_string(Arriba(br->EsperaHasta - ahora))
                                         : std::string("¡PREPÁRENSE PARA SALTAR!"),
                  grande);
            Texto(linea,
                  std::to_string(juego.Marcador.size()) +
                      " operadores a bordo · los cupos libres los cubren bots · arrastra para mirar",
                  normal);
        } else {
            Texto(arriba, "¡LUZ VERDE! TOCA SALTAR", grande);
            Texto(linea,
                  "Elige tu zona de aterrizaje · el C-130 abandona el espacio aéreo en " +
                      std::to_string(Arriba(br->AvionSaleEn())) + " s",
                  normal);
        }
    } else if (vivo && !suelo) {
        Texto({0.0f, 0.2f * h, w, 50.0f * s},
              jug.FaseAire == Jugador::Aire::Caida ? "CAÍDA LIBRE · el paracaídas se abre solo"
                                                   : "PARACAÍDAS ABIERTO · dirige con el joystick",
              normal);
        Texto({0.0f, 0.2f * h + 50.0f * s, w, 70.0f * s},
              std::to_string(std::max(0L, std::lround(jug.AlturaSobreSuelo()))) + " m", grande);
    }

    // 6. Death panel online, unless the end-of-round board is up.
    if (juego.EnLinea() && !vivo && (!juego.FinTitulo || juego.FinTitulo->empty())) {
        Gui::Rect banda(0.0f, 0.4f * h, w, 140.0f * s);
        Caja(banda, {0.0f, 0.0f, 0.0f, 0.5f});
        std::string cabecera = "ABATIDO", linea;
        if (br) {
            cabecera = br->Espectador ? "OPERACIÓN EN CURSO"
                                      : "OPERADOR ABATIDO · PUESTO #" + std::to_string(std::max(1, br->MiPuesto));
            linea = br->Espectador ? "Desplegarás en la próxima operación · " : "Nueva operación al terminar · ";
            if (br->Espectando) linea += "dron sobre " + *br->Espectando + " (VER OTRO)";
        } else if (juego.modo == Juego::Modo::Coop) {
            linea = "Reinserción en la próxima oleada si el escuadrón resiste";
        } else {
            float falta = juego.ReaparecerEn - ahora;
            linea = falta > 0.0f ? "Reinserción en " + std::to_string(Arriba(falta)) : std::string("Reinsertando…");
        }
        Texto({0.0f, banda.y, w, 90.0f * s}, cabecera, grande);
        Texto({0.0f, banda.y + 84.0f * s, w, 50.0f * s}, linea, normal);
    }

    // The full map the player opened, under the banners and instead of the prompts.
    if (MapaAbierto) MapaCompleto(w, h, jug, juego);

    // 7. The scoreboard while the end-of-round board is up or the player has it open; the report dialog
    // closes with it.
    if ((juego.FinTitulo && !juego.FinTitulo->empty()) || juego.MostrarTabla)
        Marcador::Tabla(*this, {grande, normal, pequeno}, reportando, w, h, juego);
    else
        reportando.clear();

    // 8. Big banner, fading out over its last second. 9. Short notice.
    if (ahora < juego.MensajeHasta) {
        Gui::setColor({1.0f, 1.0f, 1.0f, math::clamp01(juego.MensajeHasta - ahora)});
        Texto({0.0f, 0.24f * h, w, 90.0f * s}, juego.MensajeGrande, grande);
        Gui::setColor(vec4(1.0f));
    }
    if (ahora < juego.AvisoHasta) Texto({0.0f, 0.34f * h, w, 50.0f * s}, juego.AvisoTexto, normal);

    // 10. Voice, online: who is talking now, ourselves first, and the microphone's last problem.
    if (juego.EnLinea()) {
        std::vector<std::string> hablan;
        if (Voz::Hablando) hablan.push_back("tú");
        if (Voz::I) {
            for (int id : Voz::I->QuienesHablan()) hablan.push_back(juego.Nombre(id));
        }
        if (!hablan.empty()) {
            const float n = static_cast<float>(hablan.size());
            Caja({30.0f * s, 0.47f * h, 360.0f * s, (10.0f + 44.0f * n) * s}, {0.0f, 0.0f, 0.0f, 0.35f});
            Gui::Style st = hud::Alineado(pequeno, Gui::Anchor::MiddleLeft);
            for (size_t i = 0; i < hablan.size(); i++)
                Texto({46.0f * s, 0.47f * h + (5.0f + 44.0f * static_cast<float>(i)) * s, 340.0f * s, 44.0f * s},
                      "◉ " + hablan[i], st, vec4(0.0f, 0.2f, 0.05f, 0.8f));
        }
        if (Voz::Error) Texto({30.0f * s, 0.47f * h - 44.0f * s, 500.0f * s, 40.0f * s}, *Voz::Error, pequeno);
    }
    // 11. An update waits: it installs from the menu, never in the middle of a fight. The line keeps clear of
    //     the weapon cards, whose place the touch layout decides: over the ammunition it could not be read.
    if (Actualizador::Bloquea()) {
        float y = h - 120.0f * s;
        for (const Controles::Rect* r : {&Controles::RGranada, &Controles::RArmaActual, &Controles::RArmaOtra})
            if (r->alto > 0.0f && r->y < y + 40.0f * s && r->y + r->alto > y) y = r->y - 46.0f * s;
        Texto({0.0f, y, w, 40.0f * s},
              "Versión " + Actualizador::NombreNueva + " disponible: actualiza al volver al menú", pequeno);
    }

    // 12. One context prompt, the first that applies.
    if (MapaAbierto) return;
    Gui::Rect aviso(0.0f, 0.6f * h, w, 50.0f * s);
    const PuntoArma* punto = jug.ArmaCerca.get();
    if (vivo && punto) {
        if (punto->Tipo == PuntoArma::Municion) {
            Texto(aviso, "TOMAR · recoger MUNICIÓN", normal);
        } else {
            const auto& otra = jug.Armas[static_cast<size_t>(1 - std::clamp(jug.ArmaActual, 0, 1))];
            const std::string& nombre = DefArma::De(punto->Tipo).Nombre;
            Texto(aviso, (otra ? "TOMAR · cambiar por " : "TOMAR · equipar ") + nombre, normal);
        }
    } else if (const Object* cerca = jug.VehiculoCerca.get(); vivo && !jug.EnVehiculo() && cerca) {
        const Conducible* v = Conducible::De(cerca);
        Texto(aviso, "SUBIR · manejar " + hud::NombreVehiculo(v ? v->Tipo : 0), normal);
    } else if (vivo && jug.BotiquinCerca && jug.Vida >= 100.0f && jug.Escudo >= 100.0f) {
        Texto(aviso, "BOTIQUÍN: ya tienes la salud al máximo, guárdalo para después", pequeno);
    }
}

// --- Crosshair ---
void HUD::Reticula(float w, float h, const Jugador& jug) {
    const vec2 c(w / 2.0f, h / 2.0f);
    // The style and colour the player's rank has unlocked (the classic cyan ring until then).
    const int forma = Rango::Reticula();
    const vec3 propio = vec3(Rango::ColoresReticula[static_cast<size_t>(Rango::ColorReticula())].Color);
    vec4 color = jug.ApuntandoEnemigo ? vec4(1.0f, 0.25f, 0.2f, 0.95f) : vec4(propio, 0.9f);

    // The ring opens with the weapon's spread: shotguns widest, automatic weapons wider than the rest.
    float r = 22.0f * s;
    if (const ArmaEnMano* a = jug.ArmaEnMano()) {
        if (a->Def->Perdigones >= 2)
            r = 60.0f * s;
        else if (a->Def->Automatica)
            r = 36.0f * s;
    }
    switch (forma) {
    case 1:
        Circulo(c, 6.0f * s, {0.0f, 0.0f, 0.0f, 0.5f});
        Circulo(c, 4.5f * s, color);
        break;
    case 2: {
        float grosor = 3.0f * s, largo = 18.0f * s, dentro = 0.55f * r;
        Caja({c.x - grosor / 2.0f, c.y - dentro - largo, grosor, largo}, color);
        Caja({c.x - grosor / 2.0f, c.y + dentro, grosor, largo}, color);
        Caja({c.x - dentro - largo, c.y - grosor / 2.0f, largo, grosor}, color);
        Caja({c.x + dentro, c.y - grosor / 2.0f, largo, grosor}, color);
        Circulo(c, 2.5f * s, color);
        break;
    }
    case 3:
        Circulo(c, 1.25f * r, color, aro.get());
        Circulo(c, 3.5f * s, color);
        break;
    default:
        Circulo(c, r, color, aro.get());
        Circulo(c, 4.0f * s, color);
        Caja({c.x - 1.5f * s, c.y - r - 7.0f * s, 3.0f * s, 14.0f * s}, color);
        Caja({c.x - 1.5f * s, c.y + r - 7.0f * s, 3.0f * s, 14.0f * s}, color);
        break;
    }

    // Hit and kill marks: an X with a gap in the middle, the kill mark larger and red.
    if (std::max(jug.MarcaImpacto, jug.MarcaBaja) > 0.01f) {
        bool baja = jug.MarcaBaja > 0.01f;
        float d = (baja ? 26.0f : 18.0f) * s;
        vec4 col = baja ? vec4(1.0f, 0.2f, 0.15f, jug.MarcaBaja) : vec4(1.0f, 1.0f, 1.0f, jug.MarcaImpacto);
        for (float angulo : {45.0f, -45.0f}) {
            mat3 antes = Gui::matrix();
            Gui::rotateAroundPivot(angulo, c);
            Caja({c.x - d, c.y - 1.5f * s, 0.6f * d, 3.0f * s}, col);
            Caja({c.x + 0.4f * d, c.y - 1.5f * s, 0.6f * d, 3.0f * s}, col);
            Gui::setMatrix(antes);
        }
    }
}

// --- Damage direction ---
// While the damage flash lasts, a wedge 150 px from the centre points to where the last hit came from,
// turned with the view: ahead is up, behind is down. Blue while the shield took it, red once it is gone.
void HUD::DireccionGolpe(float w, float h, const Jugador& jug) {
    if (jug.GolpeVisible <= 0.01f || !Iconos::Marcador) return;
    vec3 d = jug.DireccionUltimoGolpe;
    if (d.x * d.x + d.z * d.z < 1e-6f) return;
    float a = std::atan2(d.x, d.z) - jug.Yaw * math::kDeg2Rad;
    vec2 c(w / 2.0f, h / 2.0f);
    vec2 dir(std::sin(a), -std::cos(a)); // on screen, y down
    float radio = 150.0f * s, lado = 46.0f * s;
    vec2 p = c + dir * radio;
    vec4 color = jug.Escudo > 0.0f ? vec4(0.4f, 0.8f, 1.0f, 0.9f * jug.GolpeVisible)
                                   : vec4(1.0f, 0.15f, 0.1f, 0.95f * jug.GolpeVisible);
    // The marker icon points down; turned so that it points away from the centre.
    mat3 antes = Gui::matrix();
    Gui::rotateAroundPivot(a * math::kRad2Deg + 180.0f, p);
    Imagen({p.x - lado / 2.0f - 3.0f * s, p.y - lado / 2.0f - 3.0f * s, lado + 6.0f * s, lado + 6.0f * s},
           *Iconos::Marcador, {0.0f, 0.0f, 0.0f, 0.5f * jug.GolpeVisible});
    Imagen({p.x - lado / 2.0f, p.y - lado / 2.0f, lado, lado}, *Iconos::Marcador, color);
    Gui::setMatrix(antes);
}
