// The server's vehicles in one room without sockets: one driver per vehicle within reach, the driver's moves
// and seat yaw in the snapshot, hit reports checked, fire, explosion and respawn, run-over reports checked
// against the measured speed and the distance, and which modes have them.
#include "SalaPrueba.h"
#include "reglas/DefArma.h"
#include "reglas/MensajesCliente.h"
#include "reglas/MensajesServidor.h"
#include "servidor/Mapa.h"
#include "servidor/ReglasSala.h"
#include "servidor/ReglasVehiculos.h"
#include "servidor/Sala.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

using servidor::ReglasVehiculos;
using servidor::Sala;

struct VehiculosEnSala : prueba::SalaPrueba {
    int ana = 0, bea = 0;
    vec3 punto0{0.0f}; // vehicle 0's point

    void SetUp() override {
        servidor::ConfigSala c;
        c.Minimo = 0;
        c.Semilla = 7;
        sala = std::make_unique<Sala>("sala-v", Modo::Todos, servidor::Mapa::Valle(), c, r);
        ana = Unir("Ana");
        bea = Unir("Bea");
        const auto& puntos = servidor::Mapa::Valle().PuntosVehiculo();
        ASSERT_GE(puntos.size(), 2u);
        punto0 = servidor::Mapa::Valle().Suelo(puntos[0].X, puntos[0].Z);
        sala->PonerPosicion(ana, punto0 + vec3(2.0f, 0.0f, 0.0f));
        sala->PonerPosicion(bea, punto0 + vec3(-40.0f, 0.0f, 0.0f));
    }
    void Pasos(float segundos) {
        for (float t = 0.0f; t < segundos; t += 1.0f / 12.0f) sala->Paso(1.0f / 12.0f);
    }
    // The latest snapshot Ana heard.
    MsgEstado Ultimo() {
        auto v = r.De(ana, "s");
        EXPECT_FALSE(v.empty());
        return v.empty() ? MsgEstado{} : std::get<MsgEstado>(v.back());
    }
    std::vector<MsgAuto> Autos(int id, const std::string& tipo) {
        std::vector<MsgAuto> v;
        for (const auto& m : r.De(id, tipo)) v.push_back(std::get<MsgAuto>(m));
        return v;
    }
};

TEST_F(VehiculosEnSala, UnSoloConductorYSoloDesdeCerca) {
    sala->Recibir(bea, MsgCliente::Auto(0)); // 40 m away
    sala->Recibir(ana, MsgCliente::Auto(0));
    sala->PonerPosicion(bea, punto0 + vec3(0.0f, 0.0f, 2.0f));
    sala->Recibir(bea, MsgCliente::Auto(0));  // taken
    sala->Recibir(ana, MsgCliente::Auto(99)); // no such vehicle
    auto autos = Autos(bea, "auto");
    ASSERT_EQ(autos.size(), 1u);
    EXPECT_EQ(autos[0].k, 0);
    EXPECT_EQ(autos[0].id, ana);

    // Getting out frees it for the next.
    sala->Recibir(ana, MsgCliente::Auto(-1));
    sala->Recibir(bea, MsgCliente::Auto(0));
    autos = Autos(ana, "auto");
    ASSERT_EQ(autos.size(), 3u);
    EXPECT_EQ(autos[1].id, -1);
    EXPECT_EQ(Msg::Largo(autos[1].p), 3u);
    EXPECT_EQ(autos[2].id, bea);
}

TEST_F(VehiculosEnSala, ElConductorLlevaElVehiculoYSuRumbo) {
    sala->Recibir(ana, MsgCliente::Auto(0));
    vec3 p = punto0 + vec3(6.0f, 0.0f, 3.0f);
    p.y = servidor::Mapa::Valle().Altura(p.x, p.z);
    Pasos(2.5f); // a move far from where the room put her counts after its first 2 s
    sala->Recibir(ana, MsgCliente::Estado(p, 10.0f, 0.0f, 0, 0, 1.0f, 137.0f));
    Pasos(0.5f);
    MsgEstado e = Ultimo();
    ASSERT_TRUE(e.veh);
    ASSERT_TRUE(e.vv);
    ASSERT_EQ(e.veh->size(), servidor::Mapa::Valle().PuntosVehiculo().size());
    const VehiculoEnEstado& v = (*e.veh)[0];
    EXPECT_EQ(v.Conductor, ana);
    EXPECT_NEAR(v.Posicion.x, p.x, 0.01f);
    EXPECT_NEAR(v.Posicion.z, p.z, 0.01f);
    EXPECT_NEAR(v.Yaw, 137.0f, 0.01f);
    EXPECT_EQ((*e.veh)[1].Conductor, -1);
    EXPECT_EQ((*e.vv)[0].Vida, 100.0f);
}

