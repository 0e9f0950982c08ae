// The two screens that edit the player's identity: the nickname screen shown until the player has one
// (with its rule and the account recovery box) and the operator screen (nickname, colour, look,
// camouflage and the rank card).
#include "game/Juego.h"
#include "game/JugadorRemoto.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Time.h"
#include "platform/store/Settings.h"
#include "platform/util/Format.h"
#include "platform/util/Utf8.h"
#include "player/Avatares.h"
#include "player/ModelosArma.h"
#include "ui/HUD.h"
#include "ui/HUD_local.h"
#include "ui/Rango.h"

#include <algorithm>
#include <cmath>

// Sections: shared pieces, nickname screen, operator screen, rank card.

namespace {

const vec4 kPanel{0.02f, 0.06f, 0.1f, 0.88f};
// Taken from the palette itself, so adding or removing a colour there also moves the point where
// the colour buttons wrap around.
constexpr int kColores = static_cast<int>(JugadorRemoto::Colores.size());

// Saves right after setting, so a choice made with one press does not depend on a later save. The
// avatar, colour and camouflage controls all store through here.
void GuardarEntero(const char* clave, int v) {
    Settings::setInt(clave, v);
    Settings::save();
}

} // namespace

// --- Shared pieces ---
bool HUD::Flecha(const Gui::Rect& r, std::string_view t, float tam) {
    // The arrow is plain text without a box, but the whole rectangle takes the press, so the
    // target is larger than the glyph.
    Texto(r, t, hud::ConTamano(grande, tam, s));
    return Pulsado(r);
}

