// The menu: the title logo, the list screens and their transitions (main list, multiplayer with the room
// counts, settings, rank control, display and camera, credits, campaign), the short notice, the network
// error and the version footer; and the screen log every screen change writes.
#include "game/Juego.h"
#include "game/Red.h"
#include "game/VersionJuego.h"
#include "platform/app/App.h"
#include "platform/os/Os.h"
#include "platform/render/Texture.h"
#include "platform/scene/Time.h"
#include "platform/util/EventLog.h"
#include "platform/util/Format.h"
#include "platform/util/Utf8.h"
#include "player/Jugador.h"
#include "services/Actualizador.h"
#include "services/Voz.h"
#include "ui/Graficos.h"
#include "ui/HUD.h"
#include "ui/HUD_local.h"
#include "ui/MenuActualiza.h"
#include "ui/Rango.h"
#include "world/Bioma.h"

#include <algorithm>
#include <array>
#include <cmath>

// Sections: labels, the menu pass, the list screens, the title logo, the screen log.

HUD::EnlaceAliados HUD::Aliados;
// Each hook of Campana is tested before it is called in the code below, so one left unset falls
// back to a default: one mission open, the worlds listed by Bioma, or a press that starts nothing.
HUD::EnlaceCampana HUD::Campana;

namespace {

const vec4 kLinea{0.3f, 0.65f, 1.0f, 0.14f};

std::string Mayusculas(std::string t) {
    return utf8::toUpper(t);
}

} // namespace

// --- Labels ---
std::string HUD::N(std::string_view nombre, int n) {
    // Only a positive count is written: N("ASESINO", 3) gives "ASESINO  ·  3", while zero or a
    // negative number gives the bare name.
    if (n <= 0) return std::string(nombre);
    return std::string(nombre) + "  ·  " + std::to_string(n);
}

std::string HUD::Opcion(int rango, std::string_view texto) {
    // With the rank held, the caption passes unchanged. Otherwise it is cut at the colon, which
    // hides the current value, and the rank required takes its place: "RETÍCULA: ..." becomes
    // "RETÍCULA  ·  DESDE" and the rank's name.
    if (Rango::Tiene(rango)) return std::string(texto);
    size_t dos = texto.find(':');
    // A caption with no colon stays whole, because find then returns npos and substr(0, npos)
    // takes the full text.
    std::string antes(texto.substr(0, dos));
    // The clamp keeps the index within 0..6, so Nombres must hold at least seven names.
    return antes + "  ·  DESDE " + Mayusculas(Rango::Nombres[static_cast<size_t>(std::clamp(rango, 0, 6))]);
}

std::string HUD::DireccionPrivacidad() {
    // The address follows whatever service base Red gives at the time of the call. With no base
    // the result is empty, and the caller has to test for that before opening it.
    std::string base = Red::BaseServicio();
    if (base.empty()) return "";
    return base + "/ludomar/api/morvena/privacidad";
}

void HUD::Ir(Submenu a, int resaltar) {
    // Screen and row change together, since a row index has a meaning only within its own list. A
    // screen going back passes the row that opened it, such as 2 for multiplayer or 5 for
    // settings, so both numbers depend on the order of captions in MenuPrincipal.
    submenu = a;
    elegido = resaltar;
}

