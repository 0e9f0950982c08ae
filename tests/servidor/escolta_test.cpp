// Escort in one room without sockets: the extraction point in the welcome, the escorted person walking only
// beside his escort, the hunters' hits on him (and nobody else's), his death and his extraction ending the
// round, the clock, and bots that guard and hunt him.
#include "SalaPrueba.h"
#include "reglas/Combate.h"
#include "reglas/DefArma.h"
#include "reglas/MensajesCliente.h"
#include "reglas/MensajesServidor.h"
#include "servidor/Mapa.h"
#include "servidor/ReglasEscolta.h"
#include "servidor/Sala.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <map>

namespace {

using servidor::ReglasEscolta;
using servidor::Sala;

// Height is dropped, so a point written with y = 0 can be compared directly with one standing on
// the terrain.
float Plano(vec3 a, vec3 b) {
    return glm::distance(vec2(a.x, a.z), vec2(b.x, b.z));
}

// Builds a seeded room for each test and reads the escorted person's state back through the
// messages recorded for Ana, so `rojo` must hold a joined player's id before `Vip` or `Extraccion`
// is called.
struct Escolta : prueba::SalaPrueba {
    int rojo = 0, azul = 0; // Ana hunts, Bea escorts

    // Joining order gives the sides: the first to join hunts and the second escorts, which the
    // welcome test checks. With `dos` false nobody joins and the ids are left for the test to set.
    // The recorder `r` is not cleared here, so a test that opens several rooms has to reset it
    // between them.
    void Abrir(int minimo = 0, bool dos = true) {
        servidor::ConfigSala c;
        c.Minimo = minimo;
        c.Semilla = 5;
        sala = std::make_unique<Sala>("sala-e", Modo::Escolta, servidor::Mapa::Valle(), c, r);
        if (!dos) return;
        rojo = Unir("Ana");
        azul = Unir("Bea");
    }
    // Runs whole ticks of 1/30 s while the elapsed time is below `segundos`, so a short wait
    // rounds up: 0.05 s gives two ticks, at t = 0 and t = 0.033.
    void Pasos(float segundos) {
        for (float t = 0.0f; t < segundos; t += 1.0f / 30.0f) sala->Paso(1.0f / 30.0f);
    }
    // Returns what the latest snapshot says, so a change made directly on the room shows only once
    // a new snapshot has gone out. With no snapshot, or one without him, the test is marked as
    // failed and a default value comes back instead of a null dereference.
    ProtegidoEnEstado Vip() {
        auto s = r.De<MsgEstado>(rojo, "s");
        EXPECT_TRUE(!s.empty() && s.back().vip);
        return s.empty() || !s.back().vip ? ProtegidoEnEstado{} : *s.back().vip;
    }
    vec3 Extraccion() { return Msg::V(r.De<MsgHola>(rojo, "hola").at(0).ext); }
    // Bea stands right by him, Ana far away.
    void Acompanar() {
        // The spot is fixed from his last known position and does not follow him, so longer walks
        // have to repeat this call.
        sala->PonerPosicion(azul, Vip().Posicion + vec3(1.0f, 0.0f, 0.0f));
        sala->PonerPosicion(rojo, servidor::Mapa::Valle().Suelo(100.0f, 0.0f));
    }
};

TEST_F(Escolta, ElSaludoTraeLaExtraccion_YElProtegidoEmpiezaEnSuSitioConTodaSuVida) {
    Abrir();
    auto h = r.De<MsgHola>(rojo, "hola").at(0);
    EXPECT_EQ(h.equipo, ReglasEscolta::Cazadores);
    EXPECT_EQ(r.De<MsgHola>(azul, "hola").at(0).equipo, ReglasEscolta::Escolta);
    ASSERT_EQ(Msg::Largo(h.ext), 3u);
    vec3 ext = Extraccion();
    EXPECT_TRUE(servidor::Mapa::Valle().Transitable(ext.x, ext.z));
    ProtegidoEnEstado v = Vip();
    EXPECT_LT(Plano(v.Posicion, vec3(10.0f, 0.0f, -85.0f)), 0.01f);
    EXPECT_FLOAT_EQ(v.Vida, 1.0f);
    EXPECT_GT(Plano(v.Posicion, ext), 120.0f);
    // The escort appears by him.
    EXPECT_LT(Plano(Msg::V(r.De<MsgHola>(azul, "hola").at(0).p), v.Posicion), 15.0f);
}

TEST_F(Escolta, SoloAvanzaConUnEscoltaAlLado) {
    Abrir();
    vec3 ext = Extraccion();
    Acompanar();
    Pasos(0.1f);
    // The starting point is taken after a few ticks with Bea in place, so the next two seconds
    // measure steady walking. She is not moved again meanwhile and still has to count as being
    // beside him.
    const ProtegidoEnEstado inicio = Vip();
    Pasos(2.0f);
    ProtegidoEnEstado v = Vip();
    EXPECT_EQ(v.Estado, ReglasEscolta::Avanzando);
    EXPECT_NEAR(Plano(v.Posicion, inicio.Posicion), 2.0f * ReglasEscolta::Velocidad, 0.6f);
    EXPECT_LT(Plano(v.Posicion, ext), Plano(inicio.Posicion, ext));
    // Left alone he stops and waits; a hunter beside him does not move him either.
    sala->PonerPosicion(azul, v.Posicion + vec3(30.0f, 0.0f, 0.0f));
    sala->PonerPosicion(rojo, v.Posicion + vec3(1.0f, 0.0f, 0.0f));
    Pasos(0.1f);
    // Taken after the short wait, so a last step made before Bea's absence took effect is not
    // counted as movement.
    const vec3 quieto = Vip().Posicion;
    Pasos(2.0f);
    EXPECT_EQ(Vip().Estado, ReglasEscolta::Detenido);
    EXPECT_LT(Plano(Vip().Posicion, quieto), 0.01f);
}

TEST_F(Escolta, SoloLosCazadoresLoHieren_YSoloConGolpesPosibles) {
    struct Caso {
        const char* que;
        bool delRojo;
        float dano;
        int arma;
        float distancia;
        bool hiere;
    };
    const float fusil = DefArma::De(TipoArma::Fusil).Dano;
    const Caso casos[] = {
        {"un cazador con el fusil a 20 m", true, fusil, Tipo(TipoArma::Fusil), 20.0f, true},
        {"la escolta", false, fusil, Tipo(TipoArma::Fusil), 20.0f, false},
        {"más daño que el arma", true, Combate::DanoMaximo(Tipo(TipoArma::Fusil)) + 5.0f, Tipo(TipoArma::Fusil), 20.0f,
         false},
        {"fuera de alcance", true, fusil, Tipo(TipoArma::Escopeta), 200.0f, false},
    };
    for (const Caso& c : casos) {
        // Without this, the first welcome and older snapshots of the previous case's room would
        // still be in the recorder.
        r = prueba::Registro{};
        Abrir();
        const vec3 p = Vip().Posicion;
        const int tirador = c.delRojo ? rojo : azul;
        // Both players start about 85 m from him (60 m on each axis), then the shooter alone is
        // moved to the case's distance. That move has to come last, because it overrides one of
        // these two positions.
        sala->PonerPosicion(rojo, p + vec3(60.0f, 0.0f, 60.0f));
        sala->PonerPosicion(azul, p + vec3(-60.0f, 0.0f, 60.0f));
        sala->PonerPosicion(tirador, p + vec3(c.distancia, 0.0f, 0.0f));
        const uint64_t descartados = sala->Contadores().GolpesDescartados;
        sala->Recibir(tirador, MsgCliente::GolpeProtegido(c.dano, c.arma, false));
        Pasos(0.05f);
        // Health travels as a fraction of `VidaMaxima`, so the weapon's damage is divided by it
        // before being subtracted from 1.
        const float esperada = c.hiere ? 1.0f - c.dano / ReglasEscolta::VidaMaxima : 1.0f;
        EXPECT_NEAR(Vip().Vida, esperada, 1e-4f) << c.que;
        // An impossible hit must add exactly one to the discarded count and a valid one nothing.
        // This tells a rejected hit from a message that was simply never handled, since both leave
        // his health at 1.
        EXPECT_EQ(sala->Contadores().GolpesDescartados, descartados + (c.hiere ? 0u : 1u)) << c.que;
    }
}

TEST_F(Escolta, AbatidoCaeUnaVez_YLaRondaLaGananLosCazadores) {
    Abrir();
    const vec3 p = Vip().Posicion;
    sala->PonerPosicion(rojo, p + vec3(5.0f, 0.0f, 0.0f));
    sala->PonerPosicion(azul, p + vec3(-60.0f, 0.0f, 60.0f));
    // An atropello from close by counts too.
    sala->Recibir(rojo, MsgCliente::AtropelloProtegido());
    Pasos(0.05f);
    EXPECT_NEAR(Vip().Vida, 1.0f - ReglasEscolta::DanoAtropello / ReglasEscolta::VidaMaxima, 1e-4f);
    const float dano = Combate::DanoMaximo(Tipo(TipoArma::Francotirador));
    // All twenty hits arrive before the next tick, more than are needed to bring him down. The
    // surplus ones must not produce a second death or a second end of round, which the sizes
    // checked below confirm.
    for (int i = 0; i < 20; i++)
        sala->Recibir(rojo, MsgCliente::GolpeProtegido(dano, Tipo(TipoArma::Francotirador), true));
    Pasos(0.05f);
    ProtegidoEnEstado v = Vip();
    EXPECT_EQ(v.Estado, ReglasEscolta::Abatido);
    EXPECT_FLOAT_EQ(v.Vida, 0.0f);
    auto muertes = r.De<MsgMuerte>(azul, "muerte");
    ASSERT_EQ(muertes.size(), 1u);
    EXPECT_EQ(muertes[0].v, -2);
    EXPECT_EQ(muertes[0].k, rojo);
    EXPECT_EQ(muertes[0].a, Tipo(TipoArma::Francotirador));
    auto fin = r.De<MsgFin>(azul, "fin");
    ASSERT_EQ(fin.size(), 1u);
    EXPECT_EQ(*fin[0].titulo, "PROTEGIDO ABATIDO");
    // A new round brings him back at the start with all his health (his escort may have walked him a step).
    Pasos(10.5f);
    EXPECT_NE(Vip().Estado, ReglasEscolta::Abatido);
    EXPECT_FLOAT_EQ(Vip().Vida, 1.0f);
    // `Velocidad` is in metres per second, so this allows less than one second of walking from the
    // start.
    EXPECT_LT(Plano(Vip().Posicion, p), ReglasEscolta::Velocidad);
}

TEST_F(Escolta, ConSuEscoltaLlegaAlHelipuertoYGanaLaEscolta) {
    Abrir();
    const vec3 ext = Extraccion();
    // Bea is put back beside him every simulated second because he walks away from where she
    // stands. The loop stops at the end message, or after 240 s, when the failure text tells how
    // far he still had to go.
    for (int s = 0; s < 240 && r.De<MsgFin>(rojo, "fin").empty(); s++) {
        Acompanar();
        Pasos(1.0f);
    }
    auto fin = r.De<MsgFin>(rojo, "fin");
    ASSERT_EQ(fin.size(), 1u) << "a " << Plano(Vip().Posicion, ext) << " m del helipuerto";
    EXPECT_EQ(*fin[0].titulo, "EXTRACCIÓN COMPLETADA");
    // Read within a second of the round's end, before the next round puts him back at his start.
    EXPECT_EQ(Vip().Estado, ReglasEscolta::Extraido);
    EXPECT_LE(Plano(Vip().Posicion, ext), ReglasEscolta::RadioExtraccion + 0.1f);
}

TEST_F(Escolta, SiElRelojSeAcabaAntesGananLosCazadores) {
    Abrir();
    // Ends the round within the call, so the end message is checked without running any ticks.
    sala->TerminarYa();
    auto fin = r.De<MsgFin>(rojo, "fin");
    ASSERT_EQ(fin.size(), 1u);
    EXPECT_EQ(*fin[0].titulo, "TIEMPO CUMPLIDO");
    EXPECT_NE(fin[0].texto->find("ganan los cazadores ROJOS"), std::string::npos);
}

TEST_F(Escolta, LosBotsEscoltanYCazanHastaQueLaRondaSeDecide) {
    // Only Ana joins, and bots fill the room up to eight. Her id must be stored before `Vip` is
    // used.
    Abrir(8, false);
    rojo = Unir("Ana");
    const vec3 inicio = Vip().Posicion;
    float recorrido = 0.0f, vida = 1.0f;
    for (int s = 0; s < 400 && r.De<MsgFin>(rojo, "fin").empty(); s++) {
        // Ana is returned to the same distant spot every second and never fires, so the outcome
        // depends on the bots alone.
        sala->PonerPosicion(rojo, servidor::Mapa::Valle().Suelo(-20.0f, 120.0f));
        Pasos(1.0f);
        // The farthest distance and the lowest health are kept across the samples, including the
        // one from the second in which the round ends.
        recorrido = std::max(recorrido, Plano(Vip().Posicion, inicio));
        vida = std::min(vida, Vip().Vida);
    }
    EXPECT_GT(recorrido, 10.0f) << "la escolta no lo movió";
    EXPECT_LT(vida, 1.0f) << "ningún cazador le disparó";
    auto fin = r.De<MsgFin>(rojo, "fin");
    ASSERT_EQ(fin.size(), 1u);
    // Either side may win, but a round that runs out the clock fails here, since its title is a
    // different one.
    EXPECT_TRUE(*fin[0].titulo == "PROTEGIDO ABATIDO" || *fin[0].titulo == "EXTRACCIÓN COMPLETADA") << *fin[0].titulo;
}

} // namespace
