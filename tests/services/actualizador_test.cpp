// The self-updater: the manifest rule, and the component against a real HTTP server on 127.0.0.1 serving
// the manifest and the package: no download where the platform does not install, a corrupt package deleted,
// a failed download retried, the server's "actualiza" starting a check, old packages cleared at start, and
// the install steps through a scripted installer bridge.
#include "game/Prueba.h"
#include "platform/net/LoopbackServer.h"
#include "platform/os/Installer.h"
#include "platform/store/Files.h"
#include "platform/util/Digest.h"
#include "services/Actualizador.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

using loopback::HttpRequest;
using loopback::HttpResponse;
using Estado = Actualizador::Estado;

const std::string kPaquete(200000, 'k');

std::string HuellaDe(const std::string& bytes) {
    return digest::sha256Hex(bytes);
}

// --- The manifest rule ---
TEST(ActualizadorManifiesto, SoloUnaVersionMayorConDireccionWebYHuellaEsNovedad) {
    const std::string h = HuellaDe("x");
    struct Caso {
        std::string cuerpo;
        bool nueva;
    };
    const Caso casos[] = {
        {R"({"versionCode":49,"versionName":"5.8","url":"https://s/p.apk","sha256":")" + h + R"("})", true},
        {R"({"versionCode":60,"url":"http://127.0.0.1:9/p.apk","sha256":")" + h + R"(","otro":[1]})", true},
        {R"({"versionCode":49,"url":"https://s/p.apk","sha256":"ABCDEF)" + h.substr(6) + R"("})", true},
        {R"({"versionCode":48,"url":"https://s/p.apk","sha256":")" + h + R"("})", false}, // the same build
        {R"({"versionCode":47,"url":"https://s/p.apk","sha256":")" + h + R"("})", false}, // an older one
        {R"({"versionCode":49,"url":"","sha256":")" + h + R"("})", false},
        {R"({"versionCode":49,"sha256":")" + h + R"("})", false},
        {R"({"versionCode":49,"url":"https://s/p.apk","sha256":""})", false},
        {R"({"versionCode":49,"url":"https://s/p.apk"})", false},
        {R"({"versionCode":49,"url":"https://s/p.apk","sha256":"abc"})", false},
        {R"({"versionCode":49,"url":"file:///etc/passwd","sha256":")" + h + R"("})", false},
        {R"({"versionCode":"49","url":"https://s/p.apk","sha256":")" + h + R"("})", false},
    };
    for (const Caso& c : casos) {
        auto a = Actualizador::Leer(c.cuerpo);
        ASSERT_TRUE(a) << c.cuerpo;
        EXPECT_EQ(Actualizador::EsNueva(*a), c.nueva) << c.cuerpo;
    }
    for (const char* ilegible : {"", "no es json", "[49]", "<html>404</html>", "{\"versionCode\":49"})
        EXPECT_FALSE(Actualizador::Leer(ilegible)) << ilegible;
}

// --- A scripted installer: the answers a platform that installs packages would give ---
struct Guionado {
    bool puede = false;                // the permission to install
    bool vieja = false;                // the older edition is installed
    std::string fallaPuede;            // canInstall fails with this reason
    std::optional<std::string> estado; // what status() reports
    std::vector<std::string> llamadas; // every call, in order
    int Cuantas(const std::string& c) const {
        return static_cast<int>(std::count(llamadas.begin(), llamadas.end(), c));
    }
};

class PuentePrueba final : public os::Installer {
public:
    explicit PuentePrueba(std::shared_ptr<Guionado> g) : g_(std::move(g)) {}
    bool available() const override { return true; }
    Answer isInstalled(const std::string& p) override { return Anota("instalada " + p, g_->vieja); }
    Answer openAppSettings(const std::string& p) override { return Anota("abrirAjustes " + p, false); }
    Answer canInstall() override {
        g_->llamadas.push_back("puedeInstalar");
        return {g_->puede, g_->fallaPuede};
    }
    Answer requestPermission() override { return Anota("pedirPermiso", false); }
    Answer install(const std::string& ruta) override { return Anota("instalar " + ruta, false); }
    TextAnswer status() override { return {g_->estado, ""}; }
    Answer clearStatus() override {
        g_->estado.reset();
        return Anota("limpiar", false);
    }

private:
    Answer Anota(const std::string& c, bool v) {
        g_->llamadas.push_back(c);
        return {v, ""};
    }
    std::shared_ptr<Guionado> g_;
};

// The match controller headless, the service's manifest and package on a loopback server, and the updater
// added once a test has set the scene up.
class ActualizadorPrueba : public JuegoPrueba {
protected:
    void SetUp() override {
        JuegoPrueba::SetUp();
        Actualizador::Reiniciar();
        Actualizador::SondearSinVentana = true;
        Settings::setString(Actualizador::ClaveManifiesto, servidor.httpUrl() + "/ludomar/apk/morvena2.json");
        Manifiesto(49);
        servidor.setHttpHandler([this](const HttpRequest& r) {
            std::lock_guard<std::mutex> lock(m);
            if (r.target.rfind("/ludomar/apk/morvena2.json", 0) == 0) return HttpResponse{200, manifiesto, 0};
            if (r.target == "/paquete.apk") return HttpResponse{estadoPaquete, paquete, 0};
            return HttpResponse{404, "", 0};
        });
    }
    void TearDown() override {
        Scene::reset(); // the updater goes before the bridge it speaks to
        os::setInstaller(nullptr);
        Actualizador::SondearSinVentana = false;
        Actualizador::Reiniciar();
        JuegoPrueba::TearDown();
    }

    void ConPuente() {
        guion = std::make_shared<Guionado>();
        os::setInstaller(std::make_unique<PuentePrueba>(guion));
    }
    Actualizador& Arrancar() {
        Actualizador& a = Scene::create("Actualizador").add<Actualizador>();
        Fotogramas(1);
        return a;
    }
    void Manifiesto(int codigo, const std::string& huella = HuellaDe(kPaquete)) {
        std::lock_guard<std::mutex> lock(m);
        manifiesto = R"({"versionCode":)" + std::to_string(codigo) + R"(,"versionName":"5.8","novedades":"Nuevo )" +
                     R"(mapa","url":")" + servidor.httpUrl() + R"(/paquete.apk","sha256":")" + huella + R"("})";
    }
    void Paquete(int estado, const std::string& bytes) {
        std::lock_guard<std::mutex> lock(m);
        estadoPaquete = estado;
        paquete = bytes;
    }
    // Frames (with the wall clock running, for the server's answers) until pred holds; false after 5 s.
    bool Hasta(const std::function<bool()>& pred) {
        auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < fin) {
            Fotogramas(1);
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return pred();
    }
    int Pedidos(const std::string& prefijo) {
        int n = 0;
        for (const HttpRequest& r : servidor.httpRequests())
            if (r.target.rfind(prefijo, 0) == 0) n++;
        return n;
    }
    int Manifiestos() { return Pedidos("/ludomar/apk/morvena2.json?t="); }
    std::string Local() { return Actualizador::RutaLocal(49); }

    loopback::Server servidor;
    std::shared_ptr<Guionado> guion;
    std::mutex m; // guards what the server thread reads below
    std::string manifiesto, paquete = kPaquete;
    int estadoPaquete = 200;
};

TEST_F(ActualizadorPrueba, EnEscritorioUnaVersionNuevaSeAnunciaSinDescargarNiBloquear) {
    Arrancar();
    ASSERT_TRUE(Hasta([] { return Actualizador::Disponible; }));
    EXPECT_EQ(Actualizador::NombreNueva, "5.8");
    EXPECT_EQ(Actualizador::Novedades, "Nuevo mapa");
    EXPECT_EQ(Actualizador::Url, servidor.httpUrl() + "/paquete.apk");
    EXPECT_FALSE(Actualizador::Bloquea());
    ASSERT_TRUE(Juego::Enlaces.ActualizacionObligatoria);
    EXPECT_FALSE(Juego::Enlaces.ActualizacionObligatoria());
    Fotogramas(30);
    EXPECT_EQ(Actualizador::estado, Estado::Nada);
    EXPECT_EQ(Pedidos("/paquete.apk"), 0) << "a platform that cannot install never fetches the package";
    EXPECT_FALSE(std::filesystem::exists(Local()));
    // The query is the time in 100 ns ticks since the year 1, past the Unix epoch's 621355968000000000.
    const std::string t = servidor.httpRequests().front().target;
    const std::string ticks = t.substr(t.find("?t=") + 3);
    ASSERT_EQ(ticks.size(), 18u) << t;
    EXPECT_GT(std::stoll(ticks), 621355968000000000LL + 16000000000000000LL);
}

TEST_F(ActualizadorPrueba, SinNovedadNadaCambiaYLaServidoraPideRevisarYa) {
    Manifiesto(48);
    Arrancar();
    ASSERT_TRUE(Hasta([&] { return Manifiestos() == 1; }));
    Fotogramas(120); // 2 s: the next check is 120 s away
    EXPECT_EQ(Manifiestos(), 1);
    EXPECT_FALSE(Actualizador::Disponible);
    EXPECT_EQ(Actualizador::NombreNueva, "");

    // The match server says a newer build is required: the match ends and the manifest is read at once.
    Manifiesto(49);
    juego->estado = Juego::Estado::Conectando;
    Recibir(R"({"t":"actualiza"})");
    EXPECT_EQ(juego->estado, Juego::Estado::Menu);
    ASSERT_TRUE(Hasta([&] { return Manifiestos() == 2; }));
    ASSERT_TRUE(Hasta([] { return Actualizador::Disponible; }));
}

TEST_F(ActualizadorPrueba, UnPaqueteConOtraHuellaSeBorraYEsUnError) {
    ConPuente();
    Paquete(200, std::string(200000, 'z'));
    Arrancar();
    ASSERT_TRUE(Hasta([] { return Actualizador::estado == Estado::Error; }));
    EXPECT_EQ(Actualizador::Detalle, "Descarga corrupta: se reintentará");
    EXPECT_FALSE(std::filesystem::exists(Local()));
    EXPECT_FALSE(std::filesystem::exists(Local() + ".part"));
    EXPECT_EQ(guion->Cuantas("instalar " + Local()), 0);
    // A known newer build blocks play where the game installs its updates.
    EXPECT_TRUE(Actualizador::Bloquea());
    juego->IniciarSolo();
    EXPECT_EQ(juego->estado, Juego::Estado::Menu);

    // The next check fetches it again, and a good package is kept and verified.
    Paquete(200, kPaquete);
    Actualizador::BuscarAhora();
    ASSERT_TRUE(Hasta([] { return Actualizador::estado != Estado::Error; }));
    ASSERT_TRUE(Hasta([] { return Actualizador::estado != Estado::Descargando; }));
    EXPECT_EQ(Pedidos("/paquete.apk"), 2);
    EXPECT_EQ(Actualizador::Huella(Local()), HuellaDe(kPaquete));
    EXPECT_FLOAT_EQ(Actualizador::Progreso, 1.0f);
}

TEST_F(ActualizadorPrueba, UnaDescargaFallidaSeReintentaEnLaSiguienteRevision) {
    ConPuente();
    guion->puede = true;
    juego->estado = Juego::Estado::Jugando; // ready packages wait for the menu
    Paquete(503, "");
    Arrancar();
    ASSERT_TRUE(Hasta([] { return Actualizador::estado == Estado::Error; }));
    EXPECT_EQ(Actualizador::Detalle, "Descarga fallida: revisa tu conexión");
    EXPECT_FALSE(std::filesystem::exists(Local()));
    EXPECT_FALSE(std::filesystem::exists(Local() + ".part"));

    Paquete(200, kPaquete);
    Actualizador::BuscarAhora();
    ASSERT_TRUE(Hasta([] { return Actualizador::estado == Estado::Lista; }));
    EXPECT_EQ(Manifiestos(), 2);
    EXPECT_EQ(Pedidos("/paquete.apk"), 2);
    Fotogramas(60);
    EXPECT_EQ(Actualizador::estado, Estado::Lista) << "never installed during play";
    EXPECT_EQ(guion->Cuantas("puedeInstalar"), 0);
}

TEST_F(ActualizadorPrueba, AlArrancarBorraLosPaquetesViejosYNoVuelveABajarUnoBueno) {
    ConPuente();
    auto escribir = [](const std::string& nombre, const std::string& bytes) {
        std::ofstream(files::dataPath(nombre), std::ios::binary) << bytes;
    };
    escribir("morvena-47.apk", "viejo");
    escribir("morvena-48.apk.part", "a medias");
    escribir("morvena-49.apk", kPaquete);
    escribir("morvena-x1.apk", "otro");
    escribir("ajustes-morvena.txt", "otro");
    juego->estado = Juego::Estado::Jugando;
    Arrancar();
    EXPECT_FALSE(files::exists(files::dataPath("morvena-47.apk")));
    EXPECT_FALSE(files::exists(files::dataPath("morvena-48.apk.part")));
    EXPECT_TRUE(files::exists(files::dataPath("morvena-x1.apk")));
    EXPECT_TRUE(files::exists(files::dataPath("ajustes-morvena.txt")));
    ASSERT_TRUE(Hasta([] { return Actualizador::estado == Estado::Lista; }));
    EXPECT_EQ(Pedidos("/paquete.apk"), 0) << "the package kept from before has the right digest";
    EXPECT_TRUE(files::exists(Local()));
}

TEST_F(ActualizadorPrueba, InstalaFueraDeLaPartidaConPermisoYOfreceOtraVezTrasCancelar) {
    ConPuente();
    guion->vieja = true;
    guion->fallaPuede = "sin actividad";
    Actualizador& a = Arrancar();
    EXPECT_TRUE(Actualizador::HayVieja);
    ASSERT_TRUE(Hasta([] { return Actualizador::estado == Estado::Permiso; }));
    // The failed call was logged with its method and answered no: the permission is asked for, once.
    EXPECT_GE(Avisos("[Actualizador] puedeInstalar: sin actividad"), 1);
    guion->fallaPuede.clear();
    Fotogramas(30);
    EXPECT_EQ(guion->Cuantas("pedirPermiso"), 1);
    EXPECT_EQ(Actualizador::estado, Estado::Permiso);

    // Allowed: a second later the system installer gets the verified package.
    guion->puede = true;
    Fotogramas(40);
    EXPECT_EQ(Actualizador::estado, Estado::Instalando);
    EXPECT_EQ(guion->Cuantas("instalar " + Local()), 1);
    guion->estado = "confirmar";
    Fotogramas(1);
    EXPECT_EQ(Actualizador::estado, Estado::Confirmar);

    // The user cancels: the reason is shown and the installer comes back 4 s later, but only outside play.
    guion->estado = "error:instalación cancelada";
    juego->estado = Juego::Estado::Jugando;
    Fotogramas(1);
    EXPECT_EQ(Actualizador::estado, Estado::Lista);
    EXPECT_EQ(Actualizador::Detalle, "Instala la actualización para volver al combate");
    EXPECT_EQ(guion->Cuantas("limpiar"), 1);
    Fotogramas(300);
    EXPECT_EQ(guion->Cuantas("instalar " + Local()), 1);
    juego->estado = Juego::Estado::Menu;
    Fotogramas(1);
    EXPECT_EQ(guion->Cuantas("instalar " + Local()), 2);

    // Another failure names its reason; leaving the dialog unfinished offers it again after 1.5 s.
    guion->estado = "error:sin espacio";
    Fotogramas(1);
    EXPECT_EQ(Actualizador::Detalle, "No se pudo instalar (sin espacio)");
    Actualizador::estado = Estado::Confirmar;
    guion->estado.reset();
    a.RecuperarFoco();
    EXPECT_EQ(Actualizador::estado, Estado::Lista);
    Fotogramas(80);
    EXPECT_EQ(guion->Cuantas("instalar " + Local()), 2);
    Fotogramas(20);
    EXPECT_EQ(guion->Cuantas("instalar " + Local()), 3);

    a.QuitarVieja();
    EXPECT_EQ(guion->Cuantas("abrirAjustes com.example.morvena"), 1);
}

} // namespace