// --- The menu pass ---
void HUD::Menu(float w, float h) {
    Juego* juego = Juego::I;
    // The gradient stands for the whole set of textures: while it is null they are created. This
    // has to come first, because the operator screen dereferences it below and the logo uses the
    // ring texture.
    if (!degradado) CrearTexturas();
    // 1. The menu styles (the logo then sizes its own two).
    EstilosMenu();
    // 2. On the operator screen the lower part darkens so that the showcase stands out.
    if (submenu == Submenu::Operador && !Juego::FaltaApodo())
        Gui::drawTexture({0.0f, 0.3f * h, w, 0.7f * h}, *degradado, {1.0f, 1.0f, 1.0f, 0.85f});
    // 3. The title logo, full size only over the main list.
    bool conApodo = !Juego::FaltaApodo();
    // The scale also moves the logo: at 1 its centre line lies at 0.27 of the height, at 0.62 it
    // rises to 0.19, away from the screen title at 0.37.
    TituloPortada(w, h, submenu == Submenu::Principal && conApodo ? 1.0f : 0.62f);
    // 4. Without a nickname nothing but the nickname screen (or the update's, when one is known).
    const MenuActualiza::Estilos estilos{grande, normal, pequeno};
    if (!conApodo) {
        if (Actualizador::Disponible) {
            Teclado();
            MenuActualiza::Actualizacion(*this, estilos, w, h);
        } else {
            CrearApodo(w, h);
        }
        // Leaving here skips the rest of the pass, so without a nickname there is no friends
        // panel, list, notice or footer.
        return;
    }
    // An update that must be installed replaces the list screens (their buttons would take its clicks).
    if (Actualizador::Bloquea()) {
        // This test stands before the friends panel, so a blocking update covers an open panel
        // too. The panel's flag is left as it was, and the panel comes back once nothing blocks.
        Teclado();
        MenuActualiza::Actualizacion(*this, estilos, w, h);
        return;
    }
    // 5. The friends panel, while open, instead of everything else.
    if (panelAmigos) {
        // The hook returns true while the panel takes the screen. On false, or with no hook set,
        // the flag drops and this same pass goes on to the list screen, so no pass is left empty.
        if (Aliados.Panel && Aliados.Panel(*this, w, h)) return;
        panelAmigos = false;
    }
    // 6. Escape (the device's back key) returns to the main list.
    const Gui::Event& ev = Gui::event();
    // Escape is left alone while a text field has the keyboard, and on the main list, where there
    // is nowhere to go back to.
    if (submenu != Submenu::Principal && ev.type == Gui::EventType::KeyDown && ev.key == Key::Escape &&
        !Gui::hasKeyboardFocus()) {
        // The change happens before the switch, so the main list is drawn in this very pass; the
        // event is then used up so that the same press does not serve twice.
        Ir(Submenu::Principal, 0);
        Gui::useEvent();
    }
    // 7. The current screen.
    switch (submenu) {
    // There is no default case: a new Submenu value draws no screen until it gets a case here, and
    // it needs another in NombrePantalla to be logged by name.
    case Submenu::Principal:
        MenuPrincipal(w, h);
        break;
    case Submenu::Multijugador:
        MenuMultijugador(w, h);
        break;
    case Submenu::Operador:
        Operador(w, h);
        break;
    case Submenu::Ajustes:
        MenuAjustes(w, h);
        break;
    case Submenu::Creditos:
        MenuCreditos(w, h);
        break;
    case Submenu::Campana:
        MenuCampana(w, h);
        break;
    case Submenu::ControlRango:
        MenuControlRango(w, h);
        break;
    case Submenu::Pantalla:
        MenuPantalla(w, h);
        break;
    }
    // 8. The short notice, where a match shows it.
    if (juego && Time::now() < juego->AvisoHasta) Texto({0.0f, 0.34f * h, w, 50.0f * s}, juego->AvisoTexto, normal);
    // 9. Why the last connection failed.
    if (juego && juego->ErrorRed && !juego->ErrorRed->empty())
        Texto({0.0f, h - 170.0f * s, w, 50.0f * s}, *juego->ErrorRed, pequeno, vec4(0.4f, 0.0f, 0.0f, 0.9f));
    // 10. The version footer.
    Texto({w - 520.0f * s, h - 54.0f * s, 500.0f * s, 40.0f * s},
          "Ludomar Quormal · v" + std::string(VersionJuego::Nombre), hud::Alineado(pequeno, Gui::Anchor::MiddleRight));
    // 11. A newer build's banner.
    if (Actualizador::Disponible) MenuActualiza::Actualizacion(*this, estilos, w, h);
}

// The style's font size is the one TituloPortada sets, so the logo has to be drawn earlier in the
// pass.
void HUD::TituloPantalla(float w, float h, std::string_view t) {
    Texto({0.0f, 0.37f * h, w, 50.0f * s}, t, estiloSub);
}

