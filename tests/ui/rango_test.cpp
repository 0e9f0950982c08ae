// Ranks: level names and ranks, the settings each rank unlocks and how they are stored, a damaged stored
// level, and the insignia's textures and marks. Headless; the GUI records what the insignia draws.
#include "platform/app/App.h"
#include "platform/gui/Gui.h"
#include "platform/gui/GuiComponent.h"
#include "platform/input/Input.h"
#include "platform/render/Texture.h"
#include "platform/scene/Scene.h"
#include "platform/store/Settings.h"
#include "player/Controles.h"
#include "player/Jugador.h"
#include "ui/Rango.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

namespace {

// Runs whatever function a test gives it during the GUI pass, so drawing code such as the insignia
// is called from inside a real frame. With no function set it draws nothing.
struct Dibujo : GuiComponent {
    std::function<void()> fn;
    void onGui() override {
        if (fn) fn();
    }
};

class RangoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id gives each running test program its own folder, so two at once do not
        // share a settings file.
        dir = std::filesystem::temp_directory_path() / ("tarvok-rango-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        AppConfig cfg;
        cfg.headless = true;
        cfg.dataDir = dir.string();
        ASSERT_TRUE(App::init(cfg));
        Settings::open((dir / "ajustes.json").string());
        Settings::store().clear();
        // The current profile is static and outranks the stored level, so one left by an earlier
        // test would hide the level a test stores.
        Rango::Olvidar();
    }
    void TearDown() override {
        Rango::Olvidar();
        // These statics are changed when rank settings are applied, so they go back to neutral for
        // the tests that follow.
        Controles::TamanoBotones = 1.0f;
        Jugador::SensibilidadMira = 1.0f;
        Scene::reset();
        App::shutdown();
        // Last, once the application that used the folder has been shut down.
        std::filesystem::remove_all(dir);
    }
    // Writes the stored level only. It counts as long as no profile has been fixed with
    // FijarActual.
    static void Nivel(int n) { Settings::setInt(Rango::ClaveNivel, n); }
    std::filesystem::path dir;
};

TEST_F(RangoTest, LevelsNameTheirRankAndDivision) {
    struct Caso {
        int nivel;
        const char* nombre;
        int rango;
    };
    // Three levels make a rank: 4 is rank 1 with remainder 1, Plata II, and 17 is rank 5 with
    // remainder 2, Élite III. From 18 on everything is Leyenda without a division, and a negative
    // level has no name but still gives rank 0.
    const Caso casos[] = {{0, "Bronce I", 0}, {4, "Plata II", 1}, {8, "Oro III", 2}, {17, "Élite III", 5},
                          {18, "Leyenda", 6}, {40, "Leyenda", 6}, {-1, "", 0},       {-3, "", 0}};
    for (const Caso& c : casos) {
        EXPECT_EQ(Rango::Nombre(c.nivel), c.nombre) << c.nivel;
        EXPECT_EQ(Rango::RangoDe(c.nivel), c.rango) << c.nivel;
    }
    EXPECT_FALSE(Rango::ApodoConColor(14));
    EXPECT_TRUE(Rango::ApodoConColor(15));
    EXPECT_FALSE(Rango::ApodoConColor(-1));
}

