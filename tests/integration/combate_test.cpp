// Combat in a Solo game, run frame by frame through the real app loop with the mouse and keys a player
// would use, against stationary targets and crates on the test floor; every check is read back from the
// play log the run writes, as a person checking a scripted run would.
#include "jugador_fixture.h"

#include "audio/Sonidos.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/util/EventLog.h"
#include "platform/util/Json.h"
#include "player/BlancoPrueba.h"
#include "player/Cohete.h"
#include "player/Efectos.h"
#include "player/Granada.h"
#include "player/Proyectil.h"
#include "player/PuntoArma.h"
#include "player/Recogible.h"
#include "world/Destructible.h"
#include "world/Paleta.h"
#include "world/Volar.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

int Contar(const std::string& nombre) {
    int n = 0;
    for (Object* o : Scene::objects())
        if (!o->destroyed() && o->name() == nombre) n++;
    return n;
}

class CombatePrueba : public JugadorPrueba {
protected:
    void SetUp() override {
        JugadorPrueba::SetUp();
        registro = dir / "combate.jsonl";
        std::string error;
        ASSERT_TRUE(eventlog::open(registro.string(), error)) << error;
        eventlog::setClock([] { return static_cast<double>(Time::now()); });
        jugador->Escudo = Jugador::EscudoMax;
        jugador->Vida = Jugador::VidaMax;
        // Shake and recoil of the test before settle, so the view is level.
        Fotogramas(60);
    }
    void TearDown() override {
        eventlog::close();
        // The run's log stays in the test output for a person to read.
        std::filesystem::create_directories(TARVOK_TEST_OUTPUT);
        std::string nombre = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::copy_file(registro,
                                   std::filesystem::path(TARVOK_TEST_OUTPUT) / ("combate-" + nombre + ".jsonl"),
                                   std::filesystem::copy_options::overwrite_existing);
        for (Object* o : Scene::objects())
            if (o->name() == "BlancoPrueba" || o->name() == "Caja" || o->name() == "Granada" || o->name() == "Cohete")
                Scene::destroy(*o);
        Proyectil::Limpiar();
        Recogible::Limpiar();
        JugadorPrueba::TearDown();
    }

    // The play log's lines of one event, in order.
    std::vector<Json> Lineas(const std::string& ev) const {
        std::vector<Json> out;
        std::ifstream in(registro);
        for (std::string l; std::getline(in, l);)
            if (auto j = json::parse(l); j && (*j)["ev"] == ev) out.push_back(*j);
        return out;
    }
    // The weapon of kind `tipo` in hand, ready to fire.
    void EnMano(int tipo) {
        jugador->RecibirArma(tipo);
        ASSERT_EQ(static_cast<int>(jugador->ArmaEnMano()->Def->Tipo), tipo);
        Fotogramas(30);
    }
    void Clic(MouseButton b) {
        Fotogramas(1, [b](int) { Input::pressMouse(b, vec2(960.0f, 540.0f)); });
        Fotogramas(1, [b](int) { Input::releaseMouse(b, vec2(960.0f, 540.0f)); });
    }
    // A stationary target standing on the floor `z` metres ahead of the player.
    BlancoPrueba& Blanco(float z, float rumbo, vec3 tablero = vec3(0.0f)) {
        return BlancoPrueba::Crear(vec3(0.0f, Suelo, z), rumbo, 1000.0f, tablero);
    }

    std::filesystem::path registro;
};

// --- Shots ---

