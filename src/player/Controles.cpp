/*
 * Each frame Actualizar lays out the buttons, clears the input and walks the touches. A new finger
 * is matched against the controls in a fixed order and may be given a role; a finger already down
 * acts by the role it holds, wherever it has moved since. Roles are finger ids kept in static
 * fields from frame to frame. Off mobile, Teclado then writes over the same Mando. The
 * availability flags and TamanoBotones must be set before the call, since they decide which
 * buttons can be hit and how large they are.
 */
#include "player/Controles.h"

#include "platform/app/App.h"
#include "platform/input/Input.h"

#include <algorithm>
#include <cmath>

// Sections: state, layout, touch input, keyboard and mouse.

// --- State ---
Mando Controles::Actual;
bool Controles::JoystickActivo = false;
vec2 Controles::JoystickCentro{0.0f};
vec2 Controles::JoystickPunta{0.0f};

bool Controles::MostrarMira = false;
bool Controles::MostrarVehiculo = false;
bool Controles::MostrarTomar = false;
bool Controles::JugadorVivo = true;
bool Controles::ModoEnLinea = false;
bool Controles::CursorLibre = false;
bool Controles::MicrofonoDisponible = false;
float Controles::TamanoBotones = 1.0f;

Controles::Boton Controles::BDisparar, Controles::BSaltar, Controles::BGranada, Controles::BRecargar, Controles::BArma,
    Controles::BPausa, Controles::BMira, Controles::BTabla, Controles::BAgachar, Controles::BHablar,
    Controles::BVehiculo, Controles::BGolpe, Controles::BIzq, Controles::BCamara;
Controles::Rect Controles::RGranada, Controles::RArmaActual, Controles::RArmaOtra;

float Controles::Sensibilidad = 1.0f;

int Controles::dedoJoystick = -1;
int Controles::dedoMirar = -1;
int Controles::dedoDisparo = -1;
int Controles::dedoHablar = -1;
int Controles::dedoIzq = -1;
bool Controles::corriendo = false;

// Unity-style mouse axes report 0.1 per pixel of motion; the look mapping is tuned in those units.
static constexpr float kEjeRaton = 0.1f;

// --- Layout ---
float Controles::Escala() {
    return static_cast<float>(App::height()) / 1080.0f;
}

float Controles::RadioJoystick() {
    return 140.0f * Escala();
}

// Offsets are written for a screen 1080 pixels high and scaled by Escala, mostly from the right
// and bottom edges, so the cluster keeps its corner at any width. TamanoBotones changes radii but
// moves no centre, so large factors make neighbours overlap: at 1.2 the fire and jump radii add up
// to 210 while their centres are 198 apart. The order of the tests in Actualizar then decides who
// gets the touch.
void Controles::Distribuir() {
    float W = static_cast<float>(App::width());
    float H = static_cast<float>(App::height());
    float a = Escala();
    float t = TamanoBotones;
    auto boton = [](vec2 c, float r, const char* texto) { return Boton{c, r, texto}; };

    BDisparar = boton({W - 290 * a, H - 330 * a}, 105 * a * t, "DISPARAR");
    BMira = boton({W - 290 * a, H - 575 * a}, 75 * a * t, "MIRA");
    BSaltar = boton({W - 105 * a, H - 400 * a}, 70 * a * t, "SALTAR");
    BAgachar = boton({W - 105 * a, H - 190 * a}, 70 * a * t, "AGACHAR");
    BGolpe = boton({W - 105 * a, H - 600 * a}, 60 * a * t, "GOLPE");
    BRecargar = boton({W - 470 * a, H - 150 * a}, 58 * a * t, "RECARGAR");
    BVehiculo = boton({W - 500 * a, H - 345 * a}, 62 * a * t, "SUBIR");
    BArma = boton({W - 520 * a, H - 565 * a}, 66 * a * t, "TOMAR");
    BIzq = boton({175 * a, 0.4f * H}, 82 * a * t, "");
    BPausa = boton({70 * a, 70 * a}, 48 * a, "II");
    BTabla = boton({180 * a, 70 * a}, 48 * a, "TABLA");
    BHablar = boton({W - 340 * a, 85 * a}, 46 * a, "HABLAR");
    BCamara = boton({W - 340 * a, 190 * a}, 44 * a, "FPP");

    float m = 200 * a, o = 104 * a;
    // The three boxes keep a gap of 12 between them. At scale 1, measured from the screen's
    // middle, they span -312 to -192, -180 to 70 and 82 to 282.
    RGranada = {W / 2 - 1.5f * m - 12 * a, H - 182 * a, 0.6f * m, o};
    RArmaActual = {W / 2 - 0.9f * m, H - 182 * a, 1.25f * m, o};
    RArmaOtra = {RArmaActual.x + RArmaActual.ancho + 12 * a, H - 182 * a, m, o};
    BGranada = boton({RGranada.x + RGranada.ancho / 2, RGranada.y + RGranada.alto / 2}, 52 * a, "GRANADA");
}

