// Capture the flag in one room without sockets: teams and their balance, the bases in the welcome, the
// flag's pick-up, carry, drop, return and capture with the scores, the round's end and bots that play it.
#include "SalaPrueba.h"
#include "reglas/MensajesCliente.h"
#include "reglas/MensajesServidor.h"
#include "servidor/Mapa.h"
#include "servidor/ReglasBandera.h"
#include "servidor/ReglasEquipo.h"
#include "servidor/Sala.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

using servidor::ReglasBandera;
using servidor::Sala;

struct Bandera : prueba::SalaPrueba {
    void Abrir(int minimo = 0) {
        servidor::ConfigSala c;
        c.Minimo = minimo;
        c.Semilla = 11;
        sala = std::make_unique<Sala>("sala-b", Modo::Bandera, servidor::Mapa::Valle(), c, r);
    }
    void Pasos(float segundos) {
        for (float t = 0.0f; t < segundos; t += 1.0f / 30.0f) sala->Paso(1.0f / 30.0f);
    }
    MsgEstado Ultimo(int id) {
        auto s = r.De<MsgEstado>(id, "s");
        EXPECT_FALSE(s.empty());
        return s.empty() ? MsgEstado{} : s.back();
    }
    std::array<vec3, 2> Bases(int id) {
        auto h = r.De<MsgHola>(id, "hola");
        EXPECT_EQ(Msg::Largo(h.at(0).bases), 6u);
        const auto& b = *h.at(0).bases;
        return {vec3(b[0], b[1], b[2]), vec3(b[3], b[4], b[5])};
    }
    int Equipo(int id) {
        for (const auto& v : sala->Jugadores())
            if (v.Id == id) return v.Equipo;
        return -9;
    }
    Sala::Vista Ver(int id) {
        for (const auto& v : sala->Jugadores())
            if (v.Id == id) return v;
        ADD_FAILURE() << "no hay jugador " << id;
        return {};
    }
};

TEST_F(Bandera, LosEquiposSeReparten_ElSaludoTraeLasBasesYCadaUnoApareceEnLaSuya) {
    Abrir();
    int a = Unir("Ana"), b = Unir("Bea"), c = Unir("Cai"), d = Unir("Dan");
    EXPECT_EQ(Equipo(a), 0);
    EXPECT_EQ(Equipo(b), 1);
    EXPECT_EQ(Equipo(c), 0);
    EXPECT_EQ(Equipo(d), 1);
    auto bases = Bases(a);
    EXPECT_GT(glm::distance(bases[0], bases[1]), 100.0f);
    EXPECT_TRUE(servidor::Mapa::Valle().Transitable(bases[0].x, bases[0].z));
    EXPECT_TRUE(servidor::Mapa::Valle().Transitable(bases[1].x, bases[1].z));
    for (int id : {a, b, c, d}) {
        auto h = r.De<MsgHola>(id, "hola").at(0);
        EXPECT_EQ(h.equipo, Equipo(id));
        vec3 p = Msg::V(h.p), base = bases[static_cast<size_t>(h.equipo)];
        EXPECT_LT(glm::distance(vec2(p.x, p.z), vec2(base.x, base.z)), 15.0f) << id;
    }
    // Both flags stand at their bases with nobody carrying them.
    MsgEstado s = Ultimo(a);
    ASSERT_TRUE(s.ban && s.cap);
    for (size_t i = 0; i < 2; i++) {
        EXPECT_EQ((*s.ban)[i].Estado, 0);
        EXPECT_EQ((*s.ban)[i].Portador, -1);
        EXPECT_LT(glm::distance((*s.ban)[i].Posicion, bases[i]), 0.01f);
    }
    EXPECT_EQ(*s.cap, (std::array<int, 2>{0, 0}));
}

