// The team modes through the real executable and its embedded server, played with keys and mouse only: in
// capture the flag a script runs the red player to the blue flag and home with it, and the play log tells
// the take and the capture as his, with the score; in escort the red player shoots the escorted person down
// and the round ends with the hunters' win.
#include "Procesos.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the game headless in `modo` with the script `guion` of the test data, alone in its room (the embedded
// server without bots), and answers the play log's lines of the kinds in `eventos`.
std::vector<nlohmann::json> Jugar(const std::string& modo, const std::string& guion,
                                  const std::vector<std::string>& eventos) {
    const fs::path d = fs::temp_directory_path() / ("tarvok-equipos-" + modo + "-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    const fs::path registro = d / "registro.jsonl";
    ::setenv("TARVOK_SERVIDOR", "--bots 0", 1);
    std::optional<int> rc;
    {
        procesos::Proceso juego(
            TARVOK_EXE,
            procesos::ArgumentosJuego("Prueba", d / "datos", modo, fs::path(TARVOK_TEST_DATA) / guion, registro),
            d / "salida.txt");
        rc = juego.Esperar(180.0);
    }
    ::unsetenv("TARVOK_SERVIDOR");
    EXPECT_TRUE(rc.has_value()) << "the game did not finish its script";
    EXPECT_EQ(rc.value_or(-1), 0);
    std::vector<nlohmann::json> out;
    for (const nlohmann::json& l : procesos::Lineas(registro))
        for (const std::string& e : eventos)
            if (l.value("ev", "") == e) out.push_back(l);
    fs::remove_all(d);
    return out;
}

TEST(EquiposGuion, ElJugadorTomaLaBanderaAzulYLaCapturaEnSuBase) {
    // Nobody else in the room: the blue team is empty, so nothing stops him on the way.
    const std::vector<nlohmann::json> banderas = Jugar("bandera", "equipos_bandera_captura.txt", {"bandera"});
    ASSERT_EQ(banderas.size(), 2u) << "expected a take and a capture";
    EXPECT_EQ(banderas[0]["que"], "tomada");
    EXPECT_EQ(banderas[0]["bandera"], "AZUL");
    EXPECT_EQ(banderas[0]["mia"], true);
    EXPECT_EQ(banderas[1]["que"], "capturada");
    EXPECT_EQ(banderas[1]["bandera"], "AZUL");
    EXPECT_EQ(banderas[1]["mia"], true);
    EXPECT_EQ(banderas[1]["rojo"], 1);
    EXPECT_EQ(banderas[1]["azul"], 0);
    EXPECT_EQ(banderas[0]["por"], banderas[1]["por"]);
}

TEST(EquiposGuion, ElCazadorAbateAlProtegidoYGananLosRojos) {
    const std::vector<nlohmann::json> lineas =
        Jugar("escolta", "equipos_escolta_cazador.txt", {"golpe", "protegido", "muerte", "fin"});
    // His health falls with every hit the server takes, down to none, and he falls once.
    int golpes = 0, abatido = 0;
    float vida = 1.0f;
    bool baja = true;
    for (const nlohmann::json& l : lineas) {
        if (l["ev"] == "golpe" && l["victima"] == "protegido") golpes++;
        if (l["ev"] == "protegido" && l["que"] == "vida") {
            baja &= l["vida"].get<float>() < vida || l["vida"].get<float>() == 1.0f;
            if (l["vida"].get<float>() < 1.0f) vida = l["vida"].get<float>();
        }
        if (l["ev"] == "protegido" && l["que"] == "abatido") abatido++;
    }
    EXPECT_GE(golpes, 10);
    EXPECT_TRUE(baja);
    EXPECT_EQ(vida, 0.0f);
    EXPECT_EQ(abatido, 1);
    bool muerte = false, fin = false;
    for (const nlohmann::json& l : lineas) {
        muerte |= l["ev"] == "muerte" && l["victima"] == -2;
        fin |= l["ev"] == "fin" && l["titulo"] == "PROTEGIDO ABATIDO" &&
               l["texto"] == "Prueba lo abatió: ganan los cazadores ROJOS";
    }
    EXPECT_TRUE(muerte);
    EXPECT_TRUE(fin);
}

} // namespace
