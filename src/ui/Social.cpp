// Sections: styles and helpers, the friends panel, the player search, the account panel, hooks.
#include "ui/Social.h"

#include "game/Juego.h"
#include "platform/scene/Time.h"
#include "platform/util/Format.h"
#include "platform/util/Utf8.h"
#include "services/Amigos.h"
#include "ui/HUD.h"
#include "ui/Marcador.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// --- Styles and helpers ---
// The kit's text styles at this pass's scale (the same sizes and colours as the interface's own).
struct Estilos {
    Gui::Style grande, normal, pequeno, campo, NL, PL;
};

// The styles are built anew on each call from the scale it is given, so a changed scale takes
// effect on the next pass with nothing to invalidate.
Estilos EstilosDe(float s) {
    auto etiqueta = [s](float tam, bool negrita, vec4 color) {
        Gui::Style st = Gui::defaultLabelStyle();
        st.fontSize = format::roundToInt(tam * s);
        st.bold = negrita;
        st.alignment = Gui::Anchor::MiddleCenter;
        st.color = color;
        st.wordWrap = true;
        return st;
    };
    Estilos e;
    e.grande = etiqueta(64, true, {0.9f, 0.96f, 1.0f, 1.0f});
    e.normal = etiqueta(36, true, {0.74f, 0.88f, 1.0f, 1.0f});
    e.pequeno = etiqueta(26, false, {0.66f, 0.83f, 1.0f, 1.0f});
    e.campo = Gui::defaultTextFieldStyle();
    e.campo.fontSize = format::roundToInt(38.0f * s);
    e.campo.alignment = Gui::Anchor::MiddleCenter;
    e.campo.color = e.campo.focusedColor = vec4(1.0f);
    // NL and PL are copies that differ only in alignment. They have to be taken after normal and
    // pequeno are complete, or a later change to those would not reach them.
    e.NL = e.normal;
    e.NL.alignment = Gui::Anchor::MiddleLeft;
    e.PL = e.pequeno;
    e.PL.alignment = Gui::Anchor::MiddleLeft;
    return e;
}

const vec4 kGris{0.5f, 0.5f, 0.5f, 1.0f};
const vec4 kLibre{0.3f, 1.0f, 0.4f, 1.0f};

// The six operations the leader deploys to, left to right and top to bottom.
struct Operacion {
    const char* Texto;
    Modo M;
};
// The position in the table is the position on screen: even entries go left, odd ones right, two
// to a row. PanelAmigos reserves exactly three rows, both in its content height and in its cursor
// step, so a seventh entry means changing both.
constexpr std::array<Operacion, 6> Operaciones{{{"ÚLTIMO EN PIE", Modo::Batalla},
                                                {"BANDERA", Modo::Bandera},
                                                {"DEFENSA COOP", Modo::Coop},
                                                {"TODOS CONTRA TODOS", Modo::Todos},
                                                {"ASESINO", Modo::Asesino},
                                                {"EXTRACCIÓN", Modo::Escolta}}};

} // namespace

std::string Social::Hace(int seg) {
    // A negative age stands for an unknown one.
    if (seg < 0) return "hace tiempo";
    if (seg < 120) return "hace un momento";
    // The divisions drop the remainder: 7199 s is still "hace 1 h". Because the previous case
    // reaches up to 119 s, the smallest count shown in minutes is 2.
    if (seg < 3600) return "hace " + std::to_string(seg / 60) + " min";
    if (seg < 86400) return "hace " + std::to_string(seg / 3600) + " h";
    return "hace " + std::to_string(seg / 86400) + " días";
}

std::string Social::Agrupado(const std::string& codigo) {
    // Short codes get no dash, so an empty code stays empty and "ABC" does not become "ABC-".
    // "ABC123" becomes "ABC-123".
    if (codigo.size() <= 3) return codigo;
    return codigo.substr(0, 3) + "-" + codigo.substr(3);
}

