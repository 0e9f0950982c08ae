// One weapon point: a fixed pedestal the world builder places, a loose drop or battle-royale loot. It keeps
// its index (the server names points by it), its kind and availability, and shows its base, its glowing
// disc and the item above it, turning slowly while it can be taken. Taking items is the player's business.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"
#include "platform/scene/Ref.h"

#include <memory>
#include <vector>

class Material;
class Object;

class PuntoArma : public Component {
public:
    static constexpr int Municion = 5; // non-weapon kinds
    static constexpr int Botiquin = 6;

    // Lets the world builder place weapon points (the world sits below the player layer and cannot make
    // them itself). Called once before any world is built.
    static void Instalar();
    // A loose drop at index k on the ground point `suelo`, under the world's root so a rebuild removes it;
    // it goes after 25 s.
    static PuntoArma& CrearSuelta(int k, vec3 suelo, int tipo);
    // A battle-royale loot spot at index i: a pedestal and a light shared by every spot; hidden for good
    // once taken.
    static PuntoArma& CrearBotin(int i, vec3 suelo, int tipo, bool disponible);
    // Shows and offers the assassin-only points of `puntos` when `asesino`, hides and withdraws them otherwise.
    static void ArmasDeModo(const std::vector<Ref<PuntoArma>>& puntos, bool asesino);

    int Indice = 0;           // number of the point in its list
    int Tipo = 0;             // a weapon code, 5 ammunition or 6 medical kit
    bool Disponible = true;   // the item is there to be taken
    bool Botin = false;       // loot or a loose drop: hidden for good once taken
    bool Suelta = false;      // lying on the ground, no pedestal
    bool SoloAsesino = false; // exists only in the assassin mode
    float VuelveEn = 0.0f;    // game clock at which a taken fixed point offers its item again
    float Caduca = 0.0f;      // game clock at which a loose drop disappears; 0 = never
    Ref<Object> Modelo;       // the displayed item, a child of the point

    // Sets the point up on the ground point `suelo`: the base (pedestal or loose disc) and the item model.
    void Iniciar(int indice, int tipo, vec3 suelo, const std::shared_ptr<Material>& pedestal,
                 const std::shared_ptr<Material>& luz, bool suelta);

protected:
    void update(float dt) override;

private:
    void Visible(bool si);
    void CrearModelo();

    bool mostrado = true; // the base and disc are shown
};
