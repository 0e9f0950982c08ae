// Pictures of the match screens over the real valley through a real window at 1280x720 and a phone's
// 2400x1080: connecting, the briefing, pause online and offline, defeat in Solo and in a mission, and the
// mission accomplished. The pictures go to the test output for a person to look at; the test checks that
// every text and control of each screen lies on the screen at both sizes.
#include "ui/MenusPrueba.h"
#include "world/Bioma.h"

#include <cstdlib>

namespace {

struct Tamano {
    int ancho, alto;
};

class CapturasMenus : public MenusJuego, public ::testing::WithParamInterface<Tamano> {
public:
    void SetUp() override {}
    void TearDown() override {
        if (juego) Cerrar();
    }
};

// A campaign of the five worlds for the mission screens, on its `indice` mission.
void Campana(int indice, bool informe, bool cumplida, bool* activa) {
    HUD::Campana.Misiones = [] {
        std::vector<HUD::Mision> m;
        for (const Bioma* b : Bioma::Todos())
            m.push_back({b, "Activa las balizas y destruye los generadores alienígenas antes de que lleguen refuerzos.",
                         "activar tres balizas"});
        return m;
    };
    HUD::Campana.Indice = [indice] { return indice; };
    HUD::Campana.EnInforme = [informe] { return informe; };
    HUD::Campana.Cumplida = [cumplida] { return cumplida; };
    HUD::Campana.Duracion = [] { return 754.4f; };
    HUD::Campana.Desbloqueadas = [indice] { return indice + 1; };
    *activa = true;
}

TEST_P(CapturasMenus, EveryMatchScreenLiesOnTheScreenAtEverySize) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (tests run under Xvfb)";
    const Tamano t = GetParam();
    Abrir(t.ancho, t.alto, true, true);
    if (App::width() != t.ancho || App::height() != t.alto)
        GTEST_SKIP() << "the screen cannot hold the window (xvfb-run -s \"-screen 0 2400x1080x24\")";
    const std::string carpeta = std::string(TARVOK_TEST_OUTPUT) + "/menus";
    std::filesystem::create_directories(carpeta);
    bool mision = false;
    Juego::Enlaces.CampanaActiva = [&mision] { return mision; };

    struct Escena {
        const char* nombre;
        std::function<void()> preparar;
    };
    const std::vector<Escena> escenas = {
        {"principal", [] {}},
        {"conectando",
         [&] {
             juego->modo = Modo::Batalla;
             juego->CambiarEstado(Juego::Estado::Conectando);
         }},
        {"pausa_solo",
         [&] {
             juego->IniciarSolo();
             juego->Pausar();
         }},
        {"pausa_en_linea",
         [&] {
             juego->EmpezarModo(Modo::Todos);
             juego->CambiarEstado(Juego::Estado::Pausa);
         }},
        {"derrota_solo",
         [&] {
             juego->IniciarSolo();
             juego->oleada = 7;
             juego->bajas = 41;
             juego->puntos = 28450;
             juego->Derrota();
             juego->NuevoRecord = true;
         }},
        {"informe",
         [&] {
             Campana(1, true, false, &mision);
             juego->IniciarSolo();
         }},
        {"derrota_mision",
         [&] {
             Campana(2, false, false, &mision);
             juego->IniciarSolo();
             juego->Derrota();
         }},
        {"cumplida",
         [&] {
             Campana(0, false, true, &mision);
             juego->IniciarSolo();
         }},
        {"campana_completada",
         [&] {
             Campana(4, false, true, &mision);
             juego->IniciarSolo();
         }},
    };
    for (const Escena& e : escenas) {
        SCOPED_TRACE(e.nombre);
        juego->IrAlMenu();
        mision = false;
        HUD::Campana = {};
        e.preparar();
        for (int i = 0; i < 2; i++) Fotograma();
        const float w = static_cast<float>(t.ancho), h = static_cast<float>(t.alto);
        // A full-width line's shadow or glow stands a few pixels past the edge.
        const float m = 1.0f + 5.0f * h / 1080.0f;
        int vistos = 0;
        for (const auto& r : Gui::records()) {
            if (r.kind != Gui::DrawRecord::Kind::Text) continue;
            vistos++;
            EXPECT_GE(r.rect.x, -m) << r.text;
            EXPECT_GE(r.rect.y, -m) << r.text;
            EXPECT_LE(r.rect.xMax(), w + m) << r.text;
            EXPECT_LE(r.rect.yMax(), h + m) << r.text;
        }
        EXPECT_GT(vistos, 2);
        std::string ruta =
            carpeta + "/" + e.nombre + "_" + std::to_string(t.ancho) + "x" + std::to_string(t.alto) + ".png";
        EXPECT_TRUE(App::capture(ruta));
    }
}

INSTANTIATE_TEST_SUITE_P(Tamanos, CapturasMenus, ::testing::Values(Tamano{1280, 720}, Tamano{2400, 1080}),
                         [](const ::testing::TestParamInfo<Tamano>& i) {
                             return std::to_string(i.param.ancho) + "x" + std::to_string(i.param.alto);
                         });

} // namespace
