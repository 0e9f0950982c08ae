// Sections: state, lifecycle, settings, frame step, recording, sending.
#include "services/Voz.h"

#include "game/Guion.h"
#include "game/Juego.h"
#include "platform/audio/Microphone.h"
#include "platform/audio/MicrophonePermission.h"
#include "platform/scene/Time.h"
#include "platform/store/Settings.h"
#include "platform/util/EventLog.h"
#include "player/Controles.h"

#include <algorithm>

// --- State ---
Voz* Voz::I = nullptr;
bool Voz::Activada = true;
bool Voz::Microfono = false;
bool Voz::Hablando = false;
std::optional<std::string> Voz::Error;
std::set<std::string> Voz::silenciados;
bool Voz::silenciadosCargados = false;

// --- Lifecycle ---
void Voz::awake() {
    I = this;
    Activada = Settings::getInt("voces", 1) == 1;
    Microfono = Settings::getInt("microfono", 0) == 1;
    Hablando = false;
    Error.reset();
    CargarSilenciados();
    pendiente.reserve(2 * Trozo);
    // The match controller hands every other player's chunk here.
    Juego::Enlaces.VozRecibida = [](int id, const std::string& datos) {
        if (Voz::I) Voz::I->Recibir(id, datos);
    };
    // A script flips the two switches as the settings screen does.
    Guion::Ajustes["voces"] = [] {
        if (Voz::I) Voz::I->AlternarVoces();
    };
    Guion::Ajustes["microfono"] = [] {
        if (Voz::I) Voz::I->AlternarMicrofono();
    };
}

void Voz::onDestroy() {
    PararGrabacion();
    QuitarAltavoces();
    if (I != this) return;
    I = nullptr;
    Juego::Enlaces.VozRecibida = nullptr;
    Guion::Ajustes.erase("voces");
    Guion::Ajustes.erase("microfono");
}

// --- Settings ---
void Voz::AlternarVoces() {
    Activada = !Activada;
    Settings::setInt("voces", Activada ? 1 : 0);
    Settings::save();
    if (!Activada) QuitarAltavoces();
    eventlog::write("voz", {{"que", "voces"}, {"activada", Activada}});
}

void Voz::AlternarMicrofono() {
    Microfono = !Microfono;
    Settings::setInt("microfono", Microfono ? 1 : 0);
    Settings::save();
    if (!Microfono) PararGrabacion();
    eventlog::write("voz", {{"que", "microfono"}, {"activado", Microfono}});
}

void Voz::CargarSilenciados() {
    silenciados.clear();
    std::string texto = Settings::getString("silenciados", "");
    size_t desde = 0;
    while (desde <= texto.size()) {
        size_t fin = texto.find('\n', desde);
        if (fin == std::string::npos) fin = texto.size();
        if (fin > desde) silenciados.insert(texto.substr(desde, fin - desde));
        desde = fin + 1;
    }
    silenciadosCargados = true;
}

void Voz::GuardarSilenciados() {
    std::string texto;
    for (const std::string& apodo : silenciados) {
        if (!texto.empty()) texto += '\n';
        texto += apodo;
    }
    Settings::setString("silenciados", texto);
    Settings::save();
}

bool Voz::Silenciado(const std::string& apodo) {
    if (apodo.empty()) return false;
    return Silenciados().count(apodo) > 0;
}

void Voz::Silenciar(const std::string& apodo, bool si) {
    // A line feed would split the nickname in two when the list is read back.
    if (apodo.empty() || apodo.find('\n') != std::string::npos) return;
    Silenciados();
    bool cambia = si ? silenciados.insert(apodo).second : silenciados.erase(apodo) > 0;
    if (cambia) GuardarSilenciados();
}

const std::set<std::string>& Voz::Silenciados() {
    if (!silenciadosCargados) CargarSilenciados();
    return silenciados;
}

// --- Frame step ---
void Voz::update(float) {
    const Juego* juego = Juego::I;
    bool enLinea = juego && juego->EnLinea();
    bool quiere = Microfono && enLinea && juego->estado == Juego::Estado::Jugando && Controles::Actual.Hablar;
    // The talk button is offered while push to talk is on; a missing device shows its error when pressed.
    Controles::MicrofonoDisponible = Microfono;
    Paso(quiere, enLinea, Time::now());
}

