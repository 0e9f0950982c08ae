#include "game/LineaDeOrdenes.h"

#include "audio/Sonidos.h"
#include "game/Juego.h"
#include "game/Red.h"
#include "game/VersionJuego.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioBus.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/FileMicrophone.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/store/Settings.h"
#include "platform/util/EventLog.h"
#include "platform/util/Log.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace LineaDeOrdenes {

namespace {

constexpr uintmax_t MaxSonido = 64u << 20; // the largest sound file taken as a microphone (64 MB)

// Keeps the music (and the ambience standing in for it) out of what is heard, for runs that should hear only
// voices and effects: the music's source plays into a bus of its own whose volume is 0, so the sound bank
// keeps choosing and fading its tracks as usual.
class MusicaCallada : public Component {
protected:
    void update(float) override {
        AudioSource* musica = Sonidos::FuenteMusica();
        if (!musica || (bus && musica->bus() == bus)) return;
        if (!bus) {
            bus = AudioBus::create("SinMusica");
            // Without a bus of its own the master would be silenced with it.
            if (bus->index() == 0) {
                logging::warn("Juego", "no queda un bus de sonido libre: la música sigue sonando");
                setEnabled(false);
                return;
            }
            bus->setVolume(0.0f);
        }
        musica->setBus(bus);
    }

private:
    std::shared_ptr<AudioBus> bus; // volume 0, for the music alone
};

// What the mixer of a headless run plays, frame by frame, kept and written as a mono WAV (both channels
// averaged) when the scene goes. The mixer then runs on the calling thread, one frame's worth each frame, so
// the recording follows the game's own clock.
class GrabacionMezcla : public Component {
public:
    static constexpr double MaxSegundos = 600.0; // longer runs keep their first ten minutes

    std::string Ruta; // the WAV to write

protected:
    void update(float) override {
        float dt = Time::unscaledDt();
        if (!empezada) {
            empezada = true;
            // Where the file begins on the game's clock, so a reader can place any event of the play log in it.
            eventlog::write("mezcla", {{"que", "empieza"}, {"hz", Audio::sampleRate()}, {"desde", Time::now() - dt}});
        }
        bloque.clear();
        if (!Audio::advanceNull(dt, &bloque)) return;
        size_t tope = static_cast<size_t>(MaxSegundos * Audio::sampleRate());
        for (size_t i = 0; i + 1 < bloque.size() && muestras.size() < tope; i += 2)
            muestras.push_back(0.5f * (bloque[i] + bloque[i + 1]));
    }
    void onDestroy() override {
        auto clip = AudioClip::fromSamples("mezcla", muestras, Audio::sampleRate());
        if (!clip || !clip->saveWav(Ruta)) logging::warn("Juego", "no se pudo escribir la mezcla en " + Ruta);
    }

private:
    bool empezada = false;
    std::vector<float> bloque;   // this frame's stereo output
    std::vector<float> muestras; // everything played, mono
};

// A sound file the engine can decode, read only when it is an ordinary file of a sane size.
std::optional<std::string> ErrorSonido(const std::string& ruta) {
    std::error_code ec;
    if (ruta.empty() || !std::filesystem::is_regular_file(ruta, ec)) return "\"" + ruta + "\" no es un archivo";
    uintmax_t tam = std::filesystem::file_size(ruta, ec);
    if (ec || tam > MaxSonido) return "\"" + ruta + "\" es demasiado grande (máximo 64 MB)";
    auto clip = AudioClip::loadFile(ruta);
    if (!clip || clip->length() == 0) return "\"" + ruta + "\" no es un sonido WAV u OGG que se pueda leer";
    return std::nullopt;
}

} // namespace

void Declarar(CommandLine& cl) {
    cl.option("servidor", "URL", "dirección base del servicio (vacía: el servidor integrado)");
    cl.option("ventana", "WxH", "tamaño de la ventana (por defecto 1280x720)");
    cl.flag("pantalla-completa", "empezar a pantalla completa");
    cl.flag("sin-ventana", "sin ventana, sin GL y sin sonido; corre el mismo juego");
    cl.option("fotogramas", "N", "correr N fotogramas y salir");
    cl.option("captura", "FILE.png", "guardar el último fotograma en un PNG (tras --fotogramas, 30 por defecto)");
    cl.flag("paso-fijo", "cada fotograma avanza 1/60 s exactos (pruebas deterministas)");
    cl.option("datos", "DIR", "guardar ajustes y archivos en DIR en vez de la carpeta del usuario");
    cl.option("apodo", "NOMBRE", "elegir el apodo (3 a 16 letras, números o _)");
    cl.option("demo", "MODO", "empezar a jugar: solo, coop, todos, br, bandera, asesino o escolta");
    cl.option("mundo", "ID", "mirar un mundo (valle, desierto, artico, quemada, luna) y guardarlo con --captura");
    cl.option("guion", "FILE", "reproducir la entrada cronometrada de FILE (una orden por línea; ver README)");
    cl.option("registro", "FILE", "escribir en FILE una línea JSON por cada suceso del juego");
    cl.option("microfono", "FILE", "usar el sonido FILE (WAV u OGG) como micrófono: se oye al hablar, en bucle");
    cl.option("grabar-mezcla", "FILE.wav", "con --sin-ventana: escribir en FILE.wav lo que suena en el juego");
    cl.flag("sin-musica", "sin música ni ambiente: solo se oyen las voces y los efectos");
    cl.option("latencia", "MS[:VAR]", "retener cada mensaje recibido MS milisegundos, ± VAR % (red lenta de prueba)");
    cl.option("exportar-sonidos", "DIR", "escribir cada sonido sintetizado como WAV (mono, 22050 Hz) en DIR y salir");
    cl.flag("help", "mostrar esta ayuda");
}

