// The rules of the offline waves (Solo and the campaign's missions): the squad steering of every frame, the
// next wave's make-up and placement, the reward for a cleared wave, kill scoring and the weapons and medical
// kits that killed aliens leave behind. A campaign mission calls its own waves.
#pragma once

#include "game/ReglasModo.h"
#include "reglas/Oleadas.h"

#include <array>

class Enemigo;

class ReglasOleadas : public ReglasModo {
public:
    // `automaticas`: waves follow one another by themselves (Solo); false while a mission calls them.
    ReglasOleadas(Juego& partido, bool solas) : ReglasModo(partido), automaticas(solas) {}

    void Iniciar() override;
    void DespuesDelJugador(float dt, const Mando& mando) override;
    // The campaign's shield generators and core are aim targets too.
    void Blancos(std::vector<vec3>& out) const override;

    void MoverEnemigos(float dt);
    void SiguienteOleada();
    void OleadaSuperada();
    void EnemigoAbatido(const Enemigo& e);

    float ProximaOleada() const { return proximaOleada; }
    // The squad steering's last output for alien i of the list (direction x, z and the in-range flag).
    vec3 Salida(int i) const;

private:
    bool automaticas = true;
    float proximaOleada = -1.0f; // game clock of the next wave; -1 none
    // The native squad steering's buffers, room for MaxEnemigosIA aliens.
    std::array<float, 4 * Oleadas::MaxEnemigosIA> entradaIA{};   // x, z, kind, phase
    std::array<float, 2 * Oleadas::MaxEnemigosIA> objetivosIA{}; // x, z of the chased player
    std::array<float, 3 * Oleadas::MaxEnemigosIA> salidaIA{};    // direction x, z and in-range flag
};
