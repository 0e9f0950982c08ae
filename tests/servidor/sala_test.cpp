// One room without sockets: what it says to whom, its authority over health, shield, deaths and respawns,
// the checks that drop impossible hit reports, weapon points, bots filling and leaving, and co-op waves.
#include "SalaPrueba.h"
#include "platform/util/Digest.h"
#include "reglas/DefArma.h"
#include "reglas/MensajesCliente.h"
#include "reglas/MensajesServidor.h"
#include "reglas/Progreso.h"
#include "servidor/Almacen.h"
#include "servidor/Mapa.h"
#include "servidor/ReglasSala.h"
#include "servidor/Sala.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <map>

namespace {

using servidor::Sala;

// The fixture of these tests: Abrir must run before anybody joins, because it builds the room.
// Messages are handled inside Recibir, while respawns, recharges, waves and new rounds come only
// with Pasos, so a test decides exactly how much time goes by between two reports.
struct SalaDePrueba : prueba::SalaPrueba {

    // Replaces any earlier room with a new one that has its own players and counters. The record
    // `r` isn't cleared here, so a test that opens several rooms looks at the newest text or calls
    // Olvidar. The fixed seed makes the room's random choices repeatable, and `minimo` 0 leaves it
    // without bots.
    void Abrir(Modo m, int minimo = 0, servidor::Progresion* progreso = nullptr) {
        servidor::ConfigSala c;
        c.Minimo = minimo;
        c.Semilla = 7;
        c.Progreso = progreso;
        sala = std::make_unique<Sala>("sala-1", m, servidor::Mapa::Valle(), c, r);
    }
    // Ana kills Bea `n` times from 10 m, each time once Bea is back.
    void Matar(int a, int b, int n) {
        // Both positions are set again each time, since a respawn puts the victim somewhere else
        // and the distance check would then decide the hit.
        for (int i = 0; i < n; i++) {
            sala->PonerPosicion(a, {0.0f, 0.0f, 0.0f});
            sala->PonerPosicion(b, {10.0f, 0.0f, 0.0f});
            // 300 is more than the 200 of full health and shield together, so one blow is enough.
            sala->Recibir(a, MsgCliente::Golpe(b, 300.0f, 3, true));
            // The wait outlasts the 3 s respawn, so the next blow finds the victim alive.
            Pasos(3.2f);
        }
    }
    // The position of the first text of type `tipo` that person `id` heard; -1 when none.
    int Indice(int id, const std::string& tipo) {
        // The search starts at the oldest text since the last Olvidar, so two results for the same
        // person can be compared to tell which type came first.
        for (size_t i = 0; i < r.textos[id].size(); i++) {
            std::string t;
            Msg::Leer(r.textos[id][i], t);
            if (t == tipo) return static_cast<int>(i);
        }
        return -1;
    }
    // An unknown id marks the test as failed but still returns an empty view, because a fatal
    // assertion can't be used in a function that returns a value.
    Sala::Vista Ver(int id) {
        for (const auto& v : sala->Jugadores())
            if (v.Id == id) return v;
        ADD_FAILURE() << "no hay jugador " << id;
        return {};
    }
    void Pasos(float segundos) {
        // Only whole steps of 1/12 s are run, so the time is rounded up: 0.1 s gives two steps
        // (0.167 s) and 3.2 s gives 39 (3.25 s). Waits meant to stop just short of a limit must
        // leave room for that.
        for (float t = 0.0f; t < segundos; t += 1.0f / 12.0f) sala->Paso(1.0f / 12.0f);
    }
};

TEST_F(SalaDePrueba, ElSaludoVaPrimeroYLaListaNombraATodos) {
    Abrir(Modo::Todos, 6);
    int a = Unir("Ana");
    ASSERT_FALSE(r.textos[a].empty());
    std::string t;
    auto hola = std::get<MsgHola>(Msg::Leer(r.textos[a].front(), t));
    EXPECT_EQ(t, "hola");
    EXPECT_EQ(hola.id, a);
    EXPECT_EQ(*hola.sala, "sala-1");
    EXPECT_EQ(*hola.modo, "todos");
    EXPECT_EQ(hola.equipo, -1);
    auto listas = r.De(a, "lista");
    ASSERT_FALSE(listas.empty());
    const auto& l = std::get<MsgLista>(listas.back());
    EXPECT_EQ(l.ids->size(), 6u); // filled with bots up to the minimum
    EXPECT_EQ(sala->Bots(), 5);
    EXPECT_EQ(std::count(l.ia->begin(), l.ia->end(), 1), 5);

    // A second person takes a bot's place, and is heard arriving.
    r.Olvidar();
    // The total stays at six: two people and four bots instead of one and five.
    int b = Unir("Bea");
    EXPECT_EQ(sala->Bots(), 4);
    auto entra = r.De(a, "entra");
    ASSERT_FALSE(entra.empty());
    bool hayBea = false;
    // Other arrivals could be in the list too, so Bea is looked for among all of them.
    for (auto& m : entra) hayBea |= std::get<MsgEntraSale>(m).id == b;
    EXPECT_TRUE(hayBea);
    EXPECT_FALSE(r.De(a, "sale").empty()); // the bot that left

    // When Bea leaves, the others hear it and a bot comes back.
    r.Olvidar();
    sala->Salir(b);
    r.personas.pop_back();
    EXPECT_EQ(sala->Bots(), 5);
    auto sale = r.De(a, "sale");
    ASSERT_FALSE(sale.empty());
    EXPECT_EQ(*std::get<MsgEntraSale>(sale.front()).apodo, "Bea");
}

// A hit report counts only when it could have happened.
TEST_F(SalaDePrueba, UnGolpeImposibleSeDescartaYSeCuenta) {
    // Each row is one report from Ana against Bea. The two flags say who is killed beforehand,
    // `distancia` is how far apart they stand, and `cuenta` is whether the room must accept the
    // blow.
    struct Caso {
        const char* nombre;
        float dano;
        int arma;
        float distancia;
        bool tiradorMuerto;
        bool victimaMuerta;
        int victima; // 0: the real victim
        bool cuenta;
    };
    // The limits come from the weapon: 26 x 1.5 = 39 is the most weapon 0 can do, so 40 is
    // refused, while 300 is allowed for weapon 3. Every report is sent with the head flag off, so
    // that accepted 300 also shows that the ceiling doesn't depend on the flag.
    const Caso casos[] = {
        {"valido", 26.0f, 0, 20.0f, false, false, 0, true},
        {"tirador muerto", 26.0f, 0, 20.0f, true, false, 0, false},
        {"victima muerta", 26.0f, 0, 20.0f, false, true, 0, false},
        {"victima desconocida", 26.0f, 0, 20.0f, false, false, 999, false},
        {"sobre el maximo del fusil", 26.0f * 1.5f + 1.0f, 0, 20.0f, false, false, 0, false},
        {"cabeza de francotirador", 300.0f, 3, 20.0f, false, false, 0, true},
        {"escopeta fuera de alcance", 50.0f, 2, 80.0f, false, false, 0, false},
        {"bate a distancia", 120.0f, 7, 30.0f, false, false, 0, false},
        {"arma sin daño", 10.0f, 6, 5.0f, false, false, 0, false},
        {"dano negativo", -5.0f, 0, 5.0f, false, false, 0, false},
    };
    for (const Caso& c : casos) {
        // A new room for each row gives both players full health again, so no case is affected by
        // the one before.
        Abrir(Modo::Todos);
        int a = Unir("Ana"), b = Unir("Bea");
        sala->PonerPosicion(a, {0.0f, 0.0f, 0.0f});
        sala->PonerPosicion(b, {c.distancia, 0.0f, 0.0f});
        // The comma keeps both calls under the `if`. No step runs from here to the report under
        // test, so whoever is killed now is still dead when it arrives.
        if (c.tiradorMuerto)
            sala->Recibir(b, MsgCliente::Golpe(a, 300.0f, 3, true)), sala->PonerPosicion(b, {c.distancia, 0.0f, 0.0f});
        if (c.victimaMuerta) sala->Recibir(a, MsgCliente::Golpe(b, 300.0f, 3, true));
        // Read after the killings above, so that only the report under test can move the counter.
        uint64_t antes = sala->Contadores().GolpesDescartados;
        float vidaAntes = Ver(b).Vida + Ver(b).Escudo;
        sala->Recibir(a, MsgCliente::Golpe(c.victima ? c.victima : b, c.dano, c.arma, false));
        // Accepted means that the discard counter didn't move.
        bool contado = sala->Contadores().GolpesDescartados == antes;
        EXPECT_EQ(contado, c.cuenta) << c.nombre;
        if (c.cuenta) {
            EXPECT_LT(Ver(b).Vida + Ver(b).Escudo, vidaAntes) << c.nombre;
        } else if (!c.victimaMuerta) {
            // A refused blow must leave Bea untouched, also when it named the unknown victim 999.
            // When she was already dead only the counter is checked.
            EXPECT_EQ(Ver(b).Vida + Ver(b).Escudo, vidaAntes) << c.nombre;
        }
    }
}

// Follows one victim through the whole cycle: 100 shield and 100 health, three blows, the kill,
// and the return with both full.
TEST_F(SalaDePrueba, ElEscudoCaePrimeroYLaMuerteTraeLaReaparicion) {
    Abrir(Modo::Todos);
    int a = Unir("Ana"), b = Unir("Bea");
    sala->PonerPosicion(a, {0.0f, 0.0f, 0.0f});
    sala->PonerPosicion(b, {10.0f, 0.0f, 0.0f});
    // Shield absorbs damage before health: 100 - 30 leaves 70, and health isn't touched.
    sala->Recibir(a, MsgCliente::Golpe(b, 30.0f, 0, false));
    EXPECT_FLOAT_EQ(Ver(b).Escudo, 70.0f);
    EXPECT_FLOAT_EQ(Ver(b).Vida, 100.0f);
    // The blow that breaks the shield takes the rest off health and tells the victim so.
    sala->Recibir(a, MsgCliente::Golpe(b, 39.0f, 0, true));
    sala->Recibir(a, MsgCliente::Golpe(b, 39.0f, 0, true));
    // The two blows of 39 take the shield from 70 to 31 and then to 0 with 8 left over, and those
    // 8 come off health: 100 - 8 = 92.
    EXPECT_FLOAT_EQ(Ver(b).Escudo, 0.0f);
    EXPECT_FLOAT_EQ(Ver(b).Vida, 92.0f);
    auto golpes = r.De(b, "golpeado");
    ASSERT_EQ(golpes.size(), 3u);
    // Only the third blow emptied the shield, so only it carries `roto`; the second left 31.
    EXPECT_EQ(std::get<MsgGolpeado>(golpes[2]).roto, 1);
    EXPECT_EQ(std::get<MsgGolpeado>(golpes[1]).roto, 0);

    // The kill: "muerte" for everyone, the scores in the roster, and the respawn after 3 s.
    r.Olvidar();
    sala->Recibir(a, MsgCliente::Golpe(b, 150.0f * 2.0f, 3, true));
    EXPECT_FALSE(Ver(b).Vivo);
    auto muertes = r.De(a, "muerte");
    ASSERT_EQ(muertes.size(), 1u);
    const auto& m = std::get<MsgMuerte>(muertes[0]);
    EXPECT_EQ(m.v, b);
    EXPECT_EQ(m.k, a);
    EXPECT_EQ(m.a, 3);
    EXPECT_EQ(m.cabeza, 1);
    EXPECT_EQ(m.enemigo, 0);
    EXPECT_EQ(Ver(a).Bajas, 1);
    EXPECT_EQ(Ver(b).Muertes, 1);
    // Dead players' reports count for nothing.
    sala->Recibir(b, MsgCliente::Golpe(a, 20.0f, 0, false));
    EXPECT_FLOAT_EQ(Ver(a).Escudo, 100.0f);
    // The two waits stand on either side of the 3 s respawn: 34 steps make 2.83 s, and five more
    // make 3.25 s.
    Pasos(2.8f);
    EXPECT_TRUE(r.De(b, "aparece").empty());
    Pasos(0.4f);
    auto aparece = r.De(b, "aparece");
    ASSERT_EQ(aparece.size(), 1u);
    EXPECT_EQ(std::get<MsgAparece>(aparece[0]).id, b);
    EXPECT_TRUE(Ver(b).Vivo);
    EXPECT_FLOAT_EQ(Ver(b).Vida + Ver(b).Escudo, 200.0f);
    // The snapshot carries the respawned player's health for its own client.
    auto s = r.De(b, "s");
    ASSERT_FALSE(s.empty());
    // Starts as false so that a snapshot without Bea's entry fails as well.
    bool visto = false;
    for (const auto& j : *std::get<MsgEstado>(s.back()).j)
        if (j.Id == b) visto = j.Vivo && j.Vida == 100.0f && j.Escudo == 100.0f;
    EXPECT_TRUE(visto);
}

TEST_F(SalaDePrueba, ElEscudoSeRecargaTrasCuatroSegundosSinDano) {
    Abrir(Modo::Todos);
    int a = Unir("Ana");
    sala->PonerSalud(a, 50.0f, 0.0f);
    // 47 steps make 3.92 s, just under the four seconds without damage that the recharge needs.
    // The next wait crosses that limit and leaves about a second of recharge.
    Pasos(3.9f);
    EXPECT_FLOAT_EQ(Ver(a).Escudo, 0.0f);
    Pasos(1.0f);
    EXPECT_GT(Ver(a).Escudo, 30.0f);
    Pasos(9.0f);
    EXPECT_FLOAT_EQ(Ver(a).Escudo, 100.0f);
    // Health also comes back with time, not just the shield.
    EXPECT_GT(Ver(a).Vida, 50.0f);
}

TEST_F(SalaDePrueba, UnSaltoMasRapidoQueCualquierVehiculoSeRecorta) {
    Abrir(Modo::Todos);
    int a = Unir("Ana");
    Pasos(2.1f); // past the respawn's grace, when stale reports from before it are ignored
    sala->PonerPosicion(a, {0.0f, 0.0f, 0.0f});
    Pasos(0.5f);
    // 60 m in about half a second is some 120 m/s. The report isn't thrown away: the room moves
    // Ana part of the way, which is why x must end between 5 and 20.
    sala->Recibir(a, MsgCliente::Estado({60.0f, 0.0f, 0.0f}, 90.0f, 0.0f, 0, 1, 1.0f));
    EXPECT_EQ(sala->Contadores().PosicionesRecortadas, 1u);
    EXPECT_LT(Ver(a).Posicion.x, 20.0f);
    EXPECT_GT(Ver(a).Posicion.x, 5.0f);
    // A walk is taken as it is.
    Pasos(0.5f);
    // The walk is measured from the trimmed position the room holds, not from the 60 m Ana
    // claimed; 2 m in half a second is then an ordinary pace.
    vec3 p = Ver(a).Posicion + vec3(2.0f, 0.0f, 0.0f);
    sala->Recibir(a, MsgCliente::Estado(p, 90.0f, 0.0f, 0, 1, 1.5f));
    EXPECT_NEAR(Ver(a).Posicion.x, p.x, 0.001f);
    EXPECT_EQ(sala->Contadores().PosicionesRecortadas, 1u);
    // A teleporter pad's jump to its partner is allowed.
    const auto& pads = servidor::Mapa::Valle().Teles();
    ASSERT_GE(pads.size(), 2u);
    sala->PonerPosicion(a, {pads[0].first, 0.0f, pads[0].second});
    Pasos(0.1f);
    // She reports 1.6 m beside the partner pad rather than on its centre, and the room must take
    // that landing point as it is, without trimming it.
    sala->Recibir(a, MsgCliente::Estado({pads[1].first + 1.6f, 0.0f, pads[1].second}, 0.0f, 0.0f, 0, 0, 2.0f));
    EXPECT_NEAR(Ver(a).Posicion.x, pads[1].first + 1.6f, 0.001f);
    EXPECT_EQ(sala->Contadores().PosicionesRecortadas, 1u);
}

TEST_F(SalaDePrueba, UnPuntoDeArmaSeTomaDeCercaYVuelveATiempo) {
    Abrir(Modo::Todos);
    int a = Unir("Ana");
    const auto& puntos = servidor::Mapa::Valle().PuntosArma();
    ASSERT_FALSE(puntos.empty());
    // Keeps the last shotgun point of the map, or -1 when there is none. The index is used below
    // as a position in the vector and in the snapshot's `armas`, so `Indice` has to match the
    // point's place in the list.
    int k = -1;
    for (const auto& p : puntos)
        if (p.Tipo == Tipo(TipoArma::Escopeta)) k = p.Indice;
    ASSERT_GE(k, 0);
    const auto& p = puntos[static_cast<size_t>(k)];
    // From afar nothing happens.
    sala->PonerPosicion(a, {p.X + 20.0f, 0.0f, p.Z});
    sala->Recibir(a, MsgCliente::Tomar(k));
    EXPECT_TRUE(r.De(a, "arma").empty());
    sala->PonerPosicion(a, servidor::Mapa::Valle().Suelo(p.X + 1.0f, p.Z));
    sala->Recibir(a, MsgCliente::Tomar(k));
    auto armas = r.De(a, "arma");
    ASSERT_EQ(armas.size(), 1u);
    const auto& m = std::get<MsgArma>(armas[0]);
    EXPECT_EQ(m.k, k);
    EXPECT_EQ(m.id, a);
    EXPECT_EQ(m.disponible, 0);
    EXPECT_EQ(m.tipo, Tipo(TipoArma::Escopeta));
    EXPECT_EQ(Ver(a).Arma, Tipo(TipoArma::Escopeta));
    // The snapshot shows it taken; it is back 25 s later.
    Pasos(0.1f);
    // The short wait before this lets a snapshot go out after the pick-up; the one before it would
    // still show the point as available.
    EXPECT_EQ((*std::get<MsgEstado>(r.De(a, "s").back()).armas)[static_cast<size_t>(k)], 0);
    Pasos(25.0f);
    auto vuelta = r.De(a, "arma");
    // The record wasn't cleared, so the first message is the pick-up and the second is the return.
    ASSERT_EQ(vuelta.size(), 2u);
    EXPECT_EQ(std::get<MsgArma>(vuelta[1]).disponible, 1);
    EXPECT_EQ((*std::get<MsgEstado>(r.De(a, "s").back()).armas)[static_cast<size_t>(k)], 1);
}

TEST_F(SalaDePrueba, LosPuntosDelAsesinoSoloExistenEnSuModo) {
    for (Modo m : {Modo::Todos, Modo::Asesino}) {
        Abrir(m);
        int a = Unir("Ana");
        Pasos(0.1f);
        const auto armas = *std::get<MsgEstado>(r.De(a, "s").back()).armas;
        const auto& puntos = servidor::Mapa::Valle().PuntosArma();
        // The list has one entry for each map point in both modes, so indices mean the same
        // everywhere; a point that doesn't exist in the mode is sent as 0 instead of being left
        // out.
        ASSERT_EQ(armas.size(), puntos.size());
        for (const auto& p : puntos)
            EXPECT_EQ(armas[static_cast<size_t>(p.Indice)], p.SoloAsesino && m != Modo::Asesino ? 0 : 1) << p.Indice;
    }
}

TEST_F(SalaDePrueba, ElTextoInvalidoSeCuentaYNadaCambia) {
    Abrir(Modo::Todos);
    int a = Unir("Ana");
    // Each text fails in its own way, among them an empty text, cut-off JSON, an array instead of
    // an object, a type that isn't a string, a position with two numbers, damage given as a word,
    // and a number too large for a double. Each must count exactly once, seven in all.
    for (const char* t : {"", "{", "[1,2]", R"({"t":5})", R"({"t":"e","p":[1,2],"r":[0,0],"a":0,"m":0,"tc":1})",
                          R"({"t":"golpe","v":1,"d":"mucho","a":0,"c":0})", R"({"t":"e","p":[1e999,0,0]})"})
        sala->Recibir(a, t);
    EXPECT_EQ(sala->Contadores().Invalidos, 7u);
    // Well-formed JSON with an unknown type isn't an invalid text, so the counter stays at seven.
    sala->Recibir(a, R"({"t":"desconocido"})");
    EXPECT_EQ(sala->Contadores().Invalidos, 7u);
}

TEST_F(SalaDePrueba, LaRondaTerminaAlLlegarALasBajasYEmpiezaOtra) {
    Abrir(Modo::Todos);
    int a = Unir("Ana"), b = Unir("Bea");
    for (int i = 0; i < 25; i++) {
        sala->PonerPosicion(a, {0.0f, 0.0f, 0.0f});
        sala->PonerPosicion(b, {10.0f, 0.0f, 0.0f});
        sala->Recibir(a, MsgCliente::Golpe(b, 300.0f, 3, true));
        // There is no wait after the 25th kill: "fin" must come from the blow itself, and more
        // steps would use up part of the 10 s pause.
        if (i < 24) Pasos(3.2f);
    }
    auto fin = r.De(a, "fin");
    ASSERT_EQ(fin.size(), 1u);
    EXPECT_EQ(*std::get<MsgFin>(fin[0]).titulo, "FIN DE LA OPERACIÓN");
    EXPECT_EQ(*std::get<MsgFin>(fin[0]).texto, "Ana gana con 25 bajas");
    EXPECT_EQ(std::get<MsgFin>(fin[0]).reinicio, 10);
    Pasos(10.2f);
    auto aviso = r.De(a, "aviso");
    ASSERT_EQ(aviso.size(), 1u);
    EXPECT_EQ(*std::get<MsgAviso>(aviso[0]).texto, "NUEVA RONDA");
    EXPECT_EQ(std::get<MsgAviso>(aviso[0]).grande, 1);
    // The new round clears the scores and brings back Bea, who was dead when the last one ended.
    EXPECT_EQ(Ver(a).Bajas, 0);
    EXPECT_TRUE(Ver(b).Vivo);
}

// --- Co-op ---
TEST_F(SalaDePrueba, ElCooperativoEmpiezaLaOleadaYLaMandaEnLaInstantanea) {
    Abrir(Modo::Coop);
    int a = Unir("Ana");
    // 35 steps make 2.92 s, still before the first wave; four more bring it to 3.25 s, past the 3
    // s mark.
    Pasos(2.9f);
    EXPECT_EQ(sala->Oleada(), 0);
    Pasos(0.3f);
    ASSERT_EQ(sala->Oleada(), 1);
    auto ol = r.De(a, "oleada");
    ASSERT_EQ(ol.size(), 1u);
    EXPECT_EQ(std::get<MsgOleada>(ol[0]).n, 1);
    EXPECT_EQ(std::get<MsgOleada>(ol[0]).bono, 0);
    EXPECT_EQ(sala->AliensVivos(), 5); // wave 1, one player: 5 grunts
    const auto s = std::get<MsgEstado>(r.De(a, "s").back());
    ASSERT_TRUE(s.en);
    EXPECT_EQ(s.en->size(), 5u);
    EXPECT_EQ(s.quedan, 5);
    EXPECT_EQ(s.oleada, 1);
    vec3 centro = Ver(a).Posicion;
    for (const auto& e : *s.en) {
        // Distance is taken on the ground plane, x and z, so the height of the terrain doesn't
        // help an alien pass the 40 m check.
        float d = glm::distance(vec2(e.Posicion.x, e.Posicion.z), vec2(centro.x, centro.z));
        EXPECT_GT(d, 40.0f);
        EXPECT_NEAR(e.Posicion.y, servidor::Mapa::Valle().Altura(e.Posicion.x, e.Posicion.z), 0.01f);
    }
}

TEST_F(SalaDePrueba, MatarLaOleadaDaPuntosYTraeLaSiguienteConSuBono) {
    Abrir(Modo::Coop);
    int a = Unir("Ana");
    Pasos(3.2f);
    auto s = std::get<MsgEstado>(r.De(a, "s").back());
    // `s` is a copy of the snapshot from before the shooting, so the loop isn't disturbed as
    // aliens die.
    for (const auto& e : *s.en) {
        // The player walks up to each alien and shoots it.
        sala->PonerPosicion(a, e.Posicion + vec3(3.0f, 0.0f, 0.0f));
        // Two blows of 39, 78 in total, are enough to finish each alien of the first wave.
        sala->Recibir(a, MsgCliente::GolpeEnemigo(e.Id, 39.0f, 0));
        sala->Recibir(a, MsgCliente::GolpeEnemigo(e.Id, 39.0f, 0));
    }
    EXPECT_EQ(sala->AliensVivos(), 0);
    auto muertes = r.De(a, "muerte");
    ASSERT_EQ(muertes.size(), 5u);
    EXPECT_EQ(std::get<MsgMuerte>(muertes[0]).enemigo, 1);
    EXPECT_EQ(std::get<MsgMuerte>(muertes[0]).k, a);
    EXPECT_EQ(Ver(a).Bajas, 5);
    Pasos(0.2f);
    // Five kills at 100 and the wave's bonus of 250 make 750. The short wait comes first because
    // the bonus is paid when a step finds the wave finished.
    EXPECT_EQ(Ver(a).Puntos, 5 * 100 + 250);
    Pasos(5.0f);
    auto ol = r.De(a, "oleada");
    ASSERT_EQ(ol.size(), 2u);
    EXPECT_EQ(std::get<MsgOleada>(ol[1]).n, 2);
    // The second wave's message carries the bonus earned with the first; the first wave's own
    // message carried 0.
    EXPECT_EQ(std::get<MsgOleada>(ol[1]).bono, 250);
    // A snapshot with no aliens left still carries the empty list, so the client removes its own.
    EXPECT_GT(sala->AliensVivos(), 0);
}

TEST_F(SalaDePrueba, LosAliensCaminanHaciaElJugadorYDisparanPlasma) {
    Abrir(Modo::Coop);
    int a = Unir("Ana");
    sala->PonerPosicion(a, servidor::Mapa::Valle().Suelo(0.0f, 6.0f));
    Pasos(3.2f);
    auto primero = std::get<MsgEstado>(r.De(a, "s").back());
    float antes = 1e9f;
    // Finds the distance to the nearest alien, starting from a value larger than any on the map.
    for (const auto& e : *primero.en) antes = std::min(antes, glm::distance(e.Posicion, Ver(a).Posicion));
    // 720 steps of 1/12 s are one minute.
    for (int i = 0; i < 60 * 12; i++) {
        sala->PonerPosicion(a, servidor::Mapa::Valle().Suelo(0.0f, 6.0f)); // stays put, keeps reporting
        sala->Paso(1.0f / 12.0f);
    }
    auto ultimo = std::get<MsgEstado>(r.De(a, "s").back());
    float despues = 1e9f;
    for (const auto& e : *ultimo.en) despues = std::min(despues, glm::distance(e.Posicion, Ver(a).Posicion));
    // If no alien were left, `despues` would still be 1e9 and this would fail, so it also proves
    // that some are alive.
    EXPECT_LT(despues, antes - 20.0f);
    auto pe = r.De(a, "pe");
    ASSERT_FALSE(pe.empty());
    const auto& p = std::get<MsgPlasma>(pe[0]);
    EXPECT_EQ(p.tipo, 0);
    EXPECT_FLOAT_EQ(p.d, 12.0f);
    // The length of `v` is the projectile's speed, the same whichever way it is aimed.
    EXPECT_NEAR(glm::length(Msg::V(p.v)), 22.0f, 0.01f);
    // Plasma the player's game reports as taken is applied, by hostile forces.
    sala->Recibir(a, MsgCliente::Dano(12.0f, Msg::V(p.o), 4));
    EXPECT_LT(Ver(a).Escudo, 100.0f);
}

// A piece of rules sees the messages before the room and keeps those it takes; what nobody takes is counted.
TEST_F(SalaDePrueba, LosMensajesDeOtrosModosVanASusPiezas) {
    // A minimal piece that claims one message type. Returning true from Recibir keeps the message;
    // returning false lets it go on to the room, which counts it as ignored if it has no use for
    // it.
    struct Vehiculos : servidor::ReglasSala {
        std::vector<int> pedidos;
        int pasos = 0;
        bool Recibir(Sala&, Sala::Jugador&, const MsgCliente::MensajeCliente& m) override {
            auto* a = std::get_if<MsgCliente::CliAtropello>(&m);
            if (a) pedidos.push_back(a->vip ? 1 : 0);
            return a != nullptr;
        }
        void Paso(Sala&, float) override { pasos++; }
    };
    Abrir(Modo::Todos);
    int a = Unir("Ana");
    sala->Recibir(a, MsgCliente::Saltar());
    EXPECT_EQ(sala->Contadores().Ignorados, 1u);
    auto v = std::make_unique<Vehiculos>();
    // The room takes ownership of the piece in the next call, so this plain pointer is kept to
    // look inside it and is valid only while the room keeps the piece.
    Vehiculos* vista = v.get();
    sala->Agregar(std::move(v));
    sala->Recibir(a, MsgCliente::AtropelloProtegido());
    sala->Recibir(a, MsgCliente::Saltar());
    Pasos(0.5f);
    EXPECT_EQ(vista->pedidos, std::vector<int>({1}));
    // Only the second "saltar" was added to the count; the message the piece took wasn't.
    EXPECT_EQ(sala->Contadores().Ignorados, 2u);
    EXPECT_GE(vista->pasos, 6);
}

// --- Experience ---
TEST_F(SalaDePrueba, AlFinDeLaRondaCadaPersonaOyeSuExperienciaDespuesDelFin) {
    Abrir(Modo::Todos, 4);
    int a = Unir("Ana"), b = Unir("Bea");
    Pasos(30.0f);
    Matar(a, b, 3);
    // Bots are in this room too, so the count is read rather than assumed, and before the end of
    // the round, to compare it with the report.
    const int bajas = Ver(a).Bajas;
    ASSERT_GE(bajas, 3);
    r.Olvidar();
    sala->TerminarYa();

    // "fin" first: the client clears its last report when the end board comes.
    ASSERT_GE(Indice(a, "fin"), 0);
    // Indice gives -1 for a missing text, so being greater than the position of "fin", already
    // known to be there, also proves that "xp" arrived.
    ASSERT_GT(Indice(a, "xp"), Indice(a, "fin"));
    ASSERT_GT(Indice(b, "xp"), Indice(b, "fin"));
    EXPECT_EQ(sala->Contadores().XpEnviadas, 2u); // people only, not the two bots
    auto xa = std::get<MsgXp>(r.De(a, "xp").at(0));
    auto xb = std::get<MsgXp>(r.De(b, "xp").at(0));
    EXPECT_EQ(xa.gano, 1);
    EXPECT_EQ(xa.bajas, bajas);
    EXPECT_EQ(xb.gano, 0);
    EXPECT_EQ(xb.bajas, Ver(b).Bajas);
    // Kills, time and the win: Ana has played about 40 s with three kills more than Bea.
    EXPECT_GE(xa.ganada - xb.ganada, 3 * Progreso::PorBaja + Progreso::PorVictoria);
    EXPECT_GE(xb.ganada, 5);
    EXPECT_EQ(xa.xpTramo, Progreso::Tramo(xa.nivel));
    EXPECT_EQ(*xa.nombre, Progreso::Nombre(xa.nivel));

    // The roster that follows carries the levels; bots show one as well.
    auto lista = std::get<MsgLista>(r.De(a, "lista").back());
    ASSERT_TRUE(lista.rangos);
    // `ids` and `rangos` are parallel lists: the same position in both belongs to the same player.
    for (size_t i = 0; i < lista.ids->size(); i++) {
        EXPECT_GE((*lista.rangos)[i], 0);
        if ((*lista.ids)[i] == a) {
            EXPECT_EQ((*lista.rangos)[i], xa.nivel);
        }
    }
    // Ending twice is once.
    sala->TerminarYa();
    EXPECT_EQ(sala->Contadores().XpEnviadas, 2u);
}

TEST_F(SalaDePrueba, ConCuentaLaExperienciaSeGuardaYSinCuentaSeSumaSoloEnLaSala) {
    servidor::Almacen almacen("");
    // Starts the account 40 points into level 2. This call counts as a game played, which matters
    // for the total checked at the end.
    almacen.Sumar("cuenta-ana", Progreso::Inicio(2) + 40, {});
    Abrir(Modo::Todos, 0, &almacen);
    int a = Unir("Ana", "cuenta-ana"), b = Unir("Bea");
    // The roster shows the stored level from the start.
    auto lista = std::get<MsgLista>(r.De(a, "lista").back());
    EXPECT_EQ((*lista.rangos)[0], 2);

    int ganadaBea = 0;
    for (int ronda = 0; ronda < 2; ronda++) {
        r.Olvidar();
        Pasos(60.0f);
        Matar(a, b, 1);
        sala->TerminarYa();
        auto xa = std::get<MsgXp>(r.De(a, "xp").at(0));
        auto xb = std::get<MsgXp>(r.De(b, "xp").at(0));
        // Checked only in the first round, since what Ana earns there may raise her level before
        // the second.
        if (ronda == 0) {
            EXPECT_EQ(xa.antes, 2);
        }
        // Bea's experience without an account grows round after round inside this room.
        EXPECT_EQ(xb.nivel * 1000000 + xb.xpNivel, [&] {
            Progreso::Resultado e = Progreso::Calcular(ganadaBea, xb.ganada, false, 0);
            return e.Nivel * 1000000 + e.XpNivel;
        }());
        // Added after the check, because the calculation above needs the total from before this
        // round.
        ganadaBea += xb.ganada;
        Pasos(10.5f); // the next round
    }
    const servidor::Almacen::Registro ra = almacen.De("cuenta-ana");
    // The seeding call and the two rounds make three.
    EXPECT_EQ(ra.Partidas, 3);
    EXPECT_GE(ra.Bajas, 2);
    EXPECT_GT(ra.Xp, Progreso::Inicio(2) + 40);
    EXPECT_EQ(almacen.De("").Partidas, 0); // nothing kept for Bea
    EXPECT_EQ(almacen.DeModo(Modo::Todos).Rondas, 2);
    // Counts attendances, not different people: two people in each of two rounds, Bea included
    // although she has no account.
    EXPECT_EQ(almacen.DeModo(Modo::Todos).Personas, 4);
}

// --- Voice ---
std::string Trozo(size_t bytes) {
    std::string b(bytes, '\x55');
    return digest::base64Encode(b);
}

TEST_F(SalaDePrueba, LaVozLlegaALosDemasNuncaAlQueHablaNiAQuienLoSilencio) {
    servidor::Almacen almacen("");
    almacen.Silenciar("cuenta-bea", "Ana", true);
    // Three people reach the minimum of three, so no bot takes part.
    Abrir(Modo::Todos, 3, &almacen);
    int a = Unir("Ana"), b = Unir("Bea", "cuenta-bea"), c = Unir("Carla");
    r.Olvidar();
    const std::string d = Trozo(1280);
    sala->Recibir(a, MsgCliente::Voz(d));
    EXPECT_TRUE(r.De(a, "voz").empty());
    EXPECT_TRUE(r.De(b, "voz").empty());
    ASSERT_EQ(r.De(c, "voz").size(), 1u);
    auto v = std::get<MsgVoz>(r.De(c, "voz")[0]);
    EXPECT_EQ(v.id, a);
    EXPECT_EQ(*v.d, d);
    // Bea muted only Ana.
    sala->Recibir(c, MsgCliente::Voz(d));
    EXPECT_EQ(r.De(b, "voz").size(), 1u);
    EXPECT_EQ(r.De(a, "voz").size(), 1u);
    // One copy from Ana, to Carla alone, and two from Carla, to Ana and Bea.
    EXPECT_EQ(sala->Contadores().VocesEnviadas, 3u);
}

TEST_F(SalaDePrueba, LaVozDeMasOMalFormadaSeDescartaYSeCuenta) {
    Abrir(Modo::Todos);
    int a = Unir("Ana"), b = Unir("Bea");
    r.Olvidar();
    const std::string d = Trozo(1280);
    // Base64 turns each 3 bytes, or part of 3, into 4 characters: 1280 bytes need 427 groups, 1708
    // characters. The chunk is therefore exactly at the limit and must be accepted.
    ASSERT_EQ(d.size(), Sala::MaxVoz);
    // No step runs during the loop, so nothing refills: 16 of the 40 pass and 24 are dropped.
    for (int i = 0; i < 40; i++) sala->Recibir(a, MsgCliente::Voz(d));
    EXPECT_EQ(r.De(b, "voz").size(), 16u); // one second's worth
    EXPECT_EQ(sala->Contadores().VocesDescartadas, 24u);
    // The bucket refills with time.
    Pasos(0.5f);
    for (int i = 0; i < 40; i++) sala->Recibir(a, MsgCliente::Voz(d));
    // The record still holds the first 16. Half a second at 16 a second adds 8, and the margin of
    // 1 covers the possible extra step in Pasos.
    EXPECT_NEAR(static_cast<double>(r.De(b, "voz").size()), 16.0 + 8.0, 1.0);

    // Lets the allowance refill, so that the drops below are due to the chunks themselves and not
    // to the rate.
    Pasos(2.0f);
    const size_t antes = r.De(b, "voz").size();
    const uint64_t descartadas = sala->Contadores().VocesDescartadas;
    // 1283 bytes make 1712 characters, four over the limit. The others have characters outside
    // base64, no content, and a length of five, which isn't a multiple of four.
    for (const std::string& malo : {Trozo(1283), std::string("no es base64!"), std::string(), std::string("QUJD=")})
        sala->Recibir(a, MsgCliente::Voz(malo));
    EXPECT_EQ(r.De(b, "voz").size(), antes);
    EXPECT_EQ(sala->Contadores().VocesDescartadas, descartadas + 4);
    // A good chunk still goes through afterwards.
    sala->Recibir(a, MsgCliente::Voz(d));
    EXPECT_EQ(r.De(b, "voz").size(), antes + 1);
}

} // namespace
