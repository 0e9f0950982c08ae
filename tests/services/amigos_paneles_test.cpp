// The social panels drawn from what the account client holds: the friend list and its states, the code field,
// the search tab, the squad for its leader and for a member, the account panel's recovery code and deletion,
// the relative times, and pictures of every panel under Xvfb.
#include "platform/gui/GuiComponent.h"
#include "platform/util/Image.h"
#include "services/Amigos.h"
#include "ui/PartidaPrueba.h"
#include "ui/Social.h"

#include <gtest/gtest.h>

namespace {

// Draws the open social panel, as the menu does in its place.
class Dibujo : public GuiComponent {
public:
    HUD* hud = nullptr;

protected:
    void onGui() override {
        if (!hud) return;
        hud->Estilos();
        Social::Panel(*hud, static_cast<float>(Gui::screenWidth()), static_cast<float>(Gui::screenHeight()));
    }
};

class Paneles : public PartidaPrueba {
protected:
    void SetUp() override {}
    void Preparar(int w, int h, bool ventana) {
        Abrir(w, h, ventana);
        // A service nobody answers (a closed local port): the panels draw only what the client holds.
        Amigos::Base = [] { return std::string("http://127.0.0.1:9/ludomar/api/morvena"); };
        am = &juego->object().add<Amigos>();
        // Only the panel is drawn (the menu would draw it instead of itself): the interface's own pass rests,
        // and this test's component sets the kit's styles and draws the panel with them.
        hud->setEnabled(false);
        auto& d = juego->object().add<Dibujo>();
        d.guiOrder = 100;
        d.hud = hud;
        Social::panelAmigos = true;
        Social::panelCuenta = Social::verJugadores = Social::confirmarBorrar = Social::borrando = false;
        Social::codigoNuevo.clear();
        Settings::setString(Amigos::ClaveCodigo, "QW7KP3");
    }
    void TearDown() override {
        Social::panelAmigos = Social::panelCuenta = false;
        Amigos::Base = nullptr;
        Cerrar();
    }

    // A profile with a friend in each state, a request and an invitation.
    void Perfil(bool escuadra, bool lider) {
        Amigos::Yo y;
        y.codigo = "QW7KP3";
        y.amigos = {{"AB12CD", "Bea", 1, 0, 0}, {"ZX98YU", "Carlos", 1, 1, 0}, {"MN45OP", "Dana", 0, 0, 0}};
        y.solicitudes = {{"RT56GH", "Elena"}};
        y.invitaciones = {{"e1", "LK34JH", "Fermin"}};
        if (escuadra) {
            Amigos::Escuadra e;
            e.id = "e9";
            e.lider = lider ? "QW7KP3" : "AB12CD";
            e.soyLider = lider ? 1 : 0;
            e.miembros = {{"QW7KP3", "Tester_1"}, {"AB12CD", "Bea"}};
            y.amigos[0].enEscuadra = 1;
            y.escuadra = e;
        }
        am->Datos = y;
    }
    // A press and a release in the middle of the control captioned t.
    void Pulsar(const std::string& t) {
        Pase();
        const Gui::DrawRecord* r = Texto(t);
        ASSERT_NE(r, nullptr) << t;
        vec2 c = r->rect.center();
        Pase([&] { Input::pressMouse(MouseButton::Left, c); });
        Pase([&] { Input::releaseMouse(MouseButton::Left, c); });
    }

    // How many controls or lines show the text t (each drawn once in its own colour over four shadows).
    int Cuantos(const std::string& t) const {
        int n = 0;
        for (const auto& r : Gui::records())
            n += r.kind == Gui::DrawRecord::Kind::Text && r.text == t && r.color.w > 0.9f;
        return n;
    }

    Amigos* am = nullptr;
};

} // namespace

TEST(SocialHace, TiemposRelativos) {
    const std::pair<int, const char*> casos[] = {{-1, "hace tiempo"},
                                                 {0, "hace un momento"},
                                                 {59, "hace un momento"},
                                                 {119, "hace un momento"},
                                                 {120, "hace 2 min"},
                                                 {3599, "hace 59 min"},
                                                 {3600, "hace 1 h"},
                                                 {3 * 3600 + 59 * 60, "hace 3 h"},
                                                 {2 * 86400 + 3600, "hace 2 días"}};
    for (auto [seg, texto] : casos) EXPECT_EQ(Social::Hace(seg), texto) << seg;
    EXPECT_EQ(Social::Agrupado("QW7KP3"), "QW7-KP3");
    EXPECT_EQ(Social::SinGuiones("ABC-DEF"), "ABCDEF");
    EXPECT_EQ(Social::Host("https://juego.example.org:8443/ludomar/api/morvena"), "juego.example.org:8443");
}

