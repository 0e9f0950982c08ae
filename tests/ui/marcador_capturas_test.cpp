// Pictures of the scoreboard over the real valley through a real window at 1280x720, 1920x1080 and a
// phone's 2400x1080: free-for-all, capture the flag, the end-of-round board with experience, the report
// dialog, and the voice box with the talk button lit. The pictures go to the test output for a person to
// look at; the test checks that the panel's top line stands where the layout puts it at every size.
#include "PartidaPrueba.h"
#include "platform/util/Image.h"
#include "services/Voz.h"
#include "ui/Marcador.h"

#include <cstdlib>

namespace {

// A window size in pixels. The height sets the layout's scale, while the width moves the centre
// the panel is measured from.
struct Pantalla {
    int ancho, alto;
};

// The window needs the size from GetParam and a display, so SetUp stays empty and the test body
// opens the game itself. TearDown closes it only if there is a game, which covers a test skipped
// before Abrir.
class MarcadorCapturas : public PartidaPrueba, public ::testing::WithParamInterface<Pantalla> {
public:
    void SetUp() override {}
    void TearDown() override {
        if (juego) Cerrar();
    }
};

// Builds one scoreboard row; a team of -1 stands for a mode without sides.
FilaMarcador Fila(const std::string& apodo, int bajas, int muertes, int puntos, int color, int equipo = -1,
                  bool bot = false) {
    FilaMarcador f;
    f.Apodo = apodo;
    f.Bajas = bajas;
    f.Muertes = muertes;
    f.Puntos = puntos;
    f.Color = color;
    f.Equipo = equipo;
    f.Bot = bot;
    return f;
}

// One picture: the match to start, the state to put into it and what the panel should measure.
// filas has to equal the number of rows preparar leaves in the scoreboard, and fin and xp have to
// match the blocks it switches on, because the expected panel height is worked out from these
// three.
struct Escena {
    const char* nombre;
    Juego::Modo modo;
    int equipo;
    std::function<void(PartidaPrueba&)> preparar; // before every frame
    int filas;                                    // rows the panel lists, or 0 for no panel
    bool fin = false, xp = false;
};

std::vector<Escena> Escenas() {
    // Shared by three scenes. Row 1 is the local player, so its fields are edited in place and the
    // nickname set by the match stays; rows 2 to 5 are replaced whole, which makes the five rows
    // those scenes declare.
    auto todos = [](PartidaPrueba& p) {
        auto& m = p.juego->Marcador;
        m[1].Bajas = 6;
        m[1].Muertes = 2;
        m[1].Color = 2;
        m[2] = Fila("Halcón", 11, 3, 0, 1);
        m[3] = Fila("Bot_Cuervo", 4, 7, 0, 4, -1, true);
        m[4] = Fila("Lince", 9, 5, 0, 5);
        m[5] = Fila("Oso_Pardo", 2, 9, 0, 3);
        p.juego->RangoDe = {{1, 4}, {2, 16}, {3, 0}, {4, 19}, {5, 8}};
        Voz::Silenciar("Oso_Pardo", true);
    };
    return {
        {"tabla_todos", Juego::Modo::Todos, -1,
         [=](PartidaPrueba& p) {
             todos(p);
             p.juego->MostrarTabla = true;
         },
         5},
        {"tabla_bandera", Juego::Modo::Bandera, 1,
         [](PartidaPrueba& p) {
             auto& m = p.juego->Marcador;
             m[1].Puntos = 1250;
             m[1].Bajas = 5;
             m[1].Equipo = 1;
             m[2] = Fila("Puma", 7, 2, 2400, 1, 1);
             m[3] = Fila("Bot_Zorro", 3, 4, 600, 6, 0, true);
             m[4] = Fila("Gavilán", 6, 3, 1900, 0, 0);
             m[5] = Fila("Bot_Lobo", 1, 6, 150, 7, 1, true);
             m[6] = Fila("Tejón", 4, 4, 1100, 5, 0);
             p.juego->RangoDe = {{1, 10}, {2, 13}, {4, 2}, {6, 6}};
             p.juego->MostrarTabla = true;
         },
         6},
        {"fin_ronda", Juego::Modo::Todos, -1,
         [=](PartidaPrueba& p) {
             todos(p);
             p.juego->FinTitulo = "¡VICTORIA DE HALCÓN!";
             p.juego->FinTexto = "Halcón lideró la operación con 11 bajas";
             // This runs before several frames, so the deadline is set again only once it has
             // passed. Setting it unconditionally would restart the countdown on each call.
             if (p.juego->FinHasta < Time::now()) p.juego->FinHasta = Time::now() + 9.5f;
             MsgXp xp;
             xp.ganada = 185;
             xp.nombre = "Plata II";
             xp.nivel = 4;
             // 420 of 700 fills the progress bar to 60 percent.
             xp.xpNivel = 420;
             xp.xpTramo = 700;
             p.juego->UltimaXp = xp;
         },
         5, true, true},
        {"reportar", Juego::Modo::Todos, -1,
         [=](PartidaPrueba& p) {
             todos(p);
             p.juego->MostrarTabla = true;
         },
         5},
        {"voz", Juego::Modo::Coop, -1,
         [](PartidaPrueba& p) {
             p.juego->Marcador[2] = Fila("Halcón", 0, 0, 0, 1);
             p.juego->Marcador[3] = Fila("Lince", 0, 0, 0, 5);
             Input::setMobile(true);
             Voz::Microfono = true;
             Voz::Hablando = true;
             Voz::Activada = true;
             if (Voz::I) {
                 // Speakers 2 and 3 are the two rows added above, so the voice box has nicknames
                 // to show.
                 Voz::I->Recibir(2, "gICAgICAgIA=");
                 Voz::I->Recibir(3, "gICAgICAgIA=");
             }
         },
         0},
    };
}

TEST_P(MarcadorCapturas, TheBoardsAndTheVoiceIndicatorsAtEveryScreenSize) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (tests run under Xvfb)";
    const Pantalla p = GetParam();
    Abrir(p.ancho, p.alto, true);
    // The sample positions below are computed from the requested size, so a window the system made
    // smaller would be measured in the wrong place.
    if (App::width() != p.ancho || App::height() != p.alto)
        GTEST_SKIP() << "the screen cannot hold a " << p.ancho << "x" << p.alto << " window";
    Scene::create("Voz").add<Voz>();
    // The layout is written for a height of 1080 and scaled by height alone: 720 gives 0.667, and
    // 2400x1080 gives 1 in spite of its width.
    const float s = static_cast<float>(p.alto) / 1080.0f;
    const std::string carpeta = std::string(TARVOK_TEST_OUTPUT) + "/marcador";
    std::filesystem::create_directories(carpeta);

