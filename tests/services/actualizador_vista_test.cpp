// The updater as the interface shows it: the overlay's line under the bars while a newer build waits on a
// platform that installs it (and nothing where it does not block), the menu's blocking update screen by
// state, the banner where it does not block and the older-edition panel; pictures at a desktop and a phone
// size.
#include "platform/gui/GuiComponent.h"
#include "platform/os/Installer.h"
#include "platform/util/Image.h"
#include "services/Actualizador.h"
#include "ui/MenuActualiza.h"
#include "ui/PartidaPrueba.h"

#include <cstdlib>

namespace {

// A platform that installs packages; the overlay only asks whether it does.
class Instala final : public os::Installer {
public:
    bool available() const override { return true; }
    Answer isInstalled(const std::string&) override { return {}; }
    Answer openAppSettings(const std::string&) override { return {}; }
    Answer canInstall() override { return {}; }
    Answer requestPermission() override {
        Permisos++;
        return {};
    }
    Answer install(const std::string&) override { return {}; }
    TextAnswer status() override { return {}; }
    Answer clearStatus() override { return {}; }
    static inline int Permisos = 0; // permission requests seen
};

const std::string kLinea = "Versión 5.8 disponible: actualiza al volver al menú";

class LineaActualizacion : public PartidaPrueba {
public:
    void SetUp() override {}
    void TearDown() override {
        if (juego) Cerrar(); // a test skipped before opening has nothing to close
        os::setInstaller(nullptr);
        Actualizador::Reiniciar();
    }
    // A newer build known, on a platform that installs it or not.
    static void Conocida(bool instala) {
        os::setInstaller(instala ? std::make_unique<Instala>() : nullptr);
        Actualizador::Disponible = true;
        Actualizador::NombreNueva = "5.8";
    }
};

TEST_F(LineaActualizacion, SoloMientrasLaActualizacionBloqueaYSinTaparLasArmas) {
    Abrir(1280, 720);
    Solo();
    Conocida(false);
    Pase();
    EXPECT_EQ(Texto(kLinea), nullptr) << "a build that does not block play is not announced in a fight";

    Conocida(true);
    Pase();
    const Gui::DrawRecord* r = Texto(kLinea);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->fontSize, HUDPrueba::estilo(*hud, "pequeno").fontSize);
    // Never over the weapon cards, whose counts it would hide.
    const float s = 720.0f / 1080.0f;
    EXPECT_LE(r->rect.y, 720.0f - 120.0f * s + 0.5f);
    for (const Controles::Rect* c : {&Controles::RGranada, &Controles::RArmaActual, &Controles::RArmaOtra}) {
        ASSERT_GT(c->alto, 0.0f);
        EXPECT_TRUE(r->rect.yMax() <= c->y || r->rect.y >= c->y + c->alto) << c->y;
    }
    // With the cards elsewhere it stands at its own place, 120 px from the bottom, across the screen.
    const Controles::Rect g = Controles::RGranada, a = Controles::RArmaActual, o = Controles::RArmaOtra;
    Controles::RArmaActual.y = Controles::RGranada.y = Controles::RArmaOtra.y = 10.0f;
    Pase();
    Controles::RGranada = g;
    Controles::RArmaActual = a;
    Controles::RArmaOtra = o;
    r = Texto(kLinea);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(Cerca(vec2(r->rect.x, r->rect.y), vec2(0.0f, 720.0f - 120.0f * s)));
    EXPECT_TRUE(Cerca(vec2(r->rect.width, r->rect.height), vec2(1280.0f, 40.0f * s)));
}

TEST_F(LineaActualizacion, FotosEnEscritorioYEnTelefono) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (tests run under Xvfb)";
    const std::string carpeta = std::string(TARVOK_TEST_OUTPUT) + "/actualizador";
    std::filesystem::create_directories(carpeta);
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{2400, 1080}}) {
        Abrir(w, h, true);
        Solo();
        Conocida(true);
        for (int i = 0; i < 3; i++) App::frame();
        ASSERT_NE(Texto(kLinea), nullptr);
        const std::string ruta = carpeta + "/linea_" + std::to_string(w) + "x" + std::to_string(h) + ".png";
        ASSERT_TRUE(App::capture(ruta)) << ruta;
        image::Pixels px = image::loadFile(ruta);
        ASSERT_TRUE(px.valid());
        EXPECT_EQ(px.width, w);
        EXPECT_EQ(px.height, h);
        Cerrar();
        os::setInstaller(nullptr);
        Actualizador::Reiniciar();
    }
    Abrir(640, 360); // TearDown closes one more
}

// The update screens as the menu pass draws them: the blocking one in place of the menu's screens, the
// banner and the older-edition panel over the menu.
struct PantallaActualiza : GuiComponent {
    HUD* hud = nullptr;
    bool vieja = false;
    void onGui() override {
        hud->Estilos();
        const float w = static_cast<float>(Gui::screenWidth()), h = static_cast<float>(Gui::screenHeight());
        if (!Actualizador::Bloquea()) hud->Menu(w, h);
        const MenuActualiza::Estilos e{HUDPrueba::estilo(*hud, "grande"), HUDPrueba::estilo(*hud, "normal"),
                                       HUDPrueba::estilo(*hud, "pequeno")};
        if (vieja)
            MenuActualiza::VersionVieja(*hud, e, w);
        else
            MenuActualiza::Actualizacion(*hud, e, w, h);
    }
};