TEST_F(Bandera, LaBanderaEnemigaSeTomaSeLlevaYSeCapturaEnLaBasePropia) {
    Abrir();
    int a = Unir("Ana"), b = Unir("Bea");
    auto bases = Bases(a);
    // Ana (red) walks onto the blue base: she carries the blue flag.
    sala->PonerPosicion(a, bases[1] + vec3(1.0f, 0.0f, 0.0f));
    Pasos(0.1f);
    MsgEstado s = Ultimo(b);
    EXPECT_EQ((*s.ban)[1].Estado, ReglasBandera::Llevada);
    EXPECT_EQ((*s.ban)[1].Portador, a);
    // The flag rides with her.
    sala->PonerPosicion(a, bases[1] + vec3(0.0f, 0.0f, -30.0f));
    Pasos(0.1f);
    EXPECT_LT(glm::distance(vec2(Ultimo(b).ban->at(1).Posicion.x, Ultimo(b).ban->at(1).Posicion.z),
                            vec2(bases[1].x, bases[1].z - 30.0f)),
              0.5f);
    // Home: a capture, the flag back at its base, her points and the captures in the snapshot.
    const int antes = Ver(a).Puntos;
    sala->PonerPosicion(a, bases[0] + vec3(0.0f, 0.0f, 2.0f));
    Pasos(0.1f);
    s = Ultimo(b);
    EXPECT_EQ(*s.cap, (std::array<int, 2>{1, 0}));
    EXPECT_EQ((*s.ban)[1].Estado, ReglasBandera::EnBase);
    EXPECT_EQ((*s.ban)[1].Portador, -1);
    EXPECT_EQ(Ver(a).Puntos, antes + ReglasBandera::PuntosCaptura);
    bool anuncio = false;
    for (const auto& m : r.De<MsgAviso>(b, "aviso"))
        anuncio |= m.grande == 1 && m.texto->find("Ana captura la bandera AZUL") != std::string::npos;
    EXPECT_TRUE(anuncio);
}

TEST_F(Bandera, NoSeCapturaMientrasLaPropiaNoEstaEnSuBase) {
    Abrir();
    int a = Unir("Ana"), b = Unir("Bea");
    auto bases = Bases(a);
    sala->PonerPosicion(b, bases[0]); // Bea takes the red flag
    sala->PonerPosicion(a, bases[1]); // Ana the blue one
    Pasos(0.1f);
    sala->PonerPosicion(b, bases[0] + vec3(40.0f, 0.0f, 0.0f));
    sala->PonerPosicion(a, bases[0]);
    Pasos(0.5f);
    MsgEstado s = Ultimo(a);
    EXPECT_EQ(*s.cap, (std::array<int, 2>{0, 0}));
    EXPECT_EQ((*s.ban)[1].Portador, a);
    EXPECT_EQ((*s.ban)[0].Portador, b);
}

TEST_F(Bandera, ElPortadorAbatidoLaSuelta_VuelveSolaTrasSuTiempoOAlTocarlaSuEquipo) {
    Abrir();
    int a = Unir("Ana"), b = Unir("Bea");
    auto bases = Bases(a);
    sala->PonerPosicion(a, bases[1]);
    Pasos(0.1f);
    // Ana runs off with it and Bea kills her there.
    const vec3 caida = bases[1] + vec3(0.0f, 0.0f, -20.0f);
    sala->PonerPosicion(a, caida);
    sala->PonerPosicion(b, caida + vec3(30.0f, 0.0f, 0.0f));
    Pasos(0.1f);
    sala->PonerSalud(a, 1.0f, 0.0f);
    sala->Recibir(b, MsgCliente::Golpe(a, 300.0f, 3, true));
    Pasos(0.1f);
    MsgEstado s = Ultimo(b);
    EXPECT_EQ((*s.ban)[1].Estado, ReglasBandera::Caida);
    EXPECT_EQ((*s.ban)[1].Portador, -1);
    EXPECT_LT(glm::distance(vec2((*s.ban)[1].Posicion.x, (*s.ban)[1].Posicion.z), vec2(caida.x, caida.z)), 0.5f);
    // Lying alone, it goes home after its time, not before.
    Pasos(ReglasBandera::VueltaBandera - 1.0f);
    EXPECT_EQ(Ultimo(b).ban->at(1).Estado, ReglasBandera::Caida);
    Pasos(1.5f);
    EXPECT_EQ(Ultimo(b).ban->at(1).Estado, ReglasBandera::EnBase);

    // Dropped again, a touch of Bea's (blue) sends it home at once.
    Pasos(6.0f); // Ana is back
    sala->PonerPosicion(a, bases[1]);
    Pasos(0.1f);
    sala->PonerPosicion(a, caida);
    sala->PonerPosicion(b, caida + vec3(30.0f, 0.0f, 0.0f));
    Pasos(0.1f);
    sala->PonerSalud(a, 1.0f, 0.0f);
    sala->Recibir(b, MsgCliente::Golpe(a, 300.0f, 3, true));
    Pasos(0.1f);
    ASSERT_EQ(Ultimo(b).ban->at(1).Estado, ReglasBandera::Caida);
    sala->PonerPosicion(b, caida + vec3(1.0f, 0.0f, 0.0f));
    Pasos(0.1f);
    EXPECT_EQ(Ultimo(b).ban->at(1).Estado, ReglasBandera::EnBase);
}

