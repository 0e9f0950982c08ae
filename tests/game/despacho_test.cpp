// The match controller's side of the protocol: what each server message does to the match, the range
// checks, the kill feed, the welcome by mode, and a flood of random and truncated texts.
#include "Prueba.h"
#include "actors/Enemigo.h"
#include "actors/Protegido.h"
#include "game/JugadorRemoto.h"

#include "platform/util/Random.h"
#include "player/Conducible.h"
#include "player/PuntoArma.h"
#include "world/Mundo.h"

#include <string>

namespace {

using Modo = Juego::Modo;
using Estado = Juego::Estado;

// Adds nothing to the base fixture. A test hands server texts to Recibir and then reads the match,
// the remote players and the world directly, running Fotogramas first where the result is checked
// only after a frame.
class DespachoTest : public JuegoPrueba {};

// A roster of the local player (1), Ana (5) and Luis (6) on teams 0, 0 and 1.
const char* kLista = R"({"t":"lista","ids":[1,5,6],"apodos":["Tester_1","Ana","Luis"],"colores":[0,3,9],
    "bajas":[4,1,2],"muertes":[0,2,1],"puntos":[400,100,250],"equipos":[0,0,1]})";

// The optional arrays are cut at different lengths: "equipos" and "avatares" cover ids 1 and 5,
// "puestos" only id 1, "rangos" the first three. Bot 7 is last in ids, so it gets the default
// wherever an array has run out: team -1, place 0, rank -1.
TEST_F(DespachoTest, RosterDefaultsShortOptionalArraysAndFollowsWhoIsListed) {
    EnPartida(Modo::Todos);
    Recibir(R"({"t":"lista","ids":[1,5,6,7],"apodos":["Tester_1","Ana","Luis","Bot"],"colores":[0,3,9,-3],
        "bajas":[4,1,2,0],"muertes":[0,2,1,5],"puntos":[400,100,250,0],
        "equipos":[0,1],"puestos":[3],"ia":[0,0,0,1],"avatares":[1,2],"rangos":[5,6,7]})");
    ASSERT_EQ(juego->Marcador.size(), 4u);
    // This refers into Marcador, so it must not be used after the next roster, which removes the
    // row of id 7.
    const FilaMarcador& bot = juego->Marcador.at(7);
    EXPECT_EQ(bot.Apodo, "Bot");
    EXPECT_EQ(bot.Equipo, -1);
    EXPECT_EQ(bot.Puesto, 0);
    EXPECT_TRUE(bot.Bot);
    EXPECT_EQ(bot.Muertes, 5);
    EXPECT_EQ(juego->Marcador.at(5).Equipo, 1);
    EXPECT_EQ(juego->Marcador.at(1).Puesto, 3);
    EXPECT_FALSE(juego->Marcador.at(6).Bot);
    // Ranks live in RangoDe, apart from the score rows. Id 7 has an entry there too, holding -1,
    // because "rangos" has three values for four ids.
    EXPECT_EQ(juego->RangoDe.at(6), 7);
    EXPECT_EQ(juego->RangoDe.at(7), -1);
    // Our own row sets our score; everybody else becomes a remote player, avatars defaulted.
    EXPECT_EQ(juego->bajas, 4);
    EXPECT_EQ(juego->puntos, 400);
    ASSERT_EQ(JugadorRemoto::Todos().size(), 3u);
    EXPECT_EQ(JugadorRemoto::ConId(6)->Avatar, 0);
    EXPECT_EQ(JugadorRemoto::ConId(5)->Avatar, 2);
    EXPECT_EQ(JugadorRemoto::ConId(1), nullptr);

    // Dropped from the next roster: gone. Still listed: the same remote, not a new one.
    const JugadorRemoto* mismo = JugadorRemoto::ConId(5);
    Recibir(kLista);
    EXPECT_EQ(JugadorRemoto::Todos().size(), 2u);
    EXPECT_EQ(JugadorRemoto::ConId(7), nullptr);
    // The address is compared and not the fields, since a remote rebuilt with the same id and name
    // would pass a check of its fields.
    EXPECT_EQ(JugadorRemoto::ConId(5), mismo);

    // Required arrays shorter than ids: the message is refused whole.
    Recibir(R"({"t":"lista","ids":[1,5],"apodos":["Tester_1"],"colores":[0,1],"bajas":[0,0],"muertes":[0,0],
        "puntos":[0,0]})");
    EXPECT_EQ(Avisos("[Red] mensaje inválido: lista: faltan apodos"), 1);
    // The three rows of the last good roster are still there. Had the refused text been applied in
    // part, its two ids would have left two rows.
    EXPECT_EQ(juego->Marcador.size(), 3u);
    Recibir(R"({"t":"lista","apodos":[]})");
    EXPECT_EQ(Avisos("[Red] mensaje inválido: lista sin ids"), 1);
}

