// Personaje's rules, headless: the looks Avatares builds, the weapon it keeps, the hip turn, the air and
// landing flags, which actions a hit may interrupt, hiding after death, the fall direction and the capsule
// body that replaces a file it cannot use.
#include "cuerpos_fixture.h"

#include "actors/ControladorSoldado.h"
#include "actors/Personaje.h"
#include "platform/anim/Animator.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/res/Resources.h"
#include "platform/scene/Object.h"
#include "platform/scene/Transform.h"
#include "player/Avatares.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Depth first and starting with t itself, so a body's own root can match too. The first match in
// child order wins, and nullptr means the name is nowhere in the subtree.
Transform* buscar(Transform& t, const std::string& nombre) {
    if (t.object().name() == nombre) return &t;
    for (Transform* c : t.children())
        if (Transform* r = buscar(*c, nombre)) return r;
    return nullptr;
}

class Cuerpos : public ::testing::Test {
protected:
    void SetUp() override { ValleDePrueba(); }
    // Destroying the owners is enough, since each body is built on its owner's transform. The
    // flush carries the destruction out before the next test begins.
    void TearDown() override {
        for (Object* o : hechos) Scene::destroy(*o);
        Scene::flushDestroys();
    }
    // Hands back the body, not the owner it hangs from. A test that has to move the owner reaches
    // it through the body's parent transform.
    Personaje& crear(const std::string& recurso, bool brazalete = true) {
        Object& o = Scene::create("Dueno");
        o.transform().setPosition(vec3(0.0f, 300.0f, 0.0f)); // above the ground, where no slope applies
        hechos.push_back(&o);
        return Personaje::Crear(&o.transform(), recurso, vec4(1, 0, 0, 1), 11, false, brazalete);
    }
    // n frames of dt with the same input to Mover.
    void mover(Personaje& p, int n, vec3 vel, bool agachar = false, bool aire = false, bool muerto = false,
               float dt = 1.0f / 60.0f, std::function<void(Personaje&)> antes = nullptr) {
        for (int i = 0; i < n; ++i) {
            // Runs before every Mover, not just the first: flags such as ConParacaidas have to be
            // raised again each frame. The landing test relies on this, because leaving the
            // callback out is what closes the parachute.
            if (antes) antes(p);
            p.Mover(vel, agachar, 0.0f, aire, muerto, dt);
            Paso(dt);
        }
    }
    // Only for bodies with a skeleton. The capsule body has a null Animador(), which this would
    // dereference.
    bool parametro(Personaje& p, const char* n) { return p.Animador()->getBool(Animator::id(n)); }
    std::vector<Object*> hechos;
};

TEST_F(Cuerpos, AvataresPliegaElIndiceYElEspectroVisteElSwatRetexturado) {
    struct Caso {
        int avatar;
        const char* nombre;
    };
    // Index 7 gives the same look as 2, which is 7 modulo 5. For -3 the sign is dropped, giving 3
    // and ch05; a wrap from below would give 2 and ch35 instead.
    for (Caso c : {Caso{7, "Personaje_ch35"}, Caso{-3, "Personaje_ch05"}, Caso{0, "Personaje_swat"}}) {
        Object& o = Scene::create("Dueno");
        hechos.push_back(&o);
        Personaje& p = Avatares::Construir(&o.transform(), c.avatar, vec4(0, 1, 0, 1), 11, false);
        EXPECT_EQ(p.object().name(), c.nombre);
        EXPECT_TRUE(p.Humanoide());
        EXPECT_NE(buscar(p.object().transform(), "Brazalete"), nullptr);
        EXPECT_EQ(p.object().layer(), 11);
    }
    Object& o = Scene::create("Dueno");
    hechos.push_back(&o);
    Personaje& e = Avatares::Construir(&o.transform(), 4, vec4(1), 0, false);
    EXPECT_EQ(e.object().name(), "Personaje_espectro");
    std::set<std::string> nombres;
    // Every material of the body is retextured; the armband keeps the player's colour.
    for (auto& r : e.Renderers())
        if (r.get()->object().name() != "Brazalete")
            for (auto& m : r.get()->materials) nombres.insert(m->name);
    // The set folds repeated names together, so equality asks for two things: both materials are
    // in use, and no renderer other than the armband kept a material of another name.
    EXPECT_EQ(nombres, (std::set<std::string>{"Espectro_cabeza", "Espectro_cuerpo"}));
    EXPECT_NE(Personaje::cabezaEspectro->getTexture("_MainTex"), nullptr);
}

