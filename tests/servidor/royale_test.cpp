// Battle-royale rooms without sockets: the lobby and its minimum, the plane's route and the forced jump, the
// loot and its pick-up, the zone's damage, places for everybody and the winner, late joiners watching, and a
// second round after the first; bots at the wheel.
#include "SalaPrueba.h"
#include "reglas/DefArma.h"
#include "reglas/MensajesCliente.h"
#include "reglas/MensajesServidor.h"
#include "servidor/Mapa.h"
#include "servidor/ReglasRoyale.h"
#include "servidor/Sala.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

using servidor::Sala;

struct Royale : prueba::SalaPrueba {

    // A short round: a 30 s zone schedule, a 5 s lobby, 2 s between rounds.
    void Abrir(int minimo) {
        servidor::ConfigSala c;
        c.Minimo = minimo;
        c.Semilla = 11;
        c.DuracionRonda = 30.0f;
        c.Reinicio = 2.0f;
        sala = std::make_unique<Sala>("br-1", Modo::Batalla, servidor::Mapa::Valle(), c, r);
    }
    void Pasos(float s) {
        for (float t = 0.0f; t < s; t += 0.1f) sala->Paso(0.1f);
    }
    // Steps until person `id` hears a text of type `tipo` (at most `tope` seconds); false when it never came.
    bool Hasta(int id, const std::string& tipo, float tope) {
        size_t visto = r.textos[id].size();
        for (float t = 0.0f; t < tope; t += 0.1f) {
            sala->Paso(0.1f);
            for (size_t i = visto; i < r.textos[id].size(); i++) {
                std::string tt;
                Msg::Leer(r.textos[id][i], tt);
                if (tt == tipo) return true;
            }
            visto = r.textos[id].size();
        }
        return false;
    }
    // The person reports standing on the ground at (x, z).
    void EnSuelo(int id, float x, float z) {
        const servidor::Mapa& m = servidor::Mapa::Valle();
        sala->PonerPosicion(id, m.Suelo(x, z));
        sala->Recibir(id, MsgCliente::Estado(m.Suelo(x, z), 0.0f, 0.0f, 1, 0, sala->Reloj()));
    }
    MsgEstado UltimoEstado(int id) {
        auto v = r.De<MsgEstado>(id, "s");
        EXPECT_FALSE(v.empty());
        return v.empty() ? MsgEstado{} : v.back();
    }
    bool Vivo(int id) {
        for (const auto& v : sala->Jugadores())
            if (v.Id == id) return v.Vivo;
        return false;
    }
};

TEST(ReglasRoyaleFabrica, ElServidorJuegaLaBatalla) {
    EXPECT_TRUE(servidor::ReglasSala::Jugable(Modo::Batalla));
    EXPECT_NE(servidor::CrearReglasRoyale(), nullptr);
}