// --- Nickname screen ---
void HUD::CrearApodo(float w, float h) {
    Juego* juego = Juego::I;
    if (!juego) return;
    Teclado();
    // The panel is 1000 by 650 units, and the 650 is repeated in the sum below, so both must
    // change together. With s = 1 and h = 1080 the panel starts at 324; with the recovery box open
    // it starts at 1080 - 856 = 224, and the box then ends at 224 + 650 + 20 + 170 = 1064, 16
    // above the bottom edge.
    const float ancho = 1000.0f * s, alto = 650.0f * s;
    const float x0 = w / 2.0f - ancho / 2.0f;
    // The recovery box hangs below the panel; at 0.3 h it would end below the screen, so while it is open
    // the panel rises just enough to keep it in view.
    const float T = conTransferencia ? std::min(0.3f * h, h - (650.0f + 20.0f + 170.0f + 16.0f) * s) : 0.3f * h;
    Caja({x0, T, ancho, alto}, kPanel);
    Caja({x0, T, ancho, 8.0f * s}, Cian);
    // 1-2. Title and what the nickname is for.
    Texto({x0, T + 30.0f * s, ancho, 70.0f * s}, "CREA TU INDICATIVO", grande);
    Texto({x0 + 40.0f * s, T + 105.0f * s, ancho - 80.0f * s, 50.0f * s},
          "Es tu nombre en combate: lo verán los demás soldados y tus aliados.", pequeno);
    // 3. The field, with its placeholder while empty.
    Gui::Rect campoR(x0 + 150.0f * s, T + 175.0f * s, 700.0f * s, 80.0f * s);
    Caja(campoR, {0.0f, 0.0f, 0.0f, 0.35f});
    if (apodoNuevo.empty()) {
        // A faint hint, without the shadow that would make it read as typed text.
        Gui::Style marca = normal;
        marca.color = {1.0f, 1.0f, 1.0f, 0.35f};
        Gui::label(campoR, "Escribe tu apodo…", marca);
    }
    // Edits the draft in place with a limit of 16, the same maximum the rule below announces. The
    // draft stays apart from the game's nickname until it is confirmed.
    Campo(campoR, apodoNuevo, 16);
    // 4. The last refusal in red, else the rule.
    Gui::Rect regla(x0 + 40.0f * s, T + 265.0f * s, 920.0f * s, 50.0f * s);
    // The refusal comes from the last confirmation, so it stays in place of the rule while the
    // player corrects the text, until the next attempt replaces it.
    if (!errorApodo.empty()) {
        Gui::Style rojo = pequeno;
        rojo.color = {1.0f, 0.5f, 0.45f, 1.0f};
        Texto(regla, errorApodo, rojo);
    } else {
        Texto(regla, "De 3 a 16 caracteres: letras, números y _", pequeno);
    }
    // 5. Colour: stored with the nickname.
    float fila = T + 335.0f * s;
    // The double remainder brings any stored number into the palette, even a negative one: with
    // five colours, -1 % 5 is -1, adding 5 gives 4, and the last remainder leaves 4. A single
    // remainder would pass a negative index on.
    if (Muestra({x0 + 150.0f * s, fila, 64.0f * s, 64.0f * s},
                JugadorRemoto::ColorDe(((juego->MiColor % kColores) + kColores) % kColores)))
        juego->MiColor = (((juego->MiColor + 1) % kColores) + kColores) % kColores;
    Texto({x0 + 228.0f * s, fila, 300.0f * s, 64.0f * s}, "← toca: tu color",
          hud::Alineado(pequeno, Gui::Anchor::MiddleLeft));
    // 6. Look: stored at once.
    int avatar = Avatares::Indice(juego->MiAvatar);
    if (Flecha({x0 + 470.0f * s, fila, 64.0f * s, 64.0f * s}, "◀", 48.0f)) {
        // Adding Cantidad before taking one away keeps the sum from going negative, so stepping
        // back from look 0 lands on the last one.
        juego->MiAvatar = (avatar + Avatares::Cantidad - 1) % Avatares::Cantidad;
        GuardarEntero("avatar", juego->MiAvatar);
    }
    if (Flecha({x0 + 806.0f * s, fila, 64.0f * s, 64.0f * s}, "▶", 48.0f)) {
        juego->MiAvatar = (avatar + 1) % Avatares::Cantidad;
        GuardarEntero("avatar", juego->MiAvatar);
    }
    // Read again after both arrows, so the name and the description drawn below already belong to
    // the look just chosen.
    avatar = Avatares::Indice(juego->MiAvatar);
    Texto({x0 + 534.0f * s, fila, 272.0f * s, 64.0f * s}, Avatares::Nombres[static_cast<size_t>(avatar)], normal);
    // 7. The look's description, pointing at the showcase.
    Texto({x0 + 40.0f * s, T + 410.0f * s, 920.0f * s, 44.0f * s},
          "Tu operador: " + Avatares::Descripciones[static_cast<size_t>(avatar)] + "  ·  míralo a la derecha →",
          pequeno);
    // 8. Account recovery below the panel.
    Recuperacion(x0, T + alto + 20.0f * s);
    // 9. Confirm, by its button or by Return.
    bool confirmar = Boton({w / 2.0f - 260.0f * s, T + 520.0f * s, 520.0f * s, 96.0f * s}, "CONFIRMAR Y ENTRAR");
    const Gui::Event& ev = Gui::event();
    // Repeats are ignored so that holding Return does not send the nickname over and over.
    if (ev.type == Gui::EventType::KeyDown && ev.key == Key::Return && !ev.repeat) {
        confirmar = true;
        // Marks the key as used, so that controls handled later in this pass do not react to it as
        // well.
        Gui::useEvent();
    }
    if (confirmar) {
        // An empty result means the nickname was accepted; otherwise it holds the reason. The line
        // after it runs in both cases, so a success also wipes the previous refusal.
        auto error = juego->CrearApodo(apodoNuevo);
        errorApodo = error.value_or("");
        // Only an accepted nickname clears the draft and gives up the keyboard focus; after a
        // refusal the text stays so that it can be corrected.
        if (!error) {
            apodoNuevo.clear();
            Gui::clearKeyboardFocus();
        }
    }
}