TEST_F(DespachoTest, SnapshotUsesCompleteEntriesOnly) {
    EnPartida(Modo::Coop);
    // The roster has to come first: it creates remotes 5 and 6, and ConId(5) is dereferenced below
    // without a check.
    Recibir(kLista);
    ASSERT_GE(Conducible::Todos().size(), 2u) << "the valley has vehicles";
    // The flat arrays are read in fixed groups: 12 numbers a player in "j", 6 an alien in "en", 5
    // a vehicle in "veh", 2 in "vv". In a "j" group, position 0 is the id, 1 to 3 the place, 4 the
    // yaw, 6 the weapon, 8 the health, 9 the shield and 10 crouching. Here "j" has 28 numbers: two
    // full groups and 4 left over.
    Recibir(R"({"t":"s","ts":10,"segundos":95,"quedan":12,"oleada":4,
        "j":[5.9,1,2,3,90,-10,10,3,55,20,1,9.5,  1,0,0,0,0,0,0,0,42,7,1,9.5,  6,7,7,7],
        "en":[100,1,5,0,5,45, 101,0,6,0,6,90, 102,0],
        "veh":[10,0,10,180,6, 20,0,20,0,-1, 30,0],
        "vv":[80,1, 30,2, 5],
        "armas":[0,1]})");
    EXPECT_EQ(juego->SegundosRestantes, 95);
    EXPECT_EQ(juego->EnemigosQuedan, 12);
    EXPECT_EQ(juego->oleada, 4);
    // Player 5 (id read from 5.9) moved; player 6's partial entry was ignored.
    const JugadorRemoto& ana = *JugadorRemoto::ConId(5);
    ASSERT_EQ(ana.Muestras().size(), 1u);
    EXPECT_EQ(ana.Muestras().back().p, vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(ana.Muestras().back().yaw, 90.0f);
    EXPECT_EQ(ana.ArmaTipo, 10);
    EXPECT_TRUE(ana.Agachado);
    EXPECT_FLOAT_EQ(ana.Vida, 55.0f);
    EXPECT_TRUE(ana.Vivo());
    EXPECT_TRUE(JugadorRemoto::ConId(6)->Muestras().empty());
    // Our own entry is the player's health and shield.
    EXPECT_FLOAT_EQ(Yo().Vida, 42.0f);
    EXPECT_FLOAT_EQ(Yo().Escudo, 7.0f);
    // Two complete aliens, the partial third ignored.
    ASSERT_EQ(Enemigo::Todos().size(), 2u);
    EXPECT_EQ(juego->Enemigo(100)->Tipo, 1);
    EXPECT_TRUE(juego->Enemigo(100)->Remoto);
    // No frame has run since the message, so a new alien stands at its snapshot place at once and
    // does not travel there.
    EXPECT_EQ(juego->Enemigo(101)->Base(), vec3(6, 0, 6));
    // Vehicles by index; Luis drives the first; the third's partial entries change nothing.
    EXPECT_EQ(Conducible::De(0)->Conductor, 6);
    EXPECT_EQ(Conducible::De(1)->Conductor, -1);
    // Whether a player drives follows from the fifth number of a "veh" group, here 6 for the first
    // vehicle. It cannot come from Luis's own "j" entry, which was cut short and ignored.
    EXPECT_TRUE(JugadorRemoto::ConId(6)->Maneja());
    EXPECT_FALSE(JugadorRemoto::ConId(5)->Maneja());
    EXPECT_EQ(Conducible::De(1)->Dano, 2);
    EXPECT_EQ(Conducible::De(0)->Vida, 80);
    // Only two vehicles are guaranteed by the assertion above, so the third is checked if it
    // exists. The lone 5 that ends "vv" must not become its health.
    if (Conducible* tercero = Conducible::De(2)) {
        EXPECT_EQ(tercero->Vida, 100);
        EXPECT_EQ(tercero->Dano, 0);
    }

    // Without "en" the aliens stay; with an empty "en" every server alien goes.
    Recibir(R"({"t":"s","ts":11})");
    EXPECT_EQ(Enemigo::Todos().size(), 2u);
    EXPECT_EQ(juego->oleada, 4);
    // A Ref reads as empty once its object is destroyed, so it can still be tested after the alien
    // is gone, when a plain pointer could not.
    Ref<Enemigo> ido = juego->Enemigo(100);
    Recibir(R"({"t":"s","ts":12,"en":[101,0,1,1,1,0]})");
    ASSERT_EQ(Enemigo::Todos().size(), 1u);
    EXPECT_EQ(Enemigo::Todos()[0]->Id(), 101);
    // The list is checked before this frame and the object after it. Removal from the list takes
    // effect with the message; the object is only required to be gone one frame later.
    Fotogramas(1);
    EXPECT_FALSE(ido); // its object went with it
    Recibir(R"({"t":"s","ts":13,"en":[]})");
    EXPECT_TRUE(Enemigo::Todos().empty());
}

// The driver number of vehicle 0 decides. With 1, our own id, we stay at the wheel; with 6
// somebody else has it, and Vehiculo goes from 0 to -1.
TEST_F(DespachoTest, SnapshotPutsUsOutOfAVehicleSomeoneElseDrives) {
    EnPartida(Modo::Todos);
    ASSERT_FALSE(Conducible::Todos().empty());
    Recibir(R"({"t":"auto","k":0,"id":1})");
    EXPECT_EQ(Yo().Vehiculo, 0);
    Recibir(R"({"t":"s","veh":[1,0,1,0,1]})");
    EXPECT_EQ(Yo().Vehiculo, 0);
    Recibir(R"({"t":"s","veh":[1,0,1,0,6]})");
    EXPECT_EQ(Yo().Vehiculo, -1);
}

