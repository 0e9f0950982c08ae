// The combat overlay's first half: the screen-wide tints, the telescopic sight, the shield and health bars,
// the mode's status lines, the weapon and vehicle bars and the kill feed. Everything here only reads the
// match and the local player.
//
// Sections: the overlay's order, status lines, weapon bar, vehicle bar, clock text.
#include "actors/Enemigo.h"
#include "actors/Protegido.h"
#include "game/Campana.h"
#include "game/Juego.h"
#include "game/ReglasBatalla.h"
#include "game/ReglasEquipos.h"
#include "platform/scene/Time.h"
#include "platform/util/Format.h"
#include "player/Jugador.h"
#include "ui/HUD.h"
#include "ui/HUD_local.h"
#include "ui/Iconos.h"
#include "world/Bioma.h"

#include <algorithm>
#include <cmath>

using hud::Alineado;
using hud::ConAlfa;
using hud::ConTamano;

// --- The overlay's order ---
void HUD::Combate(float w, float h) {
    const Jugador* jp = Jugador::I;
    const Juego* gp = Juego::I;
    if (!jp || !gp) return;
    const Jugador& jug = *jp;
    const Juego& juego = *gp;
    const float ahora = Time::now();
    const bool vivo = jug.Vivo();

    // 1. Top shade, darkest at the top edge: the gradient drawn upside down.
    Imagen({0.0f, 175.0f * s, w, -175.0f * s}, *degradado, {0.01f, 0.04f, 0.1f, 0.5f});

    // 2. Telescopic sight: the mask in a square as tall as the screen, black strips beside it that overlap
    // it by a pixel so no seam shows.
    if (jug.Telescopica()) {
        float lado = w / 2.0f - h / 2.0f + 1.0f;
        Imagen({w / 2.0f - h / 2.0f, 0.0f, h, h}, *mira, vec4(1.0f));
        Caja({0.0f, 0.0f, lado, h}, {0.0f, 0.0f, 0.0f, 1.0f});
        Caja({w - lado, 0.0f, lado, h}, {0.0f, 0.0f, 0.0f, 1.0f});
    }

    // 3. Damage flash, blue while the shield holds. 4. Heal flash.
    if (jug.GolpeVisible > 0.01f) {
        vec4 c = jug.Escudo > 0.0f ? vec4(0.4f, 0.75f, 1.0f, 0.35f * jug.GolpeVisible)
                                   : vec4(0.8f, 0.05f, 0.05f, 0.6f * jug.GolpeVisible);
        Imagen({0.0f, 0.0f, w, h}, *vineta, c);
    }
    if (jug.Curado > 0.01f) Imagen({0.0f, 0.0f, w, h}, *vineta, {0.3f, 1.0f, 0.45f, 0.45f * jug.Curado});

    // 5. Danger pulse: low health and no shield left.
    if (vivo && jug.Vida < 35.0f && jug.Escudo <= 0.0f)
        Caja({0.0f, 0.0f, w, h}, {0.6f, 0.0f, 0.0f, 0.12f + 0.08f * std::sin(6.0f * ahora)});

    // 6. Compass.
    if (vivo && !jug.EnAvion()) Brujula(w, jug);

    // 7. Shield cells and the health bar, centred at the bottom.
    const float x0 = w / 2.0f - 310.0f * s, y0 = h - 66.0f * s;
    for (int i = 0; i < 10; i++) {
        Gui::Rect celda(x0 + (62.0f * static_cast<float>(i) + 3.0f) * s, y0, 56.0f * s, 20.0f * s);
        Caja(celda, {0.0f, 0.0f, 0.0f, 0.45f});
        float lleno = math::clamp01(jug.Escudo / 10.0f - static_cast<float>(i));
        if (lleno > 0.0f) Caja({celda.x, celda.y, celda.width * lleno, celda.height}, ConAlfa(Cian, 0.95f));
    }
    if (vivo && jug.Escudo <= 0.0f && std::sin(10.0f * ahora) > 0.0f)
        Texto({0.0f, y0 - 238.0f * s, w, 40.0f * s}, "¡ESCUDO ROTO!", pequeno);
    Gui::Rect vida(x0, y0 + 26.0f * s, 620.0f * s, 12.0f * s);
    Caja(vida, {0.0f, 0.0f, 0.0f, 0.45f});
    float parte = math::clamp01(jug.Vida / 100.0f);
    if (parte > 0.0f)
        Caja({vida.x, vida.y, vida.width * parte, vida.height},
             jug.Vida < 35.0f ? vec4(1.0f, 0.25f, 0.2f, 1.0f) : vec4(0.55f, 1.0f, 0.55f, 1.0f));

    // 8. The mode's status lines (with the minimap and flag markers of the modes that have them).
    EstadoModo(w, jug, juego);

    // 9. Weapon bar on foot on the ground; the vehicle bar while driving online.
    if (vivo && jug.FaseAire == Jugador::Aire::Suelo && !jug.EnVehiculo()) {
        BarraArmas(w, h, jug);
    } else if (vivo && jug.EnVehiculo() && juego.EnLinea()) {
        if (const Conducible* v = Conducible::De(jug.Vehiculo)) BarraVehiculo(w, h, *v);
    }

    // 10. Kill feed, oldest at the top; the match controller removes entries when they expire.
    Gui::Style feed = ConTamano(Alineado(pequeno, Gui::Anchor::MiddleLeft), 22.0f, s);
    float y = 140.0f * s;
    for (const EntradaFeed& e : juego.Feed) {
        feed.color = e.Mio ? Ambar : vec4(0.9f, 0.95f, 1.0f, 1.0f);
        Texto({30.0f * s, y, 860.0f * s, 32.0f * s}, e.Texto, feed);
        y += 32.0f * s;
    }

    // 11. The rest: markers, aim, radar, the centre texts and prompts.
    CombateResto(w, h, jug, juego);
}