TEST_F(RangoTest, SettingsApplyOnlyFromTheirRankAndAreStoredFolded) {
    // Both choices are stored before the rank allows them. They stay in the settings and take
    // effect once the level is reached, with nothing to store again.
    Settings::setFloat(Rango::ClaveSensMira, 1.6f);
    Settings::setInt(Rango::ClaveReticula, 2);
    Nivel(2);
    EXPECT_FLOAT_EQ(Rango::SensMira(), 1.0f);
    Nivel(5); // Plata: sensitivity, not yet the crosshair style
    EXPECT_FLOAT_EQ(Rango::SensMira(), 1.6f);
    EXPECT_EQ(Rango::Reticula(), 0);
    Nivel(6);
    EXPECT_EQ(Rango::Reticula(), 2);

    // Writing folds the index over four styles, so 5 becomes 1. Reading a stored value that is out
    // of range limits it instead: the 9 below gives the last style, 3, and not the 1 that folding
    // would give.
    Rango::FijarReticula(5);
    EXPECT_EQ(Settings::getInt(Rango::ClaveReticula), 1);
    Settings::setInt(Rango::ClaveReticula, 9);
    EXPECT_EQ(Rango::Reticula(), 3);
    // Folding also works backwards: one before the first of five colours is the last, 4. It is
    // stored although the rank does not yet let it show.
    Rango::FijarColorReticula(-1);
    EXPECT_EQ(Settings::getInt(Rango::ClaveColorReticula), 4);
    EXPECT_EQ(Rango::ColorReticula(), 0) << "crosshair colours need Diamante";

    // Unlike the indices, the sensitivity does not wrap here: it stops at 2.0 and 0.4.
    Rango::FijarSensMira(3.0f);
    EXPECT_FLOAT_EQ(Settings::getFloat(Rango::ClaveSensMira), 2.0f);
    Rango::FijarSensMira(0.1f);
    EXPECT_FLOAT_EQ(Settings::getFloat(Rango::ClaveSensMira), 0.4f);
    EXPECT_FLOAT_EQ(Jugador::SensibilidadMira, 0.4f) << "a change applies to the aim at once";

    Rango::FijarTamanoIndice(6);
    EXPECT_EQ(Rango::TamanoIndice(), 2);
    EXPECT_FLOAT_EQ(Rango::TamanoBotones(), 1.0f) << "button size needs Platino";
    Nivel(9);
    // The level was written straight into the settings, so Aplicar is needed to carry the newly
    // unlocked size over to Controles.
    Rango::Aplicar();
    EXPECT_FLOAT_EQ(Rango::TamanoBotones(), 1.25f);
    EXPECT_FLOAT_EQ(Controles::TamanoBotones, 1.25f);
}

TEST_F(RangoTest, TheProfileOverridesTheStoredLevelAndIsStored) {
    Nivel(3);
    Rango::Info info;
    info.nivel = 12;
    info.xp = 9100;
    Rango::FijarActual(info);
    EXPECT_EQ(Rango::Nivel(), 12);
    EXPECT_TRUE(Rango::Tiene(Rango::Diamante));
    EXPECT_EQ(Settings::getInt(Rango::ClaveNivel), 12);
    EXPECT_EQ(Settings::getInt(Rango::ClaveXp), 9100);
    // Drops the profile but not what it stored. The level is therefore 12 and not the 3 set at the
    // start, which the profile had overwritten.
    Rango::Olvidar();
    EXPECT_EQ(Rango::Nivel(), 12) << "the stored level stands in until the next profile";
}

TEST_F(RangoTest, ADamagedStoredLevelCountsAsTheFirstAndTouchesNothingElse) {
    Settings::setFloat(Rango::ClaveSensMira, 1.3f);
    Settings::setString("apodo", "José_7");
    struct Caso {
        const char* que;
        std::function<void()> poner;
    };
    // Each case overwrites the same key with another kind of damage. The float is not cut down to
    // 7, which would be Oro, and the huge number does not count as Leyenda although Nombre accepts
    // levels above 18.
    const Caso casos[] = {
        {"text", [] { Settings::setString(Rango::ClaveNivel, "¿doce?"); }},
        {"float", [] { Settings::setFloat(Rango::ClaveNivel, 7.5f); }},
        {"negative", [] { Settings::setInt(Rango::ClaveNivel, -40); }},
        {"huge", [] { Settings::setInt(Rango::ClaveNivel, 2000000000); }},
    };
    for (const Caso& c : casos) {
        c.poner();
        EXPECT_EQ(Rango::Nivel(), 0) << c.que;
        EXPECT_EQ(Rango::Nombre(Rango::Nivel()), "Bronce I") << c.que;
        EXPECT_FLOAT_EQ(Rango::SensMira(), 1.0f) << c.que;
        // Level 0 locks the sensitivity, so it reads as 1.0 while the stored 1.3 stays untouched.
        EXPECT_FLOAT_EQ(Settings::getFloat(Rango::ClaveSensMira), 1.3f) << c.que;
        EXPECT_EQ(Settings::getString("apodo"), "José_7") << c.que;
    }
}