TEST_F(DespachoTest, ModeParts_ZoneFlagsAndEscort) {
    EnPartida(Modo::Batalla);
    Recibir(kLista);
    // "zona" holds nine numbers: three for the current zone, three for the next, then 30, the
    // closing flag and the phase, where 2.7 is cut to 2. "quedan" goes to the battle rules here,
    // while the co-op snapshot above put it in EnemigosQuedan. Ana is in both "av" and "pc" on
    // purpose, to see which one wins.
    Recibir(R"({"t":"s","quedan":9,"zona":[1,2,80,3,4,40,30,1,2.7],"av":[5],"pc":[6,5]})");
    const ReglasBatalla& ronda = Reglas<ReglasBatalla>();
    EXPECT_EQ(ronda.Quedan, 9);
    EXPECT_TRUE(ronda.HayZona);
    EXPECT_EQ(ronda.ZonaActual, vec3(1, 2, 80));
    EXPECT_EQ(ronda.ZonaSiguiente, vec3(3, 4, 40));
    EXPECT_TRUE(ronda.ZonaCerrando);
    EXPECT_EQ(ronda.ZonaFase, 2);
    EXPECT_TRUE(JugadorRemoto::ConId(5)->EnAvion());
    EXPECT_FALSE(JugadorRemoto::ConId(5)->ConParacaidas()); // in the plane wins
    EXPECT_TRUE(JugadorRemoto::ConId(6)->ConParacaidas());
    // Absence means something different here than for the aliens. Three numbers do not make a
    // zone, so the old one is switched off and not kept, and without "av" nobody is in the plane
    // any more.
    Recibir(R"({"t":"s","zona":[1,2,3]})");
    EXPECT_FALSE(ronda.HayZona);
    EXPECT_FALSE(JugadorRemoto::ConId(5)->EnAvion());

    EnPartida(Modo::Bandera);
    // "ban" is two groups of five: state, x, y, z and carrier, with -1 for no carrier. The second
    // state, 2.5, is cut to 2.
    Recibir(R"({"t":"s","ban":[1,5,0,5,1, 2.5,7,0,7,-1],"cap":[2,3]})");
    const ReglasBandera& banderas = Reglas<ReglasBandera>();
    EXPECT_EQ(banderas.BanderaEstado, (std::array<int, 2>{1, 2}));
    EXPECT_EQ(banderas.BanderaPortador, (std::array<int, 2>{1, -1}));
    EXPECT_EQ(banderas.BanderaPos[1], vec3(7, 0, 7));
    EXPECT_EQ(banderas.Capturas, (std::array<int, 2>{2, 3}));
    // Flag 0 is carried by id 1, which is us, and on team 1 that is the rival's flag. The arrays
    // hold two teams, so team 7 must be caught before it is used as an index.
    juego->MiEquipo = 1;
    EXPECT_TRUE(juego->LlevoBandera());
    juego->MiEquipo = 7; // a team number we do not know: no flag, no crash
    EXPECT_FALSE(juego->LlevoBandera());
    Recibir(R"({"t":"s","ban":[0,0,0,0,0,0,0,0,0],"cap":[9,9]})"); // too short: nothing changes
    // "ban" has nine of its ten numbers. "cap" is well formed, yet it is dropped with it, so
    // captures are taken only beside a full pair of flags.
    EXPECT_EQ(banderas.Capturas, (std::array<int, 2>{2, 3}));
    Recibir(R"({"t":"s","ban":[0,0,0,0,-1,0,0,0,0,-1],"cap":[9,9,9]})"); // cap must hold exactly two
    // The reverse does not hold: a complete "ban" is applied even when the "cap" beside it has the
    // wrong length.
    EXPECT_EQ(banderas.BanderaEstado, (std::array<int, 2>{0, 0}));
    EXPECT_EQ(banderas.Capturas, (std::array<int, 2>{2, 3}));
}

TEST_F(DespachoTest, DroppedWeaponsAndTakenPointsAreRangeChecked) {
    EnPartida(Modo::Todos);
    std::vector<Ref<PuntoArma>>& puntos = Mundo::I->PuntosArma;
    // The map's own points fill the first indexes, and weapons dropped during the match come after
    // them. The count is read before anything is dropped.
    const size_t mapa = static_cast<size_t>(Mundo::I->PuntosDelMapa);
    ASSERT_EQ(puntos.size(), mapa);
    // Both indexes lie just outside the accepted range: 401 is one above the highest, since 400 is
    // taken further down, and -1 is one below the lowest. Neither may make the list grow.
    for (const char* fuera : {R"({"t":"suelta","k":401,"p":[1,0,1],"tipo":2})", R"({"t":"suelta","k":-1,"tipo":2})"}) {
        Recibir(fuera);
        EXPECT_EQ(puntos.size(), mapa) << fuera;
    }
    // Leaves a gap on purpose. With k at mapa + 7 the list has to grow to mapa + 8 entries, and
    // the seven slots between stay empty until a message fills them.
    const int k = static_cast<int>(mapa) + 7;
    Recibir(R"({"t":"suelta","k":)" + std::to_string(k) + R"(,"p":[4,0,5],"tipo":3})");
    ASSERT_EQ(puntos.size(), mapa + 8);
    for (size_t i = mapa; i < mapa + 7; i++) EXPECT_FALSE(puntos[i]) << i;
    // The raw pointer is to the point itself and not to its slot, so it stays usable when the list
    // grows to 401 entries below.
    PuntoArma* s = puntos[static_cast<size_t>(k)].get();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->Suelta && s->Disponible);
    EXPECT_EQ(s->Indice, k);
    EXPECT_EQ(s->Tipo, 3);
    // The highest index accepted. The list then ends at 401 entries, which is as far as a "suelta"
    // can stretch it.
    Recibir(R"({"t":"suelta","k":400,"tipo":2})");
    EXPECT_EQ(puntos.size(), 401u);

    // "arma": a filled slot changes on the point itself, which then stops showing its item; an empty or
    // missing one changes nothing; the grant needs no slot.
    Recibir(R"({"t":"arma","k":)" + std::to_string(k) + R"(,"id":6,"disponible":0,"tipo":3})");
    EXPECT_FALSE(s->Disponible);
    // The item is looked at only after a frame, while Disponible is already right as soon as the
    // message has been handled.
    Fotogramas(1);
    ASSERT_NE(s->Modelo.get(), nullptr);
    EXPECT_FALSE(s->Modelo->activeInHierarchy());
    PuntoArma* mapa0 = puntos[0].get();
    Recibir(R"({"t":"arma","k":0,"id":6,"disponible":0,"tipo":2})");
    EXPECT_FALSE(mapa0->Disponible);
    // k - 1 is one of the empty slots left by the gap, so the handler has to test the slot before
    // it touches a point.
    Recibir(R"({"t":"arma","k":)" + std::to_string(k - 1) + R"(,"id":6,"disponible":0,"tipo":3})");
    // Starts from a rifle with nothing as the second argument, so that the Minigun found in
    // Armas[1] afterwards can only have come from the grant.
    Yo().Equipar(::ArmaEnMano(DefArma::De(TipoArma::Fusil)), std::nullopt);
    // Index 9999 names no point, but id 1 is us and "disponible" is 0, which means taken. The
    // weapon is therefore given, put in hand and announced whatever the slot.
    Recibir(R"({"t":"arma","k":9999,"id":1,"disponible":0,"tipo":12})");
    ASSERT_TRUE(Yo().Armas[1].has_value());
    EXPECT_EQ(Yo().Armas[1]->Def->Tipo, TipoArma::Minigun);
    EXPECT_EQ(Yo().ArmaActual, 1);
    EXPECT_EQ(juego->AvisoTexto, "Arma equipada: MINIGUN");
    Recibir(R"({"t":"arma","k":-4,"id":1,"disponible":1,"tipo":11})"); // restored, not granted
    // Type 11 is Cohete, as the loot list below shows, so a grant made by mistake would have
    // replaced the Minigun.
    EXPECT_EQ(Yo().Armas[1]->Def->Tipo, TipoArma::Minigun);

    // In battle royale the loot list is the active one.
    EnPartida(Modo::Batalla);
    // Loot comes in groups of four: x, y, z and type. Ten numbers give two spots, and the 3,0 left
    // over is ignored. "d" says for each spot whether it is still available.
    Recibir(R"({"t":"botin","p":[1,0,1,0, 2,0,2,11, 3,0],"d":[1,0]})");
    std::vector<Ref<PuntoArma>>& botin = Reglas<ReglasBatalla>().Botin;
    ASSERT_EQ(botin.size(), 2u);
    EXPECT_TRUE(botin[0]->Disponible);
    EXPECT_FALSE(botin[1]->Disponible);
    EXPECT_EQ(botin[1]->Tipo, Tipo(TipoArma::Cohete));
    EXPECT_EQ(botin[1]->object().name(), "Botin1");
    // Index 3 on a list of two makes it four long with slot 2 empty. The map's list stays at 401,
    // which shows that the drop went to the loot.
    Recibir(R"({"t":"suelta","k":3,"p":[1,0,1],"tipo":6})");
    EXPECT_EQ(botin.size(), 4u);
    EXPECT_EQ(puntos.size(), 401u);
    // Six values for four slots: the empty slot 2 has to be skipped and the last two, past the
    // end, ignored. The first two values swap which spot is available.
    Recibir(R"({"t":"s","armas":[0,1,0,0,0,0]})");
    EXPECT_FALSE(botin[0]->Disponible);
    EXPECT_TRUE(botin[1]->Disponible);
    EXPECT_FALSE(botin[2]);
    // Kept to see that a new list destroys the spots it replaces and does not merely forget them.
    Ref<PuntoArma> viejo = botin[0];
    Recibir(R"({"t":"botin","p":[5,0,5,2]})"); // no "d": every spot available; the old spots go
    ASSERT_EQ(botin.size(), 1u);
    EXPECT_TRUE(botin[0]->Disponible);
    Fotogramas(1);
    EXPECT_FALSE(viejo);
}