TEST_F(Bandera, TresCapturasTerminanLaRondaYLasBajasNo) {
    Abrir();
    int a = Unir("Ana"), b = Unir("Bea"), c = Unir("Cris");
    ASSERT_EQ(Equipo(c), Equipo(a)) << "the tie goes to red";
    auto bases = Bases(a);
    sala->PonerPosicion(c, bases[0] + vec3(0.0f, 0.0f, 30.0f));
    // Many kills do not end a round of flags.
    for (int i = 0; i < 26; i++) {
        sala->PonerPosicion(a, bases[0]);
        sala->PonerPosicion(b, bases[0] + vec3(10.0f, 0.0f, 0.0f));
        sala->PonerSalud(b, 1.0f, 0.0f);
        sala->Recibir(a, MsgCliente::Golpe(b, 300.0f, 3, true));
        Pasos(5.2f);
    }
    EXPECT_TRUE(r.De<MsgFin>(a, "fin").empty());
    for (int i = 0; i < ReglasBandera::CapturasParaGanar; i++) {
        sala->PonerPosicion(b, bases[1] + vec3(60.0f, 0.0f, 0.0f));
        sala->PonerPosicion(a, bases[1]);
        Pasos(0.1f);
        sala->PonerPosicion(a, bases[0]);
        Pasos(0.1f);
    }
    auto fin = r.De<MsgFin>(b, "fin");
    ASSERT_EQ(fin.size(), 1u);
    EXPECT_EQ(*fin[0].titulo, "VICTORIA DEL EQUIPO ROJO");
    EXPECT_EQ(*fin[0].texto, "Capturas: 3 a 0");
    // The win is the whole team's: Cris, who captured nothing, won too; Bea lost.
    ASSERT_FALSE(r.De<MsgXp>(c, "xp").empty());
    EXPECT_EQ(r.De<MsgXp>(a, "xp").back().gano, 1);
    EXPECT_EQ(r.De<MsgXp>(c, "xp").back().gano, 1);
    EXPECT_EQ(r.De<MsgXp>(b, "xp").back().gano, 0);
    // The next round starts level.
    Pasos(11.0f);
    EXPECT_EQ(*Ultimo(a).cap, (std::array<int, 2>{0, 0}));
}

TEST_F(Bandera, AlAcabarElRelojGanaQuienMasCapturo_OEmpatan) {
    struct Caso {
        int capturasRojo;
        std::string titulo, texto;
    };
    for (const Caso& c :
         {Caso{0, "TIEMPO CUMPLIDO", "Empate a 0 capturas"}, Caso{1, "VICTORIA DEL EQUIPO ROJO", "Capturas: 1 a 0"}}) {
        r = prueba::Registro{};
        Abrir();
        int a = Unir("Ana");
        Unir("Bea");
        auto bases = Bases(a);
        for (int i = 0; i < c.capturasRojo; i++) {
            sala->PonerPosicion(a, bases[1]);
            Pasos(0.1f);
            sala->PonerPosicion(a, bases[0]);
            Pasos(0.1f);
        }
        sala->TerminarYa();
        auto fin = r.De<MsgFin>(a, "fin");
        ASSERT_EQ(fin.size(), 1u);
        EXPECT_EQ(*fin[0].titulo, c.titulo);
        EXPECT_EQ(*fin[0].texto, c.texto);
    }
}

