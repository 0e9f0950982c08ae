// The match controller: nickname rules, starting and leaving play, the Solo wave clock, pause, defeat,
// a failed connection without a service, and the battle-royale round's plane and spectator.
#include "Prueba.h"

#include "actors/Enemigo.h"
#include "game/JugadorRemoto.h"
#include "platform/store/Files.h"
#include "player/Conducible.h"
#include "player/Controles.h"
#include "player/PuntoArma.h"
#include "reglas/Apodo.h"
#include "world/Bioma.h"
#include "world/Mundo.h"

namespace {

using Modo = Juego::Modo;
using Estado = Juego::Estado;

class JuegoTest : public JuegoPrueba {};

class PrimerArranqueTest : public JuegoPrueba {
protected:
    // Without a stored nickname FaltaApodo() is true at the start. JuegoTest keeps the base's
    // answer and can start play at once.
    bool ConApodo() const override { return false; }
};

bool PareceInventado(const std::string& s) {
    return Apodos::EsInventado(s);
}

TEST_F(PrimerArranqueTest, NicknameRules) {
    struct Case {
        const char* texto;
        const char* error; // null: accepted
        const char* guardado;
    };
    // Spaces at the ends are trimmed before the length is checked, so "  ab  " counts as two. The
    // made-up pattern needs three digits: Soldado123 is refused, Soldado12 passes. The last name
    // has 17 letters of two UTF-8 bytes each and keeps 16, so the cut counts characters, not
    // bytes.
    const Case cases[] = {
        {"ab", "Mínimo 3 caracteres", nullptr},
        {"  ab  ", "Mínimo 3 caracteres", nullptr},
        {"", "Mínimo 3 caracteres", nullptr},
        {"Juan Pérez", "Solo letras, números y _ (sin espacios)", nullptr},
        {"a-b-c", "Solo letras, números y _ (sin espacios)", nullptr},
        {"Soldado123", "Elige un indicativo propio", nullptr},
        {"José_7", nullptr, "José_7"},
        {"  Ñandú99 ", nullptr, "Ñandú99"},
        {"Soldado12", nullptr, "Soldado12"},
        {"Francotirador_del_Valle", nullptr, "Francotirador_de"}, // 23 characters, stored cut to 16
        {"ÁéÍóÚñÑüÜçÇàÈâÊõÕ", nullptr, "ÁéÍóÚñÑüÜçÇàÈâÊõ"},
    };
    EXPECT_TRUE(Juego::FaltaApodo());
    for (const Case& c : cases) {
        auto error = juego->CrearApodo(c.texto);
        if (c.error) {
            ASSERT_TRUE(error.has_value()) << c.texto;
            EXPECT_EQ(*error, c.error) << c.texto;
            // The static check must give the same answer as CrearApodo, including the exact
            // message.
            EXPECT_EQ(Juego::ErrorApodo(c.texto), error);
        } else {
            EXPECT_FALSE(error.has_value()) << c.texto << ": " << error.value_or("");
            EXPECT_EQ(juego->Apodo, c.guardado);
            // An accepted name reaches both the controller and the settings, already trimmed and
            // cut.
            EXPECT_EQ(Settings::getString("apodo"), c.guardado);
        }
    }
    EXPECT_FALSE(Juego::FaltaApodo());
    // Stored on disk with the colour and body.
    auto texto = files::readText((dir / "ajustes.json").string());
    ASSERT_TRUE(texto.has_value());
    EXPECT_NE(texto->find("\"apodo\""), std::string::npos);
    EXPECT_NE(texto->find("\"color\""), std::string::npos);
    EXPECT_NE(texto->find("\"avatar\""), std::string::npos);
    // A stored made-up name still counts as missing.
    Settings::setString("apodo", "Soldado777");
    EXPECT_TRUE(Juego::FaltaApodo());
}

// Unlike CrearApodo, Limpio refuses nothing: it drops the characters that are not allowed and cuts
// at 16. When fewer than three remain, as with "a b!" giving "ab", it returns a made-up name
// instead.
TEST_F(JuegoTest, CleaningKeepsLettersDigitsAndUnderscoresOrMakesUpAName) {
    EXPECT_EQ(Juego::Limpio("  Ana Pérez! "), "AnaPérez");
    EXPECT_EQ(Juego::Limpio("_x_"), "_x_");
    EXPECT_EQ(Juego::Limpio("abcdefghijklmnopqrstuvwxyz"), "abcdefghijklmnop");
    for (const char* poco : {"a b!", "", "!!", "é ü"}) {
        std::string s = Juego::Limpio(poco);
        EXPECT_TRUE(PareceInventado(s)) << poco << " -> " << s;
        // The number starts after the seven letters of "Soldado".
        int n = std::stoi(s.substr(7));
        EXPECT_GE(n, 100);
        EXPECT_LE(n, 998);
    }
}

TEST_F(PrimerArranqueTest, NothingStartsWithoutANicknameOrWhileAnUpdateIsRequired) {
    juego->IniciarSolo();
    juego->IniciarEnLinea(Modo::Todos);
    // Both starts were ignored for want of a nickname, so the state never left the menu.
    EXPECT_EQ(juego->estado, Estado::Menu);
    ASSERT_FALSE(juego->CrearApodo("Valido_1").has_value());
    // The hook is asked at every start, not once: swapping it below is enough to let the same call
    // through.
    Juego::Enlaces.ActualizacionObligatoria = [] { return true; };
    juego->IniciarSolo();
    EXPECT_EQ(juego->estado, Estado::Menu);
    Juego::Enlaces.ActualizacionObligatoria = [] { return false; };
    juego->IniciarSolo();
    EXPECT_EQ(juego->estado, Estado::Jugando);
}

TEST_F(JuegoTest, SoloWavesComeThreeSecondsInAndFiveAfterAClearedWave) {
    juego->IniciarSolo();
    EXPECT_EQ(juego->estado, Estado::Jugando);
    EXPECT_EQ(juego->modo, Modo::Solo);
    EXPECT_EQ(juego->MensajeGrande, "OP. BASTIÓN · DEFIENDE LA INSTALACIÓN");
    // At 60 frames a second the first wave is due at frame 180. Checking at 179 and 181 leaves a
    // frame on each side for rounding in the summed time.
    Fotogramas(179);
    EXPECT_EQ(juego->oleada, 0);
    Fotogramas(2);
    EXPECT_EQ(juego->oleada, 1);
    EXPECT_EQ(juego->MensajeGrande, "¡CONTACTO! OLEADA 1");
    // Wave 1 is five grunts, each 55-80 m away (the play area is wide enough here for no clamping), on the
    // ground, simulated here.
    ASSERT_EQ(Enemigo::Todos().size(), 5u);
    for (const Enemigo* e : Enemigo::Todos()) {
        vec3 yo = Yo().transform().position(), p = e->Base();
        float d = glm::length(vec2(p.x, p.z) - vec2(yo.x, yo.z));
        EXPECT_GE(d, 55.0f - 3.0f); // the squad has walked for one frame
        EXPECT_LE(d, 80.0f + 0.01f);
        EXPECT_NEAR(p.y, juego->Altura(p.x, p.z), 1e-3f);
        EXPECT_EQ(e->Tipo, Enemigo::Grunon);
        EXPECT_FALSE(e->Remoto);
        EXPECT_EQ(e->Id(), -1);
    }
    Fotogramas(600); // aliens alive: no reward, no new wave
    EXPECT_EQ(juego->oleada, 1);

    // The last alien dies: the reward at once, the next wave 5 s later.
    // The supplies: one grenade (never above six) and a magazine for every weapon carried.
    int puntos = juego->puntos;
    // From five, the one grenade supplied lands exactly on the limit of six; from an empty
    // reserve, the refill must equal one full magazine.
    Yo().Granadas = 5;
    Yo().Armas[0]->Reserva = 0;
    Enemigo::Limpiar();
    Fotogramas(1);
    EXPECT_EQ(juego->puntos, puntos + 250);
    EXPECT_EQ(juego->AvisoTexto, "SECTOR ASEGURADO  +250");
    EXPECT_EQ(Yo().Granadas, 6);
    EXPECT_EQ(Yo().Armas[0]->Reserva, Yo().Armas[0]->Def->Cargador);
    Fotogramas(1);
    EXPECT_EQ(Yo().Granadas, 6);
    // The wave was cleared on the first of these 300 frames and the 5 s run from there, so the
    // wave is still 1 here and 2 after three frames more.
    Fotogramas(298);
    EXPECT_EQ(juego->oleada, 1);
    Fotogramas(3);
    EXPECT_EQ(juego->oleada, 2);
}

TEST_F(JuegoTest, KillsScoreAndDropAtMostTwelveTimes) {
    juego->IniciarSolo();
    Enemigo& grunon = Enemigo::Crear(Enemigo::Grunon, juego->Suelo(0.0f, 30.0f), 1);
    Enemigo& elite = Enemigo::Crear(Enemigo::Elite, juego->Suelo(5.0f, 30.0f), 1);
    // The deaths are reported straight to the controller without hitting anyone. A grunt gives 100
    // and an elite 300, hence the 400 points.
    juego->EnemigoAbatido(grunon);
    juego->EnemigoAbatido(elite);
    EXPECT_EQ(juego->bajas, 2);
    EXPECT_EQ(juego->puntos, 400);
    EXPECT_EQ(Yo().MarcaBaja, 1.0f);
    Mundo& mundo = *Mundo::I;
    // PuntosArma holds the map's points in its first PuntosDelMapa places and the drops after
    // them; this count is the border between the two.
    const int mapa = mundo.PuntosDelMapa;
    // The same elite is reported again and again, far more often than the limit on drops, so the
    // size must stop exactly at twelve above the map's.
    for (int i = 0; i < 400; i++) juego->EnemigoAbatido(elite);
    EXPECT_EQ(mundo.PuntosArma.size(), static_cast<size_t>(mapa + 12));
    // The valley's own points come first, in the world's order; the drops follow them, as loose items on the
    // ground that can be taken.
    EXPECT_GT(mapa, 0);
    for (size_t i = 0; i < mundo.PuntosArma.size(); i++) {
        PuntoArma* p = mundo.PuntosArma[i].get();
        ASSERT_NE(p, nullptr) << i;
        // A point's index is its place in the list, for map points and drops alike, and a drop's
        // object name is built from it.
        EXPECT_EQ(p->Indice, static_cast<int>(i));
        if (static_cast<int>(i) < mapa) continue;
        EXPECT_TRUE(p->Tipo == Tipo(TipoArma::Fusil) || p->Tipo == Tipo(TipoArma::Escopeta) ||
                    p->Tipo == Tipo(TipoArma::Francotirador) || p->Tipo == PuntoBotiquin);
        EXPECT_TRUE(p->Suelta && p->Disponible);
        EXPECT_EQ(p->object().name(), "Suelta" + std::to_string(i));
    }
    // Leaving takes the drops' objects with it.
    Ref<PuntoArma> ultima = mundo.PuntosArma.back();
    juego->IrAlMenu();
    Fotogramas(1);
    EXPECT_EQ(mundo.PuntosArma.size(), static_cast<size_t>(mapa));
    EXPECT_FALSE(ultima);
}

TEST_F(JuegoTest, TheValleysWeaponPointsFollowTheWorldAndItsHeavyWeaponsOnlyTheAssassinMode) {
    ASSERT_NE(Mundo::I, nullptr);
    // ASSERT_NE returns from this lambda only, so a null point ends the count but not the test.
    auto pesadas = [&](bool disponibles) {
        int n = 0;
        for (int i = 0; i < Mundo::I->PuntosDelMapa; i++) {
            PuntoArma* p = Mundo::I->PuntosArma[static_cast<size_t>(i)].get();
            ASSERT_NE(p, nullptr);
            if (p->SoloAsesino) {
                n++;
                EXPECT_EQ(p->Disponible, disponibles) << i;
                EXPECT_EQ(p->object().activeSelf(), disponibles) << i;
            }
        }
        // Guards against a map without heavy weapons, where the loop above would check nothing and
        // pass.
        EXPECT_GT(n, 0);
    };
    juego->IniciarEnLinea(Modo::Asesino);
    pesadas(true);
    juego->IrAlMenu();
    juego->IniciarEnLinea(Modo::Todos);
    pesadas(false);
}

TEST_F(JuegoTest, APlayStartsArmedInTheChosenLook) {
    // The choice is made on the controller before the start, which passes it on to the player.
    juego->MiAvatar = 3;
    juego->MiColor = 6;
    juego->IniciarSolo();
    EXPECT_EQ(Yo().Avatar, 3);
    EXPECT_EQ(Yo().Color, 6);
    ASSERT_NE(Yo().ArmaEnMano(), nullptr);
    EXPECT_EQ(Yo().ArmaEnMano()->Def->Tipo, TipoArma::Fusil);
    EXPECT_TRUE(Yo().Manos()->activeSelf());
    // Leaving and starting again rebuilds the rules: the first wave is 3 s away again.
    Fotogramas(60);
    juego->IrAlMenu();
    // The rules object lives only as long as the match, so the wave clock can't carry over from
    // the 60 frames just played.
    EXPECT_EQ(juego->Reglas<ReglasOleadas>(), nullptr);
    juego->IniciarSolo();
    EXPECT_NEAR(Reglas<ReglasOleadas>().ProximaOleada(), Time::now() + 3.0f, 1e-4f);
}

TEST_F(JuegoTest, CampaignMissionsCallTheirOwnWaves) {
    juego->EmpezarCampana(Bioma::Valle());
    EXPECT_EQ(juego->estado, Estado::Jugando);
    // Ten seconds pass, well beyond the 3 s of a Solo start, and no wave comes by itself.
    Fotogramas(600);
    EXPECT_EQ(juego->oleada, 0);
    // The argument is the wave's own number, not how many to advance: from 0 it goes straight to
    // 3. A number below 1 is raised to 1, as the next call shows.
    juego->OleadaCampana(3);
    EXPECT_EQ(juego->oleada, 3);
    juego->OleadaCampana(0);
    EXPECT_EQ(juego->oleada, 1);
}

TEST_F(JuegoTest, PauseStopsSoloTimeButNotOnlineMatches) {
    juego->IniciarSolo();
    Fotogramas(10);
    juego->Pausar();
    float t = Time::now();
    // These 300 frames would be 5 s of play, enough for the first wave if the clock were running.
    Fotogramas(300);
    EXPECT_EQ(Time::now(), t);
    EXPECT_EQ(juego->oleada, 0);
    juego->Continuar();
    // Only played frames count: 10 before the pause and 200 after it make 210, past the 180 the
    // wave needs.
    Fotogramas(200);
    EXPECT_EQ(juego->oleada, 1);

    // Going to the background pauses a Solo game but leaves an online match playing, since the
    // others go on without this player.
    juego->AlSegundoPlano();
    EXPECT_EQ(juego->estado, Estado::Pausa);
    juego->Continuar();
    EnPartida(Modo::Todos);
    juego->AlSegundoPlano();
    EXPECT_EQ(juego->estado, Estado::Jugando);
    juego->Pausar();
    // Even an explicit pause leaves the time scale at 1 online; only Solo stops the clock.
    EXPECT_EQ(Time::scale(), 1.0f);
}

TEST_F(JuegoTest, DefeatKeepsTheRecords) {
    juego->IniciarSolo();
    juego->puntos = 900;
    juego->oleada = 4;
    juego->Derrota();
    EXPECT_EQ(juego->estado, Estado::Derrota);
    EXPECT_TRUE(juego->NuevoRecord);
    EXPECT_EQ(Settings::getInt("record"), 900);
    EXPECT_EQ(Settings::getInt("recordOleada"), 4);
    // The record must already be in the file, not just in memory.
    auto texto = files::readText((dir / "ajustes.json").string());
    ASSERT_TRUE(texto.has_value());
    EXPECT_NE(texto->find("900"), std::string::npos);

    juego->IniciarSolo();
    // Starting again clears the flag, so the false after the second defeat, with 500 against 900,
    // is that defeat's own result.
    EXPECT_FALSE(juego->NuevoRecord);
    juego->puntos = 500;
    juego->Derrota();
    EXPECT_FALSE(juego->NuevoRecord);
    EXPECT_EQ(juego->record, 900);

    // Campaign missions keep no record.
    Juego::Enlaces.CampanaActiva = [] { return true; };
    juego->EmpezarCampana(Bioma::Valle());
    // 5000 would beat the stored 900, so an unchanged record shows that the campaign check comes
    // first.
    juego->puntos = 5000;
    juego->Derrota();
    EXPECT_EQ(Settings::getInt("record"), 900);
}

TEST_F(JuegoTest, OnlineWithoutAServiceFailsCleanlyBackToTheMenu) {
    ASSERT_EQ(Red::BaseServicio(), "");
    juego->MiColor = 3;
    juego->MiAvatar = 2;
    juego->IniciarEnLinea(Modo::Bandera, "sala-7");
    EXPECT_EQ(juego->estado, Estado::Conectando);
    // Passing a room name is what marks the player as coming with a squad; the start without one
    // at the end clears it.
    EXPECT_TRUE(juego->ConEscuadra);
    // Colour and body are saved when the connection begins, so they persist even though it then
    // fails.
    EXPECT_EQ(Settings::getInt("color"), 3);
    EXPECT_EQ(Settings::getInt("avatar"), 2);
    // The failure doesn't arrive within the call, so the loop runs frames until the state changes.
    // The sleep gives it real time as well as game time, and 120 turns of 5 ms bound the wait if
    // it never comes.
    for (int i = 0; i < 120 && juego->estado == Estado::Conectando; i++) {
        Fotogramas(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(juego->estado, Estado::Menu);
    // The mode asked for is dropped too: a failed attempt leaves the controller in Solo, as in a
    // fresh menu.
    EXPECT_EQ(juego->modo, Modo::Solo);
    ASSERT_TRUE(juego->ErrorRed.has_value());
    EXPECT_EQ(*juego->ErrorRed, "No se pudo conectar al servidor (InvalidUrl). Revisa tu internet.");
    EXPECT_EQ(Red::I->Error, *juego->ErrorRed);
    // A new attempt clears the old reason.
    juego->IniciarEnLinea(Modo::Todos);
    EXPECT_FALSE(juego->ErrorRed.has_value());
    EXPECT_FALSE(juego->ConEscuadra);
}

// Fills in state of every kind a match leaves behind, such as scores, remote players, flags, a
// wrecked vehicle and a taken weapon, then checks that IrAlMenu and the next start clear it.
TEST_F(JuegoTest, LeavingAMatchResetsIt) {
    EnPartida(Modo::Bandera);
    juego->Marcador[5] = FilaMarcador{};
    JugadorRemoto::Crear(5, "Otro", 0, 0);
    juego->Feed.push_back({"x", 99.0f, false});
    juego->MiEquipo = 1;
    Reglas<ReglasBandera>().Capturas = {3, 2};
    Reglas<ReglasBandera>().BanderaPortador = {5, 6};
    juego->FinTitulo = "FIN";
    ASSERT_FALSE(Conducible::Todos().empty()) << "the valley has vehicles";
    Conducible& v = *Conducible::De(0);
    // Taken before the explosion, as the place the vehicle must return to.
    const vec3 origen = v.Posicion();
    Recibir(R"({"t":"vexplota","k":0})");
    ASSERT_TRUE(v.Destruido());
    // Puts the player in the wrecked vehicle; -1 is the value for being in none.
    Yo().Vehiculo = 0;
    // A map point taken during the match is offered again after it.
    PuntoArma* tomado = Mundo::I->PuntosArma[0].get();
    tomado->Disponible = false;
    juego->IrAlMenu();
    EXPECT_EQ(juego->estado, Estado::Menu);
    EXPECT_EQ(juego->modo, Modo::Solo);
    EXPECT_EQ(juego->MiId, -1);
    EXPECT_TRUE(juego->Marcador.empty());
    EXPECT_TRUE(JugadorRemoto::Todos().empty());
    EXPECT_TRUE(juego->Feed.empty());
    EXPECT_EQ(juego->MiEquipo, -1);
    // The flags went with the mode's rules; a new flag match starts from nothing.
    EXPECT_EQ(juego->Reglas<ReglasBandera>(), nullptr);
    EnPartida(Modo::Bandera);
    // Reglas is asked again because the earlier rules object went away with its match; a reference
    // kept from before would dangle.
    EXPECT_EQ(Reglas<ReglasBandera>().Capturas, (std::array<int, 2>{0, 0}));
    EXPECT_EQ(Reglas<ReglasBandera>().BanderaPortador, (std::array<int, 2>{-1, -1}));
    EXPECT_FALSE(juego->FinTitulo.has_value());
    EXPECT_EQ(Yo().Vehiculo, -1);
    // The map's points outlive the match, so the pointer taken earlier is still good here.
    EXPECT_TRUE(tomado->Disponible);
    // Every vehicle back at its point, whole.
    EXPECT_FALSE(v.Destruido());
    EXPECT_EQ(v.Vida, 100);
    EXPECT_LT(glm::distance(v.Posicion(), origen), 0.5f);
}

TEST_F(JuegoTest, BattleRoyalePhasesAndThePlane) {
    EnPartida(Modo::Batalla);
    // This reference holds until the match in another mode near the end replaces the rules; after
    // that the test asks the controller instead.
    ReglasBatalla& ronda = Reglas<ReglasBatalla>();
    Recibir(R"({"t":"fase","f":"espera","seg":20})");
    EXPECT_TRUE(juego->EnAvion());
    EXPECT_FLOAT_EQ(ronda.EsperaHasta, Time::now() + 20.0f);
    Fotogramas(1);
    EXPECT_TRUE(ronda.AvionVisible);
    // While waiting, the plane stays 150 m from the centre on the ground plan, at a height of 95
    // m.
    EXPECT_FLOAT_EQ(glm::length(vec2(ronda.AvionPos.x, ronda.AvionPos.z)), 150.0f);
    EXPECT_FLOAT_EQ(ronda.AvionPos.y, 95.0f);
    // A second "espera" does not start another round.
    Yo().FaseAire = Jugador::Aire::Suelo;
    ronda.Botin.push_back(Ref<PuntoArma>{});
    Recibir(R"({"t":"fase","f":"espera","seg":10})");
    EXPECT_FALSE(juego->EnAvion());
    EXPECT_EQ(ronda.Botin.size(), 1u);
    // Back aboard by hand, since the repeated message didn't do it and the flight below needs a
    // passenger.
    Yo().FaseAire = Jugador::Aire::Avion;

    // The flight: altitude 0 means 95 m, 0.2 s means 1 s.
    Recibir(R"({"t":"fase","f":"juego","a":[-100,0],"b":[100,0],"alto":0,"dur":0.2,"trans":0})");
    EXPECT_EQ(ronda.FaseBR, "juego");
    EXPECT_FALSE(juego->PuedeSaltar());
    // Half of the 1 s flight: from -100 to 100 the plane has covered 100 m and is over 0.
    Fotogramas(30);
    EXPECT_FLOAT_EQ(ronda.AvionPos.y, 95.0f);
    EXPECT_NEAR(ronda.AvionPos.x, 0.0f, 0.5f);
    EXPECT_TRUE(juego->EnAvion());
    // Frame 61 is just past the end of the flight, so a player who hasn't jumped is pushed out on
    // this stretch.
    Fotogramas(31);
    EXPECT_TRUE(juego->PuedeSaltar());
    // Still aboard at the end: pushed out once, 3 m under the plane.
    EXPECT_FALSE(juego->EnAvion());
    EXPECT_EQ(juego->MensajeGrande, "¡SALTO! ¡SALTO! ¡SALTO!");
    // 3 m under the plane, already falling for one frame at the free fall's speed.
    EXPECT_LE(Yo().transform().position().y, 92.0f);
    // One frame at 13 m/s is about 0.22 m, so from 92 m he is still above roughly 91.77.
    EXPECT_GT(Yo().transform().position().y, 92.0f - 13.0f / 60.0f - 0.01f);
    EXPECT_TRUE(ronda.AvionVisible);
    // The plane outlasts its route a little: still visible at frame 61, gone by frame 77, about
    // 1.3 s after take-off.
    Fotogramas(16);
    EXPECT_FALSE(ronda.AvionVisible);

    // A late joiner sees the plane where it is; a route needs two values at each end.
    Recibir(R"({"t":"fase","f":"juego","a":[0,0],"b":[100,0],"alto":120,"dur":10,"trans":5})");
    Fotogramas(1);
    // With 5 of 10 seconds already flown when the message comes, the plane is halfway along the
    // 100 m, and 5 s remain.
    EXPECT_NEAR(ronda.AvionPos.x, 50.0f, 0.5f);
    EXPECT_FLOAT_EQ(ronda.AvionPos.y, 120.0f);
    EXPECT_NEAR(juego->AvionSaleEn(), 5.0f, 0.05f);
    // "a" has three values, so this route is not taken. The phase name still changes, while the
    // earlier flight and its remaining 5 s stay as they were.
    Recibir(R"({"t":"fase","f":"otra","a":[0,0,0],"b":[1,1]})");
    EXPECT_EQ(ronda.FaseBR, "otra");
    EXPECT_NEAR(juego->AvionSaleEn(), 5.0f, 0.05f);

    // Phases belong to battle royale only: another mode ignores them and no round starts.
    EnPartida(Modo::Todos);
    Recibir(R"({"t":"fase","f":"espera","seg":5})");
    EXPECT_EQ(juego->Reglas<ReglasBatalla>(), nullptr);
    EXPECT_FALSE(juego->EnAvion());
    // Ignoring the phase is normal and must leave no network warning in the log.
    EXPECT_EQ(Avisos("[Red]"), 0);
}

TEST_F(JuegoTest, SpectatorCyclesThroughLivingPlayersById) {
    EnPartida(Modo::Batalla);
    // Made out of id order: the camera goes by id.
    auto remoto = [](int id, const char* apodo, vec3 p, bool vivo) -> JugadorRemoto& {
        JugadorRemoto& r = JugadorRemoto::Crear(id, apodo, 0, 0);
        r.Estado(p, 0.0f, 0.0f, 0, vivo, vivo ? 100.0f : 0.0f, 0.0f, 0, 0.0f);
        return r;
    };
    remoto(9, "Tercero", vec3(0, 0, 5), true);
    remoto(2, "Primero", vec3(5, 0, 0), true);
    remoto(5, "Segundo", vec3(10, 0, 10), true);
    remoto(1, "Caido", vec3(0, 0, -5), false);
    // Alive but still in the plane, so the camera must pass over id 3 just as it does the fallen
    // id 1.
    remoto(3, "EnElAvion", vec3(0, 95, 0), true).Aire(true, false);
    ReglasBatalla& ronda = Reglas<ReglasBatalla>();
    std::vector<std::string> vistos;
    for (int i = 0; i < 4; i++) {
        Mando mando;
        // The first turn asks for no change and lands on the lowest valid id; the other three each
        // move one on. The valid ids are 2, 5 and 9, so the fourth turn wraps round to 2.
        mando.CambiarArma = i > 0;
        ronda.Espectar(1.0f / 60.0f, mando);
        vistos.push_back(ronda.Espectando.value_or(""));
    }
    EXPECT_EQ(vistos, (std::vector<std::string>{"Primero", "Segundo", "Tercero", "Primero"}));
    JugadorRemoto::Limpiar();
    // With nobody left to follow, the name is cleared instead of keeping the last one watched.
    ronda.Espectar(1.0f / 60.0f, Mando{});
    EXPECT_FALSE(ronda.Espectando.has_value());
}

} // namespace