// --- Status lines ---
void HUD::EstadoModo(float w, const Jugador& jug, const Juego& juego) {
    Gui::Style st = Alineado(normal, Gui::Anchor::UpperLeft);
    // On screens narrower than a phone's the compass tape reaches into the lines' room: the first line ends
    // before the tape and the second before the heading box. A text too long for that room shrinks onto its
    // line below the kit's usual floor rather than run into the compass or lose its end.
    const bool brujula = jug.Vivo() && !jug.EnAvion();
    auto linea = [&](float x, float y, float ancho, const std::string& t, std::optional<vec4> sombra = {}) {
        Gui::Rect r(x * s, y * s, ancho * s, 50.0f * s);
        if (brujula) r.width = std::max(0.0f, std::min(r.xMax(), w / 2.0f - (y < 60.0f ? 330.0f : 44.0f) * s) - r.x);
        Gui::Style e = st;
        float medido = Gui::calcSize(t, e).x;
        if (r.width < ancho * s && medido > r.width && medido > 0.0f) {
            const int piso = std::max(1, static_cast<int>(std::lround(12.0f * s)));
            e.wordWrap = false;
            e.fontSize = std::max(
                piso, static_cast<int>(std::floor(r.width * static_cast<float>(e.effectiveFontSize()) / medido)));
            while (e.fontSize > piso && Gui::calcSize(t, e).x > r.width) e.fontSize--;
        }
        Texto(r, t, e, sombra);
    };
    const vec4 sombraAmbar(0.4f, 0.25f, 0.0f, 0.9f);
    const std::string reloj = Reloj(static_cast<float>(juego.SegundosRestantes));

    switch (juego.modo) {
    case Juego::Modo::Escolta: {
        linea(260, 30, 760,
              std::string("EXTRACCIÓN · ") + (juego.MiEquipo == 1 ? "ESCOLTA AZUL" : "CAZADORES ROJOS") + " · " +
                  reloj);
        if (const ::Protegido* vip = ::Protegido::I; vip && juego.Reglas<ReglasEscolta>()) {
            const ::Protegido& p = *vip;
            // The server reports his health as a fraction.
            float salud = math::clamp01(p.Vida);
            bool escolta = juego.MiEquipo == 1;
            std::string estado = p.Estado == 0   ? "avanzando"
                                 : p.Estado == 1 ? (escolta ? "¡DETENIDO! acércate para escoltarlo" : "detenido")
                                                 : "";
            float distancia = glm::length(vec2(p.Extraccion.x - p.Base().x, p.Extraccion.z - p.Base().z));
            std::string t = "Protegido " + std::to_string(std::lround(salud * 100.0f)) + "% · " +
                            std::to_string(std::lround(distancia)) + " m al helipuerto";
            if (!estado.empty()) t += " · " + estado;
            linea(260, 74, 760, t, escolta && p.Estado == 1 ? std::optional<vec4>(sombraAmbar) : std::nullopt);
            Gui::Rect barra(260.0f * s, 122.0f * s, 420.0f * s, 14.0f * s);
            Caja(barra, {0.0f, 0.0f, 0.0f, 0.5f});
            if (salud > 0.0f)
                Caja({barra.x, barra.y, barra.width * salud, barra.height},
                     salud > 0.35f ? vec4(1.0f, 0.8f, 0.25f, 1.0f) : vec4(1.0f, 0.3f, 0.2f, 1.0f));
        }
        Minimapa(w, jug, juego);
        break;
    }
    case Juego::Modo::Bandera: {
        const ReglasBandera* r = juego.Reglas<ReglasBandera>();
        std::array<int, 2> capturas = r ? r->Capturas : std::array<int, 2>{0, 0};
        linea(260, 30, 560,
              "ROJO " + std::to_string(capturas[0]) + " – " + std::to_string(capturas[1]) + " AZUL  ·  " + reloj);
        if (juego.LlevoBandera())
            linea(260, 74, 560, "¡TIENES EL OBJETIVO! A la base", sombraAmbar);
        else
            linea(260, 74, 560, "Tu bando: " + hud::NombreEquipo[juego.MiEquipo > 0 ? 1 : 0]);
        Minimapa(w, jug, juego);
        MarcasBandera(w, static_cast<float>(Gui::screenHeight()), jug, juego);
        break;
    }
    case Juego::Modo::Batalla: {
        const ReglasBatalla* r = juego.Reglas<ReglasBatalla>();
        if (!r || r->FaseBR == "espera")
            linea(260, 30, 560, "OP. HALCÓN");
        else
            linea(260, 30, 560, "OP. HALCÓN  ·  " + std::to_string(r->Quedan) + " en pie");
        std::string zona;
        if (r && r->HayZona) {
            if (r->ZonaCerrando)
                zona = "¡PERÍMETRO EN CIERRE!  " + Reloj(r->ZonaSegundos);
            else if (r->ZonaSiguiente.z < r->ZonaActual.z - 0.5f)
                zona = "Cierre de perímetro: " + Reloj(r->ZonaSegundos);
            else
                zona = "PERÍMETRO FINAL";
        }
        linea(260, 74, 560, zona,
              r && r->ZonaCerrando ? std::optional<vec4>(vec4(0.35f, 0.0f, 0.5f, 0.9f)) : std::nullopt);
        Minimapa(w, jug, juego);
        break;
    }
    case Juego::Modo::Todos:
    case Juego::Modo::Asesino: {
        linea(260, 30, 700,
              std::string(juego.modo == Juego::Modo::Asesino ? "ASESINO" : "OP. DEPREDADOR") + " · " + reloj);
        // The leader: the first row with the most kills.
        const FilaMarcador* lider = nullptr;
        for (const auto& [id, fila] : juego.Marcador)
            if (!lider || fila.Bajas > lider->Bajas) lider = &fila;
        linea(260, 74, 700,
              "Bajas: " + std::to_string(juego.bajas) + "   ·   Objetivo: " + (lider ? lider->Apodo : "") + " (" +
                  std::to_string(lider ? lider->Bajas : 0) + ")");
        break;
    }
    case Juego::Modo::Solo:
    case Juego::Modo::Coop: {
        // A campaign mission shows its number, world and objective instead of the wave count.
        if (const ::Campana* c = ::Campana::I; c && ::Campana::Activa()) {
            const Bioma* mundo = ::Campana::Misiones()[static_cast<size_t>(c->Indice)].Mundo;
            linea(140, 30, 760, "MISIÓN " + std::to_string(c->Indice + 1) + " · " + (mundo ? mundo->Nombre : ""));
            linea(140, 74, 900, c->TextoObjetivo);
            break;
        }
        bool coop = juego.modo == Juego::Modo::Coop;
        float x = coop ? 260.0f : 140.0f;
        int quedan = coop ? juego.EnemigosQuedan : static_cast<int>(::Enemigo::Todos().size());
        linea(x, 30, 520,
              "OLEADA " + std::to_string(std::max(1, juego.oleada)) + "   ·   " + std::to_string(quedan) + " hostiles");
        std::string pts = format::grouped(juego.puntos) + " pts";
        if (coop) pts += "   ·   escuadrón de " + std::to_string(juego.Marcador.size());
        linea(x, 74, 600, pts);
        break;
    }
    }
}

