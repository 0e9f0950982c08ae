// Scripted play through the real executable: a script walks the Solo player forward and turns it, the play
// log records the state changes and a position every second, and a bad script stops before the game starts.
#include "platform/util/Json.h"

#include "CarpetaPrueba.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

int Correr(const std::string& args) {
    std::string cmd = std::string(TARVOK_EXE) + " " + args + " >/dev/null 2>&1";
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

fs::path Carpeta(const std::string& nombre) {
    return CarpetaDePrueba("guion-" + nombre);
}

void Escribir(const fs::path& f, const std::string& texto) {
    std::ofstream(f) << texto;
}

std::vector<Json> Lineas(const fs::path& f) {
    std::vector<Json> out;
    std::ifstream in(f);
    for (std::string l; std::getline(in, l);) {
        auto j = json::parse(l);
        EXPECT_TRUE(j && j->is_object()) << l;
        if (j) out.push_back(*j);
    }
    return out;
}

TEST(GuionIntegracionTest, UnGuionCaminaGiraYElRegistroLoCuenta) {
    fs::path d = Carpeta("camina");
    Escribir(d / "guion.txt", R"(# a click takes the cursor, then walk forward a second, turn, leave
0.2 raton izquierdo abajo
0.3 raton izquierdo arriba
0.5 tecla w abajo
1.5 tecla w arriba
3 raton mover 400 0
4.5 salir
)");
    ASSERT_EQ(Correr("--sin-ventana --paso-fijo --apodo Prueba --demo solo --datos " + d.string() + " --guion " +
                     (d / "guion.txt").string() + " --registro " + (d / "registro.jsonl").string()),
              0);
    std::vector<Json> lineas = Lineas(d / "registro.jsonl");
    ASSERT_FALSE(lineas.empty());
    EXPECT_EQ(lineas[0]["ev"], "estado");
    EXPECT_EQ(lineas[0]["estado"], "Jugando");
    EXPECT_EQ(lineas[0]["modo"], "Solo");
    std::vector<Json> posiciones;
    for (const Json& l : lineas)
        if (l["ev"] == "posicion") posiciones.push_back(l);
    // One position a second from the start to the exit at 4.5 s.
    ASSERT_EQ(posiciones.size(), 5u);
    for (size_t i = 1; i < posiciones.size(); i++)
        EXPECT_NEAR(posiciones[i]["t"].get<double>() - posiciones[i - 1]["t"].get<double>(), 1.0, 0.02);
    // Facing 180 degrees at the base, a second of W walks 4.8 m toward -z less what speeding up at 14 m/s²
    // costs, plus the glide to a stop at 20 m/s²; the stance says walking while it walks.
    const Json& inicio = posiciones[0];
    const Json& quieto = posiciones[2]; // t = 2: stopped again
    EXPECT_NEAR(inicio["p"][2].get<double>(), 6.0, 0.01);
    EXPECT_NEAR(inicio["p"][2].get<double>() - quieto["p"][2].get<double>(), 4.8 - 4.8 * 4.8 / 28.0 + 4.8 * 4.8 / 40.0,
                0.2);
    EXPECT_NEAR(quieto["p"][0].get<double>(), 0.0, 0.05);
    EXPECT_EQ(inicio["postura"], 0);
    EXPECT_EQ(posiciones[1]["postura"], 1);
    EXPECT_EQ(quieto["postura"], 0);
    // The mouse turned the player after the walk: 400 pixels at 0.22 degrees each.
    EXPECT_DOUBLE_EQ(inicio["yaw"].get<double>(), 180.0);
    EXPECT_NEAR(posiciones.back()["yaw"].get<double>(), 180.0 + 88.0, 0.01);
}

TEST(GuionIntegracionTest, UnGuionMaloParaAntesDeEmpezarConSuLinea) {
    fs::path d = Carpeta("malo");
    Escribir(d / "guion.txt", "0 tecla w abajo\n1 volar alto\n");
    std::string cmd = std::string(TARVOK_EXE) + " --sin-ventana --paso-fijo --datos " + d.string() + " --guion " +
                      (d / "guion.txt").string() + " --registro " + (d / "registro.jsonl").string() + " 2>" +
                      (d / "error.txt").string();
    int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 2);
    std::ifstream in(d / "error.txt");
    std::string error((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(error.find("guion, línea 2: orden desconocida \"volar\""), std::string::npos) << error;
    // Nothing started: no log was written.
    EXPECT_FALSE(fs::exists(d / "registro.jsonl"));
}

} // namespace