// --- The list screens ---
void HUD::MenuPrincipal(float w, float h) {
    Juego* juego = Juego::I;
    std::string aliados = "ALIADOS";
    // An unset hook counts as nobody connected, no requests and no invitation. With two allies
    // connected and one request the caption reads "ALIADOS  ·  2  •".
    int conectados = Aliados.Conectados ? Aliados.Conectados() : 0;
    int solicitudes = Aliados.Solicitudes ? Aliados.Solicitudes() : 0;
    bool invitacion = Aliados.Invitacion && Aliados.Invitacion();
    if (conectados > 0) aliados += "  ·  " + std::to_string(conectados);
    if (solicitudes > 0 || invitacion) aliados += "  •";
    // The result is the position of the pressed caption, and the cases below follow that order.
    // Inserting a caption shifts the cases and also the row numbers that other screens hand to Ir
    // when they return here.
    int i = ListaMenu(
        w, 0.44f * h,
        {"CAMPAÑA", "DEFENSA EN SOLITARIO", "MULTIJUGADOR", aliados, "OPERADOR", "AJUSTES", "CRÉDITOS", "SALIR"});
    switch (i) {
    case 0:
        // The number of open missions becomes the row of the latest one: 3 open selects row 2. A
        // count of 0 would give -1, which max turns into row 0.
        Ir(Submenu::Campana, std::max(0, (Campana.Desbloqueadas ? Campana.Desbloqueadas() : 1) - 1));
        break;
    case 1:
        if (juego) juego->IniciarSolo();
        break;
    case 2:
        Ir(Submenu::Multijugador, 0);
        break;
    case 3:
        // Only the flag changes, not the submenu, so the panel appears from the next pass and
        // closing it shows the main list again.
        panelAmigos = true;
        if (Aliados.Abrir) Aliados.Abrir();
        break;
    case 4:
        Ir(Submenu::Operador, 0);
        break;
    case 5:
        Ir(Submenu::Ajustes, 0);
        break;
    case 6:
        Ir(Submenu::Creditos, 0);
        break;
    case 7:
        App::quit(0);
        break;
    default:
        break;
    }
    // An older edition of the game still installed: the panel that offers its removal.
    if (Actualizador::HayVieja) MenuActualiza::VersionVieja(*this, {grande, normal, pequeno}, w);
    // One line at most is shown: requests go ahead of an invitation, and with neither the text
    // stays empty.
    std::string linea;
    if (solicitudes == 1)
        linea = "¡Tienes una solicitud de aliado!";
    else if (solicitudes > 1)
        linea = "¡Tienes " + std::to_string(solicitudes) + " solicitudes de aliado!";
    else if (invitacion)
        linea = "¡Te reclutaron para una escuadra! Entra en ALIADOS";
    Texto({0.0f, h - 120.0f * s, w, 44.0f * s}, linea, pequeno);
}

void HUD::MenuMultijugador(float w, float h) {
    TituloPantalla(w, h, "MULTIJUGADOR · elige la operación");
    int i = ListaMenu(w, 0.44f * h,
                      {N("ASESINO", Red::EnAsesino), N("TODOS CONTRA TODOS", Red::EnTodos),
                       N("ÚLTIMO EN PIE", Red::EnBatalla), N("CAPTURA LA BANDERA", Red::EnBandera),
                       N("EXTRACCIÓN", Red::EnEscolta), N("DEFENSA EN ESCUADRA", Red::EnCoop), "VOLVER"});
    // The order must match the first six captions above, as the pressed row indexes this table
    // directly; the seventh row is the way back.
    static constexpr std::array<Modo, 6> kModos = {Modo::Asesino, Modo::Todos,   Modo::Batalla,
                                                   Modo::Bandera, Modo::Escolta, Modo::Coop};
    if (i >= 0 && i < 6) {
        if (Juego::I) Juego::I->IniciarEnLinea(kModos[static_cast<size_t>(i)]);
    } else if (i == 6) {
        Ir(Submenu::Principal, 2);
    }
}

