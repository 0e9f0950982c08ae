// Builds every weapon model the game shows: in the first-person hands, on weapon points and in the hands of
// bodies. The rocket launcher and the bat are made of primitives, the others use the art pack's mesh and
// material for their model key. First-person models are painted with the chosen camouflage.
#pragma once

#include "platform/scene/Math.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>

class Material;
class Object;
class Transform;
struct DefArma;

class ModelosArma {
public:
    struct Camuflaje {
        std::string Nombre;
        vec3 Color{1.0f};
        float Metal = 0.0f;
        float Liso = 0.0f;
    };
    static constexpr int Camuflajes = 5;
    // 0 keeps the weapon's own materials.
    static const std::array<Camuflaje, Camuflajes> Tabla;

    // An object named after def.Modelo under padre (local origin, no turn) holding the model; the muzzle is
    // its origin and the weapon extends backwards along -z. In first person every part is on the player's
    // layer without shadows and the model is painted with the stored camouflage.
    static Object& Crear(const DefArma& def, Transform* padre, bool primeraPersona);

    // The stored camouflage ("camuflaje"), clamped to 0-4.
    static int CamuflajeElegido();
    // Paints every renderer under the model with camouflage k (0 does nothing).
    static void Pintar(Object& modelo, int k);
    // The painted copy of m for camouflage k, shared by every model; m itself for k = 0.
    static std::shared_ptr<Material> Pintado(const std::shared_ptr<Material>& m, int k);

private:
    static void Cohete(Object& raiz);
    static void Bate(Object& raiz);

    static inline std::map<std::pair<uint32_t, int>, std::shared_ptr<Material>> pintados; // (material id, k)
};
