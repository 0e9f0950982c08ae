// Capture the flag through the real executable and its embedded server, played with keys and mouse only:
// a script runs the red player to the blue flag and home with it, and the play log tells the take and the
// capture as his, with the score.
#include "Procesos.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(EquiposGuion, ElJugadorTomaLaBanderaAzulYLaCapturaEnSuBase) {
    const fs::path d = fs::temp_directory_path() / ("tarvok-equipos-guion-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    const fs::path registro = d / "registro.jsonl";
    // Nobody else in the room: the blue team is empty, so nothing stops him on the way.
    ::setenv("TARVOK_SERVIDOR", "--bots 0", 1);
    procesos::Proceso juego(TARVOK_EXE,
                            {"--sin-ventana", "--apodo", "Prueba", "--datos", (d / "datos").string(), "--demo",
                             "bandera", "--guion", std::string(TARVOK_TEST_DATA) + "/equipos_bandera_captura.txt",
                             "--registro", registro.string()},
                            d / "salida.txt");
    const std::optional<int> rc = juego.Esperar(180.0);
    ::unsetenv("TARVOK_SERVIDOR");
    ASSERT_TRUE(rc.has_value()) << "the game did not finish its script";
    ASSERT_EQ(*rc, 0);

    std::vector<nlohmann::json> banderas;
    for (const nlohmann::json& l : procesos::Lineas(registro))
        if (l.value("ev", "") == "bandera") banderas.push_back(l);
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
    fs::remove_all(d);
}

} // namespace