// Has two forms chosen by conTransferencia: a single button, or the open box with the code field,
// paste and recover. CrearApodo reads the same flag to place its panel, so y1 already allows for
// the open box.
void HUD::Recuperacion(float x0, float y1) {
    if (!conTransferencia) {
        if (Boton({x0 + 140.0f * s, y1, 720.0f * s, 70.0f * s}, "¿YA TENÍAS CUENTA? USA TU CÓDIGO")) {
            conTransferencia = true;
            // Opening the box fills in the code when the clipboard holds one; otherwise the field
            // keeps what it had.
            if (auto codigo = CodigoEnPortapapeles()) codigoTransferencia = *codigo;
        }
        // Returns even on the press that opens the box, so the box first appears on the next pass,
        // when CrearApodo has moved the panel up to make room.
        return;
    }
    Caja({x0, y1, 1000.0f * s, 170.0f * s}, {0.02f, 0.06f, 0.1f, 0.92f});
    // One line serves for both the instruction and the last error, so clearing errorTransferencia
    // is what brings the instruction back.
    Texto({x0, y1 + 6.0f * s, 1000.0f * s, 44.0f * s},
          errorTransferencia.empty() ? "Código de transferencia de la versión anterior (XXXX-XXXX):"
                                     : errorTransferencia,
          pequeno);
    Gui::Rect codigoR(x0 + 30.0f * s, y1 + 60.0f * s, 420.0f * s, 70.0f * s);
    Caja(codigoR, {0.0f, 0.0f, 0.0f, 0.35f});
    Campo(codigoR, codigoTransferencia, 12);
    if (Boton({x0 + 465.0f * s, y1 + 60.0f * s, 200.0f * s, 70.0f * s}, "PEGAR")) {
        // A code found on the clipboard replaces the typed one and clears the error; without one
        // the typed text is left alone and the line above explains why.
        if (auto codigo = CodigoEnPortapapeles()) {
            codigoTransferencia = *codigo;
            errorTransferencia.clear();
        } else {
            errorTransferencia = "No hay un código copiado: cópialo en la versión anterior (COPIAR CÓDIGO)";
        }
    }
    // While a request is pending the button shows "…" and its presses are dropped, so two
    // recoveries cannot overlap. With no Recuperar callback set, a press does nothing.
    if (Boton({x0 + 680.0f * s, y1 + 60.0f * s, 290.0f * s, 70.0f * s}, recuperando ? "…" : "RECUPERAR") &&
        !recuperando && Aliados.Recuperar) {
        // Set before the call on purpose: if the answer came back within the call itself, setting
        // the flag afterwards would undo the reset and leave the button blocked.
        recuperando = true;
        errorTransferencia.clear();
        // The answer may come after this interface is gone: it only touches the fields while we exist.
        Aliados.Recuperar(codigoTransferencia, [vivo = Ref<HUD>(this)](std::optional<std::string> e) {
            HUD* yo = vivo.get();
            if (!yo) return;
            // No value means success. That clears the message and closes the box, while a failure
            // keeps the box open with its code for another try.
            yo->errorTransferencia = e.value_or("");
            yo->recuperando = false;
            if (!e) yo->conTransferencia = false;
        });
    }
}