    for (const Escena& e : Escenas()) {
        SCOPED_TRACE(e.nombre);
        // One game serves the whole list of scenes, so what an earlier one switched on is cleared
        // here first. Without this the title and experience of fin_ronda would still be set in
        // reportar.
        juego->IrAlMenu();
        juego->MensajeHasta = 0.0f;
        juego->MostrarTabla = false;
        juego->FinTitulo.reset();
        juego->UltimaXp.reset();
        Input::setMobile(false);
        Voz::Hablando = false;
        EnLinea(e.modo, e.equipo);
        Colocar(20.0f, 30.0f, 200.0f);
        // The state is laid down again before each frame, so the picture shows it even if the
        // running match has changed a figure in between.
        for (int i = 0; i < 3; i++) {
            e.preparar(*this);
            App::frame();
        }
        if (std::string(e.nombre) == "reportar") {
            // Open the dialog with the row's own button, as a player does.
            Pase();
            const Gui::DrawRecord* boton = nullptr;
            for (const auto& r : Gui::records())
                if (r.kind == Gui::DrawRecord::Kind::Text && r.text == "REPORTAR") boton = &r;
            ASSERT_NE(boton, nullptr);
            // The centre is copied out because boton points into the records of the last frame,
            // and the next Pase draws new ones.
            vec2 c = boton->rect.center();
            Pase([c] { Input::pressMouse(MouseButton::Left, c); });
            Pase([c] { Input::releaseMouse(MouseButton::Left, c); });
            e.preparar(*this);
            App::frame();
        }
        std::string ruta =
            carpeta + "/" + e.nombre + "_" + std::to_string(p.ancho) + "x" + std::to_string(p.alto) + ".png";
        ASSERT_TRUE(App::capture(ruta));
        image::Pixels px = image::loadFile(ruta);
        ASSERT_TRUE(px.valid());
        // A scene without a panel is done once its picture has been written and read back.
        if (e.filas == 0) continue;

        // The panel's cyan top line, 3 px high, centred on the screen; sampled on its left part, which the
        // report dialog leaves uncovered.
        float alto = Marcador::Alto(static_cast<size_t>(e.filas), e.fin, e.xp) * s;
        // One scaled pixel below the top edge is the middle of the 3 px line. Five rows at 1080
        // make a panel 5 * 52 + 156 = 416 high, so y is (1080 - 416) / 2 + 1 = 333.
        int y = static_cast<int>((static_cast<float>(p.alto) - alto) / 2.0f + 1.0f * s);
        int cian = 0;
        for (int i = 0; i <= 12; i++) {
            // Thirteen samples run from 690 to 450 units left of the centre in steps of 20. The
            // panel is 1400 wide, so the first lies 10 units inside its left edge.
            float x = static_cast<float>(p.ancho) / 2.0f - (690.0f - 20.0f * static_cast<float>(i)) * s;
            const uint8_t* q = px.at(static_cast<int>(x), y);
            // Cyan means strong blue and green with less red; the limit on red keeps white from
            // passing.
            cian += (q[2] > 180 && q[1] > 150 && q[0] < 170) ? 1 : 0;
        }
        // One of the thirteen samples may miss.
        EXPECT_GE(cian, 12) << "top line at y " << y;
    }
    // These voice settings are static and outlive the game, so they are put back for the tests
    // that follow.
    Voz::Microfono = false;
    Voz::Hablando = false;
    Voz::Silenciar("Oso_Pardo", false);
}

INSTANTIATE_TEST_SUITE_P(Pantallas, MarcadorCapturas,
                         ::testing::Values(Pantalla{1280, 720}, Pantalla{1920, 1080}, Pantalla{2400, 1080}),
                         [](const ::testing::TestParamInfo<Pantalla>& i) {
                             // Gives suffixes such as 1280x720; googletest accepts only letters,
                             // digits and underscores in a parameter name.
                             return std::to_string(i.param.ancho) + "x" + std::to_string(i.param.alto);
                         });

} // namespace