// One person and five bots from the lobby to the end: the route and loot, the forced jump, the zone in the
// snapshot, every player a different place, "fin" and "xp", then the next lobby.
TEST_F(Royale, UnaRondaEnteraDeLaEsperaAlFinYLaSiguiente) {
    Abrir(6);
    int ana = Unir("Ana");
    ASSERT_EQ(r.De<MsgHola>(ana, "hola").size(), 1u);
    EXPECT_EQ(r.De<MsgHola>(ana, "hola")[0].espectador, 0);
    Pasos(0.2f);
    auto espera = r.De<MsgFase>(ana, "fase");
    ASSERT_FALSE(espera.empty());
    EXPECT_EQ(espera[0].f.value_or(""), "espera");
    EXPECT_EQ(espera[0].seg, 5);
    // In the lobby everybody is in the plane.
    MsgEstado s = UltimoEstado(ana);
    ASSERT_TRUE(s.av.has_value());
    EXPECT_EQ(s.av->size(), 6u);
    EXPECT_FALSE(s.zona.has_value());

    ASSERT_TRUE(Hasta(ana, "botin", 6.0f));
    auto juego = r.De<MsgFase>(ana, "fase").back();
    EXPECT_EQ(juego.f.value_or(""), "juego");
    ASSERT_EQ(Msg::Largo(juego.a), 2u);
    ASSERT_EQ(Msg::Largo(juego.b), 2u);
    EXPECT_GT(juego.alto, 60.0f);
    EXPECT_GE(juego.dur, 1.0f);
    // The route starts and ends outside the valley.
    EXPECT_GT(glm::length(vec2((*juego.a)[0], (*juego.a)[1])), servidor::Mapa::Valle().Limite());
    auto botin = r.De<MsgBotin>(ana, "botin").back();
    ASSERT_TRUE(botin.p.has_value());
    EXPECT_EQ(botin.p->size() % 4, 0u);
    EXPECT_GT(botin.p->size(), 40u);
    for (size_t i = 0; i + 3 < botin.p->size(); i += 4) {
        int tipo = Msg::Entero((*botin.p)[i + 3]);
        EXPECT_TRUE(DefArma::EsDeMano(tipo) || tipo == PuntoMunicion || tipo == PuntoBotiquin) << tipo;
        EXPECT_NE(tipo, Tipo(TipoArma::Pistola));
    }

    // Ana stays aboard: the end of the route pushes her out, once, inside the valley.
    ASSERT_TRUE(Hasta(ana, "salta", juego.dur + 1.0f));
    Pasos(1.0f);
    auto salta = r.De<MsgSalta>(ana, "salta");
    ASSERT_EQ(salta.size(), 1u);
    vec3 p = Msg::V(salta[0].p);
    EXPECT_LE(glm::length(vec2(p.x, p.z)), servidor::Mapa::Valle().Limite() - 7.9f);
    EXPECT_NEAR(p.y, juego.alto - 3.0f, 0.01f);
    s = UltimoEstado(ana);
    EXPECT_TRUE(!s.av || s.av->empty()); // bots jumped on their own before the end
    ASSERT_TRUE(s.zona.has_value());
    EXPECT_GT(s.zona->Actual.z, servidor::Mapa::Valle().Limite());
    EXPECT_EQ(s.quedan, 6);

    // Ana lands at the centre and stays; the zone closes to nothing and the round ends.
    EnSuelo(ana, 0.0f, 6.0f);
    ASSERT_TRUE(Hasta(ana, "fin", 120.0f));
    auto fin = r.De<MsgFin>(ana, "fin");
    ASSERT_EQ(fin.size(), 1u);
    EXPECT_EQ(fin[0].titulo.value_or(""), "FIN DE LA BATALLA");
    EXPECT_EQ(r.De<MsgXp>(ana, "xp").size(), 1u);
    auto lista = r.De<MsgLista>(ana, "lista").back();
    ASSERT_TRUE(lista.puestos.has_value());
    std::set<int> puestos(lista.puestos->begin(), lista.puestos->end());
    EXPECT_EQ(puestos, (std::set<int>{1, 2, 3, 4, 5, 6}));
    // Every place below first came with its "muerte".
    for (const MsgMuerte& m : r.De<MsgMuerte>(ana, "muerte")) EXPECT_GE(m.puesto, 2);

    // The next round starts with the lobby, everybody back and aboard.
    size_t esperas = r.De<MsgFase>(ana, "fase").size();
    Pasos(2.5f);
    auto fases = r.De<MsgFase>(ana, "fase");
    ASSERT_GT(fases.size(), esperas);
    EXPECT_EQ(fases.back().f.value_or(""), "espera");
    EXPECT_TRUE(Vivo(ana));
    s = UltimoEstado(ana);
    ASSERT_TRUE(s.av.has_value());
    EXPECT_EQ(s.av->size(), 6u);
}

TEST_F(Royale, SinElMinimoLaEsperaVuelveAEmpezar) {
    Abrir(0); // no bots: Ana alone is fewer than the two a round needs
    int ana = Unir("Ana");
    Pasos(11.0f);
    auto fases = r.De<MsgFase>(ana, "fase");
    ASSERT_GE(fases.size(), 3u);
    for (const MsgFase& f : fases) EXPECT_EQ(f.f.value_or(""), "espera");
    EXPECT_TRUE(r.De<MsgBotin>(ana, "botin").empty());
}