std::string Problema(const CommandLine::Problem& p) {
    using Kind = CommandLine::Problem::Kind;
    switch (p.kind) {
    case Kind::UnexpectedArgument:
        return "argumento inesperado: " + p.argument;
    case Kind::UnknownOption:
        return "opción desconocida: --" + p.argument;
    case Kind::TakesNoValue:
        return "--" + p.argument + " no lleva valor";
    case Kind::NeedsValue:
        return "--" + p.argument + " necesita " + p.valueName;
    default:
        return "argumentos inválidos";
    }
}

std::optional<std::string> ErrorServidor(const std::string& url) {
    constexpr size_t Maximo = 2048;
    if (url.empty()) return std::nullopt;
    if (url.size() > Maximo) return std::string("--servidor: la dirección es demasiado larga");
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f)
            return std::string("--servidor: la dirección no puede llevar espacios ni controles");
    size_t host = url.rfind("http://", 0) == 0 ? 7 : url.rfind("https://", 0) == 0 ? 8 : 0;
    if (host == 0 || host >= url.size() || url[host] == '/')
        return std::string("--servidor espera una dirección http:// o https:// (o \"\" para el servidor integrado)");
    return std::nullopt;
}

std::string Ayuda(const CommandLine& cl) {
    return cl.help(std::string(VersionJuego::Linea) + "\nuso: tarvok [opciones]");
}

bool Configurar(const CommandLine& cl, AppConfig& config, std::string& error) {
    config.title = VersionJuego::Titulo;
    config.appName = "tarvok-royale";
    if (auto v = cl.value("ventana")) {
        // Exactly digits, "x", digits: nothing before, between or after, and no number that wraps.
        int w = 0, h = 0;
        const char* fin = v->data() + v->size();
        auto [p, ec] = std::from_chars(v->data(), fin, w);
        bool ok = ec == std::errc() && p < fin && *p == 'x';
        if (ok) {
            auto [q, ec2] = std::from_chars(p + 1, fin, h);
            ok = ec2 == std::errc() && q == fin && p + 1 != q;
        }
        if (!ok || (*v)[0] < '0' || (*v)[0] > '9' || w < 64 || h < 64 || w > 16384 || h > 16384) {
            error = "--ventana espera ANCHOxALTO entre 64 y 16384, por ejemplo 1280x720";
            return false;
        }
        config.width = w;
        config.height = h;
    }
    config.fullscreen = cl.has("pantalla-completa");
    config.headless = cl.has("sin-ventana");
    config.fixedStep = cl.has("paso-fijo");
    config.dataDir = cl.value("datos", "");
    config.capturePath = cl.value("captura", "");
    if (cl.has("fotogramas")) {
        auto n = cl.intValue("fotogramas");
        if (!n || *n < 1) {
            error = "--fotogramas espera un número entero positivo";
            return false;
        }
        config.frames = *n;
    } else if (!config.capturePath.empty()) {
        config.frames = 30;
    }
    if (!config.capturePath.empty() && config.headless) {
        error = "--captura necesita una ventana; quita --sin-ventana";
        return false;
    }
    if (cl.has("grabar-mezcla") && !config.headless) {
        error = "--grabar-mezcla necesita --sin-ventana";
        return false;
    }
    if (cl.has("mundo") && (config.capturePath.empty() || config.headless)) {
        error = "--mundo necesita --captura FILE.png y una ventana";
        return false;
    }
    return true;
}

