// The weapon catalogue, the soldier looks' arm colours and the weapon models with their camouflages.
#include "audio/Sonidos.h"
#include "platform/physics/Collider.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/res/ResourcePaths.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/store/Settings.h"
#include "player/ArmaEnMano.h"
#include "player/Avatares.h"
#include "player/Jugador.h"
#include "player/ModelosArma.h"
#include "reglas/DefArma.h"
#include "world/Paleta.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

namespace {

// A code that matches a row's kind gets that row. The others act as positions held to 0..3, so -1
// gives the first row, while 4 and 99 both give the fourth, the MAUSER 98K.
TEST(DefArmaTest, CodigosSinFilaDanLaFilaDeSuPosicionAcotada) {
    struct Caso {
        int codigo;
        const char* nombre;
    };
    const Caso casos[] = {
        {0, "FUSIL DE ASALTO"},
        {1, "PISTOLA 9 MM"},
        {2, "ESCOPETA"},
        {3, "MAUSER 98K"},
        {4, "MAUSER 98K"},
        {5, "MAUSER 98K"},
        {6, "MAUSER 98K"},
        {7, "BATE"},
        {8, "MAUSER 98K"},
        {9, "MAUSER 98K"},
        {10, "FUSIL AK-47"},
        {11, "LANZACOHETES"},
        {12, "MINIGUN"},
        {13, "MAUSER 98K"},
        {99, "MAUSER 98K"},
        {-1, "FUSIL DE ASALTO"},
        {INT_MIN, "FUSIL DE ASALTO"},
    };
    for (const Caso& c : casos) EXPECT_EQ(DefArma::De(c.codigo).Nombre, c.nombre) << "código " << c.codigo;
    // The minigun is the sixth row, found by its kind and not by its position.
    EXPECT_EQ(&DefArma::De(12), &DefArma::Todas()[5]);
}

TEST(DefArmaTest, SoloLasArmasDeManoSonDeMano) {
    // The loop runs past both ends of the known codes, so negative and too large values must be
    // refused as well.
    for (int t = -2; t <= 14; t++) {
        // Codes 4, 8, 9 and 13 have a name in the death log but are not hand weapons. De still
        // answers for them with a real row, so its result can't be used to tell whether a code is
        // a weapon.
        bool esperado = (t >= 0 && t <= 3) || t == 7 || t == 10 || t == 11 || t == 12;
        EXPECT_EQ(DefArma::EsDeMano(t), esperado) << "código " << t;
    }
}

TEST(DefArmaTest, ElRegistroDeMuertesNombraCadaCodigoEnMinusculas) {
    EXPECT_EQ(DefArma::NombreDe(0), "fusil de asalto");
    EXPECT_EQ(DefArma::NombreDe(10), "fusil ak-47");
    // NombreDe names codes 4, 8, 9 and 13 itself; going through De would log a grenade kill as a
    // MAUSER 98K. A negative code does end at the first row's name.
    EXPECT_EQ(DefArma::NombreDe(4), "granada");
    EXPECT_EQ(DefArma::NombreDe(7), "bate");
    EXPECT_EQ(DefArma::NombreDe(8), "culatazo");
    EXPECT_EQ(DefArma::NombreDe(9), "atropello");
    EXPECT_EQ(DefArma::NombreDe(13), "explosión de vehículo");
    EXPECT_EQ(DefArma::NombreDe(-5), "fusil de asalto");
}

TEST(DefArmaTest, DanoMaximoDoblaElFrancotiradorYMultiplicaLosPerdigones) {
    EXPECT_FLOAT_EQ(DefArma::De(TipoArma::Francotirador).DanoMaximo(), 300.0f);
    // The shotgun's 312 is 39 for each of its 8 pellets, while the rifle fires one pellet and
    // stays at 39.
    EXPECT_FLOAT_EQ(DefArma::De(TipoArma::Escopeta).DanoMaximo(), 312.0f);
    EXPECT_FLOAT_EQ(DefArma::De(TipoArma::Fusil).DanoMaximo(), 39.0f);
    EXPECT_TRUE(DefArma::De(TipoArma::Bate).CuerpoACuerpo());
    EXPECT_FALSE(DefArma::De(TipoArma::Pistola).CuerpoACuerpo());
}

// The fields the first-person view reads, row by row, and the defaults a row keeps.
TEST(DefArmaTest, LasFilasLlevanLaVistaYLasManosDeCadaArma) {
    // One expected row, with its members in the order used by the initialisers below. Several
    // neighbours are plain floats, so swapping two of them would still compile and check the wrong
    // field.
    struct Fila {
        TipoArma tipo;
        const char* modelo;
        float zoom, acercar;
        vec3 enMano;
        float agarre, delante, mira;
        int perdigones, cargador, reserva;
    };
    const Fila filas[] = {
        {TipoArma::Fusil, "fusil", 0, 44, {0.2f, -0.24f, 0.98f}, 0.6f, 0.38f, 0.073f, 1, 30, 180},
        {TipoArma::Pistola, "pistola", 0, 58, {0.17f, -0.2f, 0.5f}, 0.15f, 0.15f, 0.02f, 1, 12, 48},
        {TipoArma::Escopeta, "escopeta", 0, 60, {0.2f, -0.25f, 1.24f}, 0.88f, 0.42f, 0.05f, 8, 6, 18},
        {TipoArma::Francotirador, "francotirador", 16, 50, {0.19f, -0.24f, 1.15f}, 0.76f, 0.32f, 0.075f, 1, 4, 12},
        {TipoArma::FusilAK, "fusil_ak", 0, 46, {0.2f, -0.24f, 1.0f}, 0.546f, 0.264f, 0.075f, 1, 30, 120},
        {TipoArma::Minigun, "minigun", 0, 64, {0.26f, -0.36f, 1.34f}, 0.95f, 0.6f, 0.2f, 1, 120, 120},
        {TipoArma::Cohete, "cohete", 34, 50, {0.3f, -0.27f, 1.24f}, 0.62f, 0.35f, 0.1f, 1, 2, 2},
        {TipoArma::Bate, "bate", 0, 50, {0.24f, -0.12f, 0.75f}, 0.372f, 0.18f, 0.075f, 1, 0, 0},
    };
    // This has to stop the test on a mismatch, because the loop uses the same index in both lists
    // and would run past the end of a shorter catalogue.
    ASSERT_EQ(std::size(filas), DefArma::Todas().size());
    for (size_t i = 0; i < std::size(filas); i++) {
        const Fila& f = filas[i];
        // Rows are compared by position, so reordering the catalogue fails here even when its
        // values are unchanged.
        const DefArma& d = DefArma::Todas()[i];
        // The model name is added to any failure in this turn of the loop, which would otherwise
        // not say which weapon it was.
        SCOPED_TRACE(f.modelo);
        EXPECT_EQ(d.Tipo, f.tipo);
        EXPECT_EQ(d.Modelo, f.modelo);
        EXPECT_FLOAT_EQ(d.Zoom, f.zoom);
        EXPECT_FLOAT_EQ(d.Acercar, f.acercar);
        EXPECT_EQ(d.EnMano, f.enMano);
        EXPECT_FLOAT_EQ(d.Agarre, f.agarre);
        EXPECT_FLOAT_EQ(d.Delante, f.delante);
        EXPECT_FLOAT_EQ(d.Mira, f.mira);
        EXPECT_EQ(d.Perdigones, f.perdigones);
        EXPECT_EQ(d.Cargador, f.cargador);
        EXPECT_EQ(d.Reserva, f.reserva);
    }
}

TEST(DefArmaTest, UnArmaNuevaLlenaCargadorYReserva) {
    ArmaEnMano cohete(DefArma::De(TipoArma::Cohete));
    // Both counts come from the row's Cargador and Reserva, which are 2 and 2 for the rocket
    // launcher.
    EXPECT_EQ(cohete.EnCargador, 2);
    EXPECT_EQ(cohete.Reserva, 2);
    EXPECT_FALSE(cohete.Recargando);
    EXPECT_FLOAT_EQ(cohete.Proximo, 0.0f);
    // Making the weapon record builds no model; that is left to a separate step.
    EXPECT_FALSE(cohete.Modelo);
}

TEST(DefArmaTest, ElFrancotiradorSuenaPorLaRamaPorDefecto) {
    // The sounds have to be made before they are compared.
    Sonidos::Sintetizar();
    // Without this check two null sounds would compare equal and the test would pass with nothing
    // loaded.
    ASSERT_NE(Sonidos::Francotirador, nullptr);
    EXPECT_EQ(Sonidos::DeArma(TipoArma::Francotirador), Sonidos::Francotirador);
    EXPECT_EQ(Sonidos::DeArma(TipoArma::Fusil), Sonidos::Rifle);
    EXPECT_EQ(Sonidos::DeArma(TipoArma::FusilAK), Sonidos::AK);
    EXPECT_EQ(Sonidos::DeArma(TipoArma::Bate), Sonidos::Lanzar);
    EXPECT_EQ(Sonidos::DeArma(TipoArma::Minigun), Sonidos::Minigun);
}

// Indices wrap by five, so 7 is look 2. Negative ones go by their size, so -3 is look 3 and not 2.
TEST(AvataresTest, CualquierIndiceNombraUnaDeLasCincoMiradas) {
    EXPECT_EQ(Avatares::Manga(7, 3), Avatares::Manga(2, 0));
    EXPECT_EQ(Avatares::Manga(-3, 0), Avatares::Manga(3, 0));
    // INT_MIN has no positive counterpart in an int, so the remainder must be taken before the
    // sign is dropped: INT_MIN % 5 is -3, which can be negated.
    EXPECT_EQ(Avatares::Indice(INT_MIN), Avatares::Indice(INT_MIN % 5));
    EXPECT_EQ(Avatares::Manga(0, 5), vec4(0.18f, 0.27f, 0.4f, 1.0f));
    EXPECT_EQ(Avatares::Manga(4, 0), vec4(0.27f, 0.28f, 0.29f, 1.0f));
    EXPECT_EQ(Avatares::Guante(3), vec4(0.08f, 0.08f, 0.08f, 1.0f));
    EXPECT_EQ(Avatares::Recursos[4], "espectro");
    EXPECT_EQ(Avatares::Nombres[1], "COMANDO");
}

// Shares loaded resources and one settings file across its tests, while the scene and the chosen
// camouflage are cleared after each test. The settings live in a temporary folder, so a test can
// store a camouflage without touching a player's own file.
class ModelosArmaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        resources::addRoot(TARVOK_RESOURCES);
        Paleta::Cargar();
        // The folder must exist before a settings file inside it is opened.
        std::filesystem::create_directories(Carpeta());
        Settings::open((Carpeta() / "ajustes.json").string());
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(Carpeta()); }
    static std::filesystem::path Carpeta() {
        // The process id keeps test runs going on at the same time out of each other's folder.
        return std::filesystem::temp_directory_path() / ("tarvok-modelos-" + std::to_string(::getpid()));
    }
    void TearDown() override {
        // A camouflage left behind would paint the first-person weapons of the next test.
        Settings::remove("camuflaje");
        Scene::reset();
    }
    static std::vector<MeshRenderer*> Renderers(Object& o) { return o.getAllInChildren<MeshRenderer>(true); }
};