TEST_F(CombatePrueba, UnTiroDeFrancotiradorALaCabezaQuita300) {
    EnMano(Tipo(TipoArma::Francotirador));
    BlancoPrueba& b = Blanco(20.0f, 180.0f);
    Clic(MouseButton::Right); // through the scope: the spread is 0.05 degrees
    ASSERT_TRUE(jugador->Telescopica());
    Clic(MouseButton::Left);
    EXPECT_FLOAT_EQ(b.Recibido, 300.0f);
    EXPECT_TRUE(b.UltimaCabeza);
    std::vector<Json> golpes = Lineas("golpe");
    ASSERT_EQ(golpes.size(), 1u);
    EXPECT_EQ(golpes[0]["victima"], "prueba");
    EXPECT_NEAR(golpes[0]["dano"].get<double>(), 300.0, 1e-3);
    EXPECT_EQ(golpes[0]["cabeza"], true);
    EXPECT_EQ(Lineas("disparo").at(0)["arma"], Tipo(TipoArma::Francotirador));
    // One round less, the scope closed by the shot, the hit marker up.
    EXPECT_EQ(jugador->ArmaEnMano()->EnCargador, 3);
    EXPECT_FALSE(jugador->Apuntando);
    EXPECT_GT(jugador->MarcaImpacto, 0.5f);
}

TEST_F(CombatePrueba, UnBlancoAbatidoQuedaEnElRegistroConSuArma) {
    BlancoPrueba& b = BlancoPrueba::Crear(vec3(0.0f, Suelo, 8.0f), 180.0f, 40.0f);
    for (int i = 0; i < 3; i++) {
        Clic(MouseButton::Left);
        Fotogramas(6);
    }
    EXPECT_FALSE(b.Vivo());
    EXPECT_EQ(b.Golpes, 2); // the third shot finds a fallen target and is no hit
    std::vector<Json> muertes = Lineas("muerte");
    ASSERT_EQ(muertes.size(), 1u);
    EXPECT_EQ(muertes[0]["victima"], "prueba");
    EXPECT_EQ(muertes[0]["asesino"], "jugador");
    EXPECT_EQ(muertes[0]["arma"], 0);
}

TEST_F(CombatePrueba, LosOchoPerdigonesDeLaEscopetaSeSumanEnUnSoloReporteConLaCaidaPorDistancia) {
    EnMano(Tipo(TipoArma::Escopeta));
    // A wide board whose face is 31.5 m away, crouched and aiming so that every pellet lands on it.
    BlancoPrueba& b = Blanco(31.65f, 180.0f, vec3(8.0f, 3.0f, 0.3f));
    Pulsar(Key::C);
    Clic(MouseButton::Right);
    Fotogramas(30);
    Clic(MouseButton::Left);
    std::vector<Json> golpes = Lineas("golpe");
    ASSERT_EQ(golpes.size(), 1u);
    // Each pellet keeps 1 - 0.65 x (31.5 - 12) / 20 of its 26.
    float esperado = 8.0f * 26.0f * (1.0f - 0.65f * (31.5f - 12.0f) / 20.0f);
    EXPECT_NEAR(golpes[0]["dano"].get<double>(), esperado, 0.1);
    EXPECT_NEAR(b.Recibido, esperado, 0.1f);
    EXPECT_EQ(b.Golpes, 1);
    Pulsar(Key::C);
}

TEST_F(CombatePrueba, UnaCajaSeRompeAlTercerTiroDeFusil) {
    Object& caja = Mundo::Bloque(vec3(0.0f, Suelo + 1.62f, 10.0f), vec3(1.3f, 0.8f, 1.0f), quat(1.0f, 0.0f, 0.0f, 0.0f),
                                 Mundo::Recurso("Caja"), true);
    caja.add<Destructible>();
    Ref<Object> ref = &caja;
    // A broken crate goes at the end of its frame, so the handle tells: whole after two hits, gone after three.
    for (int i = 0; i < 3; i++) {
        Clic(MouseButton::Left);
        Fotogramas(6);
        if (i < 2) EXPECT_TRUE(ref) << "hit " << i + 1;
    }
    std::vector<Json> golpes = Lineas("golpe");
    ASSERT_EQ(golpes.size(), 3u);
    for (const Json& g : golpes) {
        EXPECT_EQ(g["victima"], "caja");
        EXPECT_NEAR(g["dano"].get<double>(), 26.0, 1e-3);
    }
    Fotogramas(1);
    EXPECT_FALSE(ref);
}

