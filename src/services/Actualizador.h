// The self-updater: it reads the service's small manifest every 120 s (at once on request), and when it
// names a newer build, on a platform that installs packages itself, downloads the package into the data
// folder, verifies its SHA-256 and hands it to the platform's installer; while such a build is known there,
// play is blocked. Elsewhere a newer build only shows a banner whose button opens the package address in
// the browser. It also notices the older edition installed under a former package name. Its state is
// static so that the update screens read it without an instance.
#pragma once

#include "platform/net/HttpClient.h"
#include "platform/scene/Component.h"

#include <future>
#include <memory>
#include <optional>
#include <string>

class Actualizador : public Component {
public:
    enum class Estado : int {
        Nada = 0,        // idle
        Descargando = 1, // the package is downloading
        Lista = 2,       // the package is downloaded and verified
        Permiso = 3,     // waiting for the user to allow installs from this app
        Instalando = 4,  // the system installer runs
        Confirmar = 5,   // the system installer asks the user to confirm
        Error = 6,       // the last download failed or was corrupt; Detalle says which
    };

    // The manifest record; unknown fields are ignored, missing ones keep these defaults.
    struct Aviso {
        int versionCode = 0; // the build number
        std::string versionName, novedades, url, sha256;
    };

    // --- Settings and constants ---
    static constexpr const char* ClaveManifiesto = "actualizador_manifiesto"; // the manifest address
    static constexpr const char* ClavePaquete = "actualizador_paquete";       // the official package address
    static constexpr const char* RutaManifiesto = "/ludomar/apk/morvena2.json";
    static constexpr const char* RutaPaquete = "/ludomar/apk/AnilloMorvena.apk";
    static constexpr const char* PaqueteViejo = "com.example.morvena"; // the older edition's package name
    static constexpr float Intervalo = 120.0f;                         // s between manifest checks
    static constexpr float TiempoManifiesto = 10.0f;                   // s the manifest request may take
    static constexpr size_t MaxManifiesto = 64u << 10;                 // larger manifests are unreadable

    static Actualizador* I;

    // --- State the update screens read ---
    static inline Estado estado = Estado::Nada;
    static inline bool Disponible = false;              // a newer build is known
    static inline std::string NombreNueva;              // its version name
    static inline std::optional<std::string> Novedades; // its release notes
    static inline std::string Url;                      // where the package comes from ("": the setting's)
    static inline std::optional<std::string> Detalle;   // the last failure text
    static inline float Progreso = 0.0f;                // download progress 0 to 1
    static inline bool HayVieja = false;                // the older edition is installed

    // --- Derived ---
    static bool EnAndroid(); // this platform installs the packages it downloads
    static bool Bloquea() { return Disponible && EnAndroid(); }

    // --- Operations ---
    static void BuscarAhora(); // check the manifest at the next opportunity
    void Instalar();
    void PedirPermisoOtraVez();
    void QuitarVieja();
    void RevisarVieja();
    // The application came back to the foreground: the old edition may be gone, the installer dismissed.
    void RecuperarFoco();
    // The SHA-256 of a file as 64 lower-case hexadecimal digits; "" when it cannot be read.
    static std::string Huella(const std::string& archivo);

    // --- Rules ---
    // The manifest's text as a record; absent when the body is unreadable.
    static std::optional<Aviso> Leer(const std::string& cuerpo);
    // A record names an installable newer build: newer than this one, with a package address and a digest.
    static bool EsNueva(const Aviso& a);
    // The local package file of build n, in the data folder.
    static std::string RutaLocal(int codigo);
    // Deletes the packages (and partial downloads) of this build and older ones from the data folder.
    static void LimpiarViejos();
    // The addresses: the settings, else the service host followed by the fixed paths ("" without a host).
    static std::string DireccionManifiesto();
    static std::string DireccionPaquete();

    // All static state back to its start (a new run, tests).
    static void Reiniciar();
    // Tests check in a headless run too; the game never does.
    static inline bool SondearSinVentana = false;

protected:
    void awake() override;
    void start() override;
    void update(float dt) override;
    void onDestroy() override;

private:
    void Revisar(); // the manifest check
    void Manifiesto(int status, const std::string& cuerpo);
    // What a digest being computed is for: a package found already here, or one just downloaded.
    enum class Comprobacion { Ninguna, Previa, Descarga };
    void Descargar(); // download and verify the package
    void Bajar();     // the transfer itself
    void Descargado(int status);
    void Comprobar(Comprobacion que); // starts the file's digest on a worker thread
    void Recoger();                   // steps 6-7 once the digest is known: against the expected one
    void PasoAndroid();               // the per-frame steps of a platform that installs
    void Esperar();                   // the next check waits Intervalo (or a request)
    bool Vivo() const { return I == this; }

    int codigoNuevo = 0;        // the new build number, once a manifest named one
    std::string sha;            // its expected digest, lower case
    std::string ruta;           // its local package path
    float esperaPermiso = 0.0f; // earliest clock time of the next install attempt
    bool revisando = false;     // the manifest request runs
    bool descargando = false;   // the package download or its digest runs
    Comprobacion comprobando = Comprobacion::Ninguna;
    std::future<std::string> tareaHuella; // the digest of ruta, while it is computed
    float proximaRevision = 0.0f;         // clock time at which the wait ends
    HttpClient::RequestId pedido = 0;     // the request in flight, to cancel on destruction
    std::shared_ptr<bool> vida;           // false once destroyed: late answers are dropped
    static inline bool buscarYa = false;  // check the manifest now
};