TEST_F(DespachoTest, VehicleMessagesIgnoreUnknownIndexes) {
    EnPartida(Modo::Todos);
    const int n = static_cast<int>(Conducible::Todos().size());
    ASSERT_GE(n, 2);
    // The number of vehicles is the first index past the end, the value that an off-by-one range
    // check would let through.
    const std::string fuera = std::to_string(n);
    for (const std::string& m :
         {R"({"t":"auto","k":)" + fuera + R"(,"id":1})", std::string(R"({"t":"auto","k":-1,"id":1})"),
          R"({"t":"vexplota","k":)" + fuera + "}", std::string(R"({"t":"vrevive","k":-3,"p":[1,1,1]})")}) {
        Recibir(m);
        EXPECT_EQ(Yo().Vehiculo, -1) << m;
        for (Conducible* v : Conducible::Todos()) EXPECT_FALSE(v->Destruido()) << m;
    }
    Conducible& v = *Conducible::De(1);
    Recibir(R"({"t":"auto","k":1,"id":1})");
    EXPECT_EQ(Yo().Vehiculo, 1);
    // Driver -1 frees the vehicle. As we were driving, both sides must change: our Vehiculo and
    // the vehicle's Conductor.
    Recibir(R"({"t":"auto","k":1,"id":-1,"p":[3,0,4],"yaw":90})");
    EXPECT_EQ(Yo().Vehiculo, -1);
    EXPECT_EQ(v.Conductor, -1);
    Recibir(R"({"t":"vexplota","k":1})");
    EXPECT_TRUE(v.Destruido());
    Recibir(R"({"t":"vrevive","k":1,"p":[1,1]})"); // needs exactly three values
    EXPECT_TRUE(v.Destruido());
    Recibir(R"({"t":"vrevive","k":1,"p":[8,0,9],"yaw":45})");
    EXPECT_FALSE(v.Destruido());
    EXPECT_EQ(v.Vida, 100);
}

