// The player's weapons against aliens in a Solo game on the valley's ground, run frame by frame through the
// real app loop with the mouse and keys a player would use: every weapon kills an elite in as many hits as
// its numbers say, the shield taking them first; a strike from behind is an assassination; grenade and
// rocket blasts catch every alien in reach by the curves of their kind. Read back from the play log.
#include "jugador_fixture.h"

#include "actors/Enemigo.h"
#include "platform/render/Camera.h"
#include "platform/util/EventLog.h"
#include "platform/util/Json.h"
#include "player/Onda.h"
#include "player/Proyectil.h"
#include "reglas/Danos.h"

#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

class OleadasCombate : public JugadorPrueba {
protected:
    void SetUp() override {
        JugadorPrueba::SetUp();
        // No wave of the match's own comes while the test's aliens are fought.
        Juego::Enlaces.CampanaActiva = [] { return true; };
        Enemigo::Limpiar();
        Proyectil::Limpiar();
        registro = dir / "oleadas-combate.jsonl";
        std::string error;
        ASSERT_TRUE(eventlog::open(registro.string(), error)) << error;
        eventlog::setClock([] { return static_cast<double>(Time::now()); });
        // Open ground, looking along +z.
        Poner(mundo->Suelo(-30.0f, -40.0f) + vec3(0.0f, 0.1f, 0.0f), 0.0f);
        jugador->Vida = Jugador::VidaMax;
        jugador->Escudo = Jugador::EscudoMax;
        jugador->Pitch = 0.0f;
        Fotogramas(30);
    }
    void TearDown() override {
        eventlog::close();
        Enemigo::Limpiar();
        Proyectil::Limpiar();
        Juego::Enlaces.CampanaActiva = nullptr;
        JugadorPrueba::TearDown();
    }
    std::vector<Json> Lineas(const std::string& ev) const {
        std::vector<Json> out;
        std::ifstream in(registro);
        for (std::string l; std::getline(in, l);)
            if (auto j = json::parse(l); j && (*j)["ev"] == ev) out.push_back(*j);
        return out;
    }
    // An alien of kind `tipo` standing `lejos` m ahead, facing away from the player.
    Enemigo& Delante(int tipo, float lejos, float lado = 0.0f) {
        vec3 p = Pos();
        return Enemigo::Crear(tipo, mundo->Suelo(p.x + lado, p.z + lejos), 1);
    }
    // The view on the alien's chest, as a player would hold it (it strafes and the ground rises).
    void Apuntar(const Enemigo& e) {
        vec3 d = e.Centro() - jugador->Cam->transform().position();
        jugador->Yaw = std::atan2(d.x, d.z) * math::kRad2Deg;
        jugador->Pitch = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * math::kRad2Deg;
    }
    void Clic(MouseButton b) {
        Fotogramas(1, [b](int) { Input::pressMouse(b, vec2(960.0f, 540.0f)); });
        Fotogramas(1, [b](int) { Input::releaseMouse(b, vec2(960.0f, 540.0f)); });
    }

    std::filesystem::path registro;
};

TEST_F(OleadasCombate, CadaArmaAbateAUnEliteConLosGolpesQueDicenSusNumeros) {
    const TipoArma armas[] = {TipoArma::Fusil,   TipoArma::Pistola, TipoArma::Escopeta, TipoArma::Francotirador,
                              TipoArma::FusilAK, TipoArma::Minigun, TipoArma::Cohete};
    for (TipoArma t : armas) {
        const DefArma& def = DefArma::De(t);
        SCOPED_TRACE(def.Nombre);
        jugador->Equipar(ArmaEnMano(def), std::nullopt);
        ASSERT_EQ(jugador->ArmaEnMano()->Def->Tipo, t);
        Fotogramas(30);
        size_t antes = Lineas("golpe").size();
        Enemigo& e = Delante(Enemigo::Elite, 9.0f);
        Ref<Enemigo> ref = &e;
        const float total = e.Vida + e.Escudo; // 94 + 76 at wave 1
        float quedan = total;
        int disparos = 0;
        while (ref && ref->Vivo() && disparos < 40) {
            jugador->ArmaEnMano()->EnCargador = jugador->ArmaEnMano()->Def->Cargador;
            Apuntar(*ref);
            Fotogramas(1);
            Apuntar(*ref);
            Clic(MouseButton::Left);
            Fotogramas(static_cast<int>(def.Cadencia * 60.0f) + 2);
            disparos++;
            // Every hit since the last shot, as logged, is what the alien lost, shield first.
            std::vector<Json> golpes = Lineas("golpe");
            float dano = 0.0f;
            for (size_t i = antes; i < golpes.size(); i++) {
                EXPECT_EQ(golpes[i]["victima"], "enemigo");
                EXPECT_EQ(golpes[i]["arma"], Tipo(t));
                dano += golpes[i]["dano"].get<float>();
            }
            antes = golpes.size();
            quedan -= dano;
            if (ref && ref->Vivo()) {
                EXPECT_NEAR(ref->Vida + ref->Escudo, quedan, 0.05f);
            }
        }
        ASSERT_TRUE(ref);
        EXPECT_FALSE(ref->Vivo());
        EXPECT_LE(quedan, 0.0f);
        // No more shots than the weapon's damage needs when every ray lands on the body.
        int rayos = def.Perdigones;
        float porDisparo = t == TipoArma::Cohete ? Danos::DanoCohete(0.5f) : def.Dano * static_cast<float>(rayos);
        EXPECT_LE(disparos, static_cast<int>(std::ceil(total / porDisparo)) + (rayos > 1 ? 2 : 0));
        if (t == TipoArma::Cohete) {
            EXPECT_EQ(disparos, 1);
        }
        Enemigo::Limpiar();
        Fotogramas(1);
    }
}