void HUD::MenuAjustes(float w, float h) {
    TituloPantalla(w, h, "AJUSTES");
    // Captions are rebuilt from the current settings on each pass, so a change shows the next time
    // the list is drawn. The two voice captions read static state and need no Voz instance, while
    // their presses do nothing without one.
    int i = ListaMenu(w, 0.46f * h,
                      {Graficos::Texto(), Voz::Microfono ? "MICRÓFONO: ON" : "MICRÓFONO: OFF",
                       Voz::Activada ? "RADIO: ON" : "RADIO: OFF", "CONTROL DE RANGO", "PRIVACIDAD",
                       "PANTALLA Y CÁMARA", "VOLVER"});
    switch (i) {
    case 0:
        Graficos::Alternar();
        break;
    case 1:
        if (Voz::I) Voz::I->AlternarMicrofono();
        break;
    case 2:
        if (Voz::I) Voz::I->AlternarVoces();
        break;
    case 3:
        Ir(Submenu::ControlRango, 0);
        break;
    case 4: {
        std::string url = DireccionPrivacidad();
        // The empty address is tested first, so openUrl is not called with it; both failures end
        // in the same notice.
        if (url.empty() || !os::openUrl(url)) {
            if (Juego::I) Juego::I->Aviso("No se pudo abrir la página de privacidad");
        }
        break;
    }
    case 5:
        Ir(Submenu::Pantalla, 0);
        break;
    case 6:
        Ir(Submenu::Principal, 5);
        break;
    default:
        break;
    }
}

void HUD::MenuControlRango(float w, float h) {
    TituloPantalla(w, h, "CONTROL DE RANGO  ·  tu rango: " + Mayusculas(Rango::Nombre(Rango::Nivel())));
    // Both values index the name tables below without a check, and the setters receive index + 1
    // even from the last entry, so keeping them in range rests with Rango.
    int ret = Rango::Reticula(), color = Rango::ColorReticula();
    int i = ListaMenu(
        w, 0.46f * h,
        {Opcion(Rango::Plata, "SENSIBILIDAD CON MIRA: " + format::decimals(Rango::SensMira(), 2, 2) + "x"),
         Opcion(Rango::Oro, "RETÍCULA: " + Rango::Reticulas[static_cast<size_t>(ret)]),
         Opcion(Rango::Platino,
                "BOTONES DE COMBATE: " + std::to_string(format::roundToInt(Rango::TamanoBotones() * 100.0f)) + " %"),
         Opcion(Rango::Diamante, "COLOR DE RETÍCULA: " + Rango::ColoresReticula[static_cast<size_t>(color)].Nombre),
         "VOLVER"});
    if (i >= 0 && i < 4) {
        // The rank needed comes from the row's position, row 0 needing rank 1 and row 3 rank 4, so
        // the rows must stay in the order of the ranks named in their captions.
        int necesita = i + 1;
        if (!Rango::Tiene(necesita)) {
            if (Juego::I)
                Juego::I->Aviso("Sube a " + Rango::Nombres[static_cast<size_t>(necesita)] +
                                " jugando en línea con tu cuenta de Aliados");
        } else if (i == 0) {
            float v = Rango::SensMira() + 0.15f;
            // From 0.4 the steps run 0.55, 0.70 and so on to 1.90; the next sum, 2.05, is over the
            // limit and returns to 0.4. The extra 0.01 keeps float rounding from rejecting a sum
            // meant to be 2.0.
            Rango::FijarSensMira(v > 2.01f ? 0.4f : v);
        } else if (i == 1) {
            Rango::FijarReticula(ret + 1);
        } else if (i == 2) {
            Rango::FijarTamanoIndice(Rango::TamanoIndice() + 1);
        } else {
            Rango::FijarColorReticula(color + 1);
        }
    } else if (i == 4) {
        Ir(Submenu::Ajustes, 3);
    }
    Texto({0.0f, 0.46f * h + 370.0f * s, w, 44.0f * s},
          "Toca una opción para cambiarla · ninguna da más daño: solo control y perfil", pequeno);
}