// In these texts v is the victim, k the killer and a the weapon. The victim picks the sentence:
// another player by name, ourselves in the second person, an alien when "enemigo" is 1, the
// Protegido when v is -2 in Escolta. Then k picks the ending: -2 for the perimeter, -1 for hostile
// forces, the victim's own id for a self-kill, otherwise the killer's name.
TEST_F(DespachoTest, KillFeedTexts) {
    struct Case {
        Modo modo;
        const char* muerte;
        const char* texto;
        // True when we are the killer or the victim. credito is narrower: killing ourselves, as
        // with v 1 and k 1, is ours but flashes no marker.
        bool mio;
        bool credito; // the kill marker flashes
    };
    // Some rows pin the fallbacks. Unknown killer 42 reads "?", unknown alien 99 reads "un
    // gruñón", and our death by -7 falls back to "en combate". "cabeza" adds "por la espalda" to
    // weapons 7 and 8, adds the head shot to an alien's line, and adds nothing to a player killed
    // with weapon 3.
    const Case cases[] = {
        {Modo::Todos, R"({"v":5,"k":-2,"a":0})", "Ana cayó fuera del perímetro", false, false},
        {Modo::Todos, R"({"v":5,"k":-1,"a":0})", "Ana cayó ante fuerzas hostiles", false, false},
        {Modo::Todos, R"({"v":5,"k":5,"a":4})", "Ana se autoeliminó", false, false},
        {Modo::Todos, R"({"v":5,"k":6,"a":0})", "Ana fue neutralizado por Luis (fusil de asalto)", false, false},
        {Modo::Todos, R"({"v":5,"k":1,"a":10})", "Ana fue neutralizado por Tú (fusil ak-47)", true, true},
        {Modo::Todos, R"({"v":5,"k":42,"a":1})", "Ana fue neutralizado por ? (pistola 9 mm)", false, false},
        {Modo::Todos, R"({"v":6,"k":5,"a":8,"cabeza":1})", "Luis fue neutralizado por Ana (culatazo por la espalda)",
         false, false},
        {Modo::Todos, R"({"v":6,"k":5,"a":13})", "Luis fue neutralizado por Ana (explosión de vehículo)", false, false},
        {Modo::Todos, R"({"v":6,"k":5,"a":3,"cabeza":1})", "Luis fue neutralizado por Ana (mauser 98k)", false, false},
        {Modo::Todos, R"({"v":1,"k":-2})", "Caíste fuera del perímetro", true, false},
        {Modo::Todos, R"({"v":1,"k":-7})", "Caíste en combate", true, false},
        {Modo::Todos, R"({"v":1,"k":1,"a":4})", "Caíste en combate", true, false},
        {Modo::Todos, R"({"v":1,"k":6,"a":7,"cabeza":1})", "Neutralizado por Luis (bate por la espalda)", true, false},
        {Modo::Coop, R"({"v":77,"k":1,"a":3,"enemigo":1,"cabeza":1})", "Tú neutralizó a un élite · tiro a la cabeza",
         true, true},
        {Modo::Coop, R"({"v":99,"k":6,"a":0,"enemigo":1})", "Luis neutralizó a un gruñón", false, false},
        {Modo::Escolta, R"({"v":-2,"k":1,"a":3})", "Tú abatió al Protegido (mauser 98k)", true, true},
        {Modo::Todos, R"({"v":-2,"k":6,"a":3})", "? fue neutralizado por Luis (mauser 98k)", false, false},
    };
    for (const Case& c : cases) {
        // The feed, the aliens and the kill marker are cleared for each case, or a line, an elite
        // or a flash from the case before would be counted again.
        juego->Feed.clear();
        Enemigo::Limpiar();
        Yo().MarcaBaja = 0.0f;
        EnPartida(c.modo);
        Recibir(kLista);
        Enemigo::Crear(Enemigo::Elite, vec3(0.0f), 3, 77);
        // Skipping one character drops the opening brace of the case, so its fields continue the
        // object begun here: {"v":5 becomes {"t":"muerte","v":5.
        Recibir(std::string(R"({"t":"muerte",)") + (c.muerte + 1));
        ASSERT_EQ(juego->Feed.size(), 1u) << c.muerte;
        EXPECT_EQ(juego->Feed[0].Texto, c.texto) << c.muerte;
        EXPECT_EQ(juego->Feed[0].Mio, c.mio) << c.muerte;
        // An exact comparison works because no frame runs after the message, so the marker has not
        // begun to fade from 1.
        EXPECT_EQ(Yo().MarcaBaja, c.credito ? 1.0f : 0.0f) << c.muerte;
    }
    // Only the last case's elite, which nobody killed, is still listed.
    EXPECT_EQ(Enemigo::Todos().size(), 1u);
}

TEST_F(DespachoTest, OurDeathSetsTheRespawnCountdownByMode) {
    struct Case {
        Modo modo;
        float espera;
    };
    for (Case c : {Case{Modo::Todos, 3.0f}, Case{Modo::Asesino, 3.0f}, Case{Modo::Bandera, 5.0f},
                   Case{Modo::Escolta, 5.0f}, Case{Modo::Coop, 0.0f}}) {
        EnPartida(c.modo);
        // The case before left us dead, so health is given back; otherwise the next death message
        // would find us already dead.
        Yo().Vida = 100.0f;
        Fotogramas(1);
        Recibir(R"({"t":"muerte","v":1,"k":6,"a":0})");
        EXPECT_FALSE(Yo().Vivo());
        // No frame runs between the message and these checks, so Time::now() still gives the
        // moment of death. In co-op the wait is 0 and both times are the same.
        EXPECT_FLOAT_EQ(Yo().MuerteEn, Time::now());
        EXPECT_FLOAT_EQ(juego->ReaparecerEn, Time::now() + c.espera);
    }
    EnPartida(Modo::Batalla);
    // The final place belongs to the battle rules: a death there carries "puesto", and it is kept
    // for the end of the round.
    Recibir(R"({"t":"muerte","v":1,"k":6,"a":0,"puesto":4})");
    EXPECT_EQ(Reglas<ReglasBatalla>().MiPuesto, 4);
}

