// The assassin mode in one room: the heavy-weapon points exist here (and only here), come back later than
// the others with an announcement, and bots go for them.
#include "SalaPrueba.h"
#include "reglas/DefArma.h"
#include "reglas/MensajesCliente.h"
#include "reglas/MensajesServidor.h"
#include "servidor/Mapa.h"
#include "servidor/ReglasAsesino.h"
#include "servidor/Sala.h"
#include "servidor/Sala_local.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using servidor::ReglasAsesino;
using servidor::Sala;

// Plays the mode in a room without sockets, moving time by calling Paso by hand, so minutes of
// play need no real waiting. The index from Pesado is the link between the parts: the same k picks
// a point in the map's list, in the room's Puntos, in the state message's armas and in the request
// to take it. Results are read both from the room and from what Registro recorded for Ana.
struct Asesino : prueba::SalaPrueba {
    void Abrir(Modo m, int minimo = 0) {
        servidor::ConfigSala c;
        c.Minimo = minimo;
        // The seed is fixed, so each run of a test opens its room with the same one.
        c.Semilla = 3;
        sala = std::make_unique<Sala>("sala-a", m, servidor::Mapa::Valle(), c, r);
    }
    void Pasos(float segundos) {
        // Thirty steps make a simulated second; the float sum can land a step to either side, so
        // the tests leave seconds of margin around a deadline.
        for (float t = 0.0f; t < segundos; t += 1.0f / 30.0f) sala->Paso(1.0f / 30.0f);
    }
    // The first heavy point of the map, -1 when the valley has none.
    int Pesado() {
        const auto& p = servidor::Mapa::Valle().PuntosArma();
        for (size_t k = 0; k < p.size(); k++)
            if (p[k].SoloAsesino) return static_cast<int>(k);
        return -1;
    }
};

TEST_F(Asesino, LosPuntosPesadosSoloExistenEnEsteModo) {
    const int k = Pesado();
    ASSERT_GE(k, 0) << "el valle no tiene puntos de asesino";
    for (Modo m : {Modo::Asesino, Modo::Todos}) {
        // Clears both the texts and the list of people before the next room opens, so the state
        // read below cannot come from the previous mode.
        r = prueba::Registro{};
        Abrir(m);
        int a = Unir("Ana");
        auto s = r.De<MsgEstado>(a, "s");
        ASSERT_FALSE(s.empty());
        // No step has run yet, so this is the state sent on joining: 1 marks a point that can be
        // taken, and in the ordinary mode the heavy one reads 0.
        EXPECT_EQ(s.back().armas->at(static_cast<size_t>(k)), m == Modo::Asesino ? 1 : 0);
    }
    EXPECT_TRUE(servidor::ReglasSala::Jugable(Modo::Asesino));
}

TEST_F(Asesino, UnPuntoPesadoTomadoVuelveMasTardeYSeAnuncia) {
    const int k = Pesado();
    ASSERT_GE(k, 0);
    Abrir(Modo::Asesino);
    int a = Unir("Ana");
    // A copy, taken while the weapon is still there, so its type stays at hand for the later
    // checks.
    const Sala::Punto punto = sala->Puntos()[static_cast<size_t>(k)];
    // She is put on the point before asking for it.
    sala->PonerPosicion(a, punto.Posicion);
    sala->Recibir(a, MsgCliente::Tomar(k));
    EXPECT_EQ(sala->Jugadores().front().Arma, punto.Tipo);
    // Where an ordinary point would be back, the heavy one is still empty.
    Pasos(Sala::VueltaPunto + 2.0f);
    EXPECT_FALSE(sala->Puntos()[static_cast<size_t>(k)].Disponible);
    EXPECT_TRUE(r.De<MsgAviso>(a, "aviso").empty());
    // Together with the first wait this comes to VueltaPesada + 2 seconds, just past the heavy
    // point's return.
    Pasos(ReglasAsesino::VueltaPesada - Sala::VueltaPunto);
    EXPECT_TRUE(sala->Puntos()[static_cast<size_t>(k)].Disponible);
    auto avisos = r.De<MsgAviso>(a, "aviso");
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(*avisos[0].texto, DefArma::NombreDe(punto.Tipo) + " DISPONIBLE");
}

TEST_F(Asesino, LosBotsVanAPorLasArmasPesadas) {
    ASSERT_GE(Pesado(), 0);
    Abrir(Modo::Asesino, 6);
    int a = Unir("Ana");
    bool pesada = false;
    // Up to 240 simulated seconds, ending early once a bot succeeds; Ana is put back on the same
    // spot before each one.
    for (int s = 0; s < 240 && !pesada; s++) {
        sala->PonerPosicion(a, servidor::Mapa::Valle().Suelo(110.0f, 0.0f));
        Pasos(1.0f);
        // The record is never cleared here, so each pass reads all the messages again. One counts
        // when the point was emptied (disponible 0) by someone other than Ana and held no bat.
        for (const auto& m : r.De<MsgArma>(a, "arma"))
            if (m.disponible == 0 && m.id != a && sala->Puntos()[static_cast<size_t>(m.k)].Tipo != Tipo(TipoArma::Bate))
                pesada |= servidor::Mapa::Valle().PuntosArma()[static_cast<size_t>(m.k)].SoloAsesino;
    }
    EXPECT_TRUE(pesada) << "ningún bot tomó un arma pesada en cuatro minutos";
}

} // namespace