void HUD::MenuPantalla(float w, float h) {
    TituloPantalla(w, h, "PANTALLA Y CÁMARA");
    // This comes before ModoCamara is read for the caption, where it indexes the camera names
    // unchecked.
    Jugador::CargarCamara();
    int limite = Graficos::LimiteFps();
    // Rounding matters for the step below: a product a hair under 70 cut to 69 would step to 70
    // again, and the press would change nothing.
    int escala = format::roundToInt(Graficos::Escala() * 100.0f);
    int campo_ = format::roundToInt(Graficos::CampoVision());
    int i = ListaMenu(w, 0.44f * h,
                      {"CÁMARA: " + Jugador::NombresCamara[static_cast<size_t>(Jugador::ModoCamara)],
                       limite > 0 ? "LÍMITE DE FPS: " + std::to_string(limite) : "LÍMITE DE FPS: SIN LÍMITE",
                       Graficos::Vsync() ? "SINCRONÍA VERTICAL: ON" : "SINCRONÍA VERTICAL: OFF",
                       "ESCALA DE RENDER: " + std::to_string(escala) + " %",
                       "CAMPO DE VISIÓN: " + std::to_string(campo_) + "°", "VOLVER"});
    switch (i) {
    case 0:
        Jugador::CambiarCamara();
        break;
    case 1: {
        // The caps a PC screen runs at, then none.
        static constexpr std::array<int, 6> kLimites = {30, 60, 120, 144, 240, 0};
        auto at = std::find(kLimites.begin(), kLimites.end(), limite);
        // The index moves on by one and wraps: 60 is at 1, so 2 gives 120; 0, meaning no cap, is
        // at 5, so 6 % 6 gives 30. A limit outside the table goes to entry 1, which is 60.
        size_t k = at == kLimites.end() ? 1 : static_cast<size_t>(at - kLimites.begin()) + 1;
        Graficos::FijarLimiteFps(kLimites[k % kLimites.size()]);
        break;
    }
    case 2:
        Graficos::FijarVsync(!Graficos::Vsync());
        break;
    case 3: {
        // The scale drops to its multiple of ten before the step, so 70 and 75 both go to 80; 100
        // would reach 110 and starts again at 50.
        int siguiente = (escala / 10) * 10 + 10;
        Graficos::FijarEscala(static_cast<float>(siguiente > 100 ? 50 : siguiente) / 100.0f);
        break;
    }
    case 4: {
        // The same scheme in steps of five: 72 goes to 75, and 100 would reach 105 and starts
        // again at 50.
        int siguiente = (campo_ / 5) * 5 + 5;
        Graficos::FijarCampoVision(static_cast<float>(siguiente > 100 ? 50 : siguiente));
        break;
    }
    case 5:
        Ir(Submenu::Ajustes, 5);
        break;
    default:
        break;
    }
}

void HUD::MenuCreditos(float w, float h) {
    TituloPantalla(w, h, "CRÉDITOS");
    // The game ships no licensed art: every model, texture and sound is made by the project's own code.
    static const std::array<std::string, 7> kLineas = {
        VersionJuego::Linea,
        "Soldados, alienígenas y armas: paquete de arte de Tarvok, hecho en código · licencia del proyecto",
        "Mundos de naturaleza y campaña: generador nativo Morvena · licencia del proyecto",
        "Vehículos y avión: modelos del paquete de arte de Tarvok · licencia del proyecto",
        "Paracaídas: modelo del paquete de arte de Tarvok · licencia del proyecto",
        "Música: temas sintetizados por el banco de sonido del juego · licencia del proyecto",
        "Efectos de sonido: síntesis propia del juego · licencia del proyecto"};
    for (size_t i = 0; i < kLineas.size(); i++)
        Texto({0.0f, 0.45f * h + 50.0f * s * static_cast<float>(i), w, 44.0f * s}, kLineas[i], pequeno);
    // The 7 is the number of lines above and 50 their spacing, which puts the button 390 scaled
    // units below the first line; a line added to the table needs this number raised too.
    if (ListaMenu(w, 0.45f * h + (7.0f * 50.0f + 40.0f) * s, {"VOLVER"}) == 0) Ir(Submenu::Principal, 6);
}