TEST_F(Cuerpos, CadaCuerpoDelPaqueteTieneEsqueletoHumanoYControlador) {
    for (const char* r : {"swat", "ch15", "ch35", "ch05", "alien_parasito", "alien_ch44", "alien_mutante"}) {
        Personaje& p = crear(r, false);
        EXPECT_TRUE(p.Humanoide()) << r;
        EXPECT_FALSE(p.Capsula()) << r;
        // An ASSERT, because the next line dereferences the animator.
        ASSERT_NE(p.Animador(), nullptr) << r;
        EXPECT_EQ(p.Animador()->layerCount(), 2) << r;
    }
}

// While a foot carries the body it stays where it was put down: the owner walks the body along, and the
// lower foot's ground track during its stance is measured against the distance the body covered.
TEST_F(Cuerpos, LosPiesNoPatinanAlAndarNiEnLosAliens) {
    struct Caso {
        const char* cuerpo;
        float rapidez; // m/s: the soldiers' walk and sprint, the aliens' walks (grunt 3.4, elite 4.6)
    };
    const Caso casos[] = {{"swat", 1.8f},           {"swat", 4.8f},       {"ch05", 6.9f},
                          {"alien_parasito", 3.4f}, {"alien_ch44", 4.6f}, {"alien_mutante", 4.6f}};
    for (const Caso& c : casos) {
        Personaje& p = crear(c.cuerpo, false);
        Transform& dueno = *p.object().transform().parent();
        vec3 vel(0.0f, 0.0f, c.rapidez);
        // Mover is only told the velocity, so the owner has to be carried along here by the same
        // amount. The order matters: move the owner, tell the body, step the frame, and only then
        // measure the pose that frame produced.
        auto andar = [&](int n, const std::function<void()>& medir) {
            for (int i = 0; i < n; ++i) {
                dueno.setPosition(dueno.position() + vel / 60.0f);
                p.Mover(vel, false, 0.0f, false, false, 1.0f / 60.0f);
                Paso(1.0f / 60.0f);
                if (medir) medir();
            }
        };
        andar(90, nullptr); // the gait settles
        Transform* pies[2] = {p.Hueso(static_cast<int>(HumanBone::LeftFoot)),
                              p.Hueso(static_cast<int>(HumanBone::RightFoot))};
        // The lowest height either ankle reaches over two seconds of walking, relative to the
        // owner. It stands for a planted foot and is found per body, since the skeletons differ.
        // The start value is just larger than any real height.
        float tobillo = 1e9f;
        andar(120, [&] {
            for (Transform* f : pies) tobillo = std::min(tobillo, f->position().y - dueno.position().y);
        });
        float patina = 0.0f, recorrido = 0.0f;
        // Taken where the previous pass ended, so the first difference in the loop below spans
        // exactly one frame.
        vec3 antes[2] = {pies[0]->position(), pies[1]->position()};
        andar(120, [&] {
            for (int k = 0; k < 2; ++k) {
                vec3 ahora = pies[k]->position();
                // On the ground this frame and the last: the foot should not move.
                if (ahora.y - dueno.position().y < tobillo + 0.015f &&
                    antes[k].y - dueno.position().y < tobillo + 0.03f)
                    patina += glm::length(vec2(ahora.x - antes[k].x, ahora.z - antes[k].z));
                // Updated for a lifted foot as well. Otherwise the first frame after landing would
                // count the whole swing as sliding.
                antes[k] = ahora;
            }
            recorrido += c.rapidez / 60.0f;
        });
        // At 1.8 m/s the 120 frames cover 3.6 m, so the slides of both feet together must stay
        // under 0.36 m.
        EXPECT_LT(patina, 0.1f * recorrido) << c.cuerpo << " at " << c.rapidez;
    }
}

TEST_F(Cuerpos, PonerArmaSoloCambiaPorArmasDeMano) {
    Personaje& p = crear("swat");
    p.PonerArma(0);
    Transform* fusil = p.Arma();
    ASSERT_NE(fusil, nullptr);
    // A refused type must leave both the number and the very same object in place, so the pointer
    // is compared to show that the rifle was not rebuilt.
    for (int t : {4, 9, 5, -1}) {
        p.PonerArma(t);
        EXPECT_EQ(p.ArmaTipo(), 0) << t;
        EXPECT_EQ(p.Arma(), fusil) << t;
    }
    p.PonerArma(1);
    EXPECT_EQ(p.ArmaTipo(), 1);
}