// Undoes Agrupado, so that a code pasted as the copy button wrote it is accepted: "ABC-123" gives
// "ABC123".
std::string Social::SinGuiones(const std::string& codigo) {
    std::string s;
    for (char c : codigo)
        if (c != '-' && c != ' ') s.push_back(c);
    return s;
}

std::string Social::Host(const std::string& base) {
    std::string h = base;
    if (size_t p = h.find("://"); p != std::string::npos) h = h.substr(p + 3);
    // Without a slash, find returns npos and substr keeps the whole rest. A port stays part of the
    // result.
    return h.substr(0, h.find('/'));
}

void Social::Abrir() {
    panelAmigos = true;
    // Panel gives the account panel precedence, so leaving this flag set would hide the friends
    // panel just opened.
    panelCuenta = false;
    verJugadores = false;
    if (Amigos::I) Amigos::I->Ya();
}

bool Social::Panel(HUD& hud, float w, float h) {
    // The flags are read once, before drawing. A panel that closes itself or switches to the other
    // one during the pass still returns true, and the change shows on the next pass.
    if (!panelAmigos && !panelCuenta) return false;
    if (panelCuenta)
        PanelCuenta(hud, w, h);
    else
        PanelAmigos(hud, w, h);
    return true;
}

// --- The friends panel ---
void Social::PanelAmigos(HUD& hud, float w, float h) {
    Amigos* am = Amigos::I;
    if (!am) return;
    const float s = hud.Escala();
    const Estilos e = EstilosDe(s);
    const float ahora = Time::now();

    // 1. The panel.
    const float x0 = 0.06f * w, y0 = 0.13f * h, W = 0.88f * w, H = 0.83f * h;
    hud.Caja({x0, y0, W, H}, {0.02f, 0.05f, 0.09f, 0.95f});
    // 2-3. Title and the operator code.
    hud.Texto({x0, y0 + 14.0f * s, W, 60.0f * s}, "ALIADOS Y ESCUADRA", e.grande);
    // Empty until the client has a code. Besides the title line, it controls the two buttons
    // beside it and marks the player's own row in the squad list.
    const std::string codigo = am->Codigo();
    // The line ends before the copy button beside it (a long code shrinks rather than runs under it).
    hud.Texto({x0 + 40.0f * s, y0 + 90.0f * s, 665.0f * s, 56.0f * s},
              "Tu código de operador:  " + (codigo.empty() ? std::string("…") : Agrupado(codigo)), e.NL);
    // 4. Copy and the account panel, once there is a code.
    if (!codigo.empty()) {
        // Boton draws the button and reports the press in the same call, so the actions in these
        // panels run in the middle of drawing.
        if (hud.Boton({x0 + 720.0f * s, y0 + 88.0f * s, 200.0f * s, 60.0f * s}, "COPIAR")) {
            Gui::setClipboard(Agrupado(codigo));
            am->Avisar("Código copiado: pásalo a tu escuadra");
        }
        if (hud.Boton({x0 + W - 300.0f * s, y0 + 88.0f * s, 260.0f * s, 60.0f * s}, "MI CUENTA")) {
            panelCuenta = true;
            // The account panel opens without an old confirmation or error, so one press there can
            // never land on a deletion left half confirmed.
            confirmarBorrar = false;
            errorCuenta.reset();
        }
    }

    // 5. The left column: tabs, then the friend list or the search.
    const float x1 = x0 + 40.0f * s, y1 = y0 + 170.0f * s, W1 = 0.55f * W, fondo = y0 + H - 120.0f * s;
    const float pestana = W1 / 2.0f - 10.0f * s;
    // The label uses the tab state from before the press, while the content below uses the state
    // after it. For one pass the arrow may therefore lag behind the list.
    if (hud.Boton({x1, y1, pestana, 64.0f * s}, verJugadores ? "MIS ALIADOS" : "▸ MIS ALIADOS")) verJugadores = false;
    if (hud.Boton({x1 + pestana + 10.0f * s, y1, pestana, 64.0f * s}, verJugadores ? "▸ JUGADORES" : "JUGADORES")) {
        // Only the first opening of the tab starts a search.
        if (!verJugadores) am->Buscar(buscarTexto);
        verJugadores = true;
    }
    float y = y1 + 84.0f * s;
    if (verJugadores) {
        ListaJugadores(hud, *am, x1, W1, y, fondo - y, e.NL, e.PL);
    } else {
        Gui::textField({x1, y, 330.0f * s, 64.0f * s}, codigoNuevo, 7, e.campo);
        // The text is raised to capitals on every pass, before limpio is taken from it, so the
        // field and the code sent agree. Typing "abc-123" shows "ABC-123" and sends "ABC123".
        codigoNuevo = utf8::toUpper(codigoNuevo);
        const std::string limpio = SinGuiones(codigoNuevo);
        // The length is tested on the code without dashes and in characters, so the dash does not
        // count towards the six.
        if (hud.Boton({x1 + 350.0f * s, y, 260.0f * s, 64.0f * s}, "AGREGAR", utf8::length(limpio) == 6)) {
            am->Agregar(limpio);
            codigoNuevo.clear();
        }
        hud.Texto({x1 + 630.0f * s, y, W1 - 630.0f * s, 64.0f * s}, "código de un aliado", e.PL);
        y += 84.0f * s;
        // Three cases: no profile yet, a profile without friends, and the list. The profile must
        // be tested first, since the other two read through it.
        if (!am->Datos) {
            hud.Texto({x1, y, W1, 50.0f * s}, "Conectando…", e.PL);
        } else if (am->Datos->amigos.empty()) {
            hud.Texto({x1, y, W1, 50.0f * s}, "Sin aliados registrados: comparte tu código o agrega el de ellos.",
                      e.PL);
        } else {
            const auto& amigos = am->Datos->amigos;
            // Only a player without a squad or the leader of one may recruit. The order of the
            // test matters: escuadra is read only once EnEscuadra has said there is one.
            const bool puedeReclutar = !am->EnEscuadra() || am->Datos->escuadra->soyLider;
            const float fila = 74.0f * s, ancho = W1 - 30.0f * s;
            // The view is never lower than one row, even when the panel leaves less room than
            // that.
            Gui::beginScrollView({x1, y, W1, std::max(fondo - y, fila)}, desplazar,
                                 {ancho, fila * static_cast<float>(amigos.size())});
            for (size_t i = 0; i < amigos.size(); i++) {
                const Amigos::Amigo& a = amigos[i];
                // Inside the scroll view positions count from the top left of the content, so rows
                // start at 0 and not at x1 and y.
                const float top = fila * static_cast<float>(i);
                hud.Caja({0.0f, top + 4.0f * s, ancho, 66.0f * s}, {1.0f, 1.0f, 1.0f, 0.05f});
                // Being offline is tested first, so a friend who is not connected is grey even if
                // jugando is set.
                const vec4 punto = !a.enLinea ? kGris : a.jugando ? HUD::Ambar : kLibre;
                hud.Circulo({26.0f * s, top + fila / 2.0f}, 11.0f * s, punto);
                // Squad membership comes before the connection: an offline squad mate reads "en tu
                // escuadra" while the dot beside the name is grey.
                const char* estado = a.enEscuadra ? "en tu escuadra"
                                     : !a.enLinea ? "fuera de servicio"
                                     : a.jugando  ? "en combate"
                                                  : "disponible";
                // A column too narrow for the status beside the buttons takes it under the nickname.
                if (W1 - 470.0f * s >= 750.0f * s) {
                    // The status column ends at 450 + 300 = 750 and the first button starts at W1
                    // - 470, so this layout needs a W1 of at least 1220 units.
                    hud.Texto({50.0f * s, top, 420.0f * s, fila}, a.apodo, e.NL);
                    hud.Texto({450.0f * s, top, 300.0f * s, fila}, estado, e.PL);
                } else {
                    // Starting at 50, the name ends at W1 - 480, ten units before the first
                    // button. The floor of 120 keeps the width positive in a very narrow column.
                    const float anchoNombre = std::max(W1 - 530.0f * s, 120.0f * s);
                    hud.Texto({50.0f * s, top + 4.0f * s, anchoNombre, 40.0f * s}, a.apodo, e.NL);
                    hud.Texto({50.0f * s, top + 40.0f * s, anchoNombre, 30.0f * s}, estado, e.PL);
                }
                // Boton comes last in the chain, so the button is neither drawn nor pressable
                // unless the friend is online, outside the squad and the player may recruit.
                if (a.enLinea && !a.enEscuadra && puedeReclutar &&
                    hud.Boton({W1 - 470.0f * s, top + 8.0f * s, 230.0f * s, 58.0f * s}, "RECLUTAR"))
                    am->Invitar(a.codigo, a.apodo);
                if (hud.Boton({W1 - 230.0f * s, top + 8.0f * s, 190.0f * s, 58.0f * s}, "QUITAR")) am->Quitar(a.codigo);
            }
            Gui::endScrollView();
        }
    }

    // 6. The right column: requests, invitations, the squad. When it is longer than the column (requests
    //    waiting beside a leader's six operations), it scrolls instead of running off the panel.
    const float x2 = x0 + 0.62f * W, W2 = 0.35f * W, yc = y0 + 170.0f * s;
    std::vector<Amigos::Solicitud> solicitudes;
    std::vector<Amigos::Invitacion> invitaciones;
    // Copies: an answer may replace the profile while a button's action runs.
    if (am->Datos) {
        solicitudes = am->Datos->solicitudes;
        invitaciones = am->Datos->invitaciones;
    }
    // Also a copy, so the height computed next and the rows drawn later describe the same squad,
    // even if a button above them changes it.
    const std::optional<Amigos::Escuadra> esc =
        am->EnEscuadra() ? am->Datos->escuadra : std::optional<Amigos::Escuadra>();
    // The scroll view needs its content height before anything is drawn, so this sum repeats the
    // steps that y takes below: 166 for each card and 56 for the squad title. A change to either
    // side must be made on the other, or the end of the column is cut off or followed by empty
    // space.
    float largo = 166.0f * s * static_cast<float>(solicitudes.size() + invitaciones.size()) + 56.0f * s;
    // A leader with four members and nothing pending needs 56 + 184 + 10 + 278 + 64 = 592 units,
    // which is where the button for leaving ends.
    if (esc)
        largo += 46.0f * s * static_cast<float>(esc->miembros.size()) + 10.0f * s +
                 (esc->soyLider ? 50.0f * s + 76.0f * s * 3.0f : 90.0f * s) + 64.0f * s;
    else
        largo += 160.0f * s;
    Gui::beginScrollView({x2, yc, W2 + 24.0f * s, std::max(fondo - yc, 100.0f * s)}, desplazarEscuadra, {W2, largo});
    // y now serves as the cursor inside the right column, which has its own origin.
    y = 0.0f;
    // Draws one card with two answers and moves y, captured by reference, down by 166: the box of
    // 150 and a gap of 16. The answers come in as callables because requests and invitations call
    // different methods.
    auto pendiente = [&](vec4 color, const std::string& texto, const char* si, auto alSi, auto alNo) {
        hud.Caja({0.0f, y, W2, 150.0f * s}, color);
        hud.Texto({20.0f * s, y + 10.0f * s, W2 - 40.0f * s, 50.0f * s}, texto, e.NL);
        // The two buttons leave 20 units at each side and 20 between them: the left one ends at W2
        // / 2 - 10 and the right one starts at W2 / 2 + 10.
        const float b = W2 / 2.0f - 30.0f * s;
        if (hud.Boton({20.0f * s, y + 72.0f * s, b, 64.0f * s}, si)) alSi();
        if (hud.Boton({W2 / 2.0f + 10.0f * s, y + 72.0f * s, b, 64.0f * s}, "NO")) alNo();
        y += 166.0f * s;
    };
    for (const Amigos::Solicitud& q : solicitudes)
        pendiente(
            {0.02f, 0.3f, 0.12f, 0.6f}, q.apodo + " quiere ser tu aliado", "ACEPTAR",
            [&] { am->AceptarAmigo(q.codigo); }, [&] { am->RechazarAmigo(q.codigo); });
    // An invitation is answered with the squad's identifier, a friend request with the sender's
    // code.
    for (const Amigos::Invitacion& inv : invitaciones)
        pendiente(
            {0.35f, 0.25f, 0.02f, 0.6f}, inv.apodo + " te recluta para su escuadra", "ALISTARME",
            [&] { am->Aceptar(inv.escuadra); }, [&] { am->Rechazar(inv.escuadra); });
    hud.Texto({0.0f, y, W2, 50.0f * s}, "TU ESCUADRA", e.NL);
    y += 56.0f * s;
    if (esc) {
        for (const Amigos::Miembro& m : esc->miembros) {
            // Both marks come from comparing codes, not nicknames, so two members with the same
            // nickname are still told apart.
            std::string linea = (m.codigo == esc->lider ? "★ " : "• ") + m.apodo + (m.codigo == codigo ? " (tú)" : "");
            hud.Texto({20.0f * s, y, W2 - 20.0f * s, 46.0f * s}, linea, e.PL);
            y += 46.0f * s;
        }
        y += 10.0f * s;
        if (esc->soyLider) {
            hud.Texto({0.0f, y, W2, 44.0f * s}, "Elige la operación y despliega a toda la escuadra:", e.PL);
            const float bw = W2 / 2.0f - 5.0f * s;
            for (size_t i = 0; i < Operaciones.size(); i++) {
                // Entry 3 goes to the right column (3 % 2 = 1) of the second row (3 / 2 = 1), 50 +
                // 76 units below y.
                const float bx = i % 2 ? W2 / 2.0f + 5.0f * s : 0.0f;
                const float by = y + 50.0f * s + 76.0f * s * static_cast<float>(i / 2);
                if (hud.Boton({bx, by, bw, 66.0f * s}, Operaciones[i].Texto)) {
                    // The panel closes on the press, without waiting for the outcome of Jugar. The
                    // rest of it is still drawn in this pass.
                    panelAmigos = false;
                    am->Jugar(Operaciones[i].M);
                }
            }
            y += 50.0f * s + 76.0f * s * 3.0f;
        } else {
            hud.Texto({0.0f, y, W2, 80.0f * s},
                      "En espera de órdenes del líder de escuadra: desplegarás automáticamente.", e.PL);
            y += 90.0f * s;
        }
        // Drawn for the leader and for members alike; both branches above leave y just where this
        // button starts.
        if (hud.Boton({0.0f, y, W2, 64.0f * s}, "ABANDONAR ESCUADRA")) am->Salir();
    } else {
        hud.Texto({0.0f, y, W2, 160.0f * s},
                  "Recluta aliados disponibles y forma tu escuadra (hasta 4). Despliegan juntos en una sala privada y "
                  "en Captura la bandera combaten en el mismo bando.",
                  e.PL);
    }
    // Closes the view opened before the cards, after which positions are relative to the screen
    // again. Each path through the column has to reach it.
    Gui::endScrollView();

    // 7. The status line.
    if (ahora < am->MensajeHasta) hud.Texto({x0, y0 + H - 110.0f * s, W, 44.0f * s}, am->Mensaje, e.normal);
    // 8. Close.
    if (hud.Boton({x0 + W / 2.0f - 160.0f * s, y0 + H - 76.0f * s, 320.0f * s, 66.0f * s}, "CERRAR"))
        panelAmigos = false;
}

