// The server's store in --datos: records survive a restart, files are written whole and owner-only, a file
// that is not ours is moved aside with a warning (never written over), and no token is kept.
#include "CarpetaPrueba.h"
#include "platform/util/Digest.h"
#include "platform/util/Json.h"
#include "platform/util/Log.h"
#include "servidor/Almacen.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Runs the store against a real folder on disk that TearDown deletes. Damaged or newer files are
// planted with Escribir before a store is constructed, because the constructor is what reads them
// and decides whether to move one aside or leave it. The restart is played by letting one store
// save and go out of scope, then opening a second on the same folder. A log sink collects what the
// store reports, so the tests count warnings as well as compare bytes on disk.
struct AlmacenTest : ::testing::Test {
    fs::path dir;
    std::vector<std::string> avisos;

    void SetUp() override {
        dir = CarpetaDePrueba("almacen");
        // Info lines are dropped so that avisos holds just what deserves attention; the tests then
        // expect it empty after a normal load and of size one after a rejected file.
        logging::setSink([this](logging::Level l, const std::string& t) {
            if (l != logging::Level::Info) avisos.push_back(t);
        });
    }
    void TearDown() override {
        // The sink captures this fixture, so it has to go before the fixture is destroyed, or a
        // later log line would write into a dead vector.
        logging::setSink({});
        fs::remove_all(dir);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // test constructs its store.
    void Escribir(const char* nombre, const std::string& texto) { std::ofstream(dir / nombre) << texto; }
    std::string Leer(const fs::path& p) {
        std::ifstream f(p);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // Directory order is unspecified, which is why callers check that there is exactly one entry
    // before they use the first.
    std::vector<fs::path> Apartados() {
        std::vector<fs::path> v;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().find(".corrupto-") != std::string::npos) v.push_back(e.path());
        return v;
    }
};

TEST_F(AlmacenTest, LosRegistrosSobrevivenAlReinicioEnArchivosEnterosYPrivados) {
    std::string id;
    {
        servidor::Almacen a(dir.string());
        id = a.Identidad("token-secreto-de-ana");
        Progreso::Partida p;
        p.Bajas = 4;
        p.Gano = true;
        // Sumar returns the experience held before the addition: 0 for a new identity, then 500 on
        // the next call, which leaves 620.
        EXPECT_EQ(a.Sumar(id, 500, p), 0);
        EXPECT_EQ(a.Sumar(id, 120, {}), 500);
        a.Silenciar(id, "Bea", true);
        a.Ronda(Modo::Todos, 3, 17);
        ASSERT_TRUE(a.Guardar());
    }
    for (const char* nombre : {servidor::Almacen::ArchivoProgreso, servidor::Almacen::ArchivoEstadisticas}) {
        struct stat st {};
        ASSERT_EQ(::stat((dir / nombre).c_str(), &st), 0) << nombre;
        // The mask drops the file-type bits of st_mode, leaving the permissions: read and write
        // for the owner, nothing for group or others.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << nombre;
        EXPECT_TRUE(json::parse(Leer(dir / nombre))) << nombre;
    }
    // Only the two files: no temporary left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
    // The identity is the token's digest; the token itself is nowhere.
    EXPECT_EQ(id, digest::sha256Hex("token-secreto-de-ana"));
    EXPECT_EQ(Leer(dir / servidor::Almacen::ArchivoProgreso).find("token-secreto"), std::string::npos);

    servidor::Almacen b(dir.string());
    servidor::Almacen::Registro r = b.De(id);
    EXPECT_EQ(r.Xp, 620);
    // Each Sumar counts as one match, even the second one with a default Partida, so two calls
    // give 2 matches but 1 win and 4 kills.
    EXPECT_EQ(r.Partidas, 2);
    EXPECT_EQ(r.Bajas, 4);
    EXPECT_EQ(r.Victorias, 1);
    EXPECT_EQ(b.Xp(id), 620);
    EXPECT_TRUE(b.Silenciado(id, "Bea"));
    EXPECT_FALSE(b.Silenciado(id, "Carla"));
    EXPECT_EQ(b.DeModo(Modo::Todos).Rondas, 1);
    EXPECT_EQ(b.DeModo(Modo::Todos).Bajas, 17);
    EXPECT_TRUE(avisos.empty());

    EXPECT_EQ(b.Identidad(""), "");
    // A token of 600 characters gets the same empty identity as no token at all.
    EXPECT_EQ(b.Identidad(std::string(600, 'x')), "");
}

TEST_F(AlmacenTest, UnArchivoQueNoEsNuestroSeApartaConAvisoYNoSePisa) {
    struct Caso {
        const char* nombre;
        const char* archivo;
        std::string texto;
    };
    // Covers text cut off halfway, valid JSON of the wrong shape, a missing version, a value out
    // of range and an unknown mode name, across both files.
    const Caso casos[] = {
        {"no es JSON", servidor::Almacen::ArchivoProgreso, "{\"version\":1,\"jugad"},
        {"forma ajena", servidor::Almacen::ArchivoProgreso, R"({"version":1,"jugadores":{"x":{"xp":"mucho"}}})"},
        {"sin version", servidor::Almacen::ArchivoProgreso, R"({"jugadores":{}})"},
        {"xp negativa", servidor::Almacen::ArchivoProgreso, R"({"version":1,"jugadores":{"x":{"xp":-5}}})"},
        {"estadisticas rotas", servidor::Almacen::ArchivoEstadisticas, "[1,2,3]"},
        {"modo desconocido", servidor::Almacen::ArchivoEstadisticas, R"({"version":1,"modos":{"golf":{}}})"},
    };
    for (const Caso& c : casos) {
        // Without a fresh folder the copy set aside by the previous case would still be there and
        // the count of one would fail.
        fs::remove_all(dir);
        fs::create_directories(dir);
        avisos.clear();
        Escribir(c.archivo, c.texto);
        servidor::Almacen a(dir.string());
        ASSERT_EQ(Apartados().size(), 1u) << c.nombre;
        EXPECT_EQ(Leer(Apartados()[0]), c.texto) << c.nombre;
        EXPECT_FALSE(fs::exists(dir / c.archivo)) << c.nombre;
        ASSERT_EQ(avisos.size(), 1u) << c.nombre;
        EXPECT_NE(avisos[0].find("apartado"), std::string::npos) << avisos[0];
        // The store starts empty and writes a fresh file; the copy stays as it was.
        a.Sumar("x", 10, {});
        // One change for each file, so whichever of the two this case had damaged is written again
        // by Guardar.
        a.Ronda(Modo::Coop, 1, 0);
        ASSERT_TRUE(a.Guardar()) << c.nombre;
        EXPECT_TRUE(json::parse(Leer(dir / c.archivo))) << c.nombre;
        EXPECT_EQ(Leer(Apartados()[0]), c.texto) << c.nombre;
        EXPECT_EQ(a.De("x").Xp, 10) << c.nombre;
    }
}

TEST_F(AlmacenTest, UnArchivoDeUnaVersionNuevaSeRespetaYSeSigueEnMemoria) {
    // A version above the known one is not treated as damage: one warning, no copy set aside, and
    // the unknown field "otra" must still be there after Guardar.
    const std::string nuevo = R"({"version":7,"jugadores":{"x":{"xp":90,"otra":[1]}}})";
    Escribir(servidor::Almacen::ArchivoProgreso, nuevo);
    servidor::Almacen a(dir.string());
    EXPECT_TRUE(Apartados().empty());
    ASSERT_EQ(avisos.size(), 1u);
    a.Sumar("y", 50, {});
    a.Guardar();
    EXPECT_EQ(Leer(dir / servidor::Almacen::ArchivoProgreso), nuevo);
    EXPECT_EQ(a.Xp("y"), 50);
}

TEST_F(AlmacenTest, SinCarpetaTodoQuedaEnMemoria) {
    servidor::Almacen a("");
    a.Sumar("x", 10, {});
    // With no folder there is nothing to write, and that counts as success.
    EXPECT_TRUE(a.Guardar());
    EXPECT_EQ(a.Xp("x"), 10);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 0);
    // Experience never passes the cap, whatever is added.
    a.Sumar("x", Progreso::XpMaxima, {});
    // The call before starts from 10 and this one from the cap itself, so both would go over if
    // the sum were not limited.
    a.Sumar("x", Progreso::XpMaxima, {});
    EXPECT_EQ(a.Xp("x"), Progreso::XpMaxima);
}

} // namespace