TEST_F(VehiculosEnSala, LosGolpesImposiblesNoCuentan) {
    struct Caso {
        int k;
        float d;
        int a;
        float distancia;
        bool cuenta;
    };
    const Caso casos[] = {
        {0, 20.0f, Tipo(TipoArma::Fusil), 10.0f, true},
        {0, 5000.0f, Tipo(TipoArma::Fusil), 10.0f, false},  // more than the rifle deals
        {0, 20.0f, Tipo(TipoArma::Pistola), 400.0f, false}, // beyond its reach
        {0, -5.0f, Tipo(TipoArma::Fusil), 10.0f, false},
        {42, 20.0f, Tipo(TipoArma::Fusil), 10.0f, false}, // no such vehicle
    };
    float vida = 100.0f;
    for (const Caso& c : casos) {
        uint64_t antes = sala->Contadores().GolpesDescartados;
        sala->PonerPosicion(bea, punto0 + vec3(c.distancia, 0.0f, 0.0f));
        sala->Recibir(bea, MsgCliente::GolpeVehiculo(c.k, c.d, c.a));
        sala->Paso(1.0f / 12.0f);
        if (c.cuenta) vida -= c.d;
        EXPECT_EQ(sala->Contadores().GolpesDescartados, antes + (c.cuenta ? 0u : 1u)) << c.d << " " << c.distancia;
        EXPECT_EQ((*Ultimo().vv)[0].Vida, vida) << c.d << " " << c.distancia;
    }
}

TEST_F(VehiculosEnSala, ArdeExplotaMataAlConductorYVuelve) {
    sala->Recibir(ana, MsgCliente::Auto(0));
    sala->PonerPosicion(bea, punto0 + vec3(15.0f, 0.0f, 0.0f));
    // Below a quarter of its health it burns...
    sala->Recibir(bea, MsgCliente::GolpeVehiculo(0, 80.0f, Tipo(TipoArma::Cohete)));
    sala->Paso(1.0f / 12.0f);
    EXPECT_EQ((*Ultimo().vv)[0].Dano, 1);
    EXPECT_TRUE(Autos(ana, "vexplota").empty());
    // ...and burns out into an explosion that kills its driver.
    Pasos(5.0f);
    auto explota = Autos(ana, "vexplota");
    ASSERT_EQ(explota.size(), 1u);
    EXPECT_EQ(explota[0].k, 0);
    EXPECT_EQ((*Ultimo().vv)[0].Dano, 2);
    EXPECT_EQ((*Ultimo().veh)[0].Conductor, -1);
    bool anaMuerta = false;
    for (const auto& m : r.De(ana, "muerte")) anaMuerta |= std::get<MsgMuerte>(m).v == ana;
    EXPECT_TRUE(anaMuerta);
    // A wreck is not driven nor hit.
    sala->Recibir(bea, MsgCliente::GolpeVehiculo(0, 10.0f, Tipo(TipoArma::Fusil)));
    EXPECT_EQ(sala->Contadores().GolpesDescartados, 1u);

    // It comes back whole at its point.
    EXPECT_TRUE(Autos(ana, "vrevive").empty());
    Pasos(ReglasVehiculos::EsperaVuelta + 0.5f);
    auto vuelve = Autos(ana, "vrevive");
    ASSERT_EQ(vuelve.size(), 1u);
    EXPECT_EQ(vuelve[0].k, 0);
    EXPECT_NEAR(Msg::V(vuelve[0].p).x, punto0.x, 0.01f);
    EXPECT_EQ((*Ultimo().vv)[0].Vida, 100.0f);
    EXPECT_EQ((*Ultimo().vv)[0].Dano, 0);
}