// --- Weapon bar ---
// Each card lies on the rectangle the touch layout reserves for it, so the card is also where it is touched.
void HUD::BarraArmas(float, float, const Jugador& jug) {
    auto rect = [](const Controles::Rect& r) { return Gui::Rect(r.x, r.y, r.ancho, r.alto); };
    Gui::Style nombre = ConTamano(Alineado(pequeno, Gui::Anchor::UpperCenter), 20.0f, s);
    Gui::Style municion = Alineado(normal, Gui::Anchor::LowerCenter);
    municion.bold = true;
    auto cuenta = [](const ArmaEnMano& a) {
        return a.Def->CuerpoACuerpo() ? std::string("∞")
                                      : std::to_string(a.EnCargador) + "/" + std::to_string(a.Reserva);
    };

    // Grenades.
    Gui::Rect g = rect(Controles::RGranada);
    Caja(g, {0.0f, 0.0f, 0.0f, 0.42f});
    if (Iconos::Granada) {
        float lado = 0.55f * g.height;
        Imagen({g.x + (g.width - lado) / 2.0f, g.y + 8.0f * s, lado, lado}, *Iconos::Granada,
               {1.0f, 1.0f, 1.0f, jug.Granadas > 0 ? 0.95f : 0.35f});
    }
    Texto({g.x, g.yMax() - 38.0f * s, g.width, 34.0f * s}, "×" + std::to_string(jug.Granadas),
          ConTamano(pequeno, 20.0f, s));

    // The weapon in hand.
    Gui::Rect a = rect(Controles::RArmaActual);
    Caja(a, {0.0f, 0.0f, 0.0f, 0.5f});
    Caja({a.x, a.y, a.width, 4.0f * s}, ConAlfa(Ambar, 0.95f));
    if (const ArmaEnMano* arma = jug.ArmaEnMano()) {
        Texto({a.x, a.y + 8.0f * s, a.width, 30.0f * s}, arma->Def->Nombre, nombre);
        Gui::Style m = ConTamano(municion, 34.0f, s);
        std::string t = cuenta(*arma);
        if (!arma->Def->CuerpoACuerpo() && arma->Recargando) {
            t = "RECARGANDO";
            m = ConTamano(municion, 24.0f, s);
        } else if (!arma->Def->CuerpoACuerpo() &&
                   static_cast<float>(arma->EnCargador) <= static_cast<float>(arma->Def->Cargador) / 4.0f) {
            m.color = {1.0f, 0.4f, 0.3f, 1.0f};
        }
        Texto({a.x, a.y, a.width, a.height - 6.0f * s}, t, m);
    }

    // The other slot.
    Gui::Rect o = rect(Controles::RArmaOtra);
    Caja(o, {0.0f, 0.0f, 0.0f, 0.32f});
    const auto& otra = jug.Armas[static_cast<size_t>(1 - std::clamp(jug.ArmaActual, 0, 1))];
    if (otra) {
        Texto({o.x, o.y + 8.0f * s, o.width, 30.0f * s}, otra->Def->Nombre, nombre);
        Gui::Style m = ConTamano(municion, 26.0f, s);
        m.color = {1.0f, 1.0f, 1.0f, 0.75f};
        Texto({o.x, o.y, o.width, o.height - 10.0f * s}, cuenta(*otra), m);
    } else {
        Texto(o, "ranura libre", pequeno);
    }
}