TEST_F(CombatePrueba, UnCargadorVacioChasqueaYRecargaSolo) {
    ::ArmaEnMano* a = jugador->ArmaEnMano();
    a->EnCargador = 1;
    int reserva = a->Reserva;
    Clic(MouseButton::Left);
    EXPECT_EQ(a->EnCargador, 0);
    // The empty magazine asks for a reload once the shot interval has passed.
    Fotogramas(10);
    EXPECT_TRUE(a->Recargando);
    Fotogramas(static_cast<int>(a->Def->TiempoRecarga * 60.0f) + 5);
    EXPECT_FALSE(a->Recargando);
    EXPECT_EQ(a->EnCargador, 30);
    EXPECT_EQ(a->Reserva, reserva - 30);
}

// --- Blasts ---

TEST_F(CombatePrueba, UnaGranadaALosPiesDelJugadorLeQuitaUnos58) {
    // Beside the feet, resting on the floor: its centre 0.13 m up, about 1 m from the point measured.
    Granada::Lanzar(Pos() + vec3(0.6f, 0.13f, 0.0f), vec3(0.0f), true);
    Fotogramas(static_cast<int>(Granada::Espera * 60.0f) + 3);
    std::vector<Json> danos = Lineas("dano");
    ASSERT_EQ(danos.size(), 1u);
    EXPECT_NEAR(danos[0]["dano"].get<double>(), 58.3, 1.5);
    EXPECT_NEAR(danos[0]["escudo"].get<double>(), 100.0 - danos[0]["dano"].get<double>(), 1e-3);
    EXPECT_EQ(danos[0]["arma"], Tipo(TipoArma::Granada));
    std::vector<Json> explosiones = Lineas("explosion");
    ASSERT_EQ(explosiones.size(), 1u);
    EXPECT_EQ(explosiones[0]["propia"], true);
    EXPECT_GT(jugador->Temblor(), 0.5f); // the camera shook
}

TEST_F(CombatePrueba, UnCoheteQueEstalla375MetrosDeUnBlancoLeQuita14375) {
    EnMano(Tipo(TipoArma::Cohete));
    Obstaculo(vec3(0.0f, Suelo + 2.0f, 20.5f), vec3(6.0f, 4.0f, 1.0f));
    // The rocket stops 0.1 m before the wall, level with the eye; the target's centre is 3.75 m aside.
    vec3 estallido(0.0f, Suelo + 1.62f, 19.9f);
    BlancoPrueba& b = BlancoPrueba::Crear(estallido + vec3(3.75f, -1.15f, 0.0f), 180.0f, 1000.0f);
    Clic(MouseButton::Left);
    Fotogramas(40); // 19.9 m at 45 m/s
    std::vector<Json> explosiones = Lineas("explosion");
    ASSERT_EQ(explosiones.size(), 1u);
    EXPECT_NEAR(explosiones[0]["p"][2].get<double>(), 19.9, 0.02);
    EXPECT_NEAR(b.Recibido, 143.75f, 0.3f);
    EXPECT_EQ(b.UltimaArma, Tipo(TipoArma::Cohete));
    EXPECT_TRUE(Lineas("dano").empty()); // 20 m away the firer feels only the shake
}

TEST_F(CombatePrueba, UnPlasmaQueAlcanzaAlJugadorLeDanaConElCodigoDeGranada) {
    Proyectil::Crear(Pos() + vec3(0.0f, 1.0f, 5.0f), vec3(0.0f, 0.0f, -20.0f), 12.0f, vec4(0.45f, 1.0f, 0.35f, 1.0f));
    Fotogramas(30);
    EXPECT_TRUE(Proyectil::Todos().empty());
    std::vector<Json> danos = Lineas("dano");
    ASSERT_EQ(danos.size(), 1u);
    EXPECT_NEAR(danos[0]["dano"].get<double>(), 12.0, 1e-3);
    EXPECT_EQ(danos[0]["arma"], 4);
    EXPECT_FLOAT_EQ(jugador->Escudo, 88.0f);
}