void HUD::MenuCampana(float w, float h) {
    TituloPantalla(w, h, "CAMPAÑA · cinco mundos, cinco misiones");
    std::vector<Mision> misiones;
    if (Campana.Misiones) misiones = Campana.Misiones();
    if (misiones.empty()) {
        // Before the campaign is wired in, its five worlds in their order.
        for (const Bioma* b : Bioma::Todos()) misiones.push_back({b, "", ""});
    }
    // At least one mission counts as open, even if the hook answers 0, so the first can be chosen.
    int abiertas = Campana.Desbloqueadas ? std::max(1, Campana.Desbloqueadas()) : 1;
    std::vector<std::string> items;
    for (size_t i = 0; i < misiones.size(); i++) {
        // With 2 open, rows 0 and 1 show their worlds and row 2 reads "3 · BLOQUEADA", keeping a
        // locked world's name hidden.
        bool abierta = static_cast<int>(i) < abiertas;
        std::string mundo = misiones[i].Mundo ? misiones[i].Mundo->Nombre : "?";
        items.push_back(std::to_string(i + 1) + " · " + (abierta ? mundo : std::string("BLOQUEADA")));
    }
    items.push_back("VOLVER");
    int i = ListaMenu(w, 0.45f * h, items);
    if (i < 0) return;
    // The way back is the row after the last mission and must be tested before the lock: with five
    // missions and two open, row 5 is also past the open ones and would only bring up the notice.
    if (i == static_cast<int>(misiones.size())) {
        Ir(Submenu::Principal, 0);
    } else if (i >= abiertas) {
        if (Juego::I) Juego::I->Aviso("Cumple la misión anterior para desbloquearla");
    } else {
        // A required update or a missing nickname stops the start without a notice. Empezar
        // receives the index counted from 0, not the number shown in the list.
        bool bloquea = Juego::Enlaces.ActualizacionObligatoria && Juego::Enlaces.ActualizacionObligatoria();
        if (!bloquea && !Juego::FaltaApodo() && Campana.Empezar) Campana.Empezar(i);
    }
}

// --- The title logo ---
void HUD::TituloPortada(float w, float h, float escala) {
    // 1. The title at its size for this screen.
    estiloTitulo.fontSize = format::roundToInt(150.0f * s * escala);
    const std::string titulo_ = "TARVOK";
    // Measured after the font size is set, since the outline, the bands and the subtitle are all
    // placed from this width and height.
    vec2 medida = Gui::calcSize(titulo_, estiloTitulo);
    float W = medida.x, H = medida.y;
    // 2. Its centre line.
    float y = escala >= 1.0f ? 0.27f * h : 0.19f * h;
    // 3. Rings and guide lines behind it.
    for (float v : {0.42f, 0.33f, 0.22f}) Circulo({w / 2.0f, y}, v * h * escala, kLinea, aro.get());
    Caja({0.0f, y - 1.0f * s, w, 2.0f * s}, kLinea);
    Caja({0.0f, y + 0.42f * H - 0.75f * s, w, 1.5f * s}, kLinea);
    Caja({w / 2.0f - 1.0f * s, y - 0.2f * h * escala, 2.0f * s, 0.4f * h * escala}, kLinea);
    // 4. The outline, eight times round.
    Gui::Rect caja(w / 2.0f - W / 2.0f, y - H / 2.0f, W, H);
    // A copy takes the outline and band colours, so the shared title style keeps its own.
    Gui::Style st = estiloTitulo;
    st.color = {0.02f, 0.06f, 0.16f, 0.95f};
    float o = 5.0f * s * escala;
    for (int k = 0; k < 8; k++) {
        // Copies lie 45 degrees apart on a circle of radius o: k = 0 is shifted by (o, 0), k = 2
        // by (0, o). They are drawn before the fill, which covers their middle and leaves only the
        // rim visible.
        float a = static_cast<float>(k) * 45.0f * math::kDeg2Rad;
        Gui::label({caja.x + o * std::cos(a), caja.y + o * std::sin(a), W, H}, titulo_, st);
    }
    // 5. The metallic fill: sixteen horizontal bands, each clipped to itself, down a ramp with a glint.
    float T = y - H / 2.0f;
    // Here t runs from 0 at the top to 1 at the bottom. Each sloping part is rescaled to 0..1 by
    // its own length, 0.45 or 0.48, so t = 0.76 falls halfway through the blue part.
    auto rampa = [](float t) {
        if (t < 0.45f) return glm::mix(vec3(0.98f, 0.99f, 1.0f), vec3(0.76f, 0.82f, 0.9f), t / 0.45f);
        if (t < 0.52f) return vec3(0.95f, 0.98f, 1.0f);
        return glm::mix(vec3(0.42f, 0.62f, 0.95f), vec3(0.1f, 0.25f, 0.7f), (t - 0.52f) / 0.48f);
    };
    // Band -1 takes the top 22 % of the height, bands 0 to 13 share the next 60 % and band 14 the
    // last 18 %. The edges meet, so no strip of the title is left unfilled.
    for (int i = -1; i <= 14; i++) {
        float arriba, abajo;
        if (i < 0) {
            arriba = T;
            abajo = T + 0.22f * H;
        } else if (i < 14) {
            float paso = 0.6f * H / 14.0f;
            arriba = T + 0.22f * H + paso * static_cast<float>(i);
            abajo = arriba + paso;
        } else {
            arriba = T + 0.82f * H;
            abajo = T + H;
        }
        // The middle of each band picks its colour: band 6 gives 6.5 / 14 = 0.46 and is the only
        // one inside the glint, as band 5 gives 0.39 and band 7 gives 0.54. The clamp brings the
        // end bands to 0 and 1.
        float t = math::clamp01((static_cast<float>(i) + 0.5f) / 14.0f);
        st.color = vec4(rampa(t), 1.0f);
        Gui::Rect banda(caja.x - 10.0f * s, arriba, W + 20.0f * s, abajo - arriba);
        Gui::beginGroup(banda);
        // Positions inside a group count from its corner, so subtracting the band's origin puts
        // the whole title at the same screen position each time, and the clip lets only this
        // band's slice through.
        Gui::label({caja.x - banda.x, caja.y - banda.y, W, H}, titulo_, st);
        Gui::endGroup();
    }
    // 6. The subtitle; the style keeps its size for the screen titles.
    estiloSub.fontSize = format::roundToInt(std::max(0.75f, escala) * 44.0f * s);
    // The style is shared with the screen titles, so its colour is put back after the subtitle.
    // Its size stays, with a floor of 0.75: at scale 0.62 it is 33 scaled units instead of about
    // 27.
    vec4 antes = estiloSub.color;
    estiloSub.color = {0.55f, 0.8f, 1.0f, 1.0f};
    Texto({0.0f, T + H - 6.0f * s * escala, w, 56.0f * s}, "R  O  Y  A  L  E", estiloSub);
    estiloSub.color = antes;
}