// --- Vehicle bar ---
void HUD::BarraVehiculo(float w, float h, const Conducible& v) {
    const bool arde = v.Ardiendo();
    Gui::Rect barra(w / 2.0f - 260.0f * s, h - 150.0f * s, 520.0f * s, 22.0f * s);
    int vida = std::clamp(v.Vida, 0, 100);
    Texto({barra.x, barra.y - 48.0f * s, barra.width, 44.0f * s},
          hud::NombreVehiculo(v.Tipo) + "  ·  " + std::to_string(vida) + " %", pequeno);
    Caja({barra.x - 4.0f * s, barra.y - 4.0f * s, barra.width + 8.0f * s, 30.0f * s}, {0.0f, 0.0f, 0.0f, 0.6f});
    vec4 color = arde         ? vec4(1.0f, 0.35f, 0.1f, 1.0f)
                 : vida >= 30 ? vec4(0.35f, 0.9f, 0.45f, 1.0f)
                              : vec4(1.0f, 0.6f, 0.15f, 1.0f);
    if (vida > 0) Caja({barra.x, barra.y, barra.width * static_cast<float>(vida) / 100.0f, barra.height}, color);
    // The warning blinks: shown for the first 0.4 s of every 0.6 s.
    if (arde && std::fmod(Time::now(), 0.6f) < 0.4f)
        Texto({0.0f, 0.3f * h, w, 80.0f * s}, "¡EL VEHÍCULO SE INCENDIA! ¡BÁJATE!", grande,
              vec4(0.4f, 0.05f, 0.0f, 0.9f));
}

// --- Clock text ---
std::string HUD::Reloj(float segundos) {
    // Rounded up, so the clock reads 0:00 only when the time is really out.
    int total = std::max(0, static_cast<int>(std::ceil(segundos)));
    return std::to_string(total / 60) + ":" + format::padded(total % 60, 2);
}