TEST_F(OleadasCombate, UnGolpeDeBatePorLaEspaldaEsUnAsesinatoDe260) {
    jugador->RecibirArma(Tipo(TipoArma::Bate));
    Fotogramas(30);
    // Turned away from the player; it turns at 220 degrees a second, too slowly to face the strike.
    Enemigo& e = Delante(Enemigo::Elite, 2.4f);
    int bajas = juego->bajas, puntos = juego->puntos;
    Clic(MouseButton::Left);
    Fotogramas(20);
    std::vector<Json> golpes = Lineas("golpe");
    ASSERT_EQ(golpes.size(), 1u);
    EXPECT_EQ(golpes[0]["victima"], "enemigo");
    EXPECT_EQ(golpes[0]["dano"], 260.0);
    EXPECT_EQ(golpes[0]["arma"], Tipo(TipoArma::Bate));
    EXPECT_EQ(golpes[0]["cabeza"], true);
    EXPECT_EQ(juego->MensajeGrande, "¡ASESINATO!");
    EXPECT_FALSE(e.Vivo()); // 170 of shield and health
    EXPECT_EQ(juego->bajas, bajas + 1);
    EXPECT_EQ(juego->puntos, puntos + 300);
}

TEST_F(OleadasCombate, GranadasYCohetesAlcanzanATodosLosAlienigenasCercanos) {
    struct Caso {
        int arma;
        float distancia; // from the blast to the alien's centre
        float dano;
    };
    const Caso casos[] = {
        {Tipo(TipoArma::Granada), 1.0f, (1.0f - 1.0f / 7.5f) * 150.0f + 10.0f}, // 140
        {Tipo(TipoArma::Granada), 7.0f, (1.0f - 7.0f / 7.5f) * 150.0f + 10.0f},
        {Tipo(TipoArma::Granada), 8.0f, 0.0f},
        {Tipo(TipoArma::Cohete), 1.0f, 250.0f},
        {Tipo(TipoArma::Cohete), 3.75f, 143.75f},
        {Tipo(TipoArma::Cohete), 6.0f, 0.0f},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.arma) + " at " + std::to_string(c.distancia));
        // A grunt and an elite side by side; the blast is measured to each centre.
        Enemigo& g = Delante(Enemigo::Grunon, 12.0f, -1.5f);
        Enemigo& e = Delante(Enemigo::Elite, 12.0f, 1.5f);
        vec3 desde = e.Centro() + vec3(0.0f, 0.0f, c.distancia);
        float dg = glm::distance(desde, g.Centro());
        float antesE = e.Vida + e.Escudo, antesG = g.Vida + g.Escudo;
        Onda::Propia(desde, c.arma);
        EXPECT_NEAR(antesE - (e.Vida + e.Escudo), c.dano, 0.01f);
        float dGrunon =
            c.arma == Tipo(TipoArma::Cohete) ? Danos::DanoCohete(dg) : Danos::DanoGranada(ClaseBlanco::Enemigo, dg);
        EXPECT_NEAR(antesG - std::max(g.Vida, 0.0f) - g.Escudo, std::min(dGrunon, antesG), 0.01f);
        Enemigo::Limpiar();
        Fotogramas(1);
    }
}

} // namespace
