// Sections: lifecycle and the check loop, the manifest, the download, the installer, the older edition,
// files and addresses.
#include "services/Actualizador.h"

#include "game/Juego.h"
#include "game/Red.h"
#include "game/VersionJuego.h"
#include "platform/app/App.h"
#include "platform/os/Installer.h"
#include "platform/os/Os.h"
#include "platform/scene/Time.h"
#include "platform/store/Files.h"
#include "platform/store/Settings.h"
#include "platform/util/Digest.h"
#include "platform/util/Json.h"
#include "platform/util/Log.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <utility>

Actualizador* Actualizador::I = nullptr;

namespace {

constexpr const char* kEtiqueta = "Actualizador";
constexpr const char* kPrefijo = "morvena-";
// 100-nanosecond ticks from 0001-01-01 to the Unix epoch: the manifest's cache-defeating query counts from
// the former, as the service has always read it.
constexpr long long kTicksHastaUnix = 621355968000000000LL;

// The result of a bridge call that answers yes or no; a failure is logged and answers no.
bool Respuesta(const char* metodo, const os::Installer::Answer& a) {
    if (!a.error.empty()) {
        logging::warn(kEtiqueta, std::string(metodo) + ": " + a.error);
        return false;
    }
    return a.value;
}

bool EmpiezaCon(const std::string& s, const char* prefijo) {
    return s.rfind(prefijo, 0) == 0;
}

bool EsWeb(const std::string& url) {
    return EmpiezaCon(url, "https://") || EmpiezaCon(url, "http://");
}

bool EsHuella(const std::string& s) {
    return s.size() == 64 && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c); });
}

std::string Minusculas(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The scheme and authority of an address ("https://host:port"), or "" when it has no scheme.
std::string Anfitrion(const std::string& base) {
    size_t esquema = base.find("://");
    if (esquema == std::string::npos) return "";
    size_t barra = base.find('/', esquema + 3);
    return base.substr(0, barra);
}

bool FueraDePartida() {
    const Juego* j = Juego::I;
    if (!j) return false;
    return j->estado == Juego::Estado::Menu || j->estado == Juego::Estado::Conectando ||
           j->estado == Juego::Estado::Derrota;
}

} // namespace

// --- Lifecycle and the check loop ---
void Actualizador::awake() {
    I = this;
    vida = std::make_shared<bool>(true);
    Juego::Enlaces.ActualizacionObligatoria = [] { return Bloquea(); };
    Juego::Enlaces.BuscarActualizacion = [] { BuscarAhora(); };
}

void Actualizador::start() {
    // 1.-2. The older edition, and packages no newer than this build, which can never be installed again.
    RevisarVieja();
    LimpiarViejos();
    // 3. The loop begins with a check on the first frame.
    proximaRevision = 0.0f;
}

void Actualizador::onDestroy() {
    if (vida) *vida = false;
    if (pedido) HttpClient::shared().cancel(pedido);
    pedido = 0;
    // The digest's worker reads a file this component names: it finishes before the component goes.
    if (tareaHuella.valid()) tareaHuella.wait();
    if (I != this) return;
    I = nullptr;
    Juego::Enlaces.ActualizacionObligatoria = nullptr;
    Juego::Enlaces.BuscarActualizacion = nullptr;
    // A download stopped half way leaves nothing to install.
    if (estado == Estado::Descargando) estado = Estado::Nada;
}

void Actualizador::update(float) {
    // Answers of finished requests run here (a second poll in a frame finds nothing).
    HttpClient::shared().poll();
    if (!Vivo()) return;
    Recoger();
    PasoAndroid();
    if (App::headless() && !SondearSinVentana) return;
    if (revisando || descargando) return;
    // The wait between checks ends early when a check was asked for.
    const float ahora = Time::now();
    if (buscarYa) {
        buscarYa = false;
        proximaRevision = ahora;
    }
    if (ahora < proximaRevision) return;
    if (estado == Estado::Nada || estado == Estado::Error)
        Revisar();
    else
        Esperar();
}

void Actualizador::Esperar() {
    proximaRevision = Time::now() + Intervalo;
}

void Actualizador::BuscarAhora() {
    buscarYa = true;
}

void Actualizador::Reiniciar() {
    estado = Estado::Nada;
    Disponible = false;
    NombreNueva.clear();
    Novedades.reset();
    Url.clear();
    Detalle.reset();
    Progreso = 0.0f;
    HayVieja = false;
    buscarYa = false;
}

// --- The manifest ---
std::optional<Actualizador::Aviso> Actualizador::Leer(const std::string& cuerpo) {
    auto j = json::parse(cuerpo, MaxManifiesto);
    if (!j || !j->is_object()) return std::nullopt;
    Aviso a;
    json::read(*j, "versionCode", a.versionCode);
    json::read(*j, "versionName", a.versionName);
    json::read(*j, "novedades", a.novedades);
    json::read(*j, "url", a.url);
    json::read(*j, "sha256", a.sha256);
    return a;
}