TEST_F(Bandera, UnBotCambiaDeEquipoCuandoLaDiferenciaLlegaADos) {
    Abrir(4); // Ana and three bots: two on each side
    Unir("Ana");
    Unir("Bea"); // she joins red and a blue bot makes room for her: three against one
    Pasos(0.1f);
    std::array<int, 2> n{0, 0};
    for (const auto& v : sala->Jugadores()) n[static_cast<size_t>(v.Equipo)]++;
    EXPECT_EQ(n[0], 2);
    EXPECT_EQ(n[1], 2);
}

TEST_F(Bandera, LosBotsJueganPorLaBandera) {
    Abrir(4); // Ana and a bot on red, two bots on blue
    int a = Unir("Ana");
    // Ana stays out of the way at the edge of the valley; the bots go for the flags (a take comes well
    // within a minute in this room).
    bool tomada = false;
    for (int s = 0; s < 180 && !tomada; s++) {
        sala->PonerPosicion(a, servidor::Mapa::Valle().Suelo(110.0f, 0.0f));
        Pasos(1.0f);
        MsgEstado e = Ultimo(a);
        for (size_t i = 0; i < 2; i++) tomada |= (*e.ban)[i].Estado == 1 && (*e.ban)[i].Portador != a;
    }
    EXPECT_TRUE(tomada) << "ningún bot tomó una bandera en tres minutos";
}

TEST_F(Bandera, UnBotConLaBanderaLaLlevaASuBase) {
    Abrir(2); // Ana (red) and one blue bot
    int a = Unir("Ana");
    auto bases = Bases(a);
    int bot = 0;
    for (const auto& v : sala->Jugadores())
        if (v.Bot) bot = v.Id;
    ASSERT_NE(bot, 0);
    ASSERT_EQ(Equipo(bot), 1);
    // The bot appears on the red flag: it takes it and runs the length of the valley home with it.
    sala->PonerPosicion(bot, bases[0]);
    int capturas = 0;
    bool tomada = false;
    for (int s = 0; s < 90 && capturas == 0; s++) {
        sala->PonerPosicion(a, servidor::Mapa::Valle().Suelo(110.0f, 0.0f));
        Pasos(1.0f);
        MsgEstado e = Ultimo(a);
        tomada |= (*e.ban)[0].Estado == ReglasBandera::Llevada && (*e.ban)[0].Portador == bot;
        capturas = (*e.cap)[1];
    }
    EXPECT_TRUE(tomada);
    EXPECT_EQ(capturas, 1) << "el bot no llegó a su base con la bandera";
}

