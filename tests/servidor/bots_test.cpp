// Bots on the real valley: they find and kill a person standing in the open, die and come back, keep to
// dry ground, and the difficulties differ as a player would feel them. Rooms are seeded, so each run
// plays the same match.
#include "reglas/MensajesCliente.h"
#include "reglas/MensajesServidor.h"
#include "servidor/Mapa.h"
#include "servidor/Sala.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <functional>

#include <map>

namespace {

using servidor::Sala;

struct Cuenta : servidor::Salida {
    int persona = 0;
    int muertesPersona = 0, asesinadaPorBot = 0, apariciones = 0, tirosDeBots = 0, muertesDeBots = 0;
    std::map<int, bool> bots;
    void A(int id, const std::string& t) override {
        if (id == persona) Leer(t);
    }
    void Todos(const std::string& t) override { Leer(t); }
    void Leer(const std::string& texto) {
        std::string tipo;
        MensajeServidor m = Msg::Leer(texto, tipo);
        if (tipo == "lista") {
            const auto& l = std::get<MsgLista>(m);
            for (size_t i = 0; i < l.ids->size(); i++) bots[(*l.ids)[i]] = Msg::En(l.ia, i, 0) == 1;
        } else if (tipo == "muerte") {
            const auto& d = std::get<MsgMuerte>(m);
            if (d.v == persona) {
                muertesPersona++;
                asesinadaPorBot += bots[d.k] ? 1 : 0;
            } else if (bots[d.v]) {
                muertesDeBots++;
            }
        } else if (tipo == "aparece" && std::get<MsgAparece>(m).id == persona) {
            apariciones++;
        } else if (tipo == "tiro" && bots[std::get<MsgTiro>(m).id]) {
            tirosDeBots++;
        }
    }
};

// A person who stands at the valley's centre and never fires, for `segundos` of play.
Cuenta Jugar(servidor::Dificultad nivel, float segundos, std::function<void(const Sala&)> cadaSegundo = {}) {
    Cuenta c;
    servidor::ConfigSala cfg;
    cfg.Minimo = 6;
    cfg.Nivel = nivel;
    cfg.Semilla = 1234;
    Sala sala("s", Modo::Todos, servidor::Mapa::Valle(), cfg, c);
    c.persona = sala.SiguienteId();
    sala.Unir({"Quieto", 0, 0, ""});
    const vec3 aqui = servidor::Mapa::Valle().Suelo(0.0f, 6.0f);
    int ticks = static_cast<int>(segundos * 12.0f);
    for (int i = 0; i < ticks; i++) {
        bool vivo = false;
        for (const auto& v : sala.Jugadores())
            if (v.Id == c.persona) vivo = v.Vivo;
        if (vivo && i % 12 == 0) sala.PonerPosicion(c.persona, aqui);
        sala.Paso(1.0f / 12.0f);
        if (cadaSegundo && i % 12 == 0) cadaSegundo(sala);
    }
    return c;
}

TEST(BotsTest, EncuentranYAbatenAUnaPersonaQuietaQueLuegoReaparece) {
    Cuenta c = Jugar(servidor::Dificultad::Normal, 180.0f);
    EXPECT_GT(c.muertesPersona, 0);
    EXPECT_EQ(c.asesinadaPorBot, c.muertesPersona);
    EXPECT_GE(c.apariciones, c.muertesPersona - 1); // the last death may still be waiting
    EXPECT_GT(c.muertesDeBots, 0);                  // they fight each other too
    EXPECT_GT(c.tirosDeBots, 20);
}

TEST(BotsTest, PisanTierraFirmeDentroDelValle) {
    const auto& mapa = servidor::Mapa::Valle();
    int muestras = 0;
    Jugar(servidor::Dificultad::Normal, 90.0f, [&](const Sala& sala) {
        for (const auto& v : sala.Jugadores()) {
            if (!v.Bot || !v.Vivo) continue;
            muestras++;
            EXPECT_GT(mapa.DistRio(v.Posicion.x, v.Posicion.z), 9.0f);
            EXPECT_LT(glm::length(vec2(v.Posicion.x, v.Posicion.z)), mapa.Limite());
            EXPECT_NEAR(v.Posicion.y, mapa.Altura(v.Posicion.x, v.Posicion.z), 0.3f);
        }
    });
    EXPECT_GT(muestras, 300);
}

// Their reaction, aim and turn rate set how dangerous they are.
TEST(BotsTest, LosDificilesMatanMasQueLosFaciles) {
    Cuenta facil = Jugar(servidor::Dificultad::Facil, 240.0f);
    Cuenta dificil = Jugar(servidor::Dificultad::Dificil, 240.0f);
    EXPECT_GT(dificil.muertesPersona, facil.muertesPersona);
}

// In co-op the bots stay with the people and fight the aliens, not them.
TEST(BotsTest, EnCooperativoAcompananYAbatenAliens) {
    struct Aliens : servidor::Salida {
        int bajasAlien = 0;
        void A(int, const std::string&) override {}
        void Todos(const std::string& t) override {
            std::string tipo;
            MensajeServidor m = Msg::Leer(t, tipo);
            if (tipo == "muerte" && std::get<MsgMuerte>(m).enemigo == 1) bajasAlien++;
        }
    } c;
    servidor::ConfigSala cfg;
    cfg.Minimo = 3;
    cfg.Semilla = 55;
    Sala sala("c", Modo::Coop, servidor::Mapa::Valle(), cfg, c);
    int persona = sala.Unir({"Quieta", 0, 0, ""});
    const vec3 aqui = servidor::Mapa::Valle().Suelo(0.0f, 6.0f);
    float lejos = 0.0f;
    int muestras = 0;
    for (int i = 0; i < 12 * 150; i++) {
        // The person stands still and never fires, with health kept up, so only the bots clear waves.
        sala.PonerPosicion(persona, aqui);
        sala.PonerSalud(persona, 100.0f, 100.0f);
        sala.Paso(1.0f / 12.0f);
        if (i > 12 * 30 && i % 12 == 0)
            for (const auto& v : sala.Jugadores())
                if (v.Bot && v.Vivo) {
                    lejos += glm::distance(v.Posicion, aqui);
                    muestras++;
                }
    }
    EXPECT_GT(c.bajasAlien, 5);
    EXPECT_GE(sala.Oleada(), 2);
    ASSERT_GT(muestras, 0);
    EXPECT_LT(lejos / static_cast<float>(muestras), 45.0f);
}

} // namespace