// --- Operator screen ---
void HUD::Operador(float w, float h) {
    Juego* juego = Juego::I;
    if (!juego) return;
    Teclado();
    const float x0 = 0.1f * w, y0 = 0.36f * h;
    auto izquierda = [](const Gui::Style& st) { return hud::Alineado(st, Gui::Anchor::MiddleLeft); };
    // 1. Title.
    Texto({x0, y0, 600.0f * s, 60.0f * s}, "OPERADOR", izquierda(estiloSub));
    // 2. The nickname, edited in place.
    Texto({x0, y0 + 80.0f * s, 300.0f * s, 70.0f * s}, "Indicativo:", izquierda(normal));
    Gui::Rect campoR(x0 + 260.0f * s, y0 + 85.0f * s, 400.0f * s, 64.0f * s);
    Caja(campoR, {0.0f, 0.0f, 0.0f, 0.35f});
    // Works directly on the game's nickname, not on a draft, so half-typed or invalid text sits in
    // juego->Apodo until VOLVER settles it below.
    Campo(campoR, juego->Apodo, 16);
    // 3. Colour, stored at once.
    if (Muestra({x0 + 680.0f * s, y0 + 85.0f * s, 64.0f * s, 64.0f * s},
                JugadorRemoto::ColorDe(((juego->MiColor % kColores) + kColores) % kColores))) {
        // Same wrap as on the nickname screen, but here the result is written to the settings at
        // once, since leaving with an unchanged nickname stores nothing.
        juego->MiColor = (((juego->MiColor + 1) % kColores) + kColores) % kColores;
        GuardarEntero("color", juego->MiColor);
    }
    Texto({x0 + 760.0f * s, y0 + 80.0f * s, 260.0f * s, 70.0f * s}, "← color", izquierda(pequeno));
    // 4. The look card.
    Gui::Rect carta(x0, y0 + 190.0f * s, 640.0f * s, 128.0f * s);
    Caja(carta, {0.02f, 0.06f, 0.1f, 0.7f});
    int avatar = Avatares::Indice(juego->MiAvatar);
    if (Flecha({carta.x, carta.y + 24.0f * s, 80.0f * s, 80.0f * s}, "◀", 54.0f)) {
        juego->MiAvatar = (avatar + Avatares::Cantidad - 1) % Avatares::Cantidad;
        GuardarEntero("avatar", juego->MiAvatar);
    }
    if (Flecha({carta.xMax() - 80.0f * s, carta.y + 24.0f * s, 80.0f * s, 80.0f * s}, "▶", 54.0f)) {
        juego->MiAvatar = (avatar + 1) % Avatares::Cantidad;
        GuardarEntero("avatar", juego->MiAvatar);
    }
    // The arrows may have changed the look in this pass, so the index is taken again before
    // drawing its texts.
    avatar = Avatares::Indice(juego->MiAvatar);
    Texto({x0 + 70.0f * s, y0 + 196.0f * s, 500.0f * s, 70.0f * s}, Avatares::Nombres[static_cast<size_t>(avatar)],
          normal);
    Texto({x0, y0 + 268.0f * s, 640.0f * s, 44.0f * s}, Avatares::Descripciones[static_cast<size_t>(avatar)], pequeno);
    // 5. Camouflage, stored at once.
    int camo = ModelosArma::CamuflajeElegido();
    // The label names the current camouflage and the press stores the next one, wrapping from the
    // last to the first. The local index is not touched, so this pass still shows the old name.
    if (Boton({x0 + 670.0f * s, y0 + 360.0f * s, 470.0f * s, 80.0f * s},
              "CAMUFLAJE: " + ModelosArma::Tabla[static_cast<size_t>(camo)].Nombre))
        GuardarEntero("camuflaje", (camo + 1) % ModelosArma::Camuflajes);
    // 6. The rank card.
    TarjetaRango({x0, y0 + 470.0f * s, 1140.0f * s, 200.0f * s});
    // 7. The nickname as typed, checked.
    std::optional<std::string> e = Juego::ErrorApodo(juego->Apodo);
    // The check runs after the field has been handled, so the message matches the text as it
    // stands in this pass. It fits in the gap between the field and the look card.
    if (e) Texto({x0, y0 + 150.0f * s, 760.0f * s, 40.0f * s}, *e, izquierda(pequeno));
    // 8. Back: an invalid nickname goes back to the stored one, a new valid one is stored.
    if (Boton({x0, y0 + 360.0f * s, 360.0f * s, 80.0f * s}, "VOLVER")) {
        // The stored nickname is the one to fall back on; it is empty if none was ever saved.
        std::string guardado = Settings::getString("apodo", "");
        // Three cases: invalid text is dropped, a valid change goes through CrearApodo, and an
        // unchanged nickname skips that call altogether.
        if (e) {
            juego->Apodo = guardado;
        } else if (juego->Apodo != guardado) {
            // CrearApodo can still refuse a nickname that passed the check above; the stored one
            // then returns, and the screen closes without showing the reason.
            if (auto error = juego->CrearApodo(juego->Apodo)) juego->Apodo = guardado;
        }
        Gui::clearKeyboardFocus();
        Ir(Submenu::Principal, 4);
    }
}

