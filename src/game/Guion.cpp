/*
 * Turns a text script into time-stamped orders and plays them back as input while the game runs.
 * Cargar checks and reads a file, then hands its text to Leer, which builds one order per line
 * through LeerOrden and sorts them by time; the first bad line ends the reading. At run time
 * update compares the next order's time with the unscaled clock and passes each due order to
 * Ejecutar. Screenshots take a second step: Ejecutar only queues their names, and the frame-end
 * hook set in awake writes them. Playback relies on Ordenes being in time order, because update
 * stops at the first order that is not yet due.
 */
#include "game/Guion.h"

#include "platform/app/App.h"
#include "platform/scene/Time.h"
#include "platform/util/Log.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

// Sections: reading, running.

// --- Reading ---
namespace {

// Splits on runs of whitespace, so tabs, repeated spaces and a trailing carriage return vanish; a
// blank line gives an empty list.
std::vector<std::string> Palabras(const std::string& linea) {
    std::vector<std::string> out;
    std::istringstream in(linea);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The whole word must be a number: "1.5" passes, while "1.5s", "+2" and an empty word fail.
// from_chars ignores the locale, so the decimal mark is a point everywhere. It also accepts "inf"
// and "nan", which is why the finite test is needed.
bool Numero(const std::string& s, float& v) {
    const char* fin = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), fin, v);
    return ec == std::errc() && p == fin && std::isfinite(v);
}

// Same whole-word rule as Numero; "3.0" fails at the point, and a value too large for int fails
// through ec.
bool Entero(const std::string& s, int& v) {
    const char* fin = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), fin, v);
    return ec == std::errc() && p == fin;
}

bool AbajoArriba(const std::string& s, bool& abajo) {
    if (s == "abajo")
        abajo = true;
    else if (s == "arriba")
        abajo = false;
    else
        return false;
    return true;
}