TEST_F(Cuerpos, LaCaderaGiraHaciaLaMarchaMenosAlRetroceder) {
    struct Caso {
        vec3 vel;
        bool agachar;
        float cadera;
    };
    // Sideways travel turns the hips 60 degrees upright and 45 crouched, with the sign following
    // the side. Straight back gives 0 rather than a half turn, and 0.3 m/s is too slow to turn
    // them at all.
    for (Caso c : {Caso{{0, 0, -3}, false, 0.0f}, Caso{{3, 0, 0}, false, 60.0f}, Caso{{3, 0, 0}, true, 45.0f},
                   Caso{{-3, 0, 0}, false, -60.0f}, Caso{{0.3f, 0, 0}, false, 0.0f}}) {
        // A new body for each case, so no turn is left over from the one before. The 60 frames
        // give the hips a full second to reach their angle.
        Personaje& p = crear("swat");
        mover(p, 60, c.vel, c.agachar);
        EXPECT_NEAR(p.Cadera(), c.cadera, 0.01f) << c.vel.x << " " << c.vel.z;
    }
}

TEST_F(Cuerpos, AterrizajeRodandoTrasParacaidasRapidoYCaidaLibreSinCaidaAlta) {
    Personaje& p = crear("swat");
    auto abierto = [](Personaje& q) { q.ConParacaidas = true; };
    mover(p, 30, {4, -5, 0}, false, true, false, 1.0f / 60.0f, abierto);
    EXPECT_TRUE(parametro(p, "paracaidas"));
    // Mover now receives zero velocity, so the rolling landing can only come from what the body
    // remembers of the half second under the parachute.
    mover(p, 2, {0, 0, 0});
    EXPECT_TRUE(parametro(p, "aterrizarRodando"));
    EXPECT_FALSE(parametro(p, "paracaidas"));

    Personaje& q = crear("swat");
    auto libre = [](Personaje& r) { r.CaidaLibre = true; };
    // Two seconds is well past the 1.1 s of a high fall, so this shows that time in free fall does
    // not raise caidaAlta.
    mover(q, 120, {0, -40, 0}, false, true, false, 1.0f / 60.0f, libre);
    EXPECT_TRUE(parametro(q, "caida"));
    EXPECT_FALSE(parametro(q, "caidaAlta"));
    // A plain fall longer than 1.1 s is a high fall.
    mover(q, 72, {0, -10, 0}, false, true);
    EXPECT_FALSE(parametro(q, "caida"));
    // The 72 frames last 1.2 s, just past the limit. Shortening the run below 67 frames would no
    // longer reach it.
    EXPECT_TRUE(parametro(q, "caidaAlta"));
}

TEST_F(Cuerpos, UnGolpeNoInterrumpeUnaRecargaPeroSiUnDisparoAcabado) {
    Personaje& p = crear("swat");
    mover(p, 2, vec3(0));
    p.Accion("recargar", false);
    mover(p, 30, vec3(0));
    // Half a second into the reload, the hit arrives and is dropped, so the last action stays the
    // reload.
    p.Impacto(p.transform().position() + vec3(0, 0, 3));
    EXPECT_EQ(p.UltimaAccion(), "recargar");
    // A shot's action lasts 0.25 s; 0.3 s later a hit plays.
    mover(p, 150, vec3(0));
    p.Disparo();
    EXPECT_EQ(p.UltimaAccion(), "disparar");
    mover(p, 18, vec3(0));
    p.Impacto(p.transform().position() + vec3(0, 0, 3));
    EXPECT_EQ(p.UltimaAccion(), "impacto");
    mover(p, 10, vec3(0));
    // Ten frames, a sixth of a second, are enough for the upper body's weight to pass one half
    // while the hit plays.
    EXPECT_GT(p.PesoArriba(), 0.5f);
    // Unknown names and a dead body start nothing.
    p.Accion("bailar", false);
    EXPECT_EQ(p.UltimaAccion(), "impacto");
}

