// A drive over the valley through the real executable: in Solo a script walks the player from the base to
// the humvee at the first vehicle point, gets in, drives it round a loop of the valley's slopes and gets out. The play
// log says where the vehicle was taken and left, how far it went and how far its body leant from upright on the way,
// and where the player stood after getting out.
#include "platform/util/Json.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<Json> Registro(const fs::path& f) {
    std::vector<Json> out;
    std::ifstream in(f);
    for (std::string l; std::getline(in, l);)
        if (auto j = json::parse(l)) out.push_back(*j);
    return out;
}

// The player starts at (0, 6) facing 180; the humvee of vehicle point 0 stands at about (13.2, 16.7) facing 0.
// The drive is six rounds of five seconds of throttle, three more with the wheel left, and a second and a half
// of brake: a loop of the valley's slopes, trees and rocks that gets itself clear of whatever stops it, so that
// a changed bump on the way shortens it a little but never ends it.
std::string Guion() {
    std::string g = "0.2 raton izquierdo abajo\n0.3 raton izquierdo arriba\n0.5 raton mover -587 0\n"
                    "1.0 tecla w abajo\n4.3 tecla w arriba\n4.5 tecla e abajo\n4.6 tecla e arriba\n";
    for (int i = 0; i < 6; i++) {
        int t = 5 + 10 * i;
        g += std::to_string(t) + " tecla w abajo\n" + std::to_string(t + 5) + " tecla a abajo\n" +
             std::to_string(t + 8) + " tecla a arriba\n" + std::to_string(t + 8) + " tecla w arriba\n" +
             std::to_string(t + 8) + " tecla s abajo\n" + std::to_string(t + 9) + ".5 tecla s arriba\n";
    }
    return g + "66 tecla e abajo\n66.1 tecla e arriba\n68 salir\n";
}

TEST(VehiculoGuionTest, ConduceMasDeDoscientosMetrosPorElValleSinVolcarYBajaJuntoALaPuerta) {
    fs::path d = fs::temp_directory_path() / ("tarvok-vehiculo-guion-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    std::ofstream(d / "guion.txt") << Guion();
    std::string cmd = std::string(TARVOK_EXE) + " --sin-ventana --paso-fijo --apodo Prueba --demo solo --datos " +
                      d.string() + " --guion " + (d / "guion.txt").string() + " --registro " +
                      (d / "registro.jsonl").string() + " >/dev/null 2>&1";
    int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0);

    std::vector<Json> registro = Registro(d / "registro.jsonl");
    const Json *entra = nullptr, *sale = nullptr;
    bool derrota = false;
    for (const Json& l : registro) {
        if (l["ev"] == "vehiculo" && l["que"] == "entra" && !entra) entra = &l;
        if (l["ev"] == "vehiculo" && l["que"] == "sale" && !sale) sale = &l;
        derrota = derrota || l["ev"] == "derrota";
    }
    EXPECT_FALSE(derrota) << "the player died on the way";
    ASSERT_NE(entra, nullptr) << "the player never got in";
    ASSERT_NE(sale, nullptr) << "the player never got out";
    EXPECT_EQ((*entra)["k"], 0);
    EXPECT_EQ((*entra)["tipo"], 0);
    EXPECT_GT((*sale)["t"].get<double>(), (*entra)["t"].get<double>());

    // Over the valley's slopes, bumps and trees (about 350 m), the body upright on every slope.
    double recorrido = (*sale)["recorrido"].get<double>(), inclinacion = (*sale)["inclinacion"].get<double>();
    std::printf("[ medida ] %.1f m al volante, inclinacion maxima %.1f grados\n", recorrido, inclinacion);
    EXPECT_GT(recorrido, 200.0);
    EXPECT_GT(inclinacion, 3.0) << "the body never followed a slope";
    EXPECT_LT(inclinacion, 50.0); // the valley's steepest slopes; a body on its side would be at 90

    // Out beside the driver's door (the humvee is 2.2 m wide): on foot about 2.1 m from where it stopped.
    double t = (*sale)["t"].get<double>();
    const Json* despues = nullptr;
    for (const Json& l : registro)
        if (l["ev"] == "posicion" && l["t"].get<double>() > t + 0.5 && !despues) despues = &l;
    ASSERT_NE(despues, nullptr);
    double dx = (*despues)["p"][0].get<double>() - (*sale)["p"][0].get<double>();
    double dz = (*despues)["p"][2].get<double>() - (*sale)["p"][2].get<double>();
    EXPECT_NEAR(std::hypot(dx, dz), 2.1, 0.4);
    EXPECT_EQ((*despues)["postura"], 0);
    if (!::testing::Test::HasFailure()) fs::remove_all(d);
}

} // namespace