// --- The screen log ---
std::string HUD::NombrePantalla() const {
    Juego* juego = Juego::I;
    if (!juego) return "";
    switch (juego->estado) {
    case Juego::Estado::Menu:
        // These tests keep the order of the menu pass, nickname, then friends panel, then submenu,
        // so the name logged matches what covers the screen.
        if (Juego::FaltaApodo()) return "apodo";
        if (panelAmigos) return "aliados";
        switch (submenu) {
        case Submenu::Principal:
            return "principal";
        case Submenu::Multijugador:
            return "multijugador";
        case Submenu::Operador:
            return "operador";
        case Submenu::Ajustes:
            return "ajustes";
        case Submenu::Creditos:
            return "creditos";
        case Submenu::Campana:
            return "campana";
        case Submenu::ControlRango:
            return "control_rango";
        case Submenu::Pantalla:
            return "pantalla_camara";
        }
        return "menu";
    case Juego::Estado::Conectando:
        return "conectando";
    case Juego::Estado::Jugando:
        // The report is asked about first, so it gives the name when the mission also counts as
        // accomplished.
        if (juego->MisionActiva() && Campana.EnInforme && Campana.EnInforme()) return "informe";
        if (juego->MisionActiva() && Campana.Cumplida && Campana.Cumplida()) return "cumplida";
        return "combate";
    case Juego::Estado::Pausa:
        return "pausa";
    case Juego::Estado::Derrota:
        return "derrota";
    }
    return "";
}

void HUD::AnotarPantalla() {
    std::string nombre = NombrePantalla();
    // Comparing with the last name noted lets this be called on each pass and still write one
    // event per change.
    if (nombre == pantallaAnotada) return;
    pantallaAnotada = nombre;
    pantallaDesde = Time::frameCount();
    // An empty name is remembered but not written, so a screen that comes back after it is logged
    // again.
    if (!nombre.empty()) eventlog::write("pantalla", {{"nombre", nombre}});
}