// --- The player search ---
void Social::ListaJugadores(HUD& hud, Amigos& am, float cx, float cw, float y, float alto, const Gui::Style& izq,
                            const Gui::Style& izqP) {
    const float s = hud.Escala();
    const Estilos e = EstilosDe(s);
    // 1. The field and the search button.
    Gui::textField({cx, y, cw - 300.0f * s, 64.0f * s}, buscarTexto, 16, e.campo);
    // While a search runs the button is disabled, so a second one cannot be started from here.
    if (hud.Boton({cx + cw - 280.0f * s, y, 250.0f * s, 64.0f * s}, am.Buscando ? "…" : "BUSCAR", !am.Buscando))
        am.Buscar(buscarTexto);
    // 2. The results.
    if (am.Jugadores && !am.Jugadores->empty()) {
        // Results are shown whenever the list has entries, also during a search; Buscando affects
        // only the button above and the message for an empty list.
        auto& lista = *am.Jugadores;
        const float fila = 74.0f * s;
        // The field's row takes 84 units of alto, and the list gets the rest, but at least one
        // row.
        Gui::beginScrollView({cx, y + 84.0f * s, cw, std::max(alto - 84.0f * s, fila)}, desplazarJugadores,
                             {cw - 30.0f * s, fila * static_cast<float>(lista.size())});
        for (size_t i = 0; i < lista.size(); i++) {
            Amigos::JugadorLista& j = lista[i];
            const float top = fila * static_cast<float>(i);
            hud.Caja({0.0f, top + 4.0f * s, cw - 30.0f * s, 66.0f * s}, {1.0f, 1.0f, 1.0f, 0.05f});
            hud.Circulo({26.0f * s, top + fila / 2.0f}, 11.0f * s, j.enLinea ? kLibre : kGris);
            hud.Texto({50.0f * s, top, 420.0f * s, fila}, j.apodo, izq);
            // The age of the last connection matters only for players who are offline; a negative
            // one reads "hace tiempo".
            hud.Texto({450.0f * s, top, 320.0f * s, fila}, j.enLinea ? std::string("en línea") : Hace(j.hace), izqP);
            // One rectangle serves both states, so the button stays in place when it turns into
            // the disabled "ENVIADA".
            const Gui::Rect boton{cw - 290.0f * s, top + 8.0f * s, 250.0f * s, 58.0f * s};
            if (j.enviada)
                hud.Boton(boton, "ENVIADA", false);
            else if (hud.Boton(boton, "AGREGAR"))
                am.AgregarJugador(j);
        }
        Gui::endScrollView();
        // Leaving here keeps the message for an empty list from being drawn over the results.
        return;
    }
    // 3. Nothing to list.
    hud.Texto({cx, y + 84.0f * s, cw, 50.0f * s},
              am.Buscando || !am.Jugadores ? "Buscando jugadores…"
                                           : "No hay jugadores con ese apodo (o ya son tus aliados).",
              izqP);
}