// Compares squares to avoid a root. The 1.15 applies to the squared radius, so the reach grows by
// about 7%: a radius of 105 accepts touches up to 112.6 pixels away.
bool Controles::Dentro(const Boton& b, vec2 p) {
    vec2 d = p - b.centro;
    return glm::dot(d, d) <= 1.15f * b.radio * b.radio;
}

void Controles::LimpiarBanderas() {
    // Sprint survives the clean frame: the stick latch and the keyboard set it again below.
    bool correr = Actual.Correr;
    Actual = Mando{};
    Actual.Correr = correr;
    // JoystickCentro is kept, because a finger still on the stick measures from it later in this
    // frame.
    JoystickActivo = false;
}

void Controles::Reiniciar() {
    Actual = Mando{};
    JoystickActivo = false;
    corriendo = false;
    dedoJoystick = dedoMirar = dedoDisparo = dedoHablar = dedoIzq = -1;
}

// --- Touch input ---
const Mando& Controles::Actualizar(bool jugando) {
    // 1-2. Layout and a clean frame.
    Distribuir();
    LimpiarBanderas();

    // 3. Outside play every finger is released.
    if (!jugando) {
        Actual.Correr = false;
        // A finger still down when play resumes has no role until it lifts and touches again,
        // since roles go only to new touches.
        dedoJoystick = dedoMirar = dedoDisparo = dedoHablar = dedoIzq = -1;
        corriendo = false;
        return Actual;
    }

    // 4. Degrees of view per pixel of finger travel.
    float k = 0.16f / Escala() * Sensibilidad;
    float W = static_cast<float>(App::width());
    float R = RadioJoystick();

    // 5. Every finger, by phase. Positions are already in interface coordinates.
    Mando& m = Actual;
    for (const Touch& t : Input::touches()) {
        vec2 p = t.position;
        int id = t.id;
        bool termino = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled;

        // 5.1 A new finger (also one that touched and lifted within this frame): the first control it hits
        //     takes it.
        if (t.phase == TouchPhase::Began || t.pressed) {
            bool tomado = true;
            if (Dentro(BPausa, p))
                m.Pausa = true;
            else if (Dentro(BDisparar, p)) {
                // A second finger on the button takes the role from the first. DisparoPulsado
                // marks the frame of the press; Disparando starts on the next one, when the held
                // finger reaches the role code below.
                dedoDisparo = id;
                m.DisparoPulsado = true;
            } else if (JugadorVivo && Dentro(BIzq, p)) {
                dedoIzq = id;
                m.DisparoPulsado = true;
            } else if (Dentro(BSaltar, p))
                m.Saltar = true;
            else if (Dentro(BCamara, p))
                m.Camara = true;
            else if (RGranada.Contiene(p))
                m.Granada = true;
            else if (RArmaOtra.Contiene(p))
                m.CambiarArma = true;
            else if (Dentro(BRecargar, p))
                m.Recargar = true;
            else if ((MostrarTomar || !JugadorVivo) && Dentro(BArma, p)) {
                // A dead player can press this button with no weapon point near, and the press
                // raises both flags.
                m.Tomar = true;
                if (!JugadorVivo) m.CambiarArma = true;
            } else if (Dentro(BAgachar, p))
                m.Agachar = true;
            else if (Dentro(BGolpe, p))
                m.Golpe = true;
            else if (MostrarVehiculo && Dentro(BVehiculo, p))
                m.Vehiculo = true;
            else if (ModoEnLinea && MicrofonoDisponible && Dentro(BHablar, p))
                dedoHablar = id;
            else if (MostrarMira && Dentro(BMira, p))
                m.Mira = true;
            else if (ModoEnLinea && Dentro(BTabla, p))
                m.Tabla = true;
            else {
                // No control was hit. The left 42% of the width (x below 806 on a 1920-pixel
                // screen) starts the stick if it is free; otherwise the finger looks around. With
                // both roles taken it is ignored.
                tomado = false;
                if (p.x < 0.42f * W && dedoJoystick == -1) {
                    dedoJoystick = id;
                    JoystickCentro = p;
                } else if (dedoMirar == -1) {
                    dedoMirar = id;
                }
            }
            // A finger taken by a button waits for the next frame; stick and look fingers act at once. A tap
            // that already lifted goes on to release what it took.
            if (tomado && !termino) continue;
        }

        // 5.2 An ended finger releases its role; an ongoing one acts by its role.
        if (termino) {
            // The finger gives up its role without acting, so its last movement is not added.
            // After a quick tap on fire, DisparoPulsado stays set although the role is already
            // free.
            if (id == dedoJoystick) {
                dedoJoystick = -1;
                corriendo = false;
            }
            if (id == dedoMirar) dedoMirar = -1;
            if (id == dedoDisparo) dedoDisparo = -1;
            if (id == dedoHablar) dedoHablar = -1;
            if (id == dedoIzq) dedoIzq = -1;
            continue;
        }
        bool movio = t.delta.x != 0.0f || t.delta.y != 0.0f;
        // Touch deltas grow downward; the look delta grows upward.
        vec2 delta(t.delta.x, -t.delta.y);
        if (id == dedoHablar) m.Hablar = true;
        if (id == dedoIzq) m.Disparando = true;
        if (id == dedoJoystick) {
            vec2 v = p - JoystickCentro;
            float largo = glm::length(v);
            // Tested before the centre is dragged along, because afterwards the length is R at
            // most. With R at 140 the finger must be over 168 pixels from the centre and over 119
            // above it.
            if (largo > 1.2f * R && -v.y > 0.85f * R) corriendo = true;
            if (largo > R) {
                // A floating stick: the centre follows the finger at one radius.
                JoystickCentro = p - v / largo * R;
                // Measured again from the moved centre, so that Mover never gets longer than 1.
                v = p - JoystickCentro;
            }
            m.Mover = vec2(v.x / R, -v.y / R);
            // The latch lets go well below the push that set it, so a small wobble of the thumb
            // does not stop the sprint.
            if (m.Mover.y < 0.45f) corriendo = false;
            JoystickActivo = true;
            JoystickPunta = p;
        }
        // Added, not assigned, because the fire finger may turn the view in the same frame. Since
        // k divides by Escala, equal shares of the screen height turn equally: at Sensibilidad 1,
        // 100 pixels on a 1080-high screen and 200 on a 2160-high one both give 16 degrees.
        if (id == dedoMirar && movio) m.Mirar += delta * k;
        if (id == dedoDisparo) {
            m.Disparando = true;
            // The fire finger also aims, at 80% of the look speed; the one on BIzq only fires.
            if (movio) m.Mirar += delta * k * 0.8f;
        }
    }

    // 6. Sprint only while the stick is held.
    m.Correr = corriendo && dedoJoystick != -1;

    // 7. Keyboard and mouse on desktop.
    if (!Input::isMobile()) Teclado();
    return Actual;
}