// One line's command after its time; an empty string when it is good, else what is wrong with it.
std::string LeerOrden(const std::vector<std::string>& w, Guion::Orden& o) {
    const std::string& c = w[1];
    // The count includes the time and the command, so "2 raton mover 10 -5" has n = 5. The caller
    // guarantees at least two words. On an error o may be half filled, and Leer then drops it.
    size_t n = w.size();
    if (c == "tecla") {
        if (n < 4) return "tecla espera NOMBRE abajo|arriba";
        if (!AbajoArriba(w[n - 1], o.Abajo)) return "tecla termina en abajo o arriba";
        std::string nombre = w[2];
        // Key names may hold spaces, so everything between the command and the last word is
        // joined: "1 tecla left shift abajo" gives "left shift".
        for (size_t i = 3; i + 1 < n; i++) nombre += " " + w[i];
        o.Que = Guion::Tipo::Tecla;
        o.Tecla = Input::keyFromName(nombre);
        if (o.Tecla == Key::None) return "tecla desconocida \"" + nombre + "\"";
        return "";
    }
    if (c == "raton") {
        if (n >= 3 && w[2] == "mover") {
            o.Que = Guion::Tipo::RatonMover;
            if (n != 5 || !Numero(w[3], o.V.x) || !Numero(w[4], o.V.y)) return "raton mover espera DX DY en píxeles";
            return "";
        }
        if (n != 4) return "raton espera mover DX DY, o izquierdo|derecho|medio abajo|arriba";
        o.Que = Guion::Tipo::RatonBoton;
        // This choice replaces the RatonBoton type set just above, so Ejecutar takes the key path
        // and Boton goes unused.
        if (w[2] == "atras") {
            // The devices deliver the back side button as the back key, and so does the script.
            o.Que = Guion::Tipo::Tecla;
            o.Tecla = Key::Escape;
        } else if (w[2] == "izquierdo") {
            o.Boton = MouseButton::Left;
        } else if (w[2] == "derecho") {
            o.Boton = MouseButton::Right;
        } else if (w[2] == "medio") {
            o.Boton = MouseButton::Middle;
        } else {
            return "botón del ratón desconocido \"" + w[2] + "\"";
        }
        if (!AbajoArriba(w[3], o.Abajo)) return "raton " + w[2] + " espera abajo o arriba";
        return "";
    }
    if (c == "rueda") {
        o.Que = Guion::Tipo::Rueda;
        if (n != 3 || !Numero(w[2], o.V.y)) return "rueda espera un número de pasos";
        return "";
    }
    if (c == "toque") {
        o.Que = Guion::Tipo::Toque;
        if (n != 6) return "toque espera ID abajo|mueve|arriba X Y";
        if (!Entero(w[2], o.Toque)) return "toque espera un ID entero";
        if (w[3] == "abajo")
            o.Fase = 0;
        else if (w[3] == "mueve")
            o.Fase = 1;
        else if (w[3] == "arriba")
            o.Fase = 2;
        else
            return "toque espera abajo, mueve o arriba";
        // Both ends are accepted, so 0 and 1 address the screen's edges.
        if (!Numero(w[4], o.V.x) || !Numero(w[5], o.V.y) || o.V.x < 0.0f || o.V.x > 1.0f || o.V.y < 0.0f ||
            o.V.y > 1.0f)
            return "toque espera X e Y entre 0 y 1";
        return "";
    }
    if (c == "captura") {
        o.Que = Guion::Tipo::Captura;
        if (n != 3) return "captura espera un archivo .png";
        o.Archivo = w[2];
        return "";
    }
    if (c == "ajuste") {
        o.Que = Guion::Tipo::Ajuste;
        // Only the name is checked here; whether something is registered under it in Ajustes is
        // found out when the order runs.
        if (n != 3 ||
            std::find(Guion::NombresAjuste.begin(), Guion::NombresAjuste.end(), w[2]) == Guion::NombresAjuste.end())
            return "ajuste espera voces o microfono";
        o.Archivo = w[2];
        return "";
    }
    if (c == "texto") {
        // Typed as a keyboard would type it into the focused box; words keep one space between them.
        o.Que = Guion::Tipo::Texto;
        if (n < 3) return "texto espera lo que se escribe";
        o.Archivo = w[2];
        for (size_t i = 3; i < n; i++) o.Archivo += " " + w[i];
        return "";
    }
    if (c == "salir") {
        o.Que = Guion::Tipo::Salir;
        if (n != 2) return "salir no lleva nada más";
        return "";
    }
    return "orden desconocida \"" + c + "\"";
}

} // namespace

bool Guion::Leer(const std::string& texto, std::vector<Orden>& ordenes, std::string& error) {
    ordenes.clear();
    std::istringstream in(texto);
    std::string linea;
    for (int numero = 1; std::getline(in, linea); numero++) {
        // The cut comes before the split and applies anywhere in the line, so the text of a
        // "texto" order also ends at its first "#".
        if (size_t h = linea.find('#'); h != std::string::npos) linea.erase(h);
        std::vector<std::string> w = Palabras(linea);
        if (w.empty()) continue;
        Orden o;
        // Blank and comment lines are counted too, so the number matches what an editor shows.
        o.Linea = numero;
        std::string motivo;
        // Numero has already refused NaN, which would break the ordering the sort below depends
        // on.
        if (!Numero(w[0], o.T) || o.T < 0.0f)
            motivo = "el tiempo \"" + w[0] + "\" no es un número de segundos";
        else if (w.size() < 2)
            motivo = "falta la orden";
        else
            motivo = LeerOrden(w, o);
        if (!motivo.empty()) {
            // On failure ordenes still holds the orders from the lines before the bad one, so
            // callers must go by the return value.
            error = "guion, línea " + std::to_string(numero) + ": " + motivo;
            return false;
        }
        ordenes.push_back(std::move(o));
    }
    // Stable, so orders with equal times keep their order in the file: a press written before a
    // release at the same second still runs first.
    std::stable_sort(ordenes.begin(), ordenes.end(), [](const Orden& a, const Orden& b) { return a.T < b.T; });
    return true;
}