// --- The account panel ---
void Social::PanelCuenta(HUD& hud, float w, float h) {
    Amigos* am = Amigos::I;
    if (!am) return;
    const float s = hud.Escala();
    const Estilos e = EstilosDe(s);
    // 1-2. The panel, title and identity.
    const float x0 = 0.18f * w, y0 = 0.16f * h, W = 0.64f * w, H = 0.76f * h;
    hud.Caja({x0, y0, W, H}, {0.02f, 0.05f, 0.09f, 0.97f});
    hud.Texto({x0, y0 + 14.0f * s, W, 60.0f * s}, "MI CUENTA", e.grande);
    const std::string codigo = am->Codigo();
    hud.Texto({x0, y0 + 90.0f * s, W, 50.0f * s},
              "Apodo: " + (Juego::I ? Juego::I->Apodo : std::string()) +
                  "  ·  Código de operador: " + (codigo.empty() ? std::string("—") : Agrupado(codigo)),
              e.normal);
    // 3. The recovery code, asked for once.
    am->PedirCodigoSecreto();
    hud.Texto({x0, y0 + 160.0f * s, W, 40.0f * s}, "Código secreto (no lo compartas; sirve 30 días):", e.pequeno);
    // The waiting text stands until there is something better. A code that is not empty wins over
    // an error, so an earlier failure does not hide a code that came later.
    std::string secreto = "Generando…";
    if (am->CodigoTransferencia && !am->CodigoTransferencia->empty())
        secreto = *am->CodigoTransferencia;
    else if (am->TransferenciaError)
        secreto = *am->TransferenciaError;
    hud.Texto({x0, y0 + 205.0f * s, W, 70.0f * s}, secreto, e.grande);
    // 4. Deleting from the web.
    hud.Texto({x0 + 40.0f * s, y0 + 285.0f * s, W - 80.0f * s, 90.0f * s},
              "Con él puedes borrar tu cuenta desde la web: " + Host(Amigos::BaseServicio()) +
                  "/ludomar/api/morvena/cuenta/borrar",
              e.pequeno);
    // 5. Deletion.
    const float fx = x0 + 80.0f * s, fw = W - 160.0f * s, fy = y0 + 400.0f * s;
    // The running request is tested first and hides the other two stages, so no second deletion
    // can be started before the answer. Otherwise the panel goes from the plain button to the
    // confirmation.
    if (borrando) {
        hud.Texto({fx, fy, fw, 70.0f * s}, "Borrando…", e.normal);
    } else if (confirmarBorrar) {
        hud.Texto({x0 + 30.0f * s, y0 + 390.0f * s, W - 60.0f * s, 90.0f * s},
                  "Se borrarán para siempre tu apodo, tus aliados y todo lo ligado a tu cuenta. No se puede deshacer.",
                  e.normal);
        if (hud.BotonDestacado({fx, fy + 90.0f * s, 0.6f * fw, 76.0f * s}, "SÍ, BORRAR PARA SIEMPRE")) {
            // Set before the call: if the answer came back at once, setting it afterwards would
            // leave the panel on "Borrando…" with no answer left to clear it.
            borrando = true;
            // The callback captures nothing and touches only static fields, so it may arrive after
            // the panel has been left; the back button stays usable while the request runs.
            am->Borrar([](const std::optional<std::string>& error) {
                confirmarBorrar = false;
                borrando = false;
                errorCuenta = error;
                // On failure the panel stays open, back at its first stage with the error shown,
                // so the player can try again.
                if (error) return;
                panelAmigos = panelCuenta = false;
                if (Juego::I) Juego::I->Aviso("Tu cuenta se borró");
            });
        }
        if (hud.Boton({fx + 0.62f * fw, fy + 90.0f * s, 0.38f * fw, 76.0f * s}, "CANCELAR")) confirmarBorrar = false;
    } else if (hud.Boton({fx, fy, fw, 76.0f * s}, "BORRAR CUENTA")) {
        // The first press only asks for confirmation, and clears the error of an earlier attempt.
        confirmarBorrar = true;
        errorCuenta.reset();
    }
    // 6. The last error.
    if (errorCuenta) hud.Texto({x0, y0 + H - 170.0f * s, W, 50.0f * s}, *errorCuenta, e.normal);
    // 7. Back.
    if (hud.Boton({x0 + W / 2.0f - 160.0f * s, y0 + H - 96.0f * s, 320.0f * s, 70.0f * s}, "VOLVER")) {
        // panelAmigos is still set when the panel was reached from there, so the next pass shows
        // the friends panel again. borrando is left alone: coming back during a request still
        // shows it as running.
        panelCuenta = false;
        confirmarBorrar = false;
    }
}

// --- Hooks ---
void Social::Enlazar() {
    // Without a client the first test fails, the banner gets false and its arguments stay
    // untouched.
    HUD::Avisos = [](std::string& texto, bool& info) { return Amigos::I && Amigos::I->SacarNotificacion(texto, info); };
    // Reports wait in the scoreboard's queue until the account answers for the first time.
    Amigos::AlTenerCuenta = [] {
        // The client is looked up for each report and not captured, because it may be gone by
        // then. In that case the report is answered with an error, provided a callback was given.
        Marcador::Conectar([](const std::string& apodo, const std::string& motivo, const Marcador::FinReporte& fin) {
            if (Amigos::I)
                Amigos::I->Reportar(apodo, motivo, fin);
            else if (fin)
                fin(std::string("Conéctate a internet para reportar"));
        });
    };
}