TEST_F(DespachoTest, WelcomeByMode) {
    struct Case {
        Modo modo;
        const char* hola;
        const char* banner;
        float segundos;
    };
    // In Escolta the banner depends on "ext" as well as the team. With three numbers each side
    // gets its own order for 4 seconds; with two the point is refused and the free-for-all banner
    // is shown for 3. Batalla chooses by "espectador", Bandera by team.
    const Case cases[] = {
        {Modo::Coop, R"({"t":"hola","id":3,"p":[1,2,3],"yaw":45,"oleada":2})", "OP. BASTIÓN · DEFIENDAN LA INSTALACIÓN",
         3.0f},
        {Modo::Todos, R"({"t":"hola","id":3,"p":[1,2,3]})", "OP. DEPREDADOR · TODOS CONTRA TODOS", 3.0f},
        {Modo::Asesino, R"({"t":"hola","id":3,"p":[1,2,3]})", "OP. DEPREDADOR · TODOS CONTRA TODOS", 3.0f},
        {Modo::Bandera, R"({"t":"hola","id":3,"equipo":1,"bases":[1,0,2,30,0,40]})", "OP. ESTANDARTE · EQUIPO AZUL",
         3.0f},
        {Modo::Bandera, R"({"t":"hola","id":3,"equipo":0})", "OP. ESTANDARTE · EQUIPO ROJO", 3.0f},
        {Modo::Escolta, R"({"t":"hola","id":3,"equipo":1,"ext":[50,0,60]})",
         "EXTRACCIÓN · ESCOLTA AL PROTEGIDO HASTA EL HELIPUERTO", 4.0f},
        {Modo::Escolta, R"({"t":"hola","id":3,"equipo":0,"ext":[50,0,60]})",
         "EXTRACCIÓN · ABATAN AL PROTEGIDO ANTES DE QUE ESCAPE", 4.0f},
        {Modo::Escolta, R"({"t":"hola","id":3,"equipo":0,"ext":[50,0]})", "OP. DEPREDADOR · TODOS CONTRA TODOS", 3.0f},
        {Modo::Batalla, R"({"t":"hola","id":3})", "OPERACIÓN HALCÓN · ÚLTIMO EN PIE", 3.0f},
        {Modo::Batalla, R"({"t":"hola","id":3,"espectador":1})", "OPERACIÓN EN CURSO · EN ESPERA", 3.0f},
    };
    for (const Case& c : cases) {
        juego->IrAlMenu();
        juego->EmpezarModo(c.modo);
        // Set by hand so that finding Jugando afterwards proves that the welcome made the change.
        juego->estado = Estado::Conectando;
        juego->FinTitulo = "fin";
        Fotogramas(1);
        // Leaves an end title on the match just before the welcome, which has to clear it, or the
        // old result would stay over the new match.
        Recibir(R"({"t":"fin","titulo":"x"})");
        Recibir(c.hola);
        EXPECT_EQ(juego->estado, Estado::Jugando) << c.hola;
        EXPECT_EQ(juego->MiId, 3);
        EXPECT_FALSE(juego->FinTitulo.has_value());
        EXPECT_EQ(juego->MensajeGrande, c.banner) << c.hola;
        EXPECT_FLOAT_EQ(juego->MensajeHasta, Time::now() + c.segundos) << c.hola;
    }
    // The last case: a late joiner to a round watches, dead and disarmed, from above the map.
    EXPECT_TRUE(Reglas<ReglasBatalla>().Espectador);
    EXPECT_FALSE(Yo().Vivo());
    EXPECT_EQ(Yo().Escudo, 0.0f) << "the overlay showed a dead watcher's shield full";
    EXPECT_FALSE(Yo().EnAvion());
    EXPECT_EQ(Yo().ArmaEnMano(), nullptr);
    EXPECT_EQ(Yo().transform().position(), vec3(0, 60, 0));

    juego->IrAlMenu();
    juego->EmpezarModo(Modo::Bandera);
    // "bases" is two groups of three, one a team. Each flag starts at its own base, so
    // BanderaPos[0] is already (1, 0, 2) before any snapshot has come.
    Recibir(R"({"t":"hola","id":3,"equipo":1,"bases":[1,0,2,30,0,40],"p":[5,0,6],"yaw":30,"sala":"r9"})");
    EXPECT_EQ(Reglas<ReglasBandera>().Bases[1], vec3(30, 0, 40));
    EXPECT_EQ(Reglas<ReglasBandera>().BanderaPos[0], vec3(1, 0, 2));
    EXPECT_EQ(Yo().transform().position(), vec3(5, 0, 6));
    EXPECT_FLOAT_EQ(Yo().Yaw, 30.0f);
    EXPECT_EQ(juego->SalaActual, "r9");
    EXPECT_EQ(juego->MiEquipo, 1);

    juego->IrAlMenu();
    juego->EmpezarModo(Modo::Escolta);
    Recibir(R"({"t":"hola","id":3,"equipo":1,"ext":[50,0,60]})");
    const Protegido* protegido = Protegido::I;
    ASSERT_NE(protegido, nullptr);
    EXPECT_EQ(protegido->Extraccion, vec3(50, 0, 60));
    // "vip" is place, yaw, health and state. Health is 40 here, yet he counts as dead, so state 3
    // decides it and not the health.
    Recibir(R"({"t":"s","vip":[1,2,3,90,40,3]})");
    EXPECT_EQ(protegido->Base(), vec3(1, 2, 3)); // a jump this far is taken at once
    EXPECT_FALSE(protegido->Vivo());
}