class PantallaActualizacion : public LineaActualizacion {
public:
    void Preparar(int w, int h, bool ventana) {
        Abrir(w, h, ventana);
        hud->setEnabled(false);
        pantalla = &Scene::create("Pantalla").add<PantallaActualiza>();
        pantalla->hud = hud;
        Conocida(true);
        Actualizador::Novedades = "Nuevo mapa del glaciar, dos armas y mejoras de rendimiento";
        actualizador = &Scene::create("Actualizador").add<Actualizador>();
        Instala::Permisos = 0;
    }
    PantallaActualiza* pantalla = nullptr;
    Actualizador* actualizador = nullptr;
};

TEST_F(PantallaActualizacion, CadaEstadoTieneSuLineaYSuBoton) {
    Preparar(1280, 720, false);
    using E = Actualizador::Estado;
    struct Caso {
        E estado;
        std::string linea, boton;
    };
    Actualizador::Detalle = "Descarga fallida: revisa tu conexión";
    const Caso casos[] = {
        {E::Nada, "Preparando…", ""},
        {E::Descargando, "Descargando…  46%", ""},
        {E::Lista, "Lista para instalar", "INSTALAR AHORA"},
        {E::Permiso, "Permite que Tarvok: Royale instale sus actualizaciones (solo esta vez) y vuelve al juego",
         "PERMITIR"},
        {E::Instalando, "Instalando…  el juego se volverá a abrir solo", ""},
        {E::Confirmar, "Toca ACTUALIZAR en la ventana de Android para volver al combate", ""},
        {E::Error, "Descarga fallida: revisa tu conexión", "REINTENTAR"},
    };
    Actualizador::Progreso = 0.455f;
    for (const Caso& c : casos) {
        Actualizador::estado = c.estado;
        Pase();
        EXPECT_NE(Texto("ACTUALIZACIÓN OBLIGATORIA"), nullptr);
        EXPECT_NE(Texto("Versión 5.8  ·  tienes la 5.7"), nullptr);
        EXPECT_NE(Texto("Nuevo mapa del glaciar, dos armas y mejoras de rendimiento"), nullptr);
        EXPECT_NE(Texto(c.linea), nullptr) << static_cast<int>(c.estado);
        for (const char* b : {"INSTALAR AHORA", "PERMITIR", "REINTENTAR"})
            EXPECT_EQ(Texto(b) != nullptr, c.boton == b) << static_cast<int>(c.estado) << " " << b;
        // In Lista a failure of the installer stays readable under the bar; elsewhere it is the status itself.
        const bool detalleAparte = c.estado == E::Lista;
        int vistos = 0;
        for (const auto& r : Gui::records())
            if (r.kind == Gui::DrawRecord::Kind::Text && r.text == *Actualizador::Detalle) vistos++;
        EXPECT_EQ(vistos > 0, detalleAparte || c.estado == E::Error) << static_cast<int>(c.estado);
    }

    // The permission button asks the platform again.
    Actualizador::estado = E::Permiso;
    Pase();
    const Gui::DrawRecord* permitir = Texto("PERMITIR");
    ASSERT_NE(permitir, nullptr);
    const vec2 p = permitir->rect.center();
    Pase([p] {
        Input::moveMouse(p, vec2(0.0f));
        Input::pressMouse(MouseButton::Left, p);
        Input::releaseMouse(MouseButton::Left, p);
    });
    EXPECT_EQ(Instala::Permisos, 1);

    // Where nothing blocks, only the banner with its download button.
    os::setInstaller(nullptr);
    Pase();
    EXPECT_EQ(Texto("ACTUALIZACIÓN OBLIGATORIA"), nullptr);
    const Gui::DrawRecord* aviso = Texto("Versión 5.8 disponible");
    ASSERT_NE(aviso, nullptr);
    EXPECT_TRUE(
        Cerca(vec2(aviso->rect.x, aviso->rect.y), vec2(1280.0f - 560.0f * 720.0f / 1080.0f, 40.0f * 720.0f / 1080.0f)));
    EXPECT_NE(Texto("DESCARGAR"), nullptr);
    EXPECT_NE(Texto("DEFENSA EN SOLITARIO"), nullptr) << "the menu stays usable under the banner";
}

TEST_F(PantallaActualizacion, FotosDeLasPantallasDeActualizacion) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (tests run under Xvfb)";
    const std::string carpeta = std::string(TARVOK_TEST_OUTPUT) + "/actualizador";
    std::filesystem::create_directories(carpeta);
    struct Foto {
        const char* nombre;
        std::function<void()> preparar;
    };
    const std::vector<Foto> fotos = {
        {"bloqueo",
         [] {
             Actualizador::estado = Actualizador::Estado::Descargando;
             Actualizador::Progreso = 0.46f;
         }},
        {"instalar_error",
         [] {
             Actualizador::estado = Actualizador::Estado::Lista;
             Actualizador::Detalle = "No se pudo instalar (sin espacio)";
         }},
        {"aviso_escritorio", [] { os::setInstaller(nullptr); }},
        {"version_vieja",
         [this] {
             os::setInstaller(nullptr);
             pantalla->vieja = true;
         }},
    };
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{2400, 1080}}) {
        for (const Foto& f : fotos) {
            Preparar(w, h, true);
            f.preparar();
            for (int i = 0; i < 3; i++) App::frame();
            const std::string ruta =
                carpeta + "/" + f.nombre + "_" + std::to_string(w) + "x" + std::to_string(h) + ".png";
            ASSERT_TRUE(App::capture(ruta)) << ruta;
            image::Pixels px = image::loadFile(ruta);
            ASSERT_TRUE(px.valid());
            EXPECT_EQ(px.width, w);
            Cerrar();
            os::setInstaller(nullptr);
            Actualizador::Reiniciar();
        }
    }
    Abrir(640, 360); // TearDown closes one more
}

} // namespace
