// A fresh folder for the running test, named by the process and the test (so parallel runs never share
// one) and emptied first in case a crashed run left it behind.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

inline std::filesystem::path CarpetaDePrueba(const std::string& prefijo) {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tarvok-" + prefijo + "-" + std::to_string(::getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}
