// The server's writers read back by the client's own reader, and the server's reader of every text the
// client writes: the two directions of the wire agree field for field.
#include "reglas/Combate.h"
#include "reglas/Danos.h"
#include "reglas/EscrituraServidor.h"
#include "reglas/LecturaCliente.h"
#include "reglas/MensajesCliente.h"
#include "reglas/MensajesServidor.h"
#include "reglas/Progreso.h"
#include "reglas/PuntosMundo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace {

// Runs one server text through the client's reader and returns the message as a T. Msg::Leer puts
// the type word it found in t. A wrong word is reported with the whole text, but EXPECT lets the
// test go on. std::get then throws if the reader built another alternative, so a wrong message
// type ends the test here instead of yielding a default value.
template <class T> T Leido(const std::string& texto, const char* tipo) {
    std::string t;
    MensajeServidor m = Msg::Leer(texto, t);
    EXPECT_EQ(t, tipo) << texto;
    return std::get<T>(m);
}

TEST(MensajesServidorTest, LosNumerosLlevanAlMasTresDecimales) {
    // 0.12345 is cut to three decimals, giving 0.123, and -0.0004 rounds to zero and must come out
    // as plain 0, with no minus sign. Values such as 100.125 and -20.75 are exact in binary, so
    // their decimals hold no rounding noise.
    const std::pair<float, const char*> casos[] = {
        {2.0f, "2"},           {1.5f, "1.5"},       {0.12345f, "0.123"},      {-0.5f, "-0.5"}, {-0.0004f, "0"},
        {100.125f, "100.125"}, {-20.75f, "-20.75"}, {1e30f, "9000000000000"}, {0.0f, "0"},
    };
    for (auto [v, esperado] : casos) {
        std::string s;
        MsgServidor::Real(s, v);
        // The huge value only has to produce some text, so its expected column is not compared.
        // The other cases must match character for character.
        if (v < 1e29f)
            EXPECT_EQ(s, esperado) << v;
        else
            EXPECT_FALSE(s.empty());
    }
    // NaN is tested apart from the table because any comparison with it is false: in the loop it
    // would take the lenient branch and pass with any text at all.
    std::string nan;
    MsgServidor::Real(nan, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(nan, "0"); // JSON has no NaN
}

TEST(MensajesServidorTest, UnApodoNoRompeElMensaje) {
    // The quote, the backslash, the newline and the 0x01 control character must all be escaped
    // inside a JSON string, while ñ is a multi-byte character that has to pass whole. A hex escape
    // runs on through hex digits, and ñ is not one, so \x01 ends where it should.
    std::string apodo = "a\"b\\c\n\x01ñ";
    auto e = Leido<MsgEntraSale>(MsgServidor::Entra(7, apodo), "entra");
    EXPECT_EQ(e.id, 7);
    EXPECT_EQ(*e.apodo, apodo);
    // Invalid UTF-8 is replaced, so the text stays valid JSON.
    auto s = Leido<MsgEntraSale>(MsgServidor::Sale(3, std::string("x\xff y")), "sale");
    // Only the character before the bad byte is checked, which leaves the writer free to choose
    // what replaces 0xff.
    EXPECT_EQ(s.apodo->substr(0, 1), "x");
}

TEST(MensajesServidorTest, CadaMensajeSeLeeConLosMismosValores) {
    // The floats need at most three decimals and are exact in binary, so they can be compared with
    // == after the trip through text. The final -1 checks that a negative team number is kept.
    auto h = Leido<MsgHola>(MsgServidor::Hola(4, "todos", "todos-1", {1.5f, 2.0f, -3.25f}, 90.0f, 2, -1), "hola");
    EXPECT_EQ(h.id, 4);
    EXPECT_EQ(*h.sala, "todos-1");
    EXPECT_EQ(Msg::V(h.p), vec3(1.5f, 2.0f, -3.25f));
    EXPECT_EQ(h.yaw, 90.0f);
    EXPECT_EQ(h.oleada, 2);
    EXPECT_EQ(h.equipo, -1);

    // Rows go in and columns come out: the reader gives one list per field, and index i means the
    // same player in all of them. Lince is row 1, so its true flag is read as 1 at (*l.ia)[1], and
    // Ana's 600 at (*l.puntos)[0].
    MsgServidor::FilaLista filas[] = {{1, "Ana", 3, 4, 5, 600, -1, false, 2, -1},
                                      {9, "Lince", 7, 0, 1, 0, -1, true, 4, -1}};
    auto l = Leido<MsgLista>(MsgServidor::Lista(filas), "lista");
    // A fatal check, because the lines below index the lists and a shorter one would be read past
    // its end.
    ASSERT_EQ(l.ids->size(), 2u);
    EXPECT_EQ((*l.apodos)[1], "Lince");
    EXPECT_EQ((*l.puntos)[0], 600);
    EXPECT_EQ((*l.ia)[1], 1);
    EXPECT_EQ((*l.avatares)[1], 4);
    EXPECT_EQ((*l.colores)[0], 3);

    // Neighbouring fields of the same type hold different values (45 and -10, 3 and 4, 80 and 20),
    // so two fields swapped between writer and reader would show up.
    JugadorEnEstado j[] = {{5, {1.0f, 2.0f, 3.0f}, 45.0f, -10.0f, 3, 4, 80.0f, 20.0f, true, 12.5f}};
    EnemigoEnEstado en[] = {{100, 1, {4.0f, 5.0f, 6.0f}, 180.0f}};
    int armas[] = {1, 0, 1};
    MsgServidor::Instantanea i;
    i.Ts = 12.75f;
    i.Jugadores = j;
    // Enemigos is a view of en and not a copy, so the array has to stay alive until Estado has
    // written the text.
    i.Enemigos = std::span<const EnemigoEnEstado>(en);
    i.Quedan = 1;
    i.Oleada = 3;
    i.Armas = armas;
    auto s = Leido<MsgEstado>(MsgServidor::Estado(i), "s");
    EXPECT_EQ(s.ts, 12.75f);
    ASSERT_EQ(s.j->size(), 1u);
    const auto& p = (*s.j)[0];
    EXPECT_EQ(p.Id, 5);
    EXPECT_EQ(p.Posicion, vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(p.Arma, 3);
    EXPECT_EQ(p.Anim, 4);
    EXPECT_EQ(p.Vida, 80.0f);
    EXPECT_TRUE(p.Vivo);
    EXPECT_EQ(p.Muestra, 12.5f);
    ASSERT_EQ(s.en->size(), 1u);
    EXPECT_EQ((*s.en)[0].Tipo, 1);
    EXPECT_EQ(*s.armas, std::vector<int>({1, 0, 1}));
    // Without aliens the list is left out, so a client keeps its own.
    i.Enemigos.reset();
    EXPECT_FALSE(Leido<MsgEstado>(MsgServidor::Estado(i), "s").en);

    // The two flags differ, so cabeza reading 1 shows that it took the last argument and not the
    // one before it. Flags travel as 0 or 1, and the negative second argument must come back as
    // -2.
    auto m = Leido<MsgMuerte>(MsgServidor::Muerte(3, -2, 4, false, true), "muerte");
    EXPECT_EQ(m.v, 3);
    EXPECT_EQ(m.k, -2);
    EXPECT_EQ(m.cabeza, 1);
    auto f = Leido<MsgFin>(MsgServidor::Fin("FIN DE LA OPERACIÓN", "Ana gana", 10), "fin");
    EXPECT_EQ(*f.titulo, "FIN DE LA OPERACIÓN");
    auto pe = Leido<MsgPlasma>(MsgServidor::Plasma(8, 1, {0, 1, 0}, {28, 0, 0}, 14.0f), "pe");
    EXPECT_EQ(pe.d, 14.0f);
    EXPECT_EQ(Msg::V(pe.v), vec3(28, 0, 0));
    EXPECT_EQ(Leido<MsgArma>(MsgServidor::Arma(2, 5, false, 3), "arma").tipo, 3);
    EXPECT_EQ(Leido<MsgGolpeado>(MsgServidor::Golpeado(1, 30, {0, 0, 0}, true), "golpeado").roto, 1);
    EXPECT_EQ(Leido<MsgOleada>(MsgServidor::Oleada(2, 250), "oleada").bono, 250);
    // The slash belongs to the base64 alphabet, and JSON lets it be written escaped or bare.
    // Either way the reader has to give back the same four characters.
    auto v = Leido<MsgVoz>(MsgServidor::Voz(6, "gAB/"), "voz");
    EXPECT_EQ(v.id, 6);
    EXPECT_EQ(*v.d, "gAB/");

    // The experience report, every field where the client's reader looks for it.
    Progreso::Resultado r = Progreso::Calcular(Progreso::Inicio(2) + 10, Progreso::Tramo(2), true, 7);
    // The player starts 10 points into level 2 and gains exactly that level's span, so the result
    // is 10 points into level 3. Hence ganada is 500, xpNivel is 10 again and xpTramo is 600, the
    // span of level 3.
    const std::string xpTexto = MsgServidor::Xp(r);
    // The whole text is compared first, which fixes the key names and their order. The reading
    // below then shows that the client finds each of those keys.
    EXPECT_EQ(xpTexto, "{\"t\":\"xp\",\"ganada\":500,\"gano\":1,\"bajas\":7,\"antes\":2,\"nivel\":3,\"xpNivel\":10,"
                       "\"xpTramo\":600,\"nuevoRango\":1,\"nombre\":\"Plata I\",\"ventaja\":\"sensibilidad de mira\"}");
    auto xp = Leido<MsgXp>(xpTexto, "xp");
    EXPECT_EQ(xp.ganada, 500);
    EXPECT_EQ(xp.gano, 1);
    EXPECT_EQ(xp.bajas, 7);
    EXPECT_EQ(xp.antes, 2);
    EXPECT_EQ(xp.nivel, 3);
    EXPECT_EQ(xp.xpNivel, 10);
    EXPECT_EQ(xp.xpTramo, 600);
    EXPECT_EQ(xp.nuevoRango, 1);
    EXPECT_EQ(*xp.nombre, "Plata I");
    EXPECT_EQ(*xp.ventaja, "sensibilidad de mira");

    auto salas = Msg::LeerSalas(MsgServidor::Salas({1, 2, 3, 4, 5, 6}));
    ASSERT_TRUE(salas);
    EXPECT_EQ(salas->escolta, 6);
}

// The parts only some modes have: the welcome's bases, extraction point and spectator flag, the roster's
// places, the snapshot's vehicles, zone, plane, parachutes, flags, captures and escorted person, and the
// battle-royale and vehicle messages.
TEST(MensajesServidorTest, LasPartesDeCadaModoSeLeenConLosMismosValores) {
    // HolaModo carries what only some modes send. It is the last argument of Hola and may be left
    // out, as the second welcome in this test does.
    MsgServidor::HolaModo extra;
    extra.Espectador = true;
    extra.Bases = std::array<vec3, 2>{vec3(-80.0f, 3.0f, 0.0f), vec3(80.0f, 4.5f, 0.25f)};
    extra.Extraccion = vec3(60.0f, 2.0f, -70.0f);
    auto h = Leido<MsgHola>(MsgServidor::Hola(2, "bandera", "bandera-1", {0, 1, 0}, 0.0f, 0, 1, extra), "hola");
    EXPECT_EQ(h.espectador, 1);
    // The two base positions travel as one flat list of six numbers, x, y, z of the first and then
    // of the second, so the order of the array decides which base is whose.
    EXPECT_EQ(*h.bases, std::vector<float>({-80.0f, 3.0f, 0.0f, 80.0f, 4.5f, 0.25f}));
    EXPECT_EQ(*h.ext, std::vector<float>({60.0f, 2.0f, -70.0f}));
    // Without the extras the flag still reads as 0, but the two lists are absent rather than
    // empty, so a reader must test them before using them.
    auto sinExtra = Leido<MsgHola>(MsgServidor::Hola(2, "todos", "todos-1", {0, 1, 0}, 0.0f, 0, -1), "hola");
    EXPECT_EQ(sinExtra.espectador, 0);
    EXPECT_FALSE(sinExtra.bases);
    EXPECT_FALSE(sinExtra.ext);

    // The last value of each row is the place, which the rows of the previous test leave out.
    // Lince's 0 is still written, so puestos keeps one entry per player and stays aligned with
    // ids.
    MsgServidor::FilaLista filas[] = {{1, "Ana", 3, 4, 5, 600, -1, false, 2, -1, 3},
                                      {9, "Lince", 7, 0, 1, 0, -1, true, 4, -1, 0}};
    EXPECT_EQ(*Leido<MsgLista>(MsgServidor::Lista(filas), "lista").puestos, std::vector<int>({3, 0}));

    VehiculoEnEstado veh[] = {{{10.0f, 2.0f, -5.0f}, 90.0f, 4}, {{0.0f, 1.0f, 0.0f}, 0.0f, -1}};
    // 350.4 would survive a format with three decimals, so reading back exactly 350 shows that
    // this field is written as a whole number instead.
    DanoVehiculo vv[] = {{350.4f, 0}, {0.0f, 2}};
    int av[] = {3, 7}, pc[] = {5};
    MsgServidor::Instantanea i;
    i.Ts = 1.0f;
    i.Vehiculos = veh;
    i.DanosVehiculos = vv;
    i.Zona = ZonaEnEstado{{5.0f, -5.0f, 300.0f}, {20.0f, 10.0f, 150.0f}, 42.0f, true, 2};
    i.EnAvion = std::span<const int>(av);
    i.ConParacaidas = std::span<const int>(pc);
    i.Banderas = std::array<BanderaEnEstado, 2>{BanderaEnEstado{0, {-80.0f, 3.0f, 0.0f}, -1},
                                                BanderaEnEstado{1, {12.0f, 2.0f, 8.0f}, 6}};
    i.Capturas = std::array<int, 2>{2, 1};
    i.Protegido = ProtegidoEnEstado{{30.0f, 2.0f, -40.0f}, 135.0f, 220.0f, 3};
    auto e = Leido<MsgEstado>(MsgServidor::Estado(i), "s");
    ASSERT_EQ(e.veh->size(), 2u);
    EXPECT_EQ((*e.veh)[0].Posicion, vec3(10.0f, 2.0f, -5.0f));
    EXPECT_EQ((*e.veh)[0].Yaw, 90.0f);
    EXPECT_EQ((*e.veh)[0].Conductor, 4);
    EXPECT_EQ((*e.veh)[1].Conductor, -1);
    ASSERT_EQ(e.vv->size(), 2u);
    EXPECT_EQ((*e.vv)[0].Vida, 350.0f) << "health travels whole";
    EXPECT_EQ((*e.vv)[1].Dano, 2);
    ASSERT_TRUE(e.zona);
    EXPECT_EQ(e.zona->Actual, vec3(5.0f, -5.0f, 300.0f));
    EXPECT_EQ(e.zona->Siguiente, vec3(20.0f, 10.0f, 150.0f));
    EXPECT_EQ(e.zona->Segundos, 42.0f);
    EXPECT_TRUE(e.zona->Cerrando);
    EXPECT_EQ(e.zona->Fase, 2);
    EXPECT_EQ(*e.av, std::vector<int>({3, 7}));
    EXPECT_EQ(*e.pc, std::vector<int>({5}));
    ASSERT_TRUE(e.ban);
    EXPECT_EQ((*e.ban)[0].Portador, -1);
    EXPECT_EQ((*e.ban)[1].Estado, 1);
    EXPECT_EQ((*e.ban)[1].Posicion, vec3(12.0f, 2.0f, 8.0f));
    EXPECT_EQ((*e.ban)[1].Portador, 6);
    EXPECT_EQ(*e.cap, (std::array<int, 2>{2, 1}));
    ASSERT_TRUE(e.vip);
    EXPECT_EQ(e.vip->Posicion, vec3(30.0f, 2.0f, -40.0f));
    EXPECT_EQ(e.vip->Yaw, 135.0f);
    EXPECT_EQ(e.vip->Vida, 220.0f);
    EXPECT_EQ(e.vip->Estado, 3);
    // A snapshot without them leaves every one of them absent.
    auto nada = Leido<MsgEstado>(MsgServidor::Estado(MsgServidor::Instantanea{}), "s");
    // One check covers all eight optional parts: it fails if any of them is present, without
    // telling which.
    EXPECT_FALSE(nada.veh || nada.vv || nada.zona || nada.av || nada.pc || nada.ban || nada.cap || nada.vip);

    auto f =
        Leido<MsgFase>(MsgServidor::Fase("juego", 0, {-300.0f, 10.0f}, {300.0f, -20.5f}, 95.0f, 14.0f, 2.5f), "fase");
    EXPECT_EQ(*f.f, "juego");
    EXPECT_EQ(*f.a, std::vector<float>({-300.0f, 10.0f}));
    EXPECT_EQ(*f.b, std::vector<float>({300.0f, -20.5f}));
    EXPECT_EQ(f.alto, 95.0f);
    EXPECT_EQ(f.dur, 14.0f);
    EXPECT_EQ(f.trans, 2.5f);
    // The second argument comes back as seg. The message above passed 0 there and checked the
    // other figures, while this one passes 12 and leaves the rest at zero.
    EXPECT_EQ(Leido<MsgFase>(MsgServidor::Fase("espera", 12, {}, {}, 0, 0, 0), "fase").seg, 12);
    // The places are flattened to four numbers each, so two of them give eight in p, while d holds
    // one number per place. Entry i of d belongs to the four numbers that start at 4 * i.
    vec4 lugares[] = {{1.0f, 2.0f, 3.0f, 4.0f}, {5.0f, 6.0f, 7.0f, 100.0f}};
    int d[] = {1, 0};
    auto b = Leido<MsgBotin>(MsgServidor::Botin(lugares, d), "botin");
    EXPECT_EQ(*b.p, std::vector<float>({1, 2, 3, 4, 5, 6, 7, 100}));
    EXPECT_EQ(*b.d, std::vector<int>({1, 0}));
    EXPECT_EQ(Msg::V(Leido<MsgSalta>(MsgServidor::Salta({4.0f, 95.0f, -8.0f}), "salta").p), vec3(4.0f, 95.0f, -8.0f));
    // Three type words share one writer and one struct. The word is passed both as the text to
    // write and as the one expected back, so each must also lead the reader to MsgAuto.
    for (const char* tipo : {"auto", "vrevive", "vexplota"}) {
        auto a = Leido<MsgAuto>(MsgServidor::Auto(tipo, 3, 8, {1.0f, 2.0f, 3.0f}, 270.0f), tipo);
        EXPECT_EQ(a.k, 3);
        EXPECT_EQ(a.id, 8);
        EXPECT_EQ(Msg::V(a.p), vec3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(a.yaw, 270.0f);
    }
    auto su = Leido<MsgSuelta>(MsgServidor::Suelta(2, {1.0f, 0.5f, 1.0f}, 6), "suelta");
    EXPECT_EQ(su.k, 2);
    EXPECT_EQ(su.tipo, 6);
}

// The using directive stays inside this test because MsgServidor has writers of the same names,
// such as Estado and Voz. Here the client's writer makes the text and Leer turns it into one of
// the Cli types.
TEST(MensajesServidorTest, ElServidorLeeCadaTextoDelCliente) {
    using namespace MsgCliente;
    auto e = std::get<CliEstado>(*Leer(Estado({12.5f, 3.02f, -7.0f}, 90.0f, -4.5f, 0, 1, 123.456f, 90.0f)));
    EXPECT_EQ(e.p, vec3(12.5f, 3.02f, -7.0f));
    EXPECT_EQ(e.pitch, -4.5f);
    EXPECT_EQ(e.m, 1);
    EXPECT_TRUE(e.vy);
    // The last argument of Estado is optional. Left out, vy is absent after reading, which differs
    // from a vy of zero.
    EXPECT_FALSE(std::get<CliEstado>(*Leer(Estado({0, 0, 0}, 0, 0, 0, 0, 1.0f))).vy);
    auto g = std::get<CliGolpe>(*Leer(Golpe(7, 39.0f, 0, true)));
    EXPECT_EQ(g.v, 7);
    EXPECT_EQ(g.d, 39.0f);
    EXPECT_TRUE(g.c);
    EXPECT_EQ(std::get<CliGolpeEnemigo>(*Leer(GolpeEnemigo(3, 26.0f, 7))).a, 7);
    EXPECT_EQ(std::get<CliDano>(*Leer(Dano(12.0f, {1, 2, 3}, 4))).o, vec3(1, 2, 3));
    EXPECT_EQ(std::get<CliTomar>(*Leer(Tomar(11))).k, 11);
    EXPECT_EQ(std::get<CliAccion>(*Leer(Accion("recargar"))).a, "recargar");
    EXPECT_EQ(std::get<CliTiro>(*Leer(Tiro(2, {0, 1, 0}, {5, 1, 0}))).f, vec3(5, 1, 0));
    // A run-over names its victim in one of two ways, the vip flag or an id in e. A text with
    // neither is among those refused below.
    EXPECT_TRUE(std::get<CliAtropello>(*Leer(AtropelloProtegido())).vip);
    EXPECT_EQ(*std::get<CliAtropello>(*Leer(Atropello(4, true))).e, 4);
    EXPECT_TRUE(std::holds_alternative<CliSaltar>(*Leer(Saltar())));
    EXPECT_EQ(std::get<CliVoz>(*Leer(Voz("QUJD"))).d, "QUJD");

    // What no client writes is refused whole.
    for (const char* malo :
         {"", "nada", "[]", R"({"t":1})", R"({"t":"golpe","v":1,"d":5,"a":0})",
          R"({"t":"e","p":[0,0],"r":[0,0],"a":0,"m":0,"tc":0})", R"({"t":"tomar","k":1e20})", R"({"t":"atropello"})"}) {
        // The reason is declared anew for each text, so one left by an earlier refusal cannot
        // satisfy the second check. The texts fail at different depths: not JSON, not an object, a
        // type that is no string, a position with two numbers, and 1e20, which no integer field
        // can hold.
        std::string motivo;
        EXPECT_FALSE(Leer(malo, &motivo)) << malo;
        EXPECT_FALSE(motivo.empty()) << malo;
    }
    // A well-formed object with an unknown type is not refused. Leer returns a value holding
    // std::monostate, so the caller can tell a new kind of message from a broken one.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*Leer(R"({"t":"nuevo"})")));
}

TEST(MensajesServidorTest, LosPuntosDeArmaSiguenElOrdenDeCreacion) {
    // Records: kind, x, z, scale, turn, radius, height.
    const float r[] = {9,  38, 20, 1, 15, 4.5f, 15, // a tower: no point
                       17, 1,  2,  1, 0,  0,    0,  // sniper
                       20, 5,  6,  2, 61, 0,    2,  // vehicle point, lorry
                       23, 3,  4,  1, 0,  0,    0,  // rocket, assassin only
                       19, 7,  8,  1, 0,  0.5f, 0}; // medical kit
    // Of the five records, the tower and the vehicle point are skipped, and the other three keep
    // their order in the array.
    auto armas = PuntosMundo::Armas(r);
    ASSERT_EQ(armas.size(), 3u);
    EXPECT_EQ(armas[0].Tipo, Tipo(TipoArma::Francotirador));
    EXPECT_EQ(armas[1].Tipo, Tipo(TipoArma::Cohete));
    EXPECT_TRUE(armas[1].SoloAsesino);
    EXPECT_EQ(armas[2].Tipo, PuntoBotiquin);
    // Indice counts weapon points and not records: the kit is the fifth record, yet its index is
    // 2. Reordering the records, or putting a new weapon point before it, would renumber it.
    EXPECT_EQ(armas[2].Indice, 2);
    auto veh = PuntosMundo::Vehiculos(r);
    ASSERT_EQ(veh.size(), 1u);
    EXPECT_EQ(veh[0].Tipo, 2);
    EXPECT_EQ(veh[0].Giro, 61.0f);
}

TEST(MensajesServidorTest, ElEscudoAbsorbePrimeroYLosMaximosSonLosDelCatalogo) {
    // The shield of 20 takes the first 20 of the 30 damage, and the remaining 10 come off health,
    // leaving 90. Roto is true because this blow used up the shield.
    auto r = Combate::Aplicar(100.0f, 20.0f, 30.0f);
    EXPECT_FLOAT_EQ(r.Escudo, 0.0f);
    EXPECT_FLOAT_EQ(r.Vida, 90.0f);
    EXPECT_TRUE(r.Roto);
    auto m = Combate::Aplicar(10.0f, 0.0f, 30.0f);
    EXPECT_TRUE(m.Muerto);
    EXPECT_FLOAT_EQ(m.Vida, 0.0f);
    // With no shield to begin with there is nothing to break, so Roto stays false even though the
    // shield is 0 afterwards.
    EXPECT_FALSE(Combate::Aplicar(100.0f, 0.0f, 5.0f).Roto);
    // One shield-first rule: the server's blow is the local player's split, with health held at 0, and a
    // damage that is no positive number changes nothing on either side.
    const float golpes[][3] = {
        {100, 20, 30}, {100, 50, 30}, {40, 0, 30},     {10, 30, 30},
        {5, 5, 500},   {100, 100, 0}, {100, 100, -40}, {100, 100, std::numeric_limits<float>::quiet_NaN()}};
    for (const auto& g : golpes) {
        Combate::Resultado c = Combate::Aplicar(g[0], g[1], g[2]);
        // The argument order differs: Aplicar takes health and then shield, Repartir takes shield
        // and then health. Swapping them would still compile.
        Danos::Reparto d = Danos::Repartir(g[1], g[0], g[2]);
        EXPECT_FLOAT_EQ(c.Escudo, d.Escudo) << g[0] << " " << g[1] << " " << g[2];
        // By the shared rule {5, 5, 500} leaves 495 damage for 5 health, which is -490. Aplicar
        // stops at 0, so the other result is raised to 0 before comparing, and a value at or below
        // 0 counts as dead.
        EXPECT_FLOAT_EQ(c.Vida, std::max(d.Vida, 0.0f)) << g[0] << " " << g[1] << " " << g[2];
        EXPECT_EQ(c.Roto, d.Roto);
        EXPECT_EQ(c.Muerto, d.Vida <= 0.0f);
        // Written as a negation so that NaN enters as well: NaN > 0 is false, while NaN <= 0 would
        // be false too and would skip these checks.
        if (!(g[2] > 0.0f)) {
            EXPECT_FLOAT_EQ(d.Escudo, g[1]);
            EXPECT_FLOAT_EQ(d.Vida, g[0]);
        }
    }
    EXPECT_FLOAT_EQ(Combate::DanoMaximo(3), 300.0f);           // sniper head shot
    EXPECT_FLOAT_EQ(Combate::DanoMaximo(0), 39.0f);            // rifle head shot
    // Eight pellets of 26 each, times 1.5 for the head, make 312.
    EXPECT_FLOAT_EQ(Combate::DanoMaximo(2), 26.0f * 8 * 1.5f); // every pellet a head hit
    EXPECT_FLOAT_EQ(Combate::DanoMaximo(7), 260.0f);           // from behind
    EXPECT_FLOAT_EQ(Combate::DanoMaximo(4), 160.0f);
    EXPECT_FLOAT_EQ(Combate::DanoMaximo(5), 0.0f); // ammunition never hurts
}

} // namespace
