// Combat through the real executable: a script fires the Solo player's rifle in bursts and throws a
// grenade, and the play log tells every shot with its weapon and rounds left, and the own explosion.
#include "platform/util/Json.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<Json> Eventos(const fs::path& f, const std::string& ev) {
    std::vector<Json> out;
    std::ifstream in(f);
    for (std::string l; std::getline(in, l);)
        if (auto j = json::parse(l); j && (*j)["ev"] == ev) out.push_back(*j);
    return out;
}

TEST(CombateGuionTest, UnaRafagaYUnaGranadaQuedanEnElRegistro) {
    fs::path d = fs::temp_directory_path() / ("tarvok-combate-guion-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    std::ofstream(d / "guion.txt")
        << R"(# a click takes the cursor; half a second of trigger; a grenade; wait for its blast
0.2 raton izquierdo abajo
0.3 raton izquierdo arriba
1.0 raton izquierdo abajo
1.5 raton izquierdo arriba
2.0 tecla g abajo
2.1 tecla g arriba
5 salir
)";
    std::string cmd = std::string(TARVOK_EXE) + " --sin-ventana --paso-fijo --apodo Prueba --demo solo --datos " +
                      d.string() + " --guion " + (d / "guion.txt").string() + " --registro " +
                      (d / "registro.jsonl").string() + " >/dev/null 2>&1";
    int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0);

    // The rifle fires every 0.09 s while held: six shots in half a second, a round each.
    std::vector<Json> disparos = Eventos(d / "registro.jsonl", "disparo");
    ASSERT_GE(disparos.size(), 5u);
    ASSERT_LE(disparos.size(), 7u);
    for (size_t i = 0; i < disparos.size(); i++) {
        EXPECT_EQ(disparos[i]["arma"], 0);
        EXPECT_EQ(disparos[i]["balas"], 29 - static_cast<int>(i));
    }
    EXPECT_GE(disparos.front()["t"].get<double>(), 1.0);
    EXPECT_LE(disparos.back()["t"].get<double>(), 1.55);

    // The grenade goes off 2.3 s after the throw, ours.
    std::vector<Json> explosiones = Eventos(d / "registro.jsonl", "explosion");
    ASSERT_EQ(explosiones.size(), 1u);
    EXPECT_EQ(explosiones[0]["propia"], true);
    EXPECT_EQ(explosiones[0]["arma"], 4);
    EXPECT_NEAR(explosiones[0]["t"].get<double>(), 2.0 + 2.3, 0.1);
    fs::remove_all(d);
}

} // namespace