TEST_F(Cuerpos, MuertoSeOcultaASeisSegundosSalvoQueReviva) {
    Personaje& p = crear("swat");
    p.PonerArma(0);
    mover(p, 2, vec3(0));
    // Read before the death frame, because the six seconds count from the Mover call that first
    // reports the body dead. The tolerance below absorbs a frame of difference.
    float muerte = Time::now();
    mover(p, 1, vec3(0), false, false, true);
    EXPECT_NEAR(p.OcultarEn(), muerte + 6.0f, 0.05f);
    EXPECT_FALSE(p.ArmaVisible());
    // With the frame above this makes 301 dead frames, about 5.02 s, so the body must still show.
    // The next 70 bring it to about 6.2 s, past the limit.
    mover(p, 60 * 5, vec3(0), false, false, true);
    EXPECT_TRUE(p.Renderers().front().get()->enabled());
    mover(p, 70, vec3(0), false, false, true);
    EXPECT_FALSE(p.Renderers().front().get()->enabled());
    // Zero means that no hiding is pending.
    EXPECT_EQ(p.OcultarEn(), 0.0f);
    // Revived: shown at once, weapon back in the hands.
    mover(p, 1, vec3(0));
    EXPECT_TRUE(p.Renderers().front().get()->enabled());
    EXPECT_TRUE(p.ArmaVisible());

    // Revived before the six seconds pass: never hidden.
    Personaje& q = crear("ch15");
    mover(q, 60, vec3(0), false, false, true);
    mover(q, 1, vec3(0));
    // Seven seconds alive run past the moment the body would have been hidden, so the single live
    // frame above must have cancelled the countdown.
    mover(q, 60 * 7, vec3(0));
    EXPECT_TRUE(q.Renderers().front().get()->enabled());
}

TEST_F(Cuerpos, CaeHaciaAtrasSoloSiElDisparoVinoDeDetras) {
    Personaje& p = crear("swat");
    vec3 pos = p.transform().position();
    struct Caso {
        vec3 origen;
        bool atras;
    };
    // Only a shot from behind sets the flag; one from the front or the side clears it. The last
    // origin is almost straight overhead, 5 cm off to the side, and counts as not from behind.
    for (Caso c : {Caso{pos - p.transform().forward() * 5.0f, true}, Caso{pos + p.transform().forward() * 5.0f, false},
                   Caso{pos + p.transform().right() * 5.0f, false}, Caso{pos + vec3(0.05f, 2, 0), false}}) {
        // The same body is used throughout, with the true case first, so the later calls must
        // actively clear the flag rather than leave it alone.
        p.MorirDesde(c.origen);
        EXPECT_EQ(parametro(p, "atras"), c.atras);
    }
}

TEST_F(Cuerpos, UnArchivoRotoOAusenteDaElCuerpoDeCapsulaConUnAviso) {
    std::string raiz = std::string(TARVOK_TEST_OUTPUT) + "/cuerpos-rotos";
    std::filesystem::create_directories(raiz + "/Personajes");
    std::ofstream(raiz + "/Personajes/roto.glb", std::ios::binary) << "glTF\x02\0\0\0basura";
    // The pack's soldier with its left foot renamed: once so that no humanoid bone is left for it, once so
    // that it is still the left foot but no longer the bone the controller's clips move.
    std::ifstream leer(std::string(TARVOK_RESOURCES) + "/Personajes/swat.glb", std::ios::binary);
    std::string glb((std::istreambuf_iterator<char>(leer)), std::istreambuf_iterator<char>());
    // Without a match, the replace below would get npos as its position and throw.
    ASSERT_NE(glb.find("\"name\":\"LeftFoot\""), std::string::npos);
    for (auto [archivo, nuevo] : {std::pair{"sin_pie", "LeftFooX"}, std::pair{"pie_ajeno", "LEFTFOOT"}}) {
        std::string copia = glb;
        // The text searched for is 17 characters long, and both new names have eight letters like
        // the old one. The copy therefore keeps its length, and the sizes and offsets stored in
        // the binary file still hold.
        copia.replace(copia.find("\"name\":\"LeftFoot\""), 17, std::string("\"name\":\"") + nuevo + "\"");
        std::ofstream(raiz + "/Personajes/" + archivo + ".glb", std::ios::binary) << copia;
    }
    resources::addRoot(raiz);
    struct Caso {
        const char* nombre;
        const char* motivo; // what the warning says is wrong
    };
    for (auto [nombre, motivo] : {Caso{"roto", "no se pudo leer"}, Caso{"no_existe", "no se encontró"},
                                  Caso{"sin_pie", "LeftFoot"}, Caso{"pie_ajeno", "bone \"LeftFoot\""}}) {
        // The capture spans both creations, so a warning repeated by the second body would be
        // seen.
        testing::internal::CaptureStderr();
        Personaje& p = crear(nombre);
        Personaje& otra = crear(nombre);
        std::string avisos = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(p.Capsula()) << nombre;
        EXPECT_TRUE(otra.Capsula()) << nombre;
        EXPECT_EQ(p.Animador(), nullptr);
        // The warning names the resource without its extension, and the closing quote keeps a
        // longer name from matching.
        std::string archivo = std::string("\"Personajes/") + nombre + "\"";
        EXPECT_NE(avisos.find("[Personaje] " + archivo), std::string::npos) << avisos;
        EXPECT_NE(avisos.find(motivo), std::string::npos) << avisos;
        // One warning per file, however many bodies use it.
        EXPECT_EQ(avisos.find("[Personaje] " + archivo), avisos.rfind("[Personaje] " + archivo)) << avisos;
        // Every call stays safe on it.
        p.PonerArma(0);
        p.Mover(vec3(1, 0, 0), true, 10.0f, false, false, 0.016f);
        p.Accion("recargar", false);
        p.Impacto(vec3(0));
        p.MorirDesde(vec3(0));
        p.Mover(vec3(0), false, 0.0f, false, true, 0.016f);
        EXPECT_FALSE(p.ArmaVisible());
    }
}

