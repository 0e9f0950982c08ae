// Runs the real game executable the way players and CI do.
#include "platform/util/Image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

int run(const std::string& args) {
    std::string cmd = std::string(TARVOK_EXE) + " " + args + " >/dev/null 2>&1";
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string dataDir() {
    auto d = std::filesystem::temp_directory_path() / ("tarvok-arranque-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d.string();
}

TEST(ArranqueTest, HeadlessRunOf120FramesExitsCleanly) {
    EXPECT_EQ(run("--sin-ventana --fotogramas 120 --paso-fijo --datos " + dataDir()), 0);
}

TEST(ArranqueTest, BadArgumentsExitWithAnError) {
    EXPECT_EQ(run("--volar"), 2);
    EXPECT_EQ(run("--fotogramas cero --sin-ventana"), 2);
    EXPECT_EQ(run("--ventana 12 --sin-ventana"), 2);
    EXPECT_EQ(run("--mundo valle --sin-ventana"), 2); // a look at a world needs a picture to write
    EXPECT_EQ(run("--help"), 0);
}

TEST(ArranqueTest, ExportedSoundsAreWaveFiles) {
    auto dir = std::filesystem::path(dataDir()) / "sonidos";
    ASSERT_EQ(run("--exportar-sonidos " + dir.string()), 0);
    ASSERT_TRUE(std::filesystem::exists(dir / "rifle.wav"));
    EXPECT_GT(std::filesystem::file_size(dir / "rifle.wav"), 44u);
}

TEST(ArranqueTest, AnUnknownWorldIsRefused) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (scripts/test runs under Xvfb)";
    EXPECT_EQ(run("--mundo marte --ventana 320x180 --captura " + dataDir() + "/marte.png"), 1);
}

TEST(ArranqueTest, CaptureWritesAPictureOfTheWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (scripts/test runs under Xvfb)";
    std::string out = std::string(TARVOK_TEST_OUTPUT) + "/arranque.png";
    std::filesystem::create_directories(TARVOK_TEST_OUTPUT);
    std::filesystem::remove(out);
    ASSERT_EQ(run("--ventana 640x360 --fotogramas 3 --paso-fijo --captura " + out + " --datos " + dataDir()), 0);
    image::Pixels p = image::loadFile(out);
    ASSERT_TRUE(p.valid());
    EXPECT_EQ(p.width, 640);
    EXPECT_EQ(p.height, 360);
}

} // namespace