TEST_F(VehiculosEnSala, AtropelloSoloAVelocidadYAlLado) {
    sala->Recibir(ana, MsgCliente::Auto(0));
    // Standing still: not believed.
    sala->PonerPosicion(bea, punto0 + vec3(3.0f, 0.0f, 0.0f));
    Pasos(0.5f);
    sala->Recibir(ana, MsgCliente::Atropello(bea, false));
    EXPECT_EQ(sala->Contadores().GolpesDescartados, 1u);

    // Driving at 10 m/s along x.
    vec3 p = punto0 + vec3(2.0f, 0.0f, 0.0f);
    for (int i = 0; i < 12; i++) {
        p.x += 10.0f / 12.0f;
        sala->PonerPosicion(ana, p);
        sala->Paso(1.0f / 12.0f);
    }
    // Far from the vehicle: not believed either.
    sala->PonerPosicion(bea, p + vec3(30.0f, 0.0f, 0.0f));
    sala->Recibir(ana, MsgCliente::Atropello(bea, false));
    EXPECT_EQ(sala->Contadores().GolpesDescartados, 2u);
    // Just ahead: run over.
    sala->PonerPosicion(bea, p + vec3(2.0f, 0.0f, 0.0f));
    sala->Recibir(ana, MsgCliente::Atropello(bea, false));
    auto muertes = r.De(ana, "muerte");
    ASSERT_EQ(muertes.size(), 1u);
    EXPECT_EQ(std::get<MsgMuerte>(muertes[0]).v, bea);
    EXPECT_EQ(std::get<MsgMuerte>(muertes[0]).a, Tipo(TipoArma::Atropello));
}

TEST_F(VehiculosEnSala, UnConductorQueSeVaLoDejaLibre) {
    sala->Recibir(ana, MsgCliente::Auto(0));
    sala->Salir(ana);
    sala->Paso(1.0f / 12.0f);
    auto e = r.De(bea, "s");
    ASSERT_FALSE(e.empty());
    EXPECT_EQ((*std::get<MsgEstado>(e.back()).veh)[0].Conductor, -1);
}

// Five bots and one person far off at the valley's edge, in three rooms: in ten minutes of free-for-all the
// bots walk to vehicles, get in, drive off across the valley and get out again.
TEST(ReglasVehiculos, LosBotsVanAPorUnVehiculoYLoConducen) {
    int total = 0, sueltas = 0, lejanas = 0; // vehicles taken and let go, and those left 20 m from where taken
    int afuera = 0;                          // vehicles left more than 40 m from the valley's centre
    for (uint32_t semilla : {99u, 1u, 2u}) {
        prueba::Registro r;
        servidor::ConfigSala c;
        c.Minimo = 6;
        c.Semilla = semilla;
        Sala sala("sala-b", Modo::Todos, servidor::Mapa::Valle(), c, r);
        r.personas.push_back(sala.SiguienteId());
        int persona = sala.Unir({"Lejos", 1, 1, ""});
        const vec3 lejos = servidor::Mapa::Valle().Suelo(0.0f, -130.0f);
        std::map<int, int> tomas;     // bot id -> vehicles taken
        std::map<int, vec3> tomadoEn; // vehicle -> where it was taken
        for (int i = 0; i < 12 * 600; i++) {
            if (i % 12 == 0) sala.PonerPosicion(persona, lejos);
            sala.Paso(1.0f / 12.0f);
            for (const MsgAuto& m : r.De<MsgAuto>(persona, "auto")) {
                vec3 p = Msg::V(m.p);
                if (m.id != -1) {
                    EXPECT_NE(m.id, persona);
                    tomas[m.id]++;
                    tomadoEn[m.k] = p;
                    total++;
                    continue;
                }
                sueltas++;
                if (tomadoEn.count(m.k) && glm::distance(tomadoEn[m.k], p) > 20.0f) lejanas++;
                if (std::hypot(p.x, p.z) > 40.0f) afuera++;
            }
            r.Olvidar();
        }
        EXPECT_GE(tomas.size(), 2u) << "bots that drove in room " << semilla;
    }
    // Bots that only took a vehicle they happened to pass within reach of took about seven in all.
    EXPECT_GE(total, 10);
    EXPECT_GE(sueltas, total - 3); // each got out again (one a room may still be at the wheel)
    EXPECT_GE(lejanas, total / 2);
    // Each drive heads for a place players appear at, most of which lie far from the centre.
    EXPECT_GE(afuera, sueltas / 3);
}

TEST(ReglasVehiculos, TodoModoEnLineaTieneVehiculos) {
    EXPECT_EQ(servidor::CrearReglasVehiculos(Modo::Solo), nullptr);
    for (Modo m : {Modo::Coop, Modo::Todos, Modo::Batalla, Modo::Bandera, Modo::Asesino, Modo::Escolta})
        EXPECT_NE(servidor::CrearReglasVehiculos(m), nullptr) << static_cast<int>(m);
}

} // namespace