void Voz::Paso(bool quiereHablar, bool enLinea, float ahora) {
    // 1. A new press starts a recording. Only the press tries: a device that failed (or a permission still
    //    being asked for) is not retried every frame while the control stays down.
    if (quiereHablar && !Hablando && !queriaHablar) EmpezarGrabacion();
    queriaHablar = quiereHablar;

    // 2. While recording, take what the microphone wrote. Released, the recording runs on for Arrastre
    //    seconds so the end of the last word is sent, then the rest goes out and the device closes.
    if (Hablando) {
        Leer();
        if (quiereHablar) {
            soltadoEn = -1.0f;
        } else if (soltadoEn < 0.0f) {
            soltadoEn = ahora;
        } else if (ahora - soltadoEn > Arrastre) {
            Enviar(true);
            PararGrabacion();
        }
    }

    // 3. Out of an online match nobody is heard.
    if (!enLinea && !altavoces.empty()) QuitarAltavoces();
}

// --- Recording ---
int Voz::FrecuenciaPara(int minimo, int maximo) {
    if (minimo <= 0 && maximo <= 0) return Frecuencia;
    if (maximo < minimo) maximo = minimo;
    return std::clamp(Frecuencia, minimo, maximo);
}

void Voz::EmpezarGrabacion() {
    // 1.-2. Without leave to record, ask and stop: the player presses again once it is granted.
    Error.reset();
    if (!Microphone::permitted()) {
        Microphone::requestPermission();
        return;
    }
    // 3.-4. The first microphone, at 16 kHz or the nearest rate it takes.
    std::vector<std::string> dispositivos = Microphone::devices();
    if (dispositivos.empty()) {
        Error = "No se detectó micrófono";
        return;
    }
    mic = dispositivos.front();
    Microphone::RateRange rango = Microphone::rateRange(mic);
    frecuenciaMic = FrecuenciaPara(rango.min, rango.max);
    // 5. A looping recording of two seconds, read from its start.
    grabacion = Microphone::start(mic, SegundosGrabacion, frecuenciaMic);
    if (!grabacion) {
        Error = "No se pudo abrir el micrófono";
        return;
    }
    leido = 0;
    consumidas = 0;
    elegidas = 0;
    pendiente.clear();
    soltadoEn = -1.0f;
    Hablando = true;
    eventlog::write("voz", {{"que", "empieza"}, {"mic", mic}, {"hz", frecuenciaMic}});
}

void Voz::PararGrabacion() {
    if (!grabacion) return;
    if (Microphone::isRecording(mic)) Microphone::end(mic);
    grabacion.reset();
    pendiente.clear();
    soltadoEn = -1.0f;
    Hablando = false;
    eventlog::write("voz", {{"que", "termina"}});
}

void Voz::Leer() {
    if (!grabacion) return;
    int largo = grabacion->length();
    int posicion = grabacion->position();
    if (posicion < 0 || posicion >= largo || posicion == leido) return;
    // The samples written since the last read, round the loop.
    int n = (posicion - leido + largo) % largo;
    nuevas.resize(static_cast<size_t>(n));
    grabacion->read(leido, nuevas);
    leido = posicion;
    // Down (or up) to 16 kHz by picking samples: output sample k is recorded sample floor(k x rate / 16000),
    // every third at 48 kHz, some twice at 11,025 Hz. Counted over the whole recording in integers, so the
    // pick stays evenly spaced across reads and never drifts.
    while (true) {
        int64_t g = elegidas * frecuenciaMic / Frecuencia;
        if (g >= consumidas + n) break;
        pendiente.push_back(nuevas[static_cast<size_t>(g - consumidas)]);
        elegidas++;
    }
    consumidas += n;
    Enviar(false);
}

// --- Sending ---
void Voz::Enviar(bool todo) {
    while (pendiente.size() >= static_cast<size_t>(Trozo) || (todo && !pendiente.empty())) {
        size_t n = std::min(pendiente.size(), static_cast<size_t>(Trozo));
        std::string datos = CodificarTrozo(std::span<const float>(pendiente.data(), n));
        pendiente.erase(pendiente.begin(), pendiente.begin() + static_cast<std::ptrdiff_t>(n));
        eventlog::write("voz", {{"que", "enviado"}, {"muestras", static_cast<int>(n)}});
        if (Destino)
            Destino(datos);
        else if (Juego::I)
            Juego::I->VozPropia(datos);
    }
}