TEST_F(Cuerpos, UnControladorSinUnClipQueUsaNoSeConstruye) {
    std::string error;
    EXPECT_EQ(ControladorSoldado::Construir(Skeleton{}, {}, error), nullptr);
    EXPECT_NE(error.find("missing"), std::string::npos);
    // The pack's own skeleton and clips do build, so the refusal above comes from the empty input.
    EXPECT_NE(ControladorSoldado::Cargar(), nullptr);
}

} // namespace

#include "actors/Vitrina.h"
#include "platform/render/Camera.h"

namespace {

TEST_F(Cuerpos, LaVitrinaMuestraElAspectoElegidoConFusilYSeReconstruyeAlCambiar) {
    Object& cam = Scene::create("CamaraVitrina");
    hechos.push_back(&cam);
    Camera& c = cam.add<Camera>();
    c.isMain = true;
    cam.transform().setPositionAndRotation(vec3(0, 300, -10), quat(1, 0, 0, 0));
    Object& juego = Scene::create("Juego");
    hechos.push_back(&juego);
    Vitrina& v = juego.add<Vitrina>();
    Vitrina::Eleccion e;
    // Captured by reference: each later change to e reaches the showcase at its next frame without
    // setting the callback again.
    v.Consultar = [&e] { return e; };
    Paso(0.016f);
    ASSERT_NE(v.Nodo(), nullptr);
    EXPECT_FALSE(v.Nodo()->activeSelf());
    EXPECT_EQ(v.Cuerpo(), nullptr);

    // Avatar 2 is expected to give the same look as index 7 in the first test, and weapon type 0
    // is the rifle.
    e = {true, 2, 3, vec4(0.75f, 0.55f, 0.1f, 1.0f)};
    Paso(0.016f);
    EXPECT_TRUE(v.Nodo()->activeSelf());
    ASSERT_NE(v.Cuerpo(), nullptr);
    EXPECT_EQ(v.Cuerpo()->object().name(), "Personaje_ch35");
    EXPECT_EQ(v.Cuerpo()->ArmaTipo(), 0);
    // In front of the camera, 3.4 m deep.
    vec3 local =
        glm::inverse(cam.transform().rotation()) * (v.Nodo()->transform().position() - cam.transform().position());
    EXPECT_NEAR(local.z, 3.4f, 0.05f);
    EXPECT_GT(local.x, 0.0f);
    // Kept to compare addresses: an unchanged choice must not rebuild the body.
    Personaje* antes = v.Cuerpo();
    Paso(0.016f);
    EXPECT_EQ(v.Cuerpo(), antes); // nothing changed: the same body

    e.Avatar = 4;
    Paso(0.016f);
    // A second frame, so that the replaced body is really gone by the time the bodies are counted.
    Paso(0.016f);
    ASSERT_NE(v.Cuerpo(), nullptr);
    EXPECT_EQ(v.Cuerpo()->object().name(), "Personaje_espectro");
    EXPECT_EQ(Contar("Personaje_ch35"), 0);

    e.Mostrar = false;
    Paso(0.016f);
    EXPECT_FALSE(v.Nodo()->activeSelf());
}

} // namespace
