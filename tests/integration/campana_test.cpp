// The first mission played from a fresh data folder through the menus, as a player does it: the campaign
// list with the later missions locked, the briefing, deployment, three waves (their aliens fall to hits
// dealt through their Blanco, as the player's weapons deal them), the extraction reached on foot with the
// keyboard, the accomplished screen, and the second mission open in the list and on disk afterwards.
#include "ui/MenusPrueba.h"

#include "actors/Enemigo.h"
#include "game/Campana.h"
#include "platform/scene/Time.h"
#include "platform/util/Json.h"
#include "player/Jugador.h"
#include "world/Bioma.h"

#include <fstream>

namespace {

class CampanaMenus : public MenusJuego {
public:
    void SetUp() override {
        MenusJuego::SetUp();
        Campana::Enlazar(HUD::Campana);
    }
    void TearDown() override {
        Time::setScale(1.0f);
        MenusJuego::TearDown();
    }
    std::vector<std::string> Mision() const {
        std::vector<std::string> out;
        std::ifstream in(dir / "registro.jsonl");
        for (std::string l; std::getline(in, l);)
            if (auto j = json::parse(l); j && (*j)["ev"] == "mision") out.push_back((*j)["que"].get<std::string>());
        return out;
    }
};

TEST_F(CampanaMenus, TheFirstMissionIsCompletedThroughTheMenusAndOpensTheSecond) {
    const std::string valle = Bioma::Valle().Nombre, desierto = Bioma::Desierto().Nombre;
    ASSERT_TRUE(Elegir("CAMPAÑA", Dispositivo::Raton));
    Fotograma();
    ASSERT_NE(Texto("1 · " + valle), nullptr);
    ASSERT_NE(Texto("2 · BLOQUEADA"), nullptr);
    // A locked one is refused with the reason.
    ASSERT_TRUE(Elegir("2 · BLOQUEADA", Dispositivo::Raton));
    EXPECT_EQ(juego->AvisoTexto, "Cumple la misión anterior para desbloquearla");
    EXPECT_FALSE(Campana::Activa());

    ASSERT_TRUE(Elegir("1 · " + valle, Dispositivo::Raton));
    Fotograma();
    ASSERT_TRUE(Campana::Activa());
    ASSERT_NE(Texto("MISIÓN 1 DE 5"), nullptr);
    // While the briefing is up the controls wait: Tab opens no scoreboard.
    Fotograma([] { Input::pressKey(Key::Tab); });
    Fotograma([] { Input::releaseKey(Key::Tab); });
    EXPECT_FALSE(juego->MostrarTabla);
    ASSERT_TRUE(Elegir("DESPLEGAR", Dispositivo::Raton));
    Fotograma();
    ASSERT_EQ(Campana::I->fase, Campana::Fase::Jugando);
    EXPECT_EQ(Time::scale(), 1.0f);

    // Three waves, each alien felled as it comes; the overlay shows the mission and its objective.
    bool lineaVista = false;
    for (int i = 0; i < 60 * 60 && Campana::I->Etapa() == 0; i++) {
        Fotograma();
        lineaVista |= Texto("MISIÓN 1 · " + valle) && Empieza("Resiste el asalto · oleada ");
        std::vector<Enemigo*> vivos = Enemigo::Todos();
        for (Enemigo* e : vivos) Blanco::Herir(*e, 5000.0f, e->Centro(), 0, false);
        Jugador::I->Vida = Jugador::VidaMax;
    }
    EXPECT_TRUE(lineaVista);
    ASSERT_EQ(Campana::I->Etapa(), 1);
    EXPECT_EQ(juego->oleada, 3);

    // On foot to the pad: from 9 m east of it, facing it, walking forward.
    vec3 pad = Campana::I->PuntoExtraccion();
    Jugador::I->Reiniciar(juego->Suelo(pad.x + 9.0f, pad.z) + vec3(0.0f, 0.2f, 0.0f), -90.0f, false);
    Fotograma();
    ASSERT_NE(Empieza("Llega a la extracción · "), nullptr);
    Fotograma([] { Input::pressKey(Key::W); });
    for (int i = 0; i < 5 * 60 && Campana::I->fase == Campana::Fase::Jugando; i++) Fotograma();
    Fotograma([] { Input::releaseKey(Key::W); });
    ASSERT_EQ(Campana::I->fase, Campana::Fase::Cumplida);
    Fotograma();
    ASSERT_NE(Texto("MISIÓN CUMPLIDA"), nullptr);
    ASSERT_NE(Texto("SIGUIENTE MISIÓN · " + desierto), nullptr);
    EXPECT_EQ(Mision(), (std::vector<std::string>{"inicio", "objetivo", "cumplida"}));

    // The second mission is open, on disk and in the list.
    {
        std::ifstream f(Ajustes());
        auto j = json::parse(std::string(std::istreambuf_iterator<char>(f), {}));
        ASSERT_TRUE(j);
        EXPECT_EQ((*j)["campana"], 2);
    }
    ASSERT_TRUE(Elegir("CUARTEL", Dispositivo::Raton));
    Fotograma();
    EXPECT_EQ(juego->estado, Juego::Estado::Menu);
    EXPECT_EQ(Bioma::Actual, &Bioma::Valle());
    // The menu comes back on the screen it was left on: the campaign list.
    Fotograma();
    EXPECT_EQ(MenusPrueba::submenu(), HUD::Submenu::Campana);
    EXPECT_NE(Texto("2 · " + desierto), nullptr);
    EXPECT_NE(Texto("3 · BLOQUEADA"), nullptr);
}

} // namespace
