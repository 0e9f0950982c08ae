// The game's command line around the sound files of a headless run (a file as the microphone, the mixer
// written to a file) and the script file: what is refused, with the game's words, before anything starts.
#include "game/Guion.h"
#include "game/LineaDeOrdenes.h"
#include "platform/audio/AudioClip.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Writes real files, pipes and folders into a scratch directory and feeds their paths to the
// option parser and to the script loader, checking what is accepted and the words of each refusal.
// Both tests share only that directory, which is made before each one and removed after it. The
// command line test goes through one helper that runs the parsing steps in order and hands back
// the first error, while the script test calls the loader directly.
class LineaDeOrdenesPrueba : public ::testing::Test {
protected:
    // The process id in the name keeps test processes running at once apart. The good sound is
    // 1600 samples at 16000 Hz, a tenth of a second; the bad one has the right extension but plain
    // text inside. If the sound can't be written, the assertion stops the test body from running.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tarvok-linea-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::vector<float> tono(1600, 0.25f);
        ASSERT_TRUE(AudioClip::fromSamples("tono", tono, 16000)->saveWav((dir / "tono.wav").string()));
        std::ofstream(dir / "texto.wav") << "no soy un sonido";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Parses and checks `args` as the game does; the error, empty when everything was taken.
    std::string Leer(std::vector<std::string> args, LineaDeOrdenes::OpcionesJuego& o) {
        // Each step needs the one before it, so the first failure ends the run. `o` is handed only
        // to the last step, so an error from the first two leaves it as the caller passed it.
        CommandLine cl;
        LineaDeOrdenes::Declarar(cl);
        CommandLine::Problem problema;
        if (!cl.parse(args, problema)) return LineaDeOrdenes::Problema(problema);
        AppConfig config;
        std::string error;
        if (!LineaDeOrdenes::Configurar(cl, config, error)) return error;
        if (!LineaDeOrdenes::LeerJuego(cl, o, error)) return error;
        return "";
    }

    fs::path dir;
};

TEST_F(LineaDeOrdenesPrueba, ElMicrofonoDeArchivoYLaMezclaSeCompruebanAntesDeEmpezar) {
    LineaDeOrdenes::OpcionesJuego o;
    std::string wav = (dir / "tono.wav").string();
    ASSERT_EQ(
        Leer({"--sin-ventana", "--microfono", wav, "--grabar-mezcla", (dir / "m.wav").string(), "--sin-musica"}, o),
        "");
    EXPECT_EQ(o.microfono, wav);
    EXPECT_EQ(o.mezcla, (dir / "m.wav").string());
    EXPECT_TRUE(o.sinMusica);

    ::mkfifo((dir / "tubo").c_str(), 0600);
    // Each row pairs arguments with a fragment of the expected message, since the full text can
    // include a path that changes from run to run.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } malas[] = {
        {{"--microfono", (dir / "no-esta.wav").string()}, "--microfono: \""},
        {{"--microfono", dir.string()}, "no es un archivo"},
        {{"--microfono", (dir / "tubo").string()}, "no es un archivo"},
        {{"--microfono", "/dev/zero"}, "no es un archivo"},
        {{"--microfono", (dir / "texto.wav").string()}, "no es un sonido WAV u OGG que se pueda leer"},
        {{"--microfono", ""}, "no es un archivo"},
        {{"--microfono"}, "--microfono necesita FILE"},
        {{"--grabar-mezcla", (dir / "m.wav").string()}, "--grabar-mezcla necesita --sin-ventana"},
        {{"--sin-ventana", "--grabar-mezcla", ""}, "--grabar-mezcla espera un archivo .wav"},
    };
    for (const auto& m : malas) {
        // Fresh options for each row, so a microphone taken by an earlier row can't hide or fake a
        // result.
        LineaDeOrdenes::OpcionesJuego x;
        std::string error = Leer(m.args, x);
        EXPECT_NE(error.find(m.error), std::string::npos)
            << m.args[0] << " " << (m.args.size() > 1 ? m.args[1] : "") << ": " << error;
        EXPECT_FALSE(x.microfono.has_value());
    }
}

TEST_F(LineaDeOrdenesPrueba, ElGuionSoloSeLeeDeUnArchivoCorriente) {
    std::vector<Guion::Orden> ordenes;
    std::string error;
    // The unnamed stream closes at the end of the statement, so the script is on disk before it is
    // loaded.
    std::ofstream(dir / "bien.txt") << "1 ajuste voces\n2 ajuste microfono\n3 salir\n";
    ASSERT_TRUE(Guion::Cargar((dir / "bien.txt").string(), ordenes, error)) << error;
    ASSERT_EQ(ordenes.size(), 3u);
    EXPECT_EQ(ordenes[0].Que, Guion::Tipo::Ajuste);
    EXPECT_EQ(ordenes[0].Archivo, "voces");
    EXPECT_EQ(ordenes[1].Archivo, "microfono");

    // A pipe would hold the start-up forever, a device could pour in without end, a huge file is no script.
    ::mkfifo((dir / "tubo").c_str(), 0600);
    {
        std::ofstream grande(dir / "grande.txt");
        std::string linea = "1 salir                                                                       \n";
        // `n` counts the bytes written so far, so the loop stops only once the file is larger than
        // the limit, even when the limit is an exact multiple of the line. The enclosing block
        // then closes the file.
        for (size_t n = 0; n <= Guion::MaxBytes; n += linea.size()) grande << linea;
    }
    for (const fs::path& p : {dir / "tubo", fs::path("/dev/zero"), dir, dir / "grande.txt"}) {
        // Cleared so that the message of the previous path can't satisfy the check.
        error.clear();
        EXPECT_FALSE(Guion::Cargar(p.string(), ordenes, error)) << p;
        EXPECT_NE(error.find("el guion"), std::string::npos) << error;
    }
    EXPECT_FALSE(Guion::Leer("1 ajuste volumen\n", ordenes, error));
    EXPECT_EQ(error, "guion, línea 1: ajuste espera voces o microfono");
}

} // namespace