// A walker the mode steers on its own, set behind a solid record on the straight line to its goal, gets
// round it at its own pace instead of stalling in front of it.
TEST_F(Bandera, UnCaminanteRodeaLoQueLeCortaElCamino) {
    Abrir();
    const servidor::Mapa& mapa = servidor::Mapa::Valle();
    // The largest records on open ground, away from the river and the edge.
    std::vector<servidor::Mapa::Obstaculo> grandes;
    for (const auto& o : mapa.Obstaculos())
        if (o.Radio >= 1.0f && std::abs(o.X - Morvena::RioX(o.Z)) > 30.0f &&
            std::hypot(o.X, o.Z) < mapa.Limite() - 40.0f)
            grandes.push_back(o);
    std::sort(grandes.begin(), grandes.end(), [](const auto& x, const auto& y) { return x.Radio > y.Radio; });
    ASSERT_GE(grandes.size(), 3u);
    grandes.resize(std::min<size_t>(grandes.size(), 6));
    int probados = 0;
    for (const auto& o : grandes) {
        for (const vec2 eje : {vec2(0.0f, 1.0f), vec2(1.0f, 0.0f)}) {
            const vec2 antes = vec2(o.X, o.Z) - eje * (o.Radio + 2.0f),
                       despues = vec2(o.X, o.Z) + eje * (o.Radio + 12.0f);
            if (!mapa.Transitable(antes.x, antes.y) || !mapa.Transitable(despues.x, despues.y)) continue;
            probados++;
            servidor::Equipos::Andar andar;
            vec3 p = mapa.Suelo(antes.x, antes.y);
            const vec3 meta = mapa.Suelo(despues.x, despues.y);
            float llegada = -1.0f;
            for (int k = 0; k < 30 * 40 && llegada < 0.0f; k++) {
                p = servidor::Equipos::Avanzar(*sala, andar, p, meta, 6.4f, 1.0f / 30.0f);
                EXPECT_TRUE(mapa.Transitable(p.x, p.z));
                sala->Paso(1.0f / 30.0f);
                if (glm::distance(vec2(p.x, p.z), vec2(meta.x, meta.z)) < 1.0f) llegada = k / 30.0f;
            }
            EXPECT_GE(llegada, 0.0f) << "parado en (" << p.x << ", " << p.z << ") ante el obstáculo de (" << o.X << ", "
                                     << o.Z << ") r " << o.Radio;
        }
    }
    EXPECT_GT(probados, 0);
}

// A full room: six bots, three a side, and Ana, who keeps out of the way at the edge of the valley. Each
// round counts the flags taken and the captures over simulated time.
struct BanderaLlena : prueba::SalaPrueba {
    Sala::Vista Ver(int id) {
        for (const auto& v : sala->Jugadores())
            if (v.Id == id) return v;
        ADD_FAILURE() << "no hay jugador " << id;
        return {};
    }
    struct Cuenta {
        int tomas = 0, capturas = 0;
    };
    Cuenta Jugar(uint32_t semilla, float segundos) {
        servidor::ConfigSala c;
        c.Minimo = 7;
        c.Semilla = semilla;
        sala = std::make_unique<Sala>("sala-llena", Modo::Bandera, servidor::Mapa::Valle(), c, r);
        const int a = Unir("Ana");
        Cuenta n;
        std::array<int, 2> antes{ReglasBandera::EnBase, ReglasBandera::EnBase};
        for (int paso = 0; paso < static_cast<int>(segundos * 30.0f); paso++) {
            if (paso % 30 == 0) sala->PonerPosicion(a, servidor::Mapa::Valle().Suelo(110.0f, 0.0f));
            sala->Paso(1.0f / 30.0f);
            if (paso % 3 != 0) continue;
            auto s = r.De<MsgEstado>(a, "s");
            if (s.empty() || !s.back().ban) continue;
            for (size_t i = 0; i < 2; i++) {
                const int e = (*s.back().ban)[i].Estado;
                if (e == ReglasBandera::Llevada && antes[i] != ReglasBandera::Llevada) n.tomas++;
                antes[i] = e;
            }
            n.capturas = (*s.back().cap)[0] + (*s.back().cap)[1];
            r.Olvidar();
        }
        return n;
    }
};

// Every seed of the table sees flags taken in a round of ten minutes, and the table's rounds see captures
// (about one capture a round, against three defended bases and carriers hunted all the way home).
TEST_F(BanderaLlena, SeisBotsTomanBanderasYLasLlevanASuBase) {
    int capturas = 0, tomas = 0;
    for (uint32_t semilla : {1u, 7u, 23u, 101u, 4242u}) {
        r = prueba::Registro{};
        Cuenta n = Jugar(semilla, 600.0f);
        EXPECT_GE(n.tomas, 1) << "semilla " << semilla;
        tomas += n.tomas;
        capturas += n.capturas;
    }
    EXPECT_GE(tomas, 15);
    EXPECT_GE(capturas, 2) << "casi ninguna captura en cinco rondas";
}

