// Runs the real game executable the way players and CI do.
#include "platform/util/Image.h"

#include "CarpetaPrueba.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Runs the game through the shell, so an argument with spaces or line breaks needs its own single
// quotes. Both output streams are discarded. The wait status is decoded to the plain exit code; if
// the shell did not exit normally the result is -1, which matches none of the codes expected here.
int run(const std::string& args) {
    std::string cmd = std::string(TARVOK_EXE) + " " + args + " >/dev/null 2>&1";
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// What a run printed on its error stream.
std::string errorOf(const std::string& args) {
    // One file serves every call within a test: the shell's > empties it before each run, so
    // messages from an earlier call cannot satisfy a later check.
    auto f = CarpetaDePrueba("arranque-err") / "error.txt";
    std::string cmd = std::string(TARVOK_EXE) + " " + args + " >/dev/null 2>" + f.string();
    (void)std::system(cmd.c_str());
    std::ifstream in(f);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string dataDir() {
    return CarpetaDeEstaPrueba("arranque").string();
}

TEST(ArranqueTest, HeadlessRunOf120FramesExitsCleanly) {
    EXPECT_EQ(run("--sin-ventana --fotogramas 120 --paso-fijo --datos " + dataDir()), 0);
}

// Code 2 marks a refused command line, while asking for help counts as success. Among the sizes,
// 4294967360 is 2^32 + 64, so a parser wrapping at 32 bits would take it for a width of 64.
TEST(ArranqueTest, BadArgumentsExitWithAnError) {
    EXPECT_EQ(run("--volar"), 2);
    EXPECT_EQ(run("--fotogramas cero --sin-ventana"), 2);
    EXPECT_EQ(run("--ventana 12 --sin-ventana"), 2);
    EXPECT_EQ(run("--mundo valle --sin-ventana"), 2); // a look at a world needs a picture to write
    EXPECT_EQ(run("--help"), 0);
    // Window sizes are read strictly: nothing after the height, no number that wraps round.
    for (const char* ventana : {"1280x720junk", "4294967360x720", "x720", "+1280x720", "1280x", "1280 x720"})
        EXPECT_EQ(run(std::string("--sin-ventana --fotogramas 1 --ventana '") + ventana + "'"), 2) << ventana;
    // The quotes keep the space and the line break inside a single argument, so it is the address
    // that gets refused and not a stray second word.
    for (const char* servidor : {"'http://a b'", "https://", "ftp://x", "'http://x\ny'"})
        EXPECT_EQ(run(std::string("--sin-ventana --fotogramas 1 --servidor ") + servidor), 2) << servidor;
}

TEST(ArranqueTest, ErrorsAreInTheGamesLanguage) {
    EXPECT_NE(errorOf("--volar").find("opción desconocida: --volar"), std::string::npos);
    EXPECT_NE(errorOf("--sin-ventana --fotogramas").find("--fotogramas necesita N"), std::string::npos);
    EXPECT_NE(errorOf("--sin-ventana=1").find("--sin-ventana no lleva valor"), std::string::npos);
    EXPECT_NE(errorOf("suelto").find("argumento inesperado: suelto"), std::string::npos);
}

TEST(ArranqueTest, ARunThatFailsStoresNothing) {
    // A demo without a nickname refuses to start, so the address given with it is not kept either.
    auto dir = std::filesystem::path(dataDir()) / "nada";
    // Settings left by an earlier run would otherwise be read below as if this one had stored
    // them.
    std::filesystem::remove_all(dir);
    EXPECT_EQ(run("--sin-ventana --fotogramas 5 --servidor http://127.0.0.1:9 --demo solo --datos " + dir.string()), 2);
    // A missing file leaves the text empty, so the check holds whether nothing was written or the
    // settings lack the address.
    std::ifstream in(dir / "ajustes.json");
    std::string texto((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(texto.find("servidor"), std::string::npos) << texto;
}

TEST(ArranqueTest, ExportedSoundsAreWaveFiles) {
    auto dir = std::filesystem::path(dataDir()) / "sonidos";
    ASSERT_EQ(run("--exportar-sonidos " + dir.string()), 0);
    ASSERT_TRUE(std::filesystem::exists(dir / "rifle.wav"));
    // A plain PCM header takes 44 bytes, so anything larger holds samples too.
    EXPECT_GT(std::filesystem::file_size(dir / "rifle.wav"), 44u);
}

TEST(ArranqueTest, AnUnknownWorldIsRefused) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (scripts/test runs under Xvfb)";
    // The expected code is 1, distinct from the 2 given for malformed arguments.
    EXPECT_EQ(run("--mundo marte --ventana 320x180 --captura " + dataDir() + "/marte.png"), 1);
}

TEST(ArranqueTest, CaptureWritesAPictureOfTheWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (scripts/test runs under Xvfb)";
    std::string out = std::string(TARVOK_TEST_OUTPUT) + "/arranque.png";
    std::filesystem::create_directories(TARVOK_TEST_OUTPUT);
    // With the old picture gone, the one loaded below must come from this run.
    std::filesystem::remove(out);
    ASSERT_EQ(run("--ventana 640x360 --fotogramas 3 --paso-fijo --captura " + out + " --datos " + dataDir()), 0);
    image::Pixels p = image::loadFile(out);
    ASSERT_TRUE(p.valid());
    EXPECT_EQ(p.width, 640);
    EXPECT_EQ(p.height, 360);
}

} // namespace
