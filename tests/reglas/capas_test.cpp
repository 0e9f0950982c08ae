// The rules layer is what the match server links: it may include only its own headers and the engine's
// device-free utilities, directly or through them, so that nothing of the scene, renderer or sound follows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kFuentes = (fs::path(TARVOK_TEST_DATA) / ".." / ".." / "src").lexically_normal();

// The project headers a file names with #include "...".
std::vector<std::string> Incluidos(const fs::path& archivo) {
    static const std::regex incluye(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<std::string> out;
    std::ifstream in(archivo);
    for (std::string linea; std::getline(in, linea);) {
        std::smatch m;
        if (std::regex_search(linea, m, incluye)) out.push_back(m[1]);
    }
    return out;
}

bool Permitido(const std::string& ruta) {
    return ruta.rfind("reglas/", 0) == 0 || ruta.rfind("platform/util/", 0) == 0;
}

TEST(CapasTest, LasReglasSoloIncluyenReglasYUtilidades) {
    ASSERT_TRUE(fs::is_directory(kFuentes / "reglas")) << kFuentes;
    // Every file of the folder, then every header they reach.
    std::vector<std::string> pendientes;
    for (const auto& e : fs::directory_iterator(kFuentes / "reglas"))
        pendientes.push_back("reglas/" + e.path().filename().string());
    ASSERT_FALSE(pendientes.empty());
    std::set<std::string> vistos;
    while (!pendientes.empty()) {
        std::string actual = pendientes.back();
        pendientes.pop_back();
        if (!vistos.insert(actual).second) continue;
        for (const std::string& inc : Incluidos(kFuentes / actual)) {
            EXPECT_TRUE(Permitido(inc)) << actual << " incluye " << inc;
            if (Permitido(inc)) pendientes.push_back(inc);
        }
    }
    EXPECT_GT(vistos.size(), 10u);
}

} // namespace