TEST_F(Paneles, ListaDeAliadosConSusEstados) {
    Preparar(1920, 1080, false);
    Pase();
    EXPECT_TRUE(Texto("Conectando…"));
    EXPECT_TRUE(Texto("Tu código de operador:  QW7-KP3"));
    Perfil(false, false);
    Pase();
    EXPECT_TRUE(Texto("ALIADOS Y ESCUADRA"));
    EXPECT_TRUE(Texto("▸ MIS ALIADOS"));
    EXPECT_TRUE(Texto("disponible"));
    EXPECT_TRUE(Texto("en combate"));
    EXPECT_TRUE(Texto("fuera de servicio"));
    EXPECT_TRUE(Texto("Elena quiere ser tu aliado"));
    EXPECT_TRUE(Texto("Fermin te recluta para su escuadra"));
    EXPECT_TRUE(Empieza("Recluta aliados disponibles"));
    // Online friends without a squad can be recruited: Bea and Carlos, not Dana.
    EXPECT_EQ(Cuantos("RECLUTAR"), 2);
    EXPECT_EQ(Cuantos("QUITAR"), 3);
    am->Datos->amigos.clear();
    Pase();
    EXPECT_TRUE(Texto("Sin aliados registrados: comparte tu código o agrega el de ellos."));
}

TEST_F(Paneles, MiembroSinMandoNoReclutaNiDespliega) {
    Preparar(1920, 1080, false);
    Perfil(true, false);
    Pase();
    EXPECT_FALSE(Texto("RECLUTAR"));
    EXPECT_FALSE(Texto("DEFENSA COOP"));
    EXPECT_TRUE(Texto("En espera de órdenes del líder de escuadra: desplegarás automáticamente."));
    EXPECT_TRUE(Texto("• Tester_1 (tú)"));
    EXPECT_TRUE(Texto("★ Bea"));
    EXPECT_TRUE(Texto("en tu escuadra"));
    EXPECT_TRUE(Texto("ABANDONAR ESCUADRA"));

    Perfil(true, true);
    // With a request and an invitation above them, the leader's buttons lie below the column's end: it scrolls.
    Pase();
    EXPECT_FALSE(Texto("ABANDONAR ESCUADRA"));
    Social::desplazarEscuadra.y = 1000.0f;
    Pase();
    EXPECT_TRUE(Texto("ABANDONAR ESCUADRA"));
    Social::desplazarEscuadra = vec2(0.0f);
    am->Datos->solicitudes.clear();
    am->Datos->invitaciones.clear();
    Pase();
    for (const char* op : {"ÚLTIMO EN PIE", "BANDERA", "DEFENSA COOP", "TODOS CONTRA TODOS", "ASESINO", "EXTRACCIÓN"})
        EXPECT_TRUE(Texto(op)) << op;
    EXPECT_TRUE(Texto("★ Tester_1 (tú)"));
    // The leader recruits the online friend outside the squad only.
    EXPECT_EQ(Cuantos("RECLUTAR"), 1);
}

TEST_F(Paneles, CodigoEnMinusculasConGuionHabilitaAgregar) {
    Preparar(1920, 1080, false);
    Perfil(false, false);
    Social::codigoNuevo = "abc-de";
    Pase();
    EXPECT_EQ(Social::codigoNuevo, "ABC-DE");
    Pulsar("AGREGAR");
    EXPECT_EQ(Social::codigoNuevo, "ABC-DE") << "five signs: the button stays inactive";
    Social::codigoNuevo = "abc-def";
    Pulsar("AGREGAR");
    EXPECT_TRUE(Social::codigoNuevo.empty());
    // Without an account the action says so (and the code went without its dash).
    EXPECT_EQ(am->Mensaje, "Estableciendo enlace con el mando…");
}