// --- Rank card ---
void HUD::TarjetaRango(const Gui::Rect& r) {
    // The level picks the insignia and the rank name, while the rank derived from it picks the
    // colour and the special title.
    int L = Rango::Nivel();
    int k = Rango::RangoDe(L);
    vec4 c = Rango::ColorDe(k);
    // 1. The card, framed from Diamante up.
    Caja(r, {0.02f, 0.06f, 0.1f, 0.78f});
    if (Rango::Tiene(Rango::Diamante)) {
        float g = 4.0f * s;
        // The opacity swings between 0.4 and 1.0, one beat in about 2.5 seconds (2π / 2.5).
        // Unscaled time keeps it beating whatever the game's time scale is.
        vec4 marco = hud::ConAlfa(c, 0.7f + 0.3f * std::sin(2.5f * Time::unscaledNow()));
        Caja({r.x, r.y, r.width, g}, marco);
        // The bottom and right strips start one thickness inside the edge, so the frame does not
        // spill out of the card.
        Caja({r.x, r.yMax() - g, r.width, g}, marco);
        Caja({r.x, r.y, g, r.height}, marco);
        Caja({r.xMax() - g, r.y, g, r.height}, marco);
    }
    // Drawn for every rank, so cards below Diamante still carry their colour along the top.
    Caja({r.x, r.y, r.width, 4.0f * s}, hud::ConAlfa(c, 0.85f));
    // 2. The insignia.
    Rango::Insignia({r.x + 24.0f * s, r.y + 28.0f * s, 140.0f * s, 140.0f * s}, L, 1.0f);
    // 3. The title.
    float x1 = r.x + 190.0f * s, W1 = r.width - 210.0f * s;
    // The top rank has a fixed title with stars; the others use the level's name, raised with the
    // UTF-8 helper because names may have accented letters, as in Élite.
    std::string nombre = k >= Rango::Leyenda ? "★ LEYENDA ★" : utf8::toUpper(Rango::Nombre(L));
    Gui::Style titular = hud::Alineado(hud::ConTamano(grande, 46.0f, s), Gui::Anchor::MiddleLeft);
    titular.color = c;
    Texto({x1, r.y + 16.0f * s, 0.55f * W1, 56.0f * s}, "RANGO · " + nombre, titular);
    Gui::Style izq = hud::Alineado(pequeno, Gui::Anchor::MiddleLeft);
    const auto& info = Rango::Actual();
    if (info) {
        // 4. With the profile's numbers.
        Texto({x1 + 0.55f * W1, r.y + 16.0f * s, 0.45f * W1, 56.0f * s},
              std::to_string(info->partidas) + " partidas · " + std::to_string(info->bajas) + " bajas · " +
                  std::to_string(info->victorias) + " victorias",
              hud::Alineado(pequeno, Gui::Anchor::MiddleRight));
        // The track is drawn first and the fill over it, from the same rectangle, so they stay
        // aligned if the bar moves.
        Gui::Rect barra(x1, r.y + 84.0f * s, W1, 18.0f * s);
        Caja(barra, {1.0f, 1.0f, 1.0f, 0.12f});
        // A stretch of zero or less means there is nothing left to fill: the bar is full and the
        // division is avoided. Otherwise 150 XP of a 600 XP stretch gives 0.25, and the clamp
        // holds the bar inside its track.
        float lleno = info->xpTramo <= 0
                          ? 1.0f
                          : math::clamp01(static_cast<float>(info->xpNivel) / static_cast<float>(info->xpTramo));
        Caja({barra.x, barra.y, barra.width * lleno, barra.height}, c);
        // Decided by the XP still missing, separately from the bar: at zero or below the line
        // announces the top rank and does not read the next rank's name.
        std::string linea = info->xpFalta <= 0 ? format::grouped(info->xp) + " XP  ·  rango máximo"
                                               : format::grouped(info->xp) + " XP  ·  faltan " +
                                                     format::grouped(info->xpFalta) + " para " + info->siguiente;
        Texto({x1, r.y + 106.0f * s, W1, 40.0f * s}, linea, izq);
        Gui::Style ambar = izq;
        ambar.color = Ambar;
        // An empty next improvement means none is left, so the rank that would bring it is not
        // mentioned either.
        Texto({x1, r.y + 146.0f * s, W1, 40.0f * s},
              info->proxima.empty() ? "Tienes todas las mejoras de rango"
                                    : "En " + info->proximoRango + ": " + info->proxima,
              ambar);
    } else {
        // 5. Before any profile.
        Texto({x1, r.y + 80.0f * s, W1, 44.0f * s},
              "Juega en línea con tu cuenta de ALIADOS para ganar XP y subir de rango", izq);
        // The ladder is written out by hand, so a change to the rank names has to be repeated
        // here.
        Texto({x1, r.y + 128.0f * s, W1, 44.0f * s}, "Bronce · Plata · Oro · Platino · Diamante · Élite · Leyenda",
              izq);
    }
}