TEST_F(Royale, QuienLlegaConLaRondaEnCursoMiraHastaLaSiguiente) {
    Abrir(0);
    int ana = Unir("Ana");
    int bea = Unir("Bea");
    ASSERT_TRUE(Hasta(ana, "botin", 6.0f));
    int eva = Unir("Eva");
    EXPECT_EQ(r.De<MsgHola>(eva, "hola").back().espectador, 1);
    EXPECT_FALSE(Vivo(eva));
    Pasos(0.2f);
    // She hears the round in progress, the plane where it is now.
    auto fase = r.De<MsgFase>(eva, "fase");
    ASSERT_EQ(fase.size(), 1u);
    EXPECT_EQ(fase[0].f.value_or(""), "juego");
    EXPECT_GT(fase[0].trans, 0.0f);
    EXPECT_EQ(r.De<MsgBotin>(eva, "botin").size(), 1u);
    EXPECT_EQ(UltimoEstado(ana).quedan, 2);

    // Bea falls to Ana: Ana wins with two standing at the start; Eva never had a place.
    ASSERT_TRUE(Hasta(ana, "salta", 30.0f));
    EnSuelo(ana, 0.0f, 6.0f);
    EnSuelo(bea, 3.0f, 6.0f);
    Pasos(0.5f);
    sala->PonerSalud(bea, 1.0f, 0.0f);
    sala->Recibir(ana, MsgCliente::Golpe(bea, 10.0f, Tipo(TipoArma::Fusil), false));
    Pasos(0.2f);
    auto muertes = r.De<MsgMuerte>(ana, "muerte");
    ASSERT_EQ(muertes.size(), 1u);
    EXPECT_EQ(muertes[0].v, bea);
    EXPECT_EQ(muertes[0].puesto, 2);
    auto fin = r.De<MsgFin>(ana, "fin");
    ASSERT_EQ(fin.size(), 1u);
    EXPECT_EQ(fin[0].texto.value_or(""), "Ana es el último en pie");
    EXPECT_FALSE(Vivo(eva));
    // The dead stay dead until the next round, which brings Eva in too.
    Pasos(1.5f);
    EXPECT_FALSE(Vivo(bea));
    Pasos(1.0f);
    EXPECT_TRUE(Vivo(bea));
    EXPECT_TRUE(Vivo(eva));
}

// Outside the circle the zone hurts once a second and its kill has the killer -2.
TEST_F(Royale, LaZonaDanaFueraYSuBajaEsDelPerimetro) {
    Abrir(0);
    int ana = Unir("Ana");
    int bea = Unir("Bea");
    ASSERT_TRUE(Hasta(ana, "salta", 40.0f));
    EnSuelo(ana, 0.0f, 6.0f);
    EnSuelo(bea, 0.0f, 8.0f);
    // Wait for the first shrink to end, then stand Bea beyond the zone's edge.
    MsgEstado s;
    for (int i = 0; i < 400; i++) {
        Pasos(0.1f);
        s = UltimoEstado(ana);
        if (s.zona && s.zona->Fase >= 1) break;
    }
    ASSERT_TRUE(s.zona && s.zona->Fase >= 1);
    vec3 c = s.zona->Actual;
    vec2 dir = glm::length(vec2(c.x, c.y)) > 1.0f ? -glm::normalize(vec2(c.x, c.y)) : vec2(1.0f, 0.0f);
    vec2 fuera = vec2(c.x, c.y) + dir * (c.z + 6.0f);
    sala->PonerPosicion(bea, servidor::Mapa::Valle().Suelo(fuera.x, fuera.y));
    sala->PonerPosicion(ana, servidor::Mapa::Valle().Suelo(c.x, c.y));
    r.textos[bea].clear();
    Pasos(2.05f);
    auto golpes = r.De<MsgGolpeado>(bea, "golpeado");
    ASSERT_GE(golpes.size(), 1u);
    EXPECT_LE(golpes.size(), 3u);
    EXPECT_EQ(golpes[0].k, -2);
    sala->PonerSalud(bea, 1.0f, 0.0f);
    Pasos(1.1f);
    auto muertes = r.De<MsgMuerte>(bea, "muerte");
    ASSERT_EQ(muertes.size(), 1u);
    EXPECT_EQ(muertes[0].k, -2);
    EXPECT_EQ(muertes[0].puesto, 2);
}

TEST_F(Royale, ElBotinSeTomaDeCercaYUnaSolaVez) {
    Abrir(0);
    int ana = Unir("Ana");
    Unir("Bea");
    ASSERT_TRUE(Hasta(ana, "salta", 40.0f));
    auto botin = r.De<MsgBotin>(ana, "botin").back();
    ASSERT_TRUE(botin.p && botin.p->size() >= 8);
    vec3 lugar((*botin.p)[0], (*botin.p)[1], (*botin.p)[2]);
    int tipo = Msg::Entero((*botin.p)[3]);
    // From the air and from afar it is refused; on the spot it is Ana's, once.
    sala->Recibir(ana, MsgCliente::Tomar(0));
    EnSuelo(ana, lugar.x + 10.0f, lugar.z);
    sala->Recibir(ana, MsgCliente::Tomar(0));
    EXPECT_TRUE(r.De<MsgArma>(ana, "arma").empty());
    sala->PonerPosicion(ana, lugar);
    sala->Recibir(ana, MsgCliente::Tomar(0));
    sala->Recibir(ana, MsgCliente::Tomar(0));
    sala->Recibir(ana, MsgCliente::Tomar(9999));
    auto armas = r.De<MsgArma>(ana, "arma");
    ASSERT_EQ(armas.size(), 1u);
    EXPECT_EQ(armas[0].k, 0);
    EXPECT_EQ(armas[0].id, ana);
    EXPECT_EQ(armas[0].disponible, 0);
    EXPECT_EQ(armas[0].tipo, tipo);
    sala->Paso(0.1f);
    MsgEstado s = UltimoEstado(ana);
    ASSERT_TRUE(s.armas.has_value());
    EXPECT_EQ((*s.armas)[0], 0);
}