TEST_F(Paneles, PestanaDeJugadoresBuscaUnaSolaVez) {
    Preparar(1920, 1080, false);
    Perfil(false, false);
    Pulsar("JUGADORES");
    EXPECT_TRUE(Social::verJugadores);
    Pase();
    EXPECT_TRUE(Texto("▸ JUGADORES"));
    EXPECT_TRUE(Texto("Buscando jugadores…"));
    am->Jugadores = std::vector<Amigos::JugadorLista>{{"AA11BB", "Halcon", 1, 0, 0}, {"CC22DD", "Cuervo", 0, 7200, 1}};
    Pase();
    EXPECT_TRUE(Texto("en línea"));
    EXPECT_TRUE(Texto("hace 2 h"));
    EXPECT_TRUE(Texto("ENVIADA"));
    EXPECT_TRUE(Texto("BUSCAR"));
    am->Jugadores->clear();
    Pase();
    EXPECT_TRUE(Texto("No hay jugadores con ese apodo (o ya son tus aliados)."));
}

TEST_F(Paneles, CuentaMuestraElCodigoOElErrorYConfirmaElBorrado) {
    Preparar(1920, 1080, false);
    Pulsar("MI CUENTA");
    ASSERT_TRUE(Social::panelCuenta);
    Pase();
    EXPECT_TRUE(Texto("MI CUENTA"));
    EXPECT_TRUE(Texto("Apodo: Tester_1  ·  Código de operador: QW7-KP3"));
    // Without an account the client says why there is no code.
    EXPECT_TRUE(Texto("No tienes cuenta guardada: crea tu apodo en la versión oficial"));
    am->CodigoTransferencia = "HJ4K-9PLM";
    Pase();
    EXPECT_TRUE(Texto("HJ4K-9PLM"));
    EXPECT_TRUE(Texto("Con él puedes borrar tu cuenta desde la web: 127.0.0.1:9/ludomar/api/morvena/cuenta/borrar"));
    Pulsar("BORRAR CUENTA");
    EXPECT_TRUE(Social::confirmarBorrar);
    Pulsar("SÍ, BORRAR PARA SIEMPRE");
    // No account: the answer comes at once.
    EXPECT_FALSE(Social::borrando);
    EXPECT_EQ(Social::errorCuenta.value_or(""), "No tienes cuenta guardada");
    Pase();
    EXPECT_TRUE(Texto("No tienes cuenta guardada"));
    Pulsar("VOLVER");
    EXPECT_FALSE(Social::panelCuenta);
    EXPECT_TRUE(Social::panelAmigos);
    Pulsar("CERRAR");
    EXPECT_FALSE(Social::panelAmigos);
}

TEST_F(Paneles, FotosDeCadaPanel) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (tests run under Xvfb)";
    Preparar(1920, 1080, true);
    const std::string carpeta = std::string(TARVOK_TEST_OUTPUT) + "/social";
    std::filesystem::create_directories(carpeta);
    struct Foto {
        const char* nombre;
        std::function<void()> preparar;
    };
    const std::vector<Foto> fotos = {
        {"aliados", [&] { Perfil(false, false); }},
        {"escuadra_lider",
         [&] {
             Perfil(true, true);
             am->Avisar("Solicitud de reclutamiento enviada a Bea");
         }},
        {"escuadra_miembro", [&] { Perfil(true, false); }},
        {"jugadores",
         [&] {
             Perfil(false, false);
             Social::verJugadores = true;
             am->Jugadores = std::vector<Amigos::JugadorLista>{
                 {"AA11BB", "Halcon", 1, 0, 0}, {"CC22DD", "Cuervo", 0, 7200, 1}, {"EE33FF", "Lince_9", 0, 200000, 0}};
         }},
        {"cuenta",
         [&] {
             Social::verJugadores = false;
             Social::panelCuenta = true;
             am->CodigoTransferencia = "HJ4K-9PLM";
         }},
        {"cuenta_borrar", [&] { Social::confirmarBorrar = true; }},
    };
    for (const Foto& f : fotos) {
        f.preparar();
        for (int i = 0; i < 3; i++) App::frame();
        const std::string ruta = carpeta + "/" + f.nombre + ".png";
        ASSERT_TRUE(App::capture(ruta)) << ruta;
        image::Pixels px = image::loadFile(ruta);
        ASSERT_TRUE(px.valid());
        // The panel's dark fill covers the middle of the screen.
        const uint8_t* m = px.at(384, 300);
        EXPECT_LT(m[0] + m[1] + m[2], 120) << f.nombre;
    }
}
