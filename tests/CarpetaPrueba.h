// A fresh folder for the running test, named by the process and the test (so parallel runs never share
// one) and emptied first in case a crashed run left it behind. When the test ends the folder goes if the
// test passed; a failed test keeps it, and says where, for its logs and saves to be read.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace carpeta_prueba {

class Limpieza : public ::testing::EmptyTestEventListener {
public:
    std::vector<std::filesystem::path> carpetas;

    void OnTestEnd(const ::testing::TestInfo& prueba) override {
        for (const std::filesystem::path& d : carpetas) {
            if (prueba.result()->Failed()) {
                std::fprintf(stderr, "the failed test's folder is kept: %s\n", d.c_str());
                continue;
            }
            std::error_code e;
            std::filesystem::remove_all(d, e);
        }
        carpetas.clear();
    }
};

// Added to the test program's listeners on first use, which then own it.
inline Limpieza& limpieza() {
    static Limpieza* l = [] {
        auto* x = new Limpieza;
        ::testing::UnitTest::GetInstance()->listeners().Append(x);
        return x;
    }();
    return *l;
}

} // namespace carpeta_prueba

// Call it inside a test (its body, SetUp or TearDown), not in a suite's set-up, which outlives the test.
inline std::filesystem::path CarpetaDePrueba(const std::string& prefijo) {
    std::string prueba = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : prueba)
        if (c == '/') c = '_'; // a parameterised test's name
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("tarvok-" + prefijo + "-" + std::to_string(::getpid()) + "-" + prueba);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    carpeta_prueba::limpieza().carpetas.push_back(dir);
    return dir;
}

// The same folder for every call within one test: made fresh on the test's first call.
inline std::filesystem::path CarpetaDeEstaPrueba(const std::string& prefijo) {
    static std::string prueba;
    static std::filesystem::path dir;
    const ::testing::TestInfo* actual = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string clave = prefijo + "/" + actual->test_suite_name() + "." + actual->name();
    if (clave != prueba) {
        prueba = clave;
        dir = CarpetaDePrueba(prefijo);
    }
    return dir;
}