bool Guion::Cargar(const std::string& ruta, std::vector<Orden>& ordenes, std::string& error) {
    // Only an ordinary file of a script's size: a pipe would hold the start-up forever and a device could
    // pour in without end.
    std::error_code ec;
    // The overload with an error code does not throw; a missing path or a failed query yields a
    // status that the exists test below rejects.
    std::filesystem::file_status estado = std::filesystem::status(ruta, ec);
    if (!std::filesystem::exists(estado)) {
        error = "no se pudo leer el guion " + ruta;
        return false;
    }
    if (!std::filesystem::is_regular_file(estado)) {
        error = "el guion " + ruta + " no es un archivo";
        return false;
    }
    uintmax_t tam = std::filesystem::file_size(ruta, ec);
    // A file of exactly MaxBytes, 1048576 bytes, is still accepted.
    if (ec || tam > MaxBytes) {
        error = "el guion " + ruta + " es demasiado grande (máximo 1 MB)";
        return false;
    }
    std::ifstream f(ruta, std::ios::binary);
    if (!f) {
        error = "no se pudo leer el guion " + ruta;
        return false;
    }
    std::ostringstream texto;
    // An empty file leaves the text empty, and Leer accepts that as a script with no orders.
    texto << f.rdbuf();
    return Leer(texto.str(), ordenes, error);
}

// --- Running ---
std::map<std::string, std::function<void()>> Guion::Ajustes;

void Guion::awake() {
    // Pictures are taken once the frame is drawn.
    App::hooks().frameEnd = [this] {
        // The list is emptied even when a write fails, so a failed picture is logged once and not
        // tried again.
        for (const std::string& archivo : capturas)
            if (!App::capture(archivo)) logging::warn("Guion", "no se pudo guardar la captura " + archivo);
        capturas.clear();
    };
}

void Guion::onDestroy() {
    // The hook captured this component's pointer, so it must not outlive it.
    App::hooks().frameEnd = nullptr;
}

void Guion::update(float) {
    // The unscaled clock keeps the script going while a paused Solo game has its time scale at 0,
    // so a script can also leave the pause. The loop runs every order that is due, catching up
    // after a slow frame.
    float ahora = Time::unscaledNow();
    while (siguiente < Ordenes.size() && Ordenes[siguiente].T <= ahora) Ejecutar(Ordenes[siguiente++]);
}

void Guion::Ejecutar(const Orden& o) {
    vec2 raton = Input::mousePosition();
    vec2 pantalla(static_cast<float>(App::width()), static_cast<float>(App::height()));
    switch (o.Que) {
    case Tipo::Tecla:
        if (o.Abajo)
            Input::pressKey(o.Tecla);
        else
            Input::releaseKey(o.Tecla);
        break;
    case Tipo::RatonMover:
        // Takes both the new absolute position and the step: from (100, 50), "mover 10 -5" gives
        // (110, 45) with a step of (10, -5).
        Input::moveMouse(raton + o.V, o.V);
        break;
    case Tipo::RatonBoton:
        if (o.Abajo)
            Input::pressMouse(o.Boton, raton);
        else
            Input::releaseMouse(o.Boton, raton);
        break;
    case Tipo::Rueda:
        Input::scrollWheel(vec2(0.0f, o.V.y));
        break;
    case Tipo::Toque: {
        // Fractions become pixels at the size the window has now: 0.5 0.5 on 1280 by 720 is (640,
        // 360).
        vec2 p = o.V * pantalla;
        if (o.Fase == 0)
            Input::touchBegin(o.Toque, p);
        else if (o.Fase == 1)
            Input::touchMove(o.Toque, p);
        else
            Input::touchEnd(o.Toque, p);
        break;
    }
    case Tipo::Captura:
        capturas.push_back(o.Archivo);
        break;
    case Tipo::Ajuste: {
        // find does not add an entry for an unknown name, as indexing would. The second test
        // matters because calling an empty std::function throws.
        auto it = Ajustes.find(o.Archivo);
        if (it != Ajustes.end() && it->second)
            it->second();
        else
            logging::warn("Guion", "línea " + std::to_string(o.Linea) + ": nada atiende el ajuste " + o.Archivo);
        break;
    }
    case Tipo::Texto:
        Input::typeText(o.Archivo);
        break;
    case Tipo::Salir:
        App::quit(0);
        break;
    }
}