TEST_F(DespachoTest, SmallerMessages) {
    EnPartida(Modo::Coop);
    juego->Pausar();
    Recibir(R"({"t":"aparece","id":1,"p":[3,4,5],"yaw":10})");
    EXPECT_EQ(juego->estado, Estado::Pausa); // the pause screen stays
    EXPECT_EQ(Yo().transform().position(), vec3(3, 4, 5));
    juego->Continuar();
    Recibir(R"({"t":"aparece","id":9,"p":[0,0,0]})"); // someone else: not us
    EXPECT_EQ(Yo().transform().position(), vec3(3, 4, 5));

    // A wave brings one grenade to the player, never beyond six.
    Yo().Granadas = 5;
    Recibir(R"({"t":"oleada","n":6})");
    EXPECT_EQ(Yo().Granadas, 6);
    // Only a wave with "bono" shows the secured-sector notice. The grenade count is already at six
    // and has to stay there.
    Recibir(R"({"t":"oleada","n":7,"bono":500})");
    EXPECT_EQ(juego->oleada, 7);
    EXPECT_EQ(juego->AvisoTexto, "SECTOR ASEGURADO  +500");
    EXPECT_EQ(juego->MensajeGrande, "¡CONTACTO! OLEADA 7");
    EXPECT_EQ(Yo().Granadas, 6);

    Recibir(R"({"t":"aviso","texto":"pequeño"})");
    EXPECT_EQ(juego->AvisoTexto, "pequeño");
    Recibir(R"({"t":"aviso","texto":"GRANDE","grande":1})");
    EXPECT_EQ(juego->MensajeGrande, "GRANDE");
    ASSERT_FALSE(juego->Feed.empty());
    EXPECT_EQ(juego->Feed.back().Texto, "GRANDE");

    juego->Feed.clear();
    Recibir(R"({"t":"entra","id":1,"apodo":"Tester_1"})"); // ourselves: no line
    Recibir(R"({"t":"entra","id":8,"apodo":"Eva"})");
    // Gives Ana a remote, so that ConId(5) being null below is the work of "sale". The roster
    // itself adds no feed line: the feed ends with just the two expected.
    Recibir(kLista);
    Recibir(R"({"t":"sale","id":5,"apodo":"Ana"})");
    ASSERT_EQ(juego->Feed.size(), 2u);
    EXPECT_EQ(juego->Feed[0].Texto, "Eva se incorporó a la operación");
    EXPECT_EQ(juego->Feed[1].Texto, "Ana abandonó la operación");
    EXPECT_EQ(JugadorRemoto::ConId(5), nullptr);

    Recibir(R"({"t":"fin","titulo":"VICTORIA","texto":"bien","reinicio":12})");
    EXPECT_EQ(*juego->FinTitulo, "VICTORIA");
    EXPECT_FLOAT_EQ(juego->FinHasta, Time::now() + 12.0f);
    // The music is read after a frame, while the title and its deadline are already set when the
    // message returns.
    Fotogramas(1);
    EXPECT_EQ(juego->Musica, Juego::Pantalla::Victoria);

    int voces = 0;
    Juego::Enlaces.VozRecibida = [&](int id, const std::string& d) {
        voces++;
        EXPECT_EQ(id, 6);
        EXPECT_EQ(d, "AAA=");
    };
    // Our own voice comes back with id 1 and must not reach the callback, or we would hear
    // ourselves. Only the text from Luis is passed on, with its data unchanged.
    Recibir(R"({"t":"voz","id":1,"d":"AAA="})");
    Recibir(R"({"t":"voz","id":6,"d":"AAA="})");
    EXPECT_EQ(voces, 1);

    int refrescos = 0;
    Juego::Enlaces.RefrescarCuenta = [&] { refrescos++; };
    // Level 5 against 4 before is a rise, so the banner shows the rank name in capitals and the
    // level is saved in the settings.
    Recibir(R"({"t":"xp","ganada":120,"antes":4,"nivel":5,"nombre":"Plata II"})");
    EXPECT_EQ(juego->MensajeGrande, "¡SUBISTE A PLATA II!");
    EXPECT_EQ(Settings::getInt("rango_nivel"), 5);
    // "nuevoRango" changes the banner from SUBISTE to ASCENDISTE, and "ventaja" adds a feed line
    // marked as ours. Each "xp" asks for one refresh of the account, which makes two.
    Recibir(R"({"t":"xp","antes":5,"nivel":6,"nuevoRango":1,"nombre":"Élite I","ventaja":"Apodo de color"})");
    EXPECT_EQ(juego->MensajeGrande, "¡ASCENDISTE A ÉLITE I!");
    EXPECT_EQ(juego->Feed.back().Texto, "Desbloqueaste: Apodo de color");
    EXPECT_TRUE(juego->Feed.back().Mio);
    EXPECT_EQ(refrescos, 2);
    ASSERT_TRUE(juego->UltimaXp.has_value());
    EXPECT_EQ(juego->UltimaXp->nivel, 6);

    Recibir(R"({"t":"desconocido","x":1})");
    Recibir(R"({"t":"actualiza"})");
    EXPECT_EQ(juego->estado, Estado::Menu);
    // Covers the whole test: an unknown message type is passed over without a warning, unlike a
    // malformed one.
    EXPECT_EQ(Avisos("[Red]"), 0);
}

TEST_F(DespachoTest, FeedKeepsFiveForSixSeconds) {
    // Six lines into a feed of five: n0, the oldest, is pushed out and n1 becomes the front.
    for (int i = 0; i < 6; i++) juego->Noticia("n" + std::to_string(i), false);
    ASSERT_EQ(juego->Feed.size(), 5u);
    EXPECT_EQ(juego->Feed.front().Texto, "n1");
    // Frames last a sixtieth of a second. After 350 of them, 5.83 s, all five lines remain; 12
    // more make 6.03 s, past the limit, and the feed is empty.
    Fotogramas(350); // 5.83 s
    EXPECT_EQ(juego->Feed.size(), 5u);
    Fotogramas(12); // past 6 s
    EXPECT_TRUE(juego->Feed.empty());
}

TEST_F(DespachoTest, PositionsOutOfReachAreDroppedWithTheirReason) {
    EnPartida(Modo::Todos);
    vec3 antes = Yo().transform().position();
    Recibir(R"({"t":"hola","id":3,"p":[1,21111111111,3]})");
    EXPECT_EQ(Avisos("[Red] mensaje inválido: coordenada fuera de alcance en \"p\""), 1);
    EXPECT_EQ(Yo().transform().position(), antes);
    // The welcome is refused whole: its id 3 is not taken either, though it was valid and comes
    // before the bad place in the text.
    EXPECT_EQ(juego->MiId, 1);
    // A snapshot's alien out of reach never reaches the list; the rest of the snapshot does.
    Recibir(R"({"t":"s","oleada":5,"en":[40,0,1,0,1,0, 41,0,1,0,-5e8,0]})");
    // A snapshot is treated more gently than a welcome: only the alien at z -5e8 is left out,
    // while alien 40 and the wave number are kept.
    ASSERT_EQ(Enemigo::Todos().size(), 1u);
    EXPECT_EQ(Enemigo::Todos()[0]->Id(), 40);
    EXPECT_EQ(juego->oleada, 5);
}

TEST_F(DespachoTest, MalformedTextsAreDroppedAndTheNextIsHandled) {
    EnPartida(Modo::Todos);
    // The first three do not parse: plain words, nothing at all and an object left open. The last
    // two are valid JSON but not objects, so they have to be refused by a check of their own.
    for (const char* malo : {"no es json", "", "{\"t\":\"aviso\"", "[1,2]", "42"}) Recibir(malo);
    EXPECT_EQ(Avisos("[Red] mensaje inválido: "), 5);
    Recibir(R"({"t":"aviso","texto":"sigue"})");
    EXPECT_EQ(juego->AvisoTexto, "sigue");
}

