// The wire formats: every text the client sends, byte for byte, and how server records are read.
#include "game/MensajesCliente.h"
#include "game/MensajesServidor.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

Json J(const char* text) {
    return *json::parse(text);
}

TEST(MensajesTest, NumbersAreWrittenInvariantWithAtMostThreeDecimals) {
    struct Case {
        float v;
        const char* f;
        const char* reloj;
    };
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
    EXPECT_EQ(MsgCliente::V(vec3(12.5f, 3.02f, -7.0f)), "[12.5,3.02,-7]");
}

TEST(MensajesTest, EveryClientTextIsByteForByte) {
    vec3 a(1.0f, 2.5f, -3.25f), b(0.1f, 0.0f, 100.0f);
    struct Case {
        std::string got;
        const char* want;
    };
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

TEST(MensajesTest, RecordsReadByNameWithDefaultsForWhatIsMissing) {
    auto hola = Msg::Leer<MsgHola>(J(R"({"t":"hola","id":7,"sala":"s1","desconocido":[1,2],"p":[1,2,3],
                                          "yaw":90.5,"equipo":1,"bases":[1,2,3,4,5,6]})"));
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
    auto s = Msg::Leer<MsgEstado>(J(R"({"t":"s","en":[],"j":[1,"x",null],"segundos":"diez","oleada":3.9})"));
    ASSERT_TRUE(s.en.has_value());
    EXPECT_TRUE(s.en->empty());
    EXPECT_FALSE(s.veh.has_value());
    EXPECT_EQ(*s.j, (std::vector<float>{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(s.segundos, 0);
    EXPECT_EQ(s.oleada, 3); // truncated

    // A record read from a text that is not an object is all defaults.
    auto nada = Msg::Leer<MsgMuerte>(J("[1,2,3]"));
    EXPECT_FALSE(nada.t.has_value());
    EXPECT_EQ(nada.v, 0);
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

    EXPECT_EQ(Msg::Entero(7.9f), 7);
    EXPECT_EQ(Msg::Entero(-7.9f), -7);
    EXPECT_EQ(Msg::Entero(-1.0f), -1);
    EXPECT_EQ(Msg::Entero(1e20f), INT_MAX);
    EXPECT_EQ(Msg::Entero(-1e20f), INT_MIN);

    // Huge numbers from the wire saturate instead of overflowing.
    auto m = Msg::Leer<MsgMuerte>(J(R"({"v":1e300,"k":-1e300,"a":99999999999999999999,"cabeza":-5})"));
    EXPECT_EQ(m.v, INT_MAX);
    EXPECT_EQ(m.k, INT_MIN);
    EXPECT_EQ(m.a, INT_MAX);
    EXPECT_EQ(m.cabeza, -5);
    auto s = Msg::Leer<MsgEstado>(J(R"({"ts":1e300,"j":[-1e300]})"));
    EXPECT_TRUE(std::isfinite(s.ts));
    EXPECT_TRUE(std::isfinite((*s.j)[0]));
}

} // namespace