bool Actualizador::EsNueva(const Aviso& a) {
    // The package address is handed to the downloader and the browser: only web addresses count. A digest
    // that is not one could never match, and would only fetch the package again every two minutes.
    return a.versionCode > VersionJuego::Codigo && EsWeb(a.url) && EsHuella(a.sha256);
}

void Actualizador::Revisar() {
    const std::string direccion = DireccionManifiesto();
    if (direccion.empty()) {
        Esperar();
        return;
    }
    // 1. The time in the query defeats caches between the game and the service.
    const auto desdeUnix =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count() /
        100;
    const std::string url = direccion + "?t=" + std::to_string(kTicksHastaUnix + desdeUnix);
    revisando = true;
    std::weak_ptr<bool> vivo = vida;
    pedido = HttpClient::shared().get(url, TiempoManifiesto, [this, vivo](int status, std::string cuerpo) {
        auto v = vivo.lock();
        if (!v || !*v) return;
        Manifiesto(status, cuerpo);
    });
}

void Actualizador::Manifiesto(int status, const std::string& cuerpo) {
    revisando = false;
    pedido = 0;
    // 2. Failures and unreadable bodies are no news; the next check comes in Intervalo.
    std::optional<Aviso> a;
    if (status >= 200 && status < 300) a = Leer(cuerpo);
    if (!a || !EsNueva(*a)) {
        Esperar();
        return;
    }
    NombreNueva = a->versionName;
    Disponible = true;
    Novedades = a->novedades;
    Url = a->url;
    codigoNuevo = a->versionCode;
    sha = Minusculas(a->sha256);
    // Only a platform that installs the package downloads it; elsewhere the banner's button opens Url.
    if (EnAndroid()) {
        Descargar();
        return;
    }
    Esperar();
}

// --- The download ---
void Actualizador::Descargar() {
    // 1.-2. A package already here with the right digest is not fetched again.
    ruta = RutaLocal(codigoNuevo);
    descargando = true;
    if (files::exists(ruta)) {
        Comprobar(Comprobacion::Previa);
        return;
    }
    Bajar();
}

void Actualizador::Bajar() {
    // 3. Into ruta + ".part", renamed over any old file at ruta once the transfer ends well (step 5).
    estado = Estado::Descargando;
    Progreso = 0.0f;
    std::weak_ptr<bool> vivo = vida;
    pedido = HttpClient::shared().download(
        Url, ruta,
        [vivo](int64_t recibido, int64_t total) {
            auto v = vivo.lock();
            if (!v || !*v || total <= 0) return;
            Progreso =
                std::clamp(static_cast<float>(static_cast<double>(recibido) / static_cast<double>(total)), 0.0f, 1.0f);
        },
        [this, vivo](int status, std::string) {
            auto v = vivo.lock();
            if (!v || !*v) return;
            Descargado(status);
        });
}

void Actualizador::Descargado(int status) {
    pedido = 0;
    Esperar();
    // 4. A failed transfer: the next check tries again.
    if (status < 200 || status >= 300) {
        descargando = false;
        estado = Estado::Error;
        Detalle = "Descarga fallida: revisa tu conexión";
        return;
    }
    // 6. The state stays "downloading" until the digest is known.
    Comprobar(Comprobacion::Descarga);
}

// A package is tens of megabytes: its digest is computed on a worker thread (which only reads the file) and
// taken by Recoger on a later frame, so that no frame waits for it.
void Actualizador::Comprobar(Comprobacion que) {
    comprobando = que;
    tareaHuella = std::async(std::launch::async, [archivo = ruta] { return Huella(archivo); });
}

void Actualizador::Recoger() {
    using namespace std::chrono_literals;
    if (!tareaHuella.valid() || tareaHuella.wait_for(0s) != std::future_status::ready) return;
    const bool buena = tareaHuella.get() == sha;
    const Comprobacion que = std::exchange(comprobando, Comprobacion::Ninguna);
    if (que == Comprobacion::Previa && !buena) {
        Bajar();
        return;
    }
    descargando = false;
    // 6. A downloaded package whose digest differs is never kept, let alone installed.
    if (!buena) {
        files::removeFile(ruta);
        estado = Estado::Error;
        Detalle = "Descarga corrupta: se reintentará";
        return;
    }
    // 7. Ready (1.-2.: a package already here with the right digest is not fetched again).
    Progreso = 1.0f;
    estado = Estado::Lista;
    if (que == Comprobacion::Previa) Esperar();
}

// --- The installer ---
bool Actualizador::EnAndroid() {
    return os::installer().available();
}

