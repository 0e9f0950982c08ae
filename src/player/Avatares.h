// The five soldier looks a player can wear: the body resource each one loads, its name and description
// for the operator screen, and the glove and sleeve colours of the first-person arms. Any look index is
// folded into 0-4, so a stored or received value always names a look.
#pragma once

#include "platform/scene/Math.h"

#include <array>
#include <string>

class Personaje;
class Transform;

class Avatares {
public:
    static constexpr int Cantidad = 5;

    static const std::array<std::string, Cantidad> Recursos;      // body under "Personajes/"
    static const std::array<std::string, Cantidad> Nombres;       // display names
    static const std::array<std::string, Cantidad> Descripciones; // one line for the operator screen

    // The look index |a| mod 5.
    static int Indice(int a);
    // Sleeve colour of look a (alpha 1). The player colour c does not change it; the armband shows it.
    static vec4 Manga(int a, int c);
    // Glove colour, the same dark grey for every look.
    static vec4 Guante(int a);

    // The body of look a (folded into 0-4) in colour c, with the armband: Personaje::Crear with
    // Recursos[Indice(a)]. Defined beside the bodies (actors/Avatares_cuerpo.cpp), so only code that links
    // the actors layer may call it.
    static Personaje& Construir(Transform* padre, int avatar, vec4 color, int capa, bool soloSombra);
};
