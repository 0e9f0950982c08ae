// The touch buttons and the floating stick, drawn from the very circles the touch controls hit-test, so
// that what is drawn is what is hit. Shown only while a touch screen is in use.
#include "game/Juego.h"
#include "platform/input/Input.h"
#include "platform/store/Settings.h"
#include "player/Controles.h"
#include "player/Jugador.h"
#include "services/Voz.h"
#include "ui/HUD.h"
#include "ui/HUD_local.h"
#include "ui/Iconos.h"

using hud::ConAlfa;

bool HUD::TactilEnUso() {
    // Once a finger has touched the screen it stays a touch screen for the rest of the run, so the buttons
    // do not vanish between touches. The "tactil" setting shows them on any device.
    if (Input::touchCount() > 0) tactilVisto = true;
    return Input::isMobile() || tactilVisto || Settings::getInt("tactil", 0) != 0;
}

void HUD::BotonRedondo(const Controles::Boton& b, const Texture* icono, std::string_view texto, bool principal,
                       bool encendido) {
    const float r = b.radio;
    Circulo(b.centro, r, encendido ? ConAlfa(Ambar, 0.45f) : vec4(0.02f, 0.05f, 0.08f, principal ? 0.5f : 0.38f));
    Circulo(b.centro, r, {1.0f, 1.0f, 1.0f, principal ? 0.75f : 0.5f}, aro.get());
    const bool conTexto = !texto.empty();
    if (icono) {
        float lado = (conTexto ? 0.95f : 1.15f) * r;
        float sube = conTexto ? 0.18f * r : 0.0f;
        Imagen({b.centro.x - lado / 2.0f, b.centro.y - lado / 2.0f - sube, lado, lado}, *icono,
               {1.0f, 1.0f, 1.0f, 0.92f});
    }
    if (conTexto) {
        Gui::Style st = hud::ConTamano(botonTexto, 19.0f, s);
        float y = b.centro.y + (icono ? 0.25f : -0.3f) * r;
        Texto({b.centro.x - r, y, 2.0f * r, 0.6f * r}, texto, st);
    }
}

void HUD::Joystick(float w, float h) {
    const float R = Controles::RadioJoystick();
    if (Controles::JoystickActivo) {
        Circulo(Controles::JoystickCentro, R, {1.0f, 1.0f, 1.0f, 0.12f});
        Circulo(Controles::JoystickCentro, R, {1.0f, 1.0f, 1.0f, 0.35f}, aro.get());
        Circulo(Controles::JoystickPunta, 55.0f * s, {1.0f, 1.0f, 1.0f, 0.45f});
    } else {
        // Where the thumb usually lands: the stick floats to wherever it touches down.
        Circulo({0.16f * w, 0.7f * h}, R, {1.0f, 1.0f, 1.0f, 0.18f}, aro.get());
    }
}

void HUD::Controles_(float w, float h) {
    const Juego* juego = Juego::I;
    const Jugador* jp = Jugador::I;
    if (!juego || !jp || !TactilEnUso()) return;
    const Jugador& jug = *jp;
    auto icono = [](const std::shared_ptr<Texture>& t) { return t.get(); };

    // 1-3. Pause, the scoreboard online, and push-to-talk while a microphone is on.
    BotonRedondo(Controles::BPausa, nullptr, "II", false, false);
    if (juego->EnLinea()) {
        BotonRedondo(Controles::BTabla, nullptr, "TABLA", false, false);
        if (Voz::Microfono) {
            bool habla = Voz::Hablando;
            if (habla) Circulo(Controles::BHablar.centro, 1.3f * Controles::BHablar.radio, {0.3f, 1.0f, 0.45f, 0.35f});
            BotonRedondo(Controles::BHablar, icono(Iconos::Microfono), "", false, habla);
        }
    }

    // 4. In the drop plane only the jump button, once jumping is allowed.
    if (jug.EnAvion()) {
        if (juego->PuedeSaltar()) BotonRedondo(Controles::BSaltar, icono(Iconos::Saltar), "SALTAR", true, false);
        return;
    }

    if (!jug.Vivo()) {
        // 7. Dead: in battle royale the button that switches the watched player.
        if (juego->modo == Juego::Modo::Batalla) BotonRedondo(Controles::BArma, nullptr, "VER OTRO", false, false);
        return;
    }
    if (jug.FaseAire != Jugador::Aire::Suelo) {
        // 6. Falling or under the parachute: only the stick.
        Joystick(w, h);
        return;
    }

    // 5. On the ground.
    if (Controles::MostrarVehiculo)
        BotonRedondo(Controles::BVehiculo, icono(Iconos::Auto), jug.EnVehiculo() ? "BAJAR" : "SUBIR", jug.EnVehiculo(),
                     false);
    if (!jug.EnVehiculo()) {
        BotonRedondo(Controles::BDisparar, icono(Iconos::Bala), "", true, false);
        BotonRedondo(Controles::BIzq, icono(Iconos::Bala), "", false, false);
        BotonRedondo(Controles::BSaltar, icono(Iconos::Saltar), "", false, false);
        BotonRedondo(Controles::BAgachar, icono(Iconos::Agachar), "", false, jug.Agachado);
        BotonRedondo(Controles::BGolpe, icono(Iconos::Cuchillo), "", false, false);
        BotonRedondo(Controles::BRecargar, icono(Iconos::Recargar), "", false, false);
        if (Controles::MostrarTomar) BotonRedondo(Controles::BArma, icono(Iconos::Mano), "TOMAR", false, true);
        if (Controles::MostrarMira) BotonRedondo(Controles::BMira, icono(Iconos::Mira), "", false, jug.Apuntando);
        int modo = static_cast<int>(Jugador::ModoCamara);
        BotonRedondo(Controles::BCamara, nullptr,
                     Jugador::NombresCamara[static_cast<size_t>(modo >= 0 && modo < 3 ? modo : 0)], false,
                     Jugador::ModoCamara != Jugador::Camara::Primera);
        Joystick(w, h);
        // The sprint sign above the stick while the stick has latched a sprint.
        if (Controles::Actual.Correr && Controles::JoystickActivo) {
            vec2 c = Controles::JoystickCentro - vec2(0.0f, Controles::RadioJoystick() + 70.0f * s);
            Circulo(c, 46.0f * s, ConAlfa(Ambar, 0.5f));
            if (Iconos::Correr)
                Imagen({c.x - 34.0f * s, c.y - 34.0f * s, 68.0f * s, 68.0f * s}, *Iconos::Correr, vec4(1.0f));
        }
    } else {
        Joystick(w, h);
    }
}