void Actualizador::PasoAndroid() {
    if (!EnAndroid() || !Juego::I) return;
    os::Installer& puente = os::installer();
    const float ahora = Time::now();
    switch (estado) {
    case Estado::Lista:
        // 1. Never during play or pause: the installer would take the screen from a fight.
        if (FueraDePartida()) Instalar();
        break;
    case Estado::Permiso:
        // 2. Once the user came back from the permission screen with the permission given.
        if (ahora >= esperaPermiso && Respuesta("puedeInstalar", puente.canInstall())) Instalar();
        break;
    case Estado::Instalando:
    case Estado::Confirmar: {
        // 3. What the system installer says.
        os::Installer::TextAnswer r = puente.status();
        if (!r.error.empty()) logging::warn(kEtiqueta, "estado: " + r.error);
        const std::string texto = r.error.empty() ? r.text.value_or("") : std::string();
        if (texto == "confirmar") {
            estado = Estado::Confirmar;
        } else if (EmpiezaCon(texto, "error")) {
            if (texto.find("cancelada") != std::string::npos)
                Detalle = "Instala la actualización para volver al combate";
            else
                Detalle = "No se pudo instalar (" + (texto.size() > 6 ? texto.substr(6) : std::string()) + ")";
            Respuesta("limpiar", puente.clearStatus());
            estado = Estado::Lista;
            esperaPermiso = ahora + 4.0f;
        }
        break;
    }
    default:
        break;
    }
}

void Actualizador::Instalar() {
    // 1. A platform that does not install packages opens the package address in the browser.
    if (!EnAndroid()) {
        const std::string url = Url.empty() ? DireccionPaquete() : Url;
        if (!url.empty()) os::openUrl(url);
        return;
    }
    // 2. Only a verified package, and not before the wait after a failure or a permission request.
    const float ahora = Time::now();
    if (ruta.empty() || !files::exists(ruta) || ahora < esperaPermiso) return;
    os::Installer& puente = os::installer();
    // 3. Allowed: the system installer takes over.
    if (Respuesta("puedeInstalar", puente.canInstall())) {
        estado = Estado::Instalando;
        Respuesta("instalar", puente.install(ruta));
        return;
    }
    // 4. Not yet: ask once, then look again in a second.
    if (estado != Estado::Permiso) Respuesta("pedirPermiso", puente.requestPermission());
    estado = Estado::Permiso;
    esperaPermiso = ahora + 1.0f;
}

void Actualizador::PedirPermisoOtraVez() {
    if (!EnAndroid()) return;
    Respuesta("pedirPermiso", os::installer().requestPermission());
}

void Actualizador::RecuperarFoco() {
    RevisarVieja();
    // The user left the system dialog without finishing: offer the installer again shortly.
    if (estado == Estado::Confirmar) {
        estado = Estado::Lista;
        esperaPermiso = Time::now() + 1.5f;
    }
}

// --- The older edition ---
void Actualizador::RevisarVieja() {
    HayVieja = EnAndroid() && Respuesta("instalada", os::installer().isInstalled(PaqueteViejo));
}

void Actualizador::QuitarVieja() {
    if (!EnAndroid()) return;
    Respuesta("abrirAjustes", os::installer().openAppSettings(PaqueteViejo));
}

// --- Files and addresses ---
std::string Actualizador::Huella(const std::string& archivo) {
    return digest::sha256File(archivo).value_or("");
}

std::string Actualizador::RutaLocal(int codigo) {
    return files::dataPath(std::string(kPrefijo) + std::to_string(codigo) + ".apk");
}

void Actualizador::LimpiarViejos() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string prefijo = kPrefijo;
    for (fs::directory_iterator it(files::dataDirectory(), ec), fin; !ec && it != fin; it.increment(ec)) {
        const std::string nombre = it->path().filename().string();
        // "morvena-N.apk" and "morvena-N.apk.part": N, cut at the first "." after the prefix.
        if (!EmpiezaCon(nombre, kPrefijo) || nombre.find(".apk") == std::string::npos) continue;
        const std::string numero = nombre.substr(prefijo.size(), nombre.find('.', prefijo.size()) - prefijo.size());
        if (numero.empty() || numero.size() > 9 ||
            !std::all_of(numero.begin(), numero.end(), [](unsigned char c) { return std::isdigit(c); }))
            continue;
        if (std::stoi(numero) > VersionJuego::Codigo) continue;
        std::error_code borrar;
        fs::remove(it->path(), borrar);
    }
}

std::string Actualizador::DireccionManifiesto() {
    std::string propia = Settings::getString(ClaveManifiesto, "");
    if (!propia.empty()) return propia;
    std::string anfitrion = Anfitrion(Red::BaseServicio());
    return anfitrion.empty() ? "" : anfitrion + RutaManifiesto;
}

std::string Actualizador::DireccionPaquete() {
    std::string propia = Settings::getString(ClavePaquete, "");
    if (!propia.empty()) return propia;
    std::string anfitrion = Anfitrion(Red::BaseServicio());
    return anfitrion.empty() ? "" : anfitrion + RutaPaquete;
}
