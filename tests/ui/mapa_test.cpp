// The orientation aids, headless: the minimap and the full map, the radar's range and turn, the compass
// tape, world markers (range, line of sight, names, fixed marks) and the flag markers at the screen's edges.
#include "PartidaPrueba.h"
#include "actors/Protegido.h"
#include "platform/physics/PrimitiveColliders.h"
#include "platform/render/Camera.h"
#include "platform/scene/Scene.h"
#include "ui/Iconos.h"
#include "world/Mundo.h"

#include <cmath>

namespace {

using Mapa = PartidaPrueba;

const vec2 kRadar(1920.0f - 30.0f - 120.0f, 30.0f + 120.0f);

std::vector<Gui::DrawRecord> EnColor(const std::vector<Gui::DrawRecord>& rs, vec3 c) {
    std::vector<Gui::DrawRecord> out;
    for (const auto& r : rs)
        if (glm::all(glm::lessThanEqual(glm::abs(vec3(r.color) - c), vec3(1e-3f)))) out.push_back(r);
    return out;
}

// --- Radar ---
TEST_F(Mapa, TheRadarShowsThirtyMetresTurnedWithThePlayer) {
    Solo();
    Colocar(0.0f, 6.0f, 0.0f);
    const vec3 yo = Yo().transform().position();
    const vec3 rojo(1.0f, 0.25f, 0.2f);
    struct Caso {
        vec3 donde; // from the player
        float yaw;
        bool visto;
        vec2 en; // expected blip centre
    };
    const Caso casos[] = {
        {{0, 0, -31}, 0, false, {}},                   // out of range
        {{0, 0, -30}, 0, true, kRadar + vec2(0, 120)}, // straight behind: the bottom edge
        {{15, 0, 0}, 0, true, kRadar + vec2(60, 0)},   // to the right, half way out
        {{15, 0, 0}, 90, true, kRadar + vec2(0, -60)}, // facing east it is ahead
    };
    for (const Caso& c : casos) {
        Enemigo::Limpiar();
        Alien(1, yo + c.donde);
        Yo().Yaw = c.yaw;
        Pase();
        std::vector<Gui::DrawRecord> blips;
        for (const auto& r : EnColor(De(Textura("disco")), rojo))
            if (std::abs(r.rect.width - 26.0f) < 0.01f) blips.push_back(r); // an elite: 13 px
        ASSERT_EQ(blips.size(), c.visto ? 1u : 0u) << c.donde.x << "," << c.donde.z;
        if (c.visto) {
            EXPECT_TRUE(Cerca(blips[0].rect.center(), c.en, 0.1f)) << c.donde.x << "," << c.donde.z;
        }
    }
}

TEST_F(Mapa, RemotePlayersOnTheRadarAreAlliesOrFoesByTheMode) {
    EnLinea(Juego::Modo::Bandera, 1);
    Colocar(0.0f, 6.0f, 0.0f);
    const vec3 yo = Yo().transform().position();
    Otro(2, "Ana", 1, yo + vec3(5, 0, 5));
    Otro(3, "Rui", 0, yo + vec3(-5, 0, 5));
    JugadorRemoto& avion = Otro(4, "Eva", 0, yo + vec3(0, 0, 8));
    avion.Aire(true, false);
    Pase();
    auto onces = [&](vec3 c) {
        int n = 0;
        for (const auto& r : EnColor(De(Textura("disco")), c)) n += std::abs(r.rect.width - 22.0f) < 0.01f;
        return n;
    };
    EXPECT_EQ(onces({1.0f, 0.85f, 0.3f}), 1) << "the ally";
    EXPECT_EQ(onces({1.0f, 0.25f, 0.2f}), 1) << "the foe; nobody in the plane";
}

// --- Minimap and full map ---
TEST_F(Mapa, TheMinimapBelongsToTheModesWithObjectivesFarApart) {
    struct Caso {
        Juego::Modo modo;
        bool mapa;
    };
    for (const Caso& c :
         {Caso{Juego::Modo::Coop, false}, Caso{Juego::Modo::Todos, false}, Caso{Juego::Modo::Batalla, true},
          Caso{Juego::Modo::Bandera, true}, Caso{Juego::Modo::Escolta, true}}) {
        TearDown();
        SetUp();
        EnLinea(c.modo, 0);
        Pase();
        bool disco = false;
        for (const auto& r : De(Textura("disco")))
            disco |= std::abs(r.rect.width - 250.0f) < 0.01f && Cerca(r.color, {0.08f, 0.16f, 0.1f, 0.7f});
        EXPECT_EQ(disco, c.mapa) << static_cast<int>(c.modo);
    }
}

TEST_F(Mapa, TheZoneDrawsTheNextCircleOnlyWhenItIsSmaller) {
    EnLinea(Juego::Modo::Batalla);
    ReglasBatalla& br = Reglas<ReglasBatalla>();
    const float limite = Mundo::I->Limite();
    br.HayZona = true;
    br.ZonaActual = {0.0f, 0.0f, 100.0f};
    for (float siguiente : {100.0f, 60.0f}) {
        br.ZonaSiguiente = {20.0f, 10.0f, siguiente};
        Pase();
        auto actual = EnColor(De(Textura("aro")), {0.75f, 0.45f, 1.0f});
        auto proxima = EnColor(De(Textura("aro")), {1.0f, 1.0f, 1.0f});
        ASSERT_EQ(actual.size(), 1u);
        float k = 125.0f / limite;
        EXPECT_NEAR(actual[0].rect.width, 2.0f * k * 100.0f / 0.94f, 0.05f);
        vec2 centro(1920.0f - 30.0f - 125.0f, 30.0f + 125.0f);
        EXPECT_TRUE(Cerca(actual[0].rect.center(), centro, 0.05f));
        // The minimap's own white rim is the other white ring.
        size_t rim = 1;
        ASSERT_EQ(proxima.size(), rim + (siguiente < 100.0f ? 1u : 0u)) << siguiente;
        if (siguiente < 100.0f) {
            EXPECT_TRUE(Cerca(proxima[1].rect.center(), centro + vec2(20, -10) * k, 0.05f));
        }
    }
}

TEST_F(Mapa, TheMapKeyOpensTheWholeIslandAndLeavingTheMatchClosesIt) {
    Solo();
    auto abierto = [&] {
        for (const auto& r : De(Textura("disco")))
            if (std::abs(r.rect.width - 2.0f * 0.36f * 1080.0f) < 0.5f) return true;
        return false;
    };
    Pase();
    EXPECT_FALSE(abierto());
    Pase([] { Input::pressKey(Key::M); });
    EXPECT_TRUE(hud->MapaAbierto);
    EXPECT_TRUE(abierto());
    EXPECT_NE(Texto("MAPA · M para cerrarlo"), nullptr);
    Pase([] { Input::pressKey(Key::M, true); });
    EXPECT_TRUE(hud->MapaAbierto) << "key repeat does not toggle";
    Pase([] { Input::pressKey(Key::M); });
    EXPECT_FALSE(hud->MapaAbierto);

    Pase([] { Input::pressKey(Key::M); });
    ASSERT_TRUE(hud->MapaAbierto);
    juego->IrAlMenu();
    Pase();
    EXPECT_FALSE(hud->MapaAbierto);
}

// --- Compass ---
TEST_F(Mapa, TheCompassTapeCentresTheHeading) {
    Solo();
    struct Caso {
        float yaw;
        const char* centro; // the label at the middle of the tape, or null
        const char* rumbo;  // the number in the box
    };
    for (const Caso& c : {Caso{0.0f, "N", "0"}, Caso{90.0f, "E", "90"}, Caso{-45.0f, "NO", "315"},
                          Caso{359.6f, "N", "360"}, Caso{200.0f, nullptr, "200"}}) {
        Yo().Yaw = c.yaw;
        Pase();
        EXPECT_NE(Texto(c.rumbo), nullptr) << c.yaw;
        if (c.centro) {
            const Gui::DrawRecord* t = Texto(c.centro);
            ASSERT_NE(t, nullptr) << c.yaw;
            EXPECT_NEAR(t->rect.center().x, 960.0f, 2.5f) << c.yaw;
        }
    }
    // At 200 degrees the tape spans 140-260: S at 180 lies 20 degrees left, SO at 225 25 degrees right.
    const Gui::DrawRecord* sur = Texto("S");
    ASSERT_NE(sur, nullptr);
    EXPECT_NEAR(sur->rect.center().x, 960.0f - 640.0f * 20.0f / 120.0f, 0.5f);
    EXPECT_NE(Texto("SO"), nullptr);
    EXPECT_EQ(Texto("N"), nullptr) << "north is behind";
}

// --- World markers ---
class Marcadores : public PartidaPrueba {
protected:
    void SetUp() override {
        PartidaPrueba::SetUp();
        EnLinea(Juego::Modo::Escolta, 1);
        Colocar(0.0f, 6.0f, 0.0f);
        cam = Yo().Cam;
        ASSERT_NE(cam, nullptr);
        ojo = cam->transform().position();
        delante = cam->transform().forward();
    }
    int Iconos(vec3 color) {
        int n = 0;
        for (const auto& r : De(::Iconos::Marcador.get()))
            n += glm::all(glm::lessThanEqual(glm::abs(vec3(r.color) - color), vec3(1e-3f)));
        return n;
    }
    Camera* cam = nullptr;
    vec3 ojo{0.0f}, delante{0.0f};
};

TEST_F(Marcadores, FoesNeedRangeAndSightAlliesOnlyNeedToBeInView) {
    const vec3 rojo(HUD::RojoEnemigo), azul(HUD::AzulAliado);
    vec3 cerca = ojo + delante * 20.0f - vec3(0.0f, 2.15f, 0.0f);
    Otro(2, "Rui", 0, cerca + vec3(2.0f, 0.0f, 0.0f));
    Otro(3, "Ana", 1, cerca - vec3(2.0f, 0.0f, 0.0f));
    Pase();
    EXPECT_EQ(Iconos(rojo), 1);
    EXPECT_EQ(Iconos(azul), 1);
    const Gui::DrawRecord* nombre = Texto("Ana");
    ASSERT_NE(nombre, nullptr);
    EXPECT_EQ(Texto("Rui"), nullptr) << "foes go without a name";
    // The icon stands on the point: its bottom edge at the projected point, full size at 20 m is 20.4 px.
    vec3 sp = cam->worldToScreenPoint(cerca - vec3(2.0f, 0.0f, 0.0f) + vec3(0.0f, 2.15f, 0.0f));
    for (const auto& r : De(::Iconos::Marcador.get())) {
        if (!glm::all(glm::lessThanEqual(glm::abs(vec3(r.color) - azul), vec3(1e-3f)))) continue;
        EXPECT_NEAR(r.rect.yMax(), 1080.0f - sp.y, 0.05f);
        EXPECT_NEAR(r.rect.center().x, sp.x, 0.05f);
        EXPECT_NEAR(r.rect.width, 34.0f * 12.0f / sp.z, 0.05f);
    }

    // A wall between: the foe is hidden, the ally is not.
    Object& muro = Scene::create("Muro");
    muro.transform().setPosition(ojo + delante * 10.0f);
    muro.transform().setRotation(cam->transform().rotation());
    muro.add<BoxCollider>(vec3(30.0f, 30.0f, 1.0f));
    Pase();
    EXPECT_EQ(Iconos(rojo), 0);
    EXPECT_EQ(Iconos(azul), 1);
    EXPECT_NE(Texto("Ana"), nullptr);
    Scene::destroy(muro);
    App::frame();

    // Range: a foe at 200 m gets nothing; behind the camera nobody does.
    JugadorRemoto::Limpiar();
    Otro(2, "Rui", 0, ojo + delante * 200.0f);
    Otro(3, "Ana", 1, ojo - delante * 20.0f);
    Pase();
    EXPECT_EQ(Iconos(rojo), 0);
    EXPECT_EQ(Iconos(azul), 0);
}

TEST_F(Marcadores, FixedMarksHaveNoRangeAndSayHowFarTheyAre) {
    const vec3 pie = ojo + delante * 40.0f - vec3(0.0f, 2.35f, 0.0f);
    Protegido::Crear(pie, ojo + delante * 500.0f - vec3(0.0f, 3.0f, 0.0f)).EstadoServidor(pie, 0.0f, 1.0f, 0);
    Pase();
    vec3 a = cam->worldToScreenPoint(ojo + delante * 40.0f), b = cam->worldToScreenPoint(ojo + delante * 500.0f);
    EXPECT_NE(Texto("PROTEGIDO · " + std::to_string(std::lround(a.z)) + " m"), nullptr);
    const Gui::DrawRecord* lejos = Texto("EXTRACCIÓN · " + std::to_string(std::lround(b.z)) + " m");
    ASSERT_NE(lejos, nullptr);
    EXPECT_TRUE(Cerca(lejos->color, {0.3f, 1.0f, 0.45f, 1.0f}));
    EXPECT_EQ(Iconos({0.3f, 1.0f, 0.45f}), 1);
    // The hunters see the same person as their target; a fallen person keeps only the helipad.
    juego->MiEquipo = 0;
    Pase();
    EXPECT_NE(Empieza("OBJETIVO · "), nullptr);
    Protegido::I->EstadoServidor(pie, 0.0f, 0.0f, 3);
    Pase();
    EXPECT_EQ(Empieza("OBJETIVO · "), nullptr);
    EXPECT_NE(Empieza("EXTRACCIÓN · "), nullptr);
}

// --- Flag markers ---
TEST_F(Mapa, FlagMarkersStayOnTheScreenAndNameTheSituation) {
    EnLinea(Juego::Modo::Bandera, 1);
    Colocar(0.0f, 6.0f, 0.0f);
    Camera* cam = Yo().Cam;
    ASSERT_NE(cam, nullptr);
    const vec3 ojo = cam->transform().position(), delante = cam->transform().forward(),
               derecha = cam->transform().right();
    ReglasBandera& rb = Reglas<ReglasBandera>();
    // The red (enemy) flag far to the left, ours straight ahead at its base.
    rb.BanderaPos[0] = ojo + delante * 10.0f - derecha * 200.0f;
    rb.BanderaPos[1] = ojo + delante * 30.0f - vec3(0.0f, 3.4f, 0.0f);
    Pase();
    const Gui::DrawRecord* roja = Empieza("BANDERA ROJO · ");
    ASSERT_NE(roja, nullptr);
    EXPECT_NEAR(roja->rect.center().x, 60.0f, 0.05f) << "pushed in from the left edge";
    const Gui::DrawRecord* nuestra = Texto("TU BANDERA · 30 m");
    ASSERT_NE(nuestra, nullptr);
    EXPECT_NEAR(nuestra->rect.center().x, 960.0f, 1.0f);

    // Behind the camera a flag is not shown at all; a dropped own flag asks to be recovered.
    rb.BanderaPos[0] = ojo - delante * 20.0f;
    rb.BanderaEstado[1] = 2;
    Pase();
    EXPECT_EQ(Empieza("BANDERA ROJO"), nullptr);
    EXPECT_NE(Empieza("¡RECUPERA TU BANDERA! · "), nullptr);

    // Carrying the red flag: no marker for it, the way home instead; our flag carried reads as compromised.
    rb.BanderaPos[0] = ojo + delante * 5.0f;
    rb.BanderaEstado = {1, 1};
    rb.BanderaPortador = {juego->MiId, 7};
    rb.Bases[1] = ojo + delante * 50.0f;
    Pase();
    EXPECT_EQ(Empieza("ESCOLTA LA BANDERA"), nullptr);
    EXPECT_NE(Empieza("¡BANDERA COMPROMETIDA! · "), nullptr);
    EXPECT_NE(Empieza("EXTRACCIÓN · "), nullptr);
}

} // namespace