TEST_F(CombatePrueba, LasExplosionesAjenasSeVenPeroNoDanan) {
    BlancoPrueba& b = Blanco(3.0f, 180.0f);
    Granada::Lanzar(Pos() + vec3(0.6f, 0.13f, 0.0f), vec3(0.0f), false);
    Cohete::Lanzar(Pos() + vec3(0.0f, 1.0f, 8.0f), Pos() + vec3(0.0f, 1.0f, 3.5f), false);
    Fotogramas(static_cast<int>(Granada::Espera * 60.0f) + 3);
    std::vector<Json> explosiones = Lineas("explosion");
    ASSERT_EQ(explosiones.size(), 2u);
    for (const Json& e : explosiones) EXPECT_EQ(e["propia"], false);
    EXPECT_FLOAT_EQ(b.Recibido, 0.0f);
    EXPECT_FLOAT_EQ(jugador->Escudo, 100.0f);
    EXPECT_TRUE(Lineas("dano").empty());
}

TEST_F(CombatePrueba, ConElPartidoEnPausaElPlasmaSeQuedaQuieto) {
    Jugador::Reportes informes = Jugador::Informes();
    bool pausa = true;
    Jugador::Informes().EnPausa = [&pausa] { return pausa; };
    Proyectil& p = Proyectil::Crear(Pos() + vec3(0.0f, 1.0f, 10.0f), vec3(0.0f, 0.0f, -20.0f), 12.0f, vec4(1.0f));
    vec3 antes = p.transform().position();
    Fotogramas(30);
    EXPECT_EQ(p.transform().position(), antes);
    pausa = false;
    Fotogramas(60);
    Jugador::Informes() = informes;
    EXPECT_TRUE(Proyectil::Todos().empty());
    EXPECT_FLOAT_EQ(jugador->Escudo, 88.0f);
}

TEST_F(CombatePrueba, UnaExplosionADiezMetrosSacudeLaCamaraYATreintaNo) {
    EXPECT_NEAR(Efectos::TemblorA(10.0f), 1.4f - 10.0f / 18.0f, 1e-5f);
    EXPECT_FLOAT_EQ(Efectos::TemblorA(5.0f), 1.0f);
    EXPECT_FLOAT_EQ(Efectos::TemblorA(30.0f), 0.0f);
    Efectos::Explosion(Pos() + vec3(0.0f, 0.0f, 10.0f), 1.0f);
    EXPECT_NEAR(jugador->Temblor(), 1.4f - 10.0f / 18.0f, 0.01f);
    // The fireball grows on a material of its own, the smoke too; the light fades; all are gone in 1.4 s.
    Fotogramas(12);
    Object* bola = Scene::find("BolaFuego");
    Object* humo = Scene::find("Humo");
    ASSERT_NE(bola, nullptr);
    ASSERT_NE(humo, nullptr);
    EXPECT_GT(bola->transform().localScale().x, 2.0f);
    EXPECT_LT(bola->get<MeshRenderer>()->material()->color().w, 0.85f);
    EXPECT_NE(bola->get<MeshRenderer>()->material(), humo->get<MeshRenderer>()->material());
    Fotogramas(90);
    EXPECT_EQ(Contar("BolaFuego") + Contar("Humo") + Contar("LuzExplosion"), 0);
}

TEST_F(CombatePrueba, UnaChispaQueLlegaAlSueloReboteAlTreintaPorCiento) {
    vec3 p = mundo->Suelo(20.0f, 20.0f) + vec3(0.0f, 0.3f, 0.0f);
    Object& o = Mundo::Pieza(Mundo::Cubo, p, vec3(0.05f), Paleta::Brillo(vec4(1.0f)), false);
    Ref<Object> ref = &o;
    Volar& v = o.add<Volar>();
    v.Iniciar(vec3(2.0f, -20.0f, 0.0f), 0.35f, 0.0f);
    Fotogramas(1);
    EXPECT_NEAR(v.vel.y, 6.0f, 1e-3f); // 30 % of the fall, upward
    EXPECT_NEAR(v.vel.x, 1.0f, 1e-3f); // half the horizontal speed
    Fotogramas(30);
    EXPECT_FALSE(ref); // gone after its 0.35 s
}