// Thousands of random, truncated and mutated texts: each is handled or refused, never a crash.
TEST_F(DespachoTest, FloodOfRandomAndTruncatedTexts) {
    const std::vector<std::string> semillas = {
        kLista,
        R"({"t":"s","ts":10,"j":[5,1,2,3,90,-10,10,3,55,20,1,9.5],"en":[100,1,5,0,5,45],"veh":[1,0,1,0,6],
            "vv":[80,1],"armas":[0,1],"zona":[1,2,80,3,4,40,30,1,2],"av":[5],"pc":[6],"ban":[1,5,0,5,1,2,7,0,7,-1],
            "cap":[2,3],"vip":[1,2,3,90,40,3]})",
        R"({"t":"hola","id":1,"p":[1,2,3],"bases":[1,0,2,30,0,40],"ext":[1,2,3],"espectador":1})",
        R"({"t":"muerte","v":5,"k":6,"a":7,"cabeza":1,"enemigo":0,"puesto":2})",
        R"({"t":"suelta","k":12,"p":[1,0,1],"tipo":2})",
        R"({"t":"arma","k":3,"id":1,"disponible":0,"tipo":5})",
        R"({"t":"auto","k":0,"id":-1,"p":[1,2,3],"yaw":4})",
        R"({"t":"fase","f":"juego","a":[0,0],"b":[100,100],"alto":0,"dur":0.2,"trans":0.5})",
        R"({"t":"botin","p":[1,0,1,0,2,0,2,11],"d":[1,0]})",
        R"({"t":"xp","ganada":10,"antes":1,"nivel":2,"nuevoRango":1,"nombre":"Oro","ventaja":"x"})",
        R"({"t":"voz","id":6,"d":"AAA="})",
        R"({"t":"fin","titulo":"a","texto":"b","reinicio":3})",
        R"({"t":"salta","p":[1,2,3]})",
        R"({"t":"oleada","n":3,"bono":100})",
        R"({"t":"aparece","id":1,"p":[1,1,1],"yaw":3})",
    };
    // azar.range leaves out its upper end, and the bounds 25, 32 and 16 used below are the lengths
    // of tipos, claves and valores. An entry added to one of them is never picked unless its bound
    // is raised too.
    const char* tipos[] = {"hola",     "lista",    "s",       "fase",   "botin", "salta",  "tiro", "granada", "pe",
                           "muerte",   "golpeado", "aparece", "oleada", "fin",   "accion", "xp",   "auto",    "vrevive",
                           "vexplota", "voz",      "suelta",  "arma",   "aviso", "entra",  "sale"};
    // Chosen to strain the readers: 2147483648 is one above the largest 32-bit int, -1e309 is
    // beyond a double, and the last array mixes kinds and is longer than a single group of any
    // snapshot field.
    const char* valores[] = {"-1",         "0",      "1",    "401",
                             "2147483648", "-1e309", "1e38", "3.9",
                             "\"x\"",      "null",   "[]",   "[1]",
                             "[1,2,3]",    "{}",     "true", "[-5,1e30,\"a\",null,7.9,2,3,4,5,6,7,8,9,10,11,12]"};
    const char* claves[] = {"id",    "k",       "v",      "a",       "p",     "j",     "en",     "veh",
                            "vv",    "zona",    "ban",    "cap",     "vip",   "ids",   "apodos", "colores",
                            "bajas", "muertes", "puntos", "equipos", "bases", "ext",   "tipo",   "disponible",
                            "d",     "f",       "b",      "av",      "pc",    "armas", "texto",  "grande"};
    // The fixed seed gives the same texts on each run, so a round that fails can be reached again.
    Random azar(1234);
    const Modo modos[] = {Modo::Coop, Modo::Todos, Modo::Batalla, Modo::Bandera, Modo::Asesino, Modo::Escolta};
    int n = 0;
    for (int ronda = 0; ronda < 6000; ronda++) {
        juego->EmpezarModo(modos[ronda % 6]);
        // The state is forced each round because an earlier text may have moved the match out of
        // play.
        juego->estado = Estado::Jugando;
        std::string texto;
        switch (ronda % 4) {
        case 0: { // a seed cut anywhere
            const std::string& s = semillas[static_cast<size_t>(azar.range(0, static_cast<int>(semillas.size())))];
            // The added 1 lets the cut fall at the very end, so lengths run from 0, an empty text,
            // to the whole seed.
            texto = s.substr(0, static_cast<size_t>(azar.range(0, static_cast<int>(s.size()) + 1)));
            break;
        }
        case 1: { // a seed with bytes overwritten
            texto = semillas[static_cast<size_t>(azar.range(0, static_cast<int>(semillas.size())))];
            // The new bytes are printable, 32 to 126. Three changes often leave most of the
            // structure standing, so damaged values can get past the parser.
            for (int i = 0; i < 3; i++)
                texto[static_cast<size_t>(azar.range(0, static_cast<int>(texto.size())))] =
                    static_cast<char>(azar.range(32, 127));
            break;
        }
        case 2: { // a known type with random fields of random kinds
            texto = std::string("{\"t\":\"") + tipos[azar.range(0, 25)] + "\"";
            // From none to seven fields. Keys are drawn independently, so one may appear twice or
            // have no meaning for the chosen type.
            for (int i = 0, m = azar.range(0, 8); i < m; i++)
                texto += std::string(",\"") + claves[azar.range(0, 32)] + "\":" + valores[azar.range(0, 16)];
            texto += "}";
            break;
        }
        default: // random bytes
            // Bytes run from 1 to 255, so the text may not be valid UTF-8. Zero is left out, and
            // the length is at most 63.
            for (int i = 0, m = azar.range(0, 64); i < m; i++) texto += static_cast<char>(azar.range(1, 256));
        }
        Recibir(texto);
        n++;
        // Twelve frames in the whole run, so that whatever the texts have left in the scene is
        // updated as well.
        if (ronda % 500 == 0) Fotogramas(1);
    }
    EXPECT_EQ(n, 6000);
    // Still working after the flood.
    juego->IrAlMenu();
    juego->EmpezarModo(Modo::Todos);
    // A plain welcome has to work from the menu after all that, and id 2 shows that it was this
    // text that was applied.
    Recibir(R"({"t":"hola","id":2,"p":[1,2,3]})");
    EXPECT_EQ(juego->estado, Estado::Jugando);
    EXPECT_EQ(juego->MiId, 2);
}

} // namespace