TEST_F(RangoTest, LeyendaCyclesItsColourAndTheOthersKeepTheirs) {
    EXPECT_EQ(Rango::ColorDe(2), vec4(1.0f, 0.78f, 0.22f, 1.0f));
    vec4 c = Rango::ColorDe(6);
    // The hue keeps changing, so only the largest and smallest channels can be checked. With value
    // 1 they are 1 and 1 - 0.45 = 0.55 at any hue.
    float alto = std::max({c.x, c.y, c.z}), bajo = std::min({c.x, c.y, c.z});
    EXPECT_NEAR(alto, 1.0f, 1e-4f);
    EXPECT_NEAR(bajo, 0.55f, 1e-3f) << "value 1 and saturation 0.45";
}

TEST_F(RangoTest, TheShieldHasClearCornersAndSoftEdges) {
    auto t = Rango::Escudo();
    ASSERT_EQ(t->width(), 128);
    const auto& px = t->pixels();
    // Four bytes per pixel with alpha last: the pixel at (64, 64) has its alpha at (64 × 128 + 64)
    // × 4 + 3 = 33027.
    auto alfa = [&](int x, int fila) { return px[(static_cast<size_t>(fila) * 128 + static_cast<size_t>(x)) * 4 + 3]; };
    for (auto [x, y] : {std::pair{0, 0}, {127, 0}, {0, 127}, {127, 127}}) EXPECT_EQ(alfa(x, y), 0);
    EXPECT_EQ(alfa(64, 64), 255);
    bool intermedio = false;
    for (int y = 0; y < 128; y++) {
        for (int x = 0; x < 128; x++) {
            uint8_t a = alfa(x, y);
            // The allowed values are the quarters of 255 rounded down: 0, 63, 127, 191 and 255.
            ASSERT_TRUE(a == 0 || a == 63 || a == 127 || a == 191 || a == 255) << int(a);
            if (a > 0 && a < 255) intermedio = true;
        }
    }
    EXPECT_TRUE(intermedio) << "the slanted edges take intermediate alphas";
    // The height grows upwards in these coordinates: near the top at 0.95 there is a point of the
    // star, while 0.05 lies below it.
    EXPECT_TRUE(Rango::DentroEstrella(0.5f, 0.95f)) << "one point straight up";
    EXPECT_FALSE(Rango::DentroEstrella(0.5f, 0.05f));
    EXPECT_TRUE(Rango::DentroChevron(0.5f, 0.25f));
}

TEST_F(RangoTest, TheInsigniaShowsChevronsByDivisionAndTheStarForLeyenda) {
    Gui::setRecording(true);
    Dibujo& d = Scene::create("Prueba").add<Dibujo>();
    // Draws the insignia of one level in a single frame and counts the records that use the given
    // texture. Textures are compared by address, so each getter has to return the same object on
    // every call. The level is captured by value because the function stays in the component after
    // this call returns.
    auto contar = [&](int nivel, const Texture* t) {
        d.fn = [nivel] { Rango::Insignia({100.0f, 100.0f, 140.0f, 140.0f}, nivel, 1.0f); };
        Input::beginFrame();
        Gui::frame();
        int n = 0;
        for (const auto& r : Gui::records())
            if (r.kind == Gui::DrawRecord::Kind::Texture && r.texture == t) n++;
        return n;
    };
    // The number of chevrons is the remainder of level / 3 plus one: 4 gives 2, 0 gives 1 and 8
    // gives 3. Level 18 shows the star instead, and -1 draws no shield.
    EXPECT_EQ(contar(4, Rango::Chevron().get()), 2);
    EXPECT_EQ(contar(0, Rango::Chevron().get()), 1);
    EXPECT_EQ(contar(8, Rango::Chevron().get()), 3);
    EXPECT_EQ(contar(18, Rango::Chevron().get()), 0);
    EXPECT_EQ(contar(18, Rango::Estrella().get()), 1);
    EXPECT_EQ(contar(18, Rango::Escudo().get()), 2) << "the dark backing and the shield";
    EXPECT_EQ(contar(-1, Rango::Escudo().get()), 0);
    // Recording is a global switch, so it is turned off again for the tests that follow.
    Gui::setRecording(false);
}

} // namespace