// --- Damage to the player ---

TEST_F(CombatePrueba, SinConexion30De20DeEscudoLoRompenYQuitan10DeVida) {
    jugador->Escudo = 20.0f;
    jugador->Recibir(30.0f, Pos() + vec3(0.0f, 1.0f, 10.0f), 4);
    EXPECT_FLOAT_EQ(jugador->Escudo, 0.0f);
    EXPECT_FLOAT_EQ(jugador->Vida, 90.0f);
    bool roto = false;
    for (int i = 0; i < Sonidos::VocesCercanas; i++)
        if (AudioSource* s = Sonidos::Fuente(i); s && s->clip() == Sonidos::EscudoRoto) roto = true;
    EXPECT_TRUE(roto);
    EXPECT_NEAR(jugador->GolpeVisible, 0.55f, 1e-4f); // no shield left: the strong flash
    // Four seconds later the shield climbs at 45 a second; two more and health follows.
    Fotogramas(4 * 60 + 30);
    EXPECT_GT(jugador->Escudo, 20.0f);
    Fotogramas(3 * 60);
    EXPECT_FLOAT_EQ(jugador->Escudo, 100.0f);
    EXPECT_GT(jugador->Vida, 90.0f);
}

// --- Melee ---

TEST_F(CombatePrueba, UnGolpePorLaEspaldaQuita260YAnunciaElAsesinato) {
    struct Caso {
        float rumbo; // 0: it looks away from the player
        float dano;
        bool asesinato;
    };
    for (Caso c : {Caso{0.0f, 260.0f, true}, Caso{180.0f, 105.0f, false}}) {
        SCOPED_TRACE(c.rumbo);
        Poner(vec3(0.0f, Suelo, 0.0f), 0.0f);
        juego->MensajeGrande.clear();
        BlancoPrueba& b = Blanco(2.0f, c.rumbo);
        Fotogramas(60); // the last strike's cool-down
        Pulsar(Key::X);
        Fotogramas(10);
        EXPECT_FLOAT_EQ(b.Recibido, c.dano);
        EXPECT_EQ(b.UltimaArma, Tipo(TipoArma::Culata));
        EXPECT_EQ(juego->MensajeGrande == "¡ASESINATO!", c.asesinato);
        // The lunge brought the player to 1.3 m of the target's centre.
        EXPECT_LT(Pos().z, 0.75f);
        Scene::destroy(b.object());
    }
}

// --- Pickups ---

TEST_F(CombatePrueba, TomarElArmaQueYaSeLlevaSumaDosCargadoresYLoDemasSeRechaza) {
    ::ArmaEnMano* fusil = jugador->ArmaEnMano();
    ASSERT_EQ(fusil->Def->Tipo, TipoArma::Fusil);
    int antes = fusil->Reserva;
    jugador->RecibirArma(Tipo(TipoArma::Fusil));
    EXPECT_EQ(jugador->ArmaEnMano()->Reserva, std::min(300, antes + 60));
    EXPECT_EQ(jugador->Armas[1]->Def->Tipo, TipoArma::Pistola);
    EXPECT_EQ(Lineas("recoge").at(0)["que"], "fusil");
    // A code that is no hand-held weapon nor a kit changes nothing.
    for (int malo : {4, 8, 13, -1, 99}) jugador->RecibirArma(malo);
    EXPECT_EQ(jugador->Armas[0]->Def->Tipo, TipoArma::Fusil);
    EXPECT_EQ(jugador->Armas[1]->Def->Tipo, TipoArma::Pistola);
    EXPECT_EQ(Lineas("recoge").size(), 1u);
}