// "saltar" is taken a second into the route, once; nobody hits or is hit from the plane.
TEST_F(Royale, ElSaltoPropioYNadieCombateDesdeElAvion) {
    Abrir(0);
    int ana = Unir("Ana");
    int bea = Unir("Bea");
    ASSERT_TRUE(Hasta(ana, "botin", 6.0f));
    sala->Recibir(ana, MsgCliente::Saltar());
    sala->Paso(0.1f);
    ASSERT_TRUE(UltimoEstado(ana).av.has_value());
    EXPECT_EQ(UltimoEstado(ana).av->size(), 2u);
    Pasos(1.2f);
    sala->Recibir(bea, MsgCliente::Golpe(ana, 10.0f, Tipo(TipoArma::Fusil), false));
    sala->Recibir(ana, MsgCliente::Saltar());
    sala->Recibir(ana, MsgCliente::Saltar());
    sala->Paso(0.1f);
    MsgEstado s = UltimoEstado(ana);
    ASSERT_TRUE(s.av.has_value());
    EXPECT_EQ(*s.av, std::vector<int>{bea});
    EXPECT_TRUE(r.De<MsgGolpeado>(ana, "golpeado").empty());
    EXPECT_EQ(sala->Contadores().GolpesDescartados, 1u);
    // Falling, her reports move her down; below 60 m she is under the parachute, then on the ground.
    const servidor::Mapa& m = servidor::Mapa::Valle();
    sala->Recibir(ana, MsgCliente::Estado(m.Suelo(0.0f, 0.0f) + vec3(0.0f, 40.0f, 0.0f), 0, 0, 1, 0, 1.0f));
    sala->Paso(0.1f);
    s = UltimoEstado(ana);
    ASSERT_TRUE(s.pc.has_value());
    EXPECT_EQ(*s.pc, std::vector<int>{ana});
    // The player entry shows her in the air, not clamped to the ground.
    for (const JugadorEnEstado& e : *s.j)
        if (e.Id == ana) {
            EXPECT_NEAR(e.Posicion.y, m.Altura(0.0f, 0.0f) + 40.0f, 0.5f);
        }
    EnSuelo(ana, 0.0f, 0.0f);
    sala->Paso(0.1f);
    s = UltimoEstado(ana);
    EXPECT_TRUE(!s.pc || s.pc->empty());
}

TEST_F(Royale, LosBotsTambienConducen) {
    // Full rooms of bots over rounds of two minutes, watched by one person kept safe in the zone's middle.
    int conducciones = 0;
    for (uint32_t semilla : {5u, 6u, 7u}) {
        servidor::ConfigSala c;
        c.Minimo = 12;
        c.Semilla = semilla;
        c.DuracionRonda = 120.0f;
        c.Reinicio = 2.0f;
        r = prueba::Registro{};
        sala = std::make_unique<Sala>("br-v", Modo::Batalla, servidor::Mapa::Valle(), c, r);
        int ana = Unir("Ana");
        ASSERT_TRUE(Hasta(ana, "salta", 40.0f));
        for (int i = 0; i < 1200; i++) {
            sala->Paso(0.1f);
            MsgEstado s = UltimoEstado(ana);
            if (s.zona) EnSuelo(ana, s.zona->Actual.x, s.zona->Actual.y);
            sala->PonerSalud(ana, 100.0f, 0.0f);
            for (const MsgAuto& m : r.De<MsgAuto>(ana, "auto")) {
                if (m.id < 0) continue;
                EXPECT_NE(m.id, ana);
                conducciones++;
            }
            r.Olvidar();
        }
    }
    EXPECT_GE(conducciones, 2) << "bots take vehicles in battle royale";
}

} // namespace