TEST_F(ModelosArmaTest, UnArmaDeMallaUsaLaDelPaqueteDeArteYEnPrimeraPersonaNoDaSombra) {
    Object& padre = Scene::create("Padre");
    // Crear names the root after the row's Modelo and hangs it under the given parent; the drawn
    // mesh sits in a child called "malla". The last argument asks for the first-person version.
    Object& fusil = ModelosArma::Crear(DefArma::De(TipoArma::Fusil), &padre.transform(), true);
    EXPECT_EQ(fusil.name(), "fusil");
    EXPECT_EQ(fusil.transform().parent(), &padre.transform());
    Transform* malla = fusil.transform().find("malla");
    // The pointer checks from here on are ASSERTs because the lines after them dereference the
    // result.
    ASSERT_NE(malla, nullptr);
    auto* r = malla->object().get<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->mesh, nullptr);
    // The art pack's own material, not the magenta fallback.
    EXPECT_NE(r->material()->color(), vec4(1.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(malla->object().layer(), Jugador::CapaJugador);
    EXPECT_EQ(r->castShadows, ShadowMode::Off);
    EXPECT_FALSE(r->receiveShadows);

    // On a weapon point the same model casts shadows and keeps the default layer.
    Object& punto = ModelosArma::Crear(DefArma::De(TipoArma::Fusil), nullptr, false);
    // The lookup is used unchecked here, since the test has already stopped if the same model came
    // without its "malla" child.
    auto* rp = punto.transform().find("malla")->object().get<MeshRenderer>();
    EXPECT_EQ(rp->castShadows, ShadowMode::On);
    EXPECT_EQ(punto.layer(), 0);
}

TEST_F(ModelosArmaTest, CoheteYBateSonDePrimitivasSinColisionador) {
    Object& cohete = ModelosArma::Crear(DefArma::De(TipoArma::Cohete), nullptr, true);
    EXPECT_EQ(Renderers(cohete).size(), 9u); // two tubes, two rings, body, two grips, sight and lens
    Object& bate = ModelosArma::Crear(DefArma::De(TipoArma::Bate), nullptr, true);
    EXPECT_EQ(Renderers(bate).size(), 3u);
    for (Object* m : {&cohete, &bate})
        for (MeshRenderer* r : Renderers(*m)) {
            // The layer is checked on the parts themselves, since setting it on the root alone
            // would not show that they have it.
            EXPECT_EQ(r->object().layer(), Jugador::CapaJugador);
            EXPECT_EQ(r->castShadows, ShadowMode::Off);
            EXPECT_EQ(r->object().getAllInChildren<Collider>(true).size(), 0u);
        }
    // The tubes lie along the weapon, behind its muzzle.
    for (MeshRenderer* r : Renderers(cohete)) EXPECT_LE(r->bounds().max().z, 0.01f) << r->object().name();
}

TEST_F(ModelosArmaTest, ElCamuflajeAclaraLosOscurosYSeComparte) {
    auto oscuro = Paleta::Opaco(vec4(0.2f, 0.2f, 0.2f, 1.0f), 0.3f, 0.4f); // luminance 0.2, lifted to 0.55
    auto oro = ModelosArma::Pintado(oscuro, 1);
    ASSERT_NE(oro, oscuro);
    // All three channels of the gold tint (1, 0.76, 0.28) are scaled by the same 0.82, giving
    // about (0.82, 0.623, 0.230), so the part's brightness changes but the hue stays.
    vec4 c = oro->color();
    EXPECT_NEAR(c.x, 1.0f * 0.82f, 1e-5f);
    EXPECT_NEAR(c.y, 0.76f * 0.82f, 1e-5f);
    EXPECT_NEAR(c.z, 0.28f * 0.82f, 1e-5f);
    EXPECT_FLOAT_EQ(oro->getFloat("_Metallic"), 1.0f);
    EXPECT_FLOAT_EQ(oro->getFloat("_Glossiness"), 0.82f);
    // Asking again for the same source and camouflage returns the same material, so a change made
    // to it would show on everything painted with it.
    EXPECT_EQ(ModelosArma::Pintado(oscuro, 1), oro);
    // Camouflage 0 means unpainted and hands back the source material itself.
    EXPECT_EQ(ModelosArma::Pintado(oscuro, 0), oscuro);
    // The original stays as it was.
    EXPECT_EQ(oscuro->color(), vec4(0.2f, 0.2f, 0.2f, 1.0f));
}

TEST_F(ModelosArmaTest, SoloLasArmasEnPrimeraPersonaSePintanYNuncaElBate) {
    Settings::setInt("camuflaje", 9); // out of range: the last one
    EXPECT_EQ(ModelosArma::CamuflajeElegido(), 4);
    vec3 carbono = ModelosArma::Tabla[4].Color;
    // Painting scales the tint by one factor per part, so the ratio of red to blue survives on
    // dark and light parts alike and can be compared with the table's colour. One part that is off
    // makes the result false, so false means "not fully painted" and not "no part painted".
    auto pintada = [&](Object& m) {
        for (MeshRenderer* r : Renderers(m)) {
            vec4 c = r->material()->color();
            if (std::abs(c.x / c.z - carbono.x / carbono.z) > 1e-3f) return false;
        }
        return true;
    };
    Object& fusil = ModelosArma::Crear(DefArma::De(TipoArma::FusilAK), nullptr, true);
    EXPECT_TRUE(pintada(fusil));
    Object& cohete = ModelosArma::Crear(DefArma::De(TipoArma::Cohete), nullptr, true);
    EXPECT_TRUE(pintada(cohete));
    Object& bate = ModelosArma::Crear(DefArma::De(TipoArma::Bate), nullptr, true);
    // The bat is made for first person like the two before it, so its kind alone keeps it
    // unpainted.
    EXPECT_FALSE(pintada(bate));
    // This is the same rifle that was painted above; just the first-person argument differs.
    Object& enPunto = ModelosArma::Crear(DefArma::De(TipoArma::FusilAK), nullptr, false);
    EXPECT_FALSE(pintada(enPunto));
}

} // namespace
