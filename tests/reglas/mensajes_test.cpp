// The wire formats: every text the client sends, byte for byte, and how server texts are read into their
// records, the snapshot's packed arrays into typed entries.
#include "reglas/MensajesCliente.h"
#include "reglas/Limites.h"
#include "reglas/MensajesServidor.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <stdexcept>

namespace {

// The record of type T read from a server text (which must be of that type).
template <class T> T Leer(const std::string& texto) {
    // Msg::Leer fills tipo with the text's "t" and returns a variant. std::get throws
    // std::bad_variant_access when the variant holds a record other than T, so a test that names
    // the wrong type fails there and does not go on with an empty record.
    std::string tipo;
    MensajeServidor m = Msg::Leer(texto, tipo);
    return std::get<T>(m);
}

// F and Reloj round alike to three decimals. F then drops trailing zeros and a bare point, while
// Reloj keeps all three digits: 1.5 gives "1.5" and "1.500".
TEST(MensajesTest, NumbersAreWrittenInvariantWithAtMostThreeDecimals) {
    struct Case {
        float v;
        const char* f;
        const char* reloj;
    };
    // The edge cases are in the rounding. -0.0001 rounds to zero and must lose its sign, or "-0"
    // would go out. 99.9996 carries up to 100.000, where F may cut the decimals but not the zeros
    // of the whole part. 1234567 must not turn into exponent notation.
    const Case cases[] = {
        {2.0f, "2", "2.000"},         {1.5f, "1.5", "1.500"},   {0.12345f, "0.123", "0.123"},
        {-7.0f, "-7", "-7.000"},      {3.02f, "3.02", "3.020"}, {123.456f, "123.456", "123.456"},
        {0.0005f, "0.001", "0.001"},  {-0.0001f, "0", "0.000"}, {1234567.0f, "1234567", "1234567.000"},
        {99.9996f, "100", "100.000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MsgCliente::F(c.v), c.f) << c.v;
        EXPECT_EQ(MsgCliente::Reloj(c.v), c.reloj) << c.v;
    }
    // Vectors use the short F form for each component, with no spaces after the commas.
    EXPECT_EQ(MsgCliente::V(vec3(12.5f, 3.02f, -7.0f)), "[12.5,3.02,-7]");
}

// Whole strings are compared, so key order, the absence of spaces and the number format are all
// part of the contract.
TEST(MensajesTest, EveryClientTextIsByteForByte) {
    vec3 a(1.0f, 2.5f, -3.25f), b(0.1f, 0.0f, 100.0f);
    struct Case {
        std::string got;
        const char* want;
    };
    // Points that are easy to break: "tc" has the fixed three decimals of Reloj while the other
    // reals are trimmed; "vy" appears only when Estado gets its seventh argument; the flag of
    // Golpe and GolpeProtegido is written as 1 or 0, not true or false; and the flag of Atropello
    // picks the key, "v" for false and "e" for true.
    const Case cases[] = {
        {MsgCliente::Estado(vec3(12.5f, 3.02f, -7.0f), 90.0f, -4.5f, 0, 1, 123.456f),
         R"({"t":"e","p":[12.5,3.02,-7],"r":[90,-4.5],"a":0,"m":1,"tc":123.456})"},
        {MsgCliente::Estado(vec3(12.5f, 3.02f, -7.0f), 90.0f, -4.5f, 0, 1, 123.456f, 90.0f),
         R"({"t":"e","p":[12.5,3.02,-7],"r":[90,-4.5],"a":0,"m":1,"tc":123.456,"vy":90})"},
        {MsgCliente::Estado(vec3(0.0f), 0.0f, 0.0f, 12, 8, 5.0f),
         R"({"t":"e","p":[0,0,0],"r":[0,0],"a":12,"m":8,"tc":5.000})"},
        {MsgCliente::Tiro(3, a, b), R"({"t":"tiro","a":3,"o":[1,2.5,-3.25],"f":[0.1,0,100]})"},
        {MsgCliente::Granada(a, b), R"({"t":"granada","o":[1,2.5,-3.25],"v":[0.1,0,100]})"},
        {MsgCliente::Accion("recargar"), R"({"t":"accion","a":"recargar"})"},
        {MsgCliente::Accion("golpe"), R"({"t":"accion","a":"golpe"})"},
        {MsgCliente::Golpe(7, 37.5f, 0, true), R"({"t":"golpe","v":7,"d":37.5,"a":0,"c":1})"},
        {MsgCliente::Golpe(7, 26.0f, 2, false), R"({"t":"golpe","v":7,"d":26,"a":2,"c":0})"},
        {MsgCliente::GolpeEnemigo(40, 120.0f, 7), R"({"t":"golpeE","e":40,"d":120,"a":7})"},
        {MsgCliente::GolpeProtegido(52.25f, 3, true), R"({"t":"golpeV","d":52.25,"a":3,"c":1})"},
        {MsgCliente::GolpeVehiculo(2, 80.0f, 11), R"({"t":"golpeVeh","k":2,"d":80,"a":11})"},
        {MsgCliente::Atropello(4, false), R"({"t":"atropello","v":4})"},
        {MsgCliente::Atropello(31, true), R"({"t":"atropello","e":31})"},
        {MsgCliente::AtropelloProtegido(), R"({"t":"atropello","vip":1})"},
        {MsgCliente::Dano(12.3456f, a, 11), R"({"t":"dano","d":12.346,"o":[1,2.5,-3.25],"a":11})"},
        {MsgCliente::Voz("AAEC/w=="), R"({"t":"voz","d":"AAEC/w=="})"},
        {MsgCliente::Auto(-1), R"({"t":"auto","k":-1})"},
        {MsgCliente::Auto(3), R"({"t":"auto","k":3})"},
        {MsgCliente::Tomar(17), R"({"t":"tomar","k":17})"},
        {MsgCliente::Saltar(), R"({"t":"saltar"})"},
        {std::string(MsgCliente::Cerrado), R"({"t":"_cerrado"})"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

// A missing text or array leaves its optional empty, and a missing number reads as 0. Unknown keys
// such as "desconocido" are skipped without refusing the message.
TEST(MensajesTest, RecordsReadByNameWithDefaultsForWhatIsMissing) {
    auto hola = Leer<MsgHola>(R"({"t":"hola","id":7,"sala":"s1","desconocido":[1,2],"p":[1,2,3],
                                  "yaw":90.5,"equipo":1,"bases":[1,2,3,4,5,6]})");
    EXPECT_EQ(*hola.t, "hola");
    EXPECT_EQ(hola.id, 7);
    EXPECT_EQ(*hola.sala, "s1");
    EXPECT_FALSE(hola.modo.has_value());
    EXPECT_EQ(Msg::V(hola.p), vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(hola.yaw, 90.5f);
    EXPECT_EQ(hola.oleada, 0);
    EXPECT_EQ(hola.equipo, 1);
    EXPECT_EQ(Msg::Largo(hola.bases), 6u);
    EXPECT_FALSE(hola.ext.has_value());

    // Absent and empty arrays are told apart; wrong kinds read as defaults.
    auto s = Leer<MsgEstado>(R"({"t":"s","en":[],"armas":[1,"x",null,1],"segundos":"diez","oleada":3.9})");
    // This has to be an ASSERT: the next line dereferences the optional, which is undefined
    // behaviour when it is empty.
    ASSERT_TRUE(s.en.has_value());
    EXPECT_TRUE(s.en->empty());
    EXPECT_FALSE(s.veh.has_value());
    EXPECT_FALSE(s.j.has_value());
    // A bad element becomes 0 in its own place and is not skipped. Dropping "x" and null would
    // give {1, 1} and move the last value from index 3 to index 1.
    EXPECT_EQ(*s.armas, (std::vector<int>{1, 0, 0, 1}));
    EXPECT_EQ(s.segundos, 0);
    EXPECT_EQ(s.oleada, 3); // truncated
}

TEST(MensajesTest, TypesPickTheirRecordAndBadTextsAreRefused) {
    struct Case {
        const char* texto;
        // These numbers follow the order of the alternatives in the variant. Inserting or moving
        // one there shifts them, and this table must change with it.
        size_t indice; // of the record in MensajeServidor: 0 unknown, 9 MsgPlasma, 17 MsgAuto, 22 MsgEntraSale
    };
    // Several types share a record: "auto", "vrevive" and "vexplota" all give 17, "entra" and
    // "sale" both give 22. An unknown, missing or non-text "t" is no error and yields alternative
    // 0.
    const Case cases[] = {
        {R"({"t":"auto","k":1})", 17},
        {R"({"t":"vrevive","k":1})", 17},
        {R"({"t":"vexplota"})", 17},
        {R"({"t":"entra","id":3})", 22},
        {R"({"t":"sale","id":3})", 22},
        {R"({"t":"pe"})", 9},
        {R"({"t":"desconocido"})", 0},
        {R"({"x":1})", 0},
        {R"({"t":7})", 0},
    };
    for (const Case& c : cases) {
        std::string tipo;
        EXPECT_EQ(Msg::Leer(c.texto, tipo).index(), c.indice) << c.texto;
    }
    // With shared records the index alone can't tell "entra" from "sale", so the caller depends on
    // tipo being filled in.
    std::string tipo;
    Msg::Leer(R"({"t":"sale"})", tipo);
    EXPECT_EQ(tipo, "sale");
    // Unlike an unknown type, these throw: text that is not JSON, valid JSON whose top level is
    // not an object, and an object cut off before its closing brace.
    for (const char* malo : {"no es json", "", "[1,2,3]", "42", "{\"t\":\"aviso\""})
        EXPECT_THROW(Msg::Leer(malo, tipo), std::runtime_error) << malo;
}

TEST(MensajesTest, ARosterWithoutItsRequiredArraysIsRefusedWhole) {
    struct Case {
        const char* texto;
        const char* motivo;
    };
    // A required array that is too short counts as missing: the second case has two ids but one
    // name, and is refused with the same kind of reason as an absent array.
    const Case cases[] = {
        {R"({"t":"lista","apodos":[]})", "lista sin ids"},
        {R"({"t":"lista","ids":[1,5],"apodos":["a"],"colores":[0,1],"bajas":[0,0],"muertes":[0,0],"puntos":[0,0]})",
         "lista: faltan apodos"},
        {R"({"t":"lista","ids":[1],"apodos":["a"],"bajas":[0],"muertes":[0],"puntos":[0]})", "lista: faltan colores"},
        {R"({"t":"lista","ids":[1],"apodos":["a"],"colores":[0],"bajas":[0],"muertes":[0]})", "lista: faltan puntos"},
    };
    for (const Case& c : cases) {
        std::string tipo;
        // The reason is compared as well as the throw, hence the explicit try. ADD_FAILURE is
        // reached only when nothing was thrown.
        try {
            Msg::Leer(c.texto, tipo);
            ADD_FAILURE() << c.texto;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.motivo);
        }
    }
    // Optional arrays may be short; the ids' own length rules.
    auto l = Leer<MsgLista>(R"({"t":"lista","ids":[1,2],"apodos":["a","b"],"colores":[0,1],"bajas":[0,0],
        "muertes":[0,0],"puntos":[3,4],"equipos":[1]})");
    EXPECT_EQ(l.ids->size(), 2u);
    // "equipos" holds one entry for two ids, so index 1 is past its end and En returns its third
    // argument, here -1.
    EXPECT_EQ(Msg::En(l.equipos, 1, -1), -1);
}

TEST(MensajesTest, TheSnapshotDecodesCompleteEntriesOnly) {
    // Each array is flat with a fixed stride: 12 numbers per player, 6 per alien, 5 per vehicle, 2
    // per "vv" entry. Here "j" has 16 numbers, so one player is read and the four left over are
    // dropped. "zona" takes 9 numbers, "ban" two flags of 5, "vip" 6.
    auto s = Leer<MsgEstado>(R"({"t":"s",
        "j":[5.9,1,2,3,90,-10,10,3,55,20,1,9.5,  6,7,7,7],
        "en":[100,1,5,0,5,45, 101,0,6,0,6,90, 102,0],
        "veh":[10,0,10,180,6, 20,0,20,0,-1, 30,0],
        "vv":[80,1, 30,2, 5],
        "zona":[1,2,80,3,4,40,30,1,2.7],
        "ban":[1,5,0,5,1, 2.5,7,0,7,-1],"cap":[2,3],
        "vip":[1,2,3,90,40,3]})");
    // The sizes are asserted before indexing, since a wrong stride would otherwise read past the
    // end of the vector.
    ASSERT_EQ(s.j->size(), 1u);
    const JugadorEnEstado& a = (*s.j)[0];
    EXPECT_EQ(a.Id, 5); // read from 5.9
    EXPECT_EQ(a.Posicion, vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(a.Yaw, 90.0f);
    EXPECT_FLOAT_EQ(a.Pitch, -10.0f);
    EXPECT_EQ(a.Arma, 10);
    EXPECT_EQ(a.Anim, 3);
    EXPECT_FLOAT_EQ(a.Vida, 55.0f);
    EXPECT_FLOAT_EQ(a.Escudo, 20.0f);
    EXPECT_TRUE(a.Vivo);
    EXPECT_FLOAT_EQ(a.Muestra, 9.5f);
    ASSERT_EQ(s.en->size(), 2u);
    EXPECT_EQ((*s.en)[0].Tipo, 1);
    EXPECT_EQ((*s.en)[1].Posicion, vec3(6, 0, 6));
    ASSERT_EQ(s.veh->size(), 2u);
    EXPECT_EQ((*s.veh)[0].Conductor, 6);
    EXPECT_FLOAT_EQ((*s.veh)[1].Yaw, 0.0f);
    ASSERT_EQ(s.vv->size(), 2u);
    EXPECT_EQ((*s.vv)[1].Dano, 2);
    ASSERT_TRUE(s.zona.has_value());
    EXPECT_EQ(s.zona->Siguiente, vec3(3, 4, 40));
    EXPECT_TRUE(s.zona->Cerrando);
    EXPECT_EQ(s.zona->Fase, 2);
    ASSERT_TRUE(s.ban.has_value());
    EXPECT_EQ((*s.ban)[0].Portador, 1);
    // Read from 2.5: whole-number fields inside packed arrays are truncated too, like the id 5.9
    // and the phase 2.7.
    EXPECT_EQ((*s.ban)[1].Estado, 2);
    EXPECT_EQ((*s.ban)[1].Posicion, vec3(7, 0, 7));
    EXPECT_EQ(*s.cap, (std::array<int, 2>{2, 3}));
    ASSERT_TRUE(s.vip.has_value());
    EXPECT_EQ(s.vip->Estado, 3);

    // Parts too short to be whole are absent; captures need exactly two values.
    auto corto = Leer<MsgEstado>(R"({"t":"s","zona":[1,2,3],"ban":[0,0,0,0,0,0,0,0,0],"cap":[9,9,9],"vip":[1,2]})");
    // "ban" is one number short of its ten, and "cap" is refused for having one too many. None of
    // this throws; each part is just left empty.
    EXPECT_FALSE(corto.zona || corto.ban || corto.cap || corto.vip);
}

// LeerSalas reports an unreadable body through an empty optional, where Msg::Leer throws. A value
// of the wrong kind, like "x", counts as 0 and leaves the other counts intact.
TEST(MensajesTest, RoomCountsReadWhatTheyCan) {
    auto s = Msg::LeerSalas(R"({"coop":3,"br":"x","escolta":2.9,"otro":1})");
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->coop, 3);
    EXPECT_EQ(s->br, 0);
    EXPECT_EQ(s->escolta, 2);
    EXPECT_FALSE(Msg::LeerSalas("[1]").has_value());
    EXPECT_FALSE(Msg::LeerSalas("<html>").has_value());
}

TEST(MensajesTest, PositionsIdsAndOutOfRangeNumbers) {
    struct CaseV {
        Reales a;
        vec3 want;
    };
    const CaseV vs[] = {
        {std::nullopt, vec3(0.0f)},
        {std::vector<float>{}, vec3(0.0f)},
        {std::vector<float>{1.0f, 2.0f}, vec3(0.0f)}, // fewer than three: the origin
        {std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}, vec3(1.0f, 2.0f, 3.0f)},
    };
    for (const CaseV& c : vs) EXPECT_EQ(Msg::V(c.a), c.want);

    // Truncation goes toward zero, so -7.9 gives -7 and not the -8 of a floor.
    EXPECT_EQ(Msg::Entero(7.9f), 7);
    EXPECT_EQ(Msg::Entero(-7.9f), -7);
    EXPECT_EQ(Msg::Entero(-1.0f), -1);
    // Converting a float outside the range of int is undefined behaviour in C++, so the value has
    // to be clamped before the cast.
    EXPECT_EQ(Msg::Entero(1e20f), INT_MAX);
    EXPECT_EQ(Msg::Entero(-1e20f), INT_MIN);

    // Huge numbers from the wire saturate instead of overflowing.
    auto m = Leer<MsgMuerte>(R"({"t":"muerte","v":1e300,"k":-1e300,"a":99999999999999999999,"cabeza":-5})");
    EXPECT_EQ(m.v, INT_MAX);
    EXPECT_EQ(m.k, INT_MIN);
    // Twenty nines do not fit in a 64-bit integer either, so this covers a whole number too large
    // for one as well as the exponent forms.
    EXPECT_EQ(m.a, INT_MAX);
    EXPECT_EQ(m.cabeza, -5);
    auto s = Leer<MsgEstado>(R"({"t":"s","ts":1e300,"j":[-1e300,1,1,1,1,1,1,1,1e300,1,1,1]})");
    // 1e300 is far beyond the largest float, about 3.4e38, and a plain narrowing to float would
    // give infinity.
    EXPECT_TRUE(std::isfinite(s.ts));
    EXPECT_EQ((*s.j)[0].Id, INT_MIN);
    EXPECT_TRUE(std::isfinite((*s.j)[0].Vida));
}

TEST(MensajesTest, NoMessageCarriesMoreThanARoomHolds) {
    // Entries past a room's size are dropped; the rest of the snapshot stands.
    std::string en;
    // Builds 1000 complete entries of six numbers, so that the cut comes from the limit and not
    // from an incomplete entry.
    for (int i = 0; i < 1000; i++) en += (i ? "," : "") + std::to_string(i) + ",0,1,0,1,0";
    auto s = Leer<MsgEstado>(R"({"t":"s","oleada":3,"en":[)" + en + "]}");
    ASSERT_TRUE(s.en.has_value());
    EXPECT_EQ(s.en->size(), Limites::MaxEnemigos);
    EXPECT_EQ(s.oleada, 3);
    std::string ids, apodos, ceros;
    // All arrays get the same 200 entries; a shorter required one would have the roster refused
    // before the limit could be seen.
    for (int i = 0; i < 200; i++) {
        ids += (i ? "," : "") + std::to_string(i);
        apodos += (i ? ",\"a\"" : "\"a\"");
        ceros += (i ? ",0" : "0");
    }
    auto l = Leer<MsgLista>(R"({"t":"lista","ids":[)" + ids + R"(],"apodos":[)" + apodos + R"(],"colores":[)" +
                            ceros + R"(],"bajas":[)" + ceros + R"(],"muertes":[)" + ceros + R"(],"puntos":[)" +
                            ceros + "]}");
    EXPECT_EQ(l.ids->size(), Limites::MaxJugadores);

    // A text longer than the largest legal message is refused before it is parsed.
    std::string grande = R"({"t":"s","en":[)";
    while (grande.size() <= Limites::MaxTexto) grande += "1,0,1,0,1,0,";
    // Closes the array after the trailing comma, so the text is valid JSON and its length is the
    // only ground for refusing it.
    grande += "1]}";
    std::string tipo;
    EXPECT_THROW(Msg::Leer(grande, tipo), std::runtime_error);
}

TEST(MensajesTest, PositionsOutOfReachAreRefused) {
    // A record's own position out of reach refuses the message.
    struct Case {
        const char* texto;
    };
    // The check covers both signs, each axis and the second vector of a message ("f", "v"), not
    // just "p". In "botin", packed in fours, one bad entry refuses the whole message.
    const Case malos[] = {
        {R"({"t":"hola","p":[1,21111111111,3]})"},
        {R"({"t":"aparece","id":1,"p":[1e300,0,0]})"},
        {R"({"t":"tiro","id":1,"o":[0,0,0],"f":[0,-200000,0]})"},
        {R"({"t":"pe","o":[0,0,0],"v":[1e39,0,0]})"},
        {R"({"t":"suelta","k":3,"p":[0,0,100001]})"},
        {R"({"t":"botin","p":[1,0,1,0, 9e9,0,0,2]})"},
    };
    for (const Case& c : malos) {
        std::string tipo;
        EXPECT_THROW(Msg::Leer(c.texto, tipo), std::runtime_error) << c.texto;
    }
    // In a snapshot only the entries out of reach go: a player or an alien alone, the zone, a flag pair,
    // the escorted person; the vehicles, named by their place, all together.
    auto s = Leer<MsgEstado>(R"({"t":"s",
        "j":[5,1,2,3,0,0,0,0,50,0,1,0, 6,1e9,0,0,0,0,0,0,50,0,1,0],
        "en":[100,0,1,0,1,0, 101,0,1,-3e7,1,0],
        "veh":[1,0,1,0,-1, 2e6,0,1,0,-1],
        "zona":[1,2,1e20,3,4,40,30,1,2],
        "ban":[1,5,0,5,1, 2,7,0,7e9,-1],
        "vip":[1e9,2,3,90,40,3]})");
    ASSERT_EQ(s.j->size(), 1u);
    EXPECT_EQ((*s.j)[0].Id, 5);
    ASSERT_EQ(s.en->size(), 1u);
    EXPECT_EQ((*s.en)[0].Id, 100);
    // A vehicle entry carries no id, only its index. Removing the second alone would shift those
    // after it onto the wrong vehicles, so the whole array is left out. The flags likewise go as a
    // pair, though only the second is out of reach.
    EXPECT_FALSE(s.veh || s.zona || s.ban || s.vip);
}

} // namespace
