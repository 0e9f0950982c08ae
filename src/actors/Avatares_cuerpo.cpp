// Avatares::Construir lives with the bodies it builds; the look tables stay in player/Avatares.cpp, where the
// first-person arms read them.
#include "actors/Personaje.h"
#include "player/Avatares.h"

Personaje& Avatares::Construir(Transform* padre, int avatar, vec4 color, int capa, bool soloSombra) {
    return Personaje::Crear(padre, Recursos[static_cast<size_t>(Indice(avatar))], color, capa, soloSombra, true);
}