// A red bot takes the blue flag and stands with it 35 m out of the blue base: blue's defender leaves its post
// to hunt him while red's defender stays home; when he falls, blue's defender touches its flag home long
// before the flag would go back on its own.
TEST_F(BanderaLlena, LosRivalesVanAPorElPortador_ElDefensorRecuperaSuBandera) {
    servidor::ConfigSala c;
    c.Minimo = 7;
    c.Semilla = 5;
    sala = std::make_unique<Sala>("sala-llena", Modo::Bandera, servidor::Mapa::Valle(), c, r);
    const int a = Unir("Ana");
    const auto bases = r.De<MsgHola>(a, "hola").at(0).bases;
    ASSERT_EQ(Msg::Largo(bases), 6u);
    const vec3 baseRoja((*bases)[0], (*bases)[1], (*bases)[2]), baseAzul((*bases)[3], (*bases)[4], (*bases)[5]);
    // The first bot of each team in joining order defends; the rest attack.
    std::array<std::vector<int>, 2> bots;
    for (const auto& v : sala->Jugadores())
        if (v.Bot) bots[static_cast<size_t>(v.Equipo)].push_back(v.Id);
    ASSERT_EQ(bots[0].size(), 3u);
    ASSERT_EQ(bots[1].size(), 3u);
    const int defensorRojo = bots[0][0], defensorAzul = bots[1][0], portador = bots[0][1];
    auto plano = [](vec3 p, vec3 q) { return glm::distance(vec2(p.x, p.z), vec2(q.x, q.z)); };
    const servidor::Mapa& mapa = servidor::Mapa::Valle();
    const vec3 fuera = servidor::Equipos::SueloCerca(mapa, baseAzul.x, baseAzul.z - 35.0f);
    for (int k = 0; k < 30 * 4; k++) sala->Paso(1.0f / 30.0f);
    EXPECT_LT(plano(Ver(defensorAzul).Posicion, baseAzul), ReglasBandera::Correa);

    sala->PonerPosicion(portador, baseAzul);
    for (int k = 0; k < 3; k++) sala->Paso(1.0f / 30.0f);
    ASSERT_EQ(r.De<MsgEstado>(a, "s").back().ban->at(1).Portador, portador);
    const float antes = plano(Ver(defensorAzul).Posicion, fuera);
    float lejosRojo = 0.0f, cerca = antes;
    for (int k = 0; k < 30 * 4; k++) {
        sala->PonerPosicion(portador, fuera);
        sala->PonerSalud(portador, 100.0f, 100.0f);
        sala->PonerPosicion(a, mapa.Suelo(110.0f, 0.0f));
        sala->Paso(1.0f / 30.0f);
        lejosRojo = std::max(lejosRojo, plano(Ver(defensorRojo).Posicion, baseRoja));
        if (Ver(defensorAzul).Vivo) cerca = std::min(cerca, plano(Ver(defensorAzul).Posicion, fuera));
    }
    EXPECT_LT(cerca, std::min(antes - 10.0f, 2.0f * ReglasBandera::CuerpoACuerpo))
        << "el defensor azul no fue a por el portador: de " << antes << " m a " << cerca << " m";
    EXPECT_LT(lejosRojo, ReglasBandera::Correa + 5.0f) << "el defensor rojo dejó su base";

    // The carrier falls there; the flag lies; blue's defender (or whoever of blue is nearer) returns it.
    sala->Morir(*sala->Buscar(portador), -1, 0, false);
    r.Olvidar();
    bool recuperada = false;
    for (int k = 0; k < 30 * 12 && !recuperada; k++) {
        sala->PonerPosicion(a, mapa.Suelo(110.0f, 0.0f));
        sala->Paso(1.0f / 30.0f);
        for (const auto& m : r.De<MsgAviso>(a, "aviso")) recuperada |= m.texto->find("recupera") != std::string::npos;
        r.Olvidar();
    }
    EXPECT_TRUE(recuperada) << "nadie del azul tocó su bandera caída a 35 m de su base en 12 s";
}

} // namespace