TEST_F(CombatePrueba, UnaCajaDeSuministroSeRecogeAlPasarYDaUnCargador) {
    // Crates float over the terrain, so this one is played on the valley's own ground.
    Poner(mundo->Suelo(0.0f, 6.0f) + vec3(0.0f, 0.2f, 0.0f), 0.0f);
    jugador->Armas[0]->Reserva = 0;
    jugador->Armas[1]->Reserva = 0;
    Recogible::Crear(Pos() + vec3(0.0f, 0.0f, 1.0f), 0);
    Fotogramas(2);
    EXPECT_TRUE(Recogible::Todos().empty());
    EXPECT_EQ(jugador->Armas[0]->Reserva, 30);
    EXPECT_EQ(jugador->Armas[1]->Reserva, 12);
    EXPECT_EQ(Lineas("recoge").at(0)["que"], "suministro_municion");
    // 1.8 m away it stays.
    Recogible::Crear(Pos() + vec3(0.0f, 0.0f, 2.5f), 2);
    Fotogramas(2);
    EXPECT_EQ(Recogible::Todos().size(), 1u);
}

TEST_F(CombatePrueba, UnPedestalTomadoVuelveA25SegundosYElBotinNoVuelve) {
    PuntoArma& pedestal = PuntoArma::CrearBotin(0, Pos() + vec3(1.0f, 0.0f, 0.0f), Tipo(TipoArma::Escopeta), true);
    pedestal.Botin = false; // a fixed point, as the world builder makes them
    PuntoArma& botin = PuntoArma::CrearBotin(1, Pos() + vec3(-1.0f, 0.0f, 0.0f), Tipo(TipoArma::FusilAK), true);
    jugador->TomarArma(pedestal);
    jugador->TomarArma(botin);
    EXPECT_FALSE(pedestal.Disponible);
    // Each take replaced the weapon in hand; the pistol stayed in the other slot.
    EXPECT_EQ(jugador->Armas[0]->Def->Tipo, TipoArma::FusilAK);
    EXPECT_EQ(jugador->Armas[1]->Def->Tipo, TipoArma::Pistola);
    Fotogramas(24 * 60);
    EXPECT_FALSE(pedestal.Disponible);
    Fotogramas(2 * 60);
    EXPECT_TRUE(pedestal.Disponible);
    EXPECT_FALSE(botin.Disponible);
    Scene::destroy(pedestal.object());
    Scene::destroy(botin.object());
}

// --- Reports online ---

TEST_F(CombatePrueba, EnLineaElDanoSeReportaYNoSeAplicaYTomarSoloPide) {
    Jugador::Servicios enlaces = Jugador::Enlaces;
    Jugador::Reportes informes = Jugador::Informes();
    std::vector<std::string> dicho;
    Jugador::Enlaces.EnLinea = [] { return true; };
    Jugador::Informes().Dano = [&](float d, vec3, int a) {
        dicho.push_back("dano " + std::to_string(int(d)) + " " + std::to_string(a));
    };
    Jugador::Informes().PedirArma = [&](int k) { dicho.push_back("tomar " + std::to_string(k)); };
    Jugador::Informes().Disparo = [&](int t, vec3, vec3) { dicho.push_back("tiro " + std::to_string(t)); };

    jugador->Recibir(30.0f, Pos() + vec3(0.0f, 0.0f, 5.0f), 11);
    EXPECT_FLOAT_EQ(jugador->Vida, 100.0f);
    EXPECT_FLOAT_EQ(jugador->Escudo, 100.0f);
    PuntoArma& p = PuntoArma::CrearSuelta(7, Pos() + vec3(20.0f, 0.0f, 0.0f), Tipo(TipoArma::Escopeta));
    jugador->TomarArma(p);
    EXPECT_TRUE(p.Disponible); // the server decides
    Clic(MouseButton::Left);

    Jugador::Enlaces = enlaces;
    Jugador::Informes() = informes;
    Scene::destroy(p.object());
    EXPECT_EQ(dicho, (std::vector<std::string>{"dano 30 11", "tomar 7", "tiro 0"}));
}

} // namespace