// --- Keyboard and mouse ---
void Controles::Teclado() {
    Mando& m = Actual;
    float x = (Input::key(Key::D) ? 1.0f : 0.0f) - (Input::key(Key::A) ? 1.0f : 0.0f);
    float y = (Input::key(Key::W) ? 1.0f : 0.0f) - (Input::key(Key::S) ? 1.0f : 0.0f);
    // Keys replace the stick's vector only when they give a direction. Opposite keys cancel to
    // zero, which must not reach normalize, as it would divide by zero. W and D together give
    // 0.707 on each axis.
    if (x != 0.0f || y != 0.0f) m.Mover = glm::normalize(vec2(x, y));

    if (CursorLibre && Input::cursorLocked()) {
        Input::setCursorLocked(false);
        Input::setCursorVisible(true);
    }
    // Read once and used for the rest of the method, so the click that captures the cursor below
    // does not also fire in that frame.
    bool bloqueado = Input::cursorLocked();
    if (bloqueado) {
        vec2 d = Input::mouseDelta();
        m.Mirar += vec2(d.x, -d.y) * kEjeRaton * 2.2f;
    }
    if (Input::mouseDown(MouseButton::Left)) {
        if (bloqueado) {
            m.DisparoPulsado = true;
        } else if (!CursorLibre) {
            Input::setCursorLocked(true);
            Input::setCursorVisible(false);
        }
    }
    if (bloqueado && Input::mouse(MouseButton::Left)) m.Disparando = true;
    // From here on the keys check neither the availability flags nor the cursor lock, so whoever
    // reads the Mando must decide whether the action applies.
    if (Input::keyDown(Key::G)) m.Granada = true;
    if (Input::mouseDown(MouseButton::Right) || Input::keyDown(Key::F)) m.Mira = true;
    if (Input::keyDown(Key::Tab)) m.Tabla = true;
    if (Input::keyDown(Key::Space)) m.Saltar = true;
    if (Input::keyDown(Key::R)) m.Recargar = true;
    if (Input::key(Key::V)) m.Hablar = true;
    if (Input::keyDown(Key::E)) m.Vehiculo = true;
    if (Input::keyDown(Key::X) || Input::mouseDown(MouseButton::Middle)) m.Golpe = true;
    if (Input::keyDown(Key::C) || Input::keyDown(Key::LeftControl)) m.Agachar = true;
    if (Input::keyDown(Key::Q) || Input::wheel() != vec2(0.0f)) m.CambiarArma = true;
    if (Input::keyDown(Key::Q)) m.Tomar = true;
    if (Input::keyDown(Key::T)) m.Camara = true;
    // Must run after Actualizar has assigned Correr from the stick, or it would be overwritten. W
    // alone (1) or with a strafe key (0.707) passes; pure strafing does not.
    if (Input::key(Key::LeftShift) && m.Mover.y > 0.5f) m.Correr = true;
    if (Input::keyDown(Key::Escape)) {
        m.Pausa = true;
        Input::setCursorLocked(false);
        Input::setCursorVisible(true);
    }
}