bool LeerJuego(const CommandLine& cl, OpcionesJuego& opciones, std::string& error) {
    if (auto v = cl.value("servidor")) {
        // Only web addresses: the socket address is built from it and the room counts are fetched from it.
        if (auto motivo = ErrorServidor(*v)) {
            error = *motivo;
            return false;
        }
        opciones.servidor = *v;
    }
    if (auto v = cl.value("apodo")) {
        if (auto motivo = Juego::ErrorApodo(*v)) {
            error = "--apodo: " + *motivo;
            return false;
        }
        opciones.apodo = *v;
    }
    if (auto v = cl.value("demo")) {
        if (*v != "solo" && !Juego::ModoDeClave(*v)) {
            error = "--demo espera solo, coop, todos, br, bandera, asesino o escolta";
            return false;
        }
        opciones.demo = *v;
    }
    if (auto v = cl.value("guion")) {
        std::vector<Guion::Orden> ordenes;
        if (!Guion::Cargar(*v, ordenes, error)) return false;
        opciones.guion = std::move(ordenes);
    }
    if (auto v = cl.value("registro")) {
        if (v->empty()) {
            error = "--registro espera un archivo";
            return false;
        }
        opciones.registro = *v;
    }
    if (auto v = cl.value("microfono")) {
        if (auto motivo = ErrorSonido(*v)) {
            error = "--microfono: " + *motivo;
            return false;
        }
        opciones.microfono = *v;
    }
    if (auto v = cl.value("grabar-mezcla")) {
        if (v->empty()) {
            error = "--grabar-mezcla espera un archivo .wav";
            return false;
        }
        opciones.mezcla = *v;
    }
    opciones.sinMusica = cl.has("sin-musica");
    if (auto v = cl.value("latencia")) {
        float ms = 0.0f, variacion = 0.0f;
        if (!LeerLatencia(*v, ms, variacion)) {
            error = "--latencia espera MS o MS:VARIACION (0 a 5000 ms, 0 a 100 %)";
            return false;
        }
        opciones.latencia = ms;
        opciones.variacionLatencia = variacion;
    }
    return true;
}

bool LeerLatencia(const std::string& texto, float& ms, float& variacion) {
    // Plain decimal numbers only: no sign, no exponent, no spaces.
    auto numero = [](const std::string& t, float& v) {
        if (t.empty() || t.size() > 12) return false;
        int puntos = 0;
        for (char c : t) {
            if (c == '.')
                puntos++;
            else if (c < '0' || c > '9')
                return false;
        }
        if (puntos > 1 || t == ".") return false;
        // from_chars reads the point whatever the locale says.
        auto [fin, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        return ec == std::errc() && fin == t.data() + t.size();
    };
    size_t dos = texto.find(':');
    float m = 0.0f, var = 0.0f;
    if (!numero(texto.substr(0, dos), m)) return false;
    if (dos != std::string::npos && !numero(texto.substr(dos + 1), var)) return false;
    if (m > 5000.0f || var > 100.0f) return false;
    ms = m;
    variacion = var;
    return true;
}

bool Preparar(const OpcionesJuego& opciones, std::string& error) {
    if (opciones.registro) {
        if (!eventlog::open(*opciones.registro, error)) return false;
        eventlog::setClock([] { return static_cast<double>(Time::now()); });
    }
    if (opciones.guion) Scene::create("Guion").add<Guion>().Ordenes = *opciones.guion;
    if (opciones.microfono) {
        // The devices list null microphones first, so voice chat takes this one.
        std::string nombre = "archivo " + std::filesystem::path(*opciones.microfono).filename().string();
        if (!Microphone::addFileDevice(nombre, *opciones.microfono)) {
            error = "--microfono: no se pudo usar " + *opciones.microfono;
            return false;
        }
    }
    if (opciones.mezcla) {
        // The null device, mixed only when the recording asks, one frame at a time.
        AudioConfig audio;
        audio.null = true;
        audio.nullRealTime = false;
        Audio::install(audio);
        Scene::create("Mezcla").add<GrabacionMezcla>().Ruta = *opciones.mezcla;
    }
    if (opciones.sinMusica) Scene::create("SinMusica").add<MusicaCallada>();
    if (opciones.latencia) {
        Red::RetardoMs = *opciones.latencia;
        Red::RetardoVariacion = opciones.variacionLatencia;
    }
    return true;
}

bool Aplicar(const OpcionesJuego& opciones, Juego& juego, std::string& error) {
    // Everything that can refuse the run is checked before anything is stored.
    if (opciones.demo && !opciones.apodo && Juego::FaltaApodo()) {
        error = "--demo necesita un apodo: añade --apodo NOMBRE";
        return false;
    }
    if (opciones.apodo) {
        if (auto motivo = juego.CrearApodo(*opciones.apodo)) {
            error = "--apodo: " + *motivo;
            return false;
        }
    }
    if (opciones.servidor) {
        Settings::setString(Red::ClaveServidor, *opciones.servidor);
        if (!Settings::save()) {
            error = "no se pudieron guardar los ajustes";
            return false;
        }
    }
    if (!opciones.demo) return true;
    if (*opciones.demo == "solo")
        juego.IniciarSolo();
    else
        juego.IniciarEnLinea(*Juego::ModoDeClave(*opciones.demo));
    return true;
}

} // namespace LineaDeOrdenes
