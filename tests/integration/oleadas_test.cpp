// Solo through the real executable, headless, read from the play log: wave 1 comes 3 s in with its five
// grunts, who close in and shoot a player standing still down; the defeat stores the best wave, and a second
// start on the same data folder reads it back while the player sweeps the rifle round and kills grunts.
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

// Runs the game on `datos` with `guion`; the play log goes to `registro`.
void Jugar(const fs::path& datos, const fs::path& guion, const fs::path& registro) {
    std::string cmd = std::string(TARVOK_EXE) + " --sin-ventana --paso-fijo --apodo Prueba --demo solo --datos " +
                      datos.string() + " --guion " + guion.string() + " --registro " + registro.string() +
                      " >/dev/null 2>&1";
    int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << cmd;
}

TEST(OleadasGuionTest, LaPrimeraOleadaAbateAlJugadorYElRecordSobreviveAUnNuevoArranque) {
    fs::path d = fs::temp_directory_path() / ("tarvok-oleadas-guion-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    // Standing still: a click takes the cursor and nothing more. Sweeping: from 14 s, half-second bursts
    // while the view turns right, round and round.
    std::ofstream(d / "quieto.txt") << "0.2 raton izquierdo abajo\n0.3 raton izquierdo arriba\n90 salir\n";
    {
        std::ofstream g(d / "barrido.txt");
        g << "0.2 raton izquierdo abajo\n0.3 raton izquierdo arriba\n";
        for (int i = 0; i < 76; i++) {
            double t = 14.0 + 0.6 * i;
            g << t << " raton izquierdo abajo\n";
            for (int k = 0; k < 10; k++) g << t + 0.05 * k << " raton mover 6 0\n";
            g << t + 0.5 << " raton izquierdo arriba\n";
        }
        g << "70 salir\n";
    }
    Jugar(d / "datos", d / "quieto.txt", d / "primera.jsonl");

    // A first game: nothing stored yet; wave 1 is five grunts and no elites, 3 s after the start.
    std::vector<Json> inicio = Eventos(d / "primera.jsonl", "solo");
    ASSERT_EQ(inicio.size(), 1u);
    EXPECT_EQ(inicio[0]["recordOleada"], 0);
    std::vector<Json> oleadas = Eventos(d / "primera.jsonl", "oleada");
    ASSERT_EQ(oleadas.size(), 1u);
    EXPECT_NEAR(oleadas[0]["t"].get<double>(), 3.0, 0.02);
    EXPECT_EQ(oleadas[0]["grunones"], 5);
    EXPECT_EQ(oleadas[0]["elites"], 0);
    // They close in and their plasma wears the player down, 12 at a time, the shield first, until he falls.
    std::vector<Json> danos = Eventos(d / "primera.jsonl", "dano");
    ASSERT_GE(danos.size(), 17u);
    EXPECT_EQ(danos[0]["dano"], 12.0);
    EXPECT_EQ(danos[0]["escudo"], 88.0);
    EXPECT_EQ(danos[0]["vida"], 100.0);
    EXPECT_GT(danos[0]["t"].get<double>(), 8.0); // they walk in from 55-80 m first
    std::vector<Json> derrotas = Eventos(d / "primera.jsonl", "derrota");
    ASSERT_EQ(derrotas.size(), 1u);
    EXPECT_EQ(derrotas[0]["puntos"], 0);
    EXPECT_EQ(derrotas[0]["oleada"], 1);
    EXPECT_EQ(derrotas[0]["recordOleada"], 1);
    EXPECT_TRUE(Eventos(d / "primera.jsonl", "oleada_superada").empty());

    // A new start on the same data: the stored best wave is read back. The rifle swept round finds grunts as
    // they come; two rounds of 26 (39 at the head) kill one (45 health).
    Jugar(d / "datos", d / "barrido.txt", d / "segunda.jsonl");
    inicio = Eventos(d / "segunda.jsonl", "solo");
    ASSERT_EQ(inicio.size(), 1u);
    EXPECT_EQ(inicio[0]["recordOleada"], 1);
    std::vector<Json> muertes = Eventos(d / "segunda.jsonl", "enemigo_muere");
    ASSERT_GE(muertes.size(), 1u);
    int golpes = 0;
    for (const Json& g : Eventos(d / "segunda.jsonl", "golpe"))
        if (g["victima"] == "enemigo") {
            golpes++;
            EXPECT_EQ(g["dano"], g["cabeza"].get<bool>() ? 39.0 : 26.0); // a head shot is 1.5 times
        }
    EXPECT_GE(golpes, 2 * static_cast<int>(muertes.size()));
    for (const Json& m : muertes) EXPECT_EQ(m["tipo"], 0);
    // A drop is logged with its index after the map's own points, never more than one per kill.
    EXPECT_LE(Eventos(d / "segunda.jsonl", "suelta").size(), muertes.size());
    fs::remove_all(d);
}

} // namespace
