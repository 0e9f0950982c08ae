/*
 * Hands the package a single shader entry, pairing its name with a GLSL path.
 */
#include "Arte.h"
#include "Paquete.h"

void arte::Shaders(Paquete& p) {
    p.Shader("Shaders/Post", "shaders/Post.glsl");
}
