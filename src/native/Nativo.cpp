// The flat entry points: each forwards to the one world the game builds and queries on its main thread.
#include "native/Nativo.h"

#include "native/Morvena.h"

#include <cstring>

namespace {

// Built on first use so that no other static initialiser can see it half-made.
Morvena& Mundo() {
    static Morvena mundo;
    return mundo;
}

} // namespace

extern "C" {

int32_t morvena_version() {
    return Morvena::Version;
}
void morvena_iniciar(int32_t semilla) {
    Mundo().Iniciar(semilla);
}
int32_t morvena_n() {
    return Morvena::N;
}
float morvena_tam() {
    return Morvena::Tam;
}
float morvena_agua() {
    return Morvena::Agua;
}
float morvena_limite() {
    return Morvena::Limite;
}
float morvena_rio_x(float z) {
    return Morvena::RioX(z);
}
float morvena_altura(float x, float z) {
    return Mundo().Altura(x, z);
}

void morvena_alturas(float* destino) {
    const auto alturas = Mundo().Alturas();
    std::memcpy(destino, alturas.data(), alturas.size_bytes());
}

int32_t morvena_objetos(float* destino, int32_t maximo) {
    return Mundo().CopiarObjetos(destino, maximo);
}

int32_t morvena_visible(float ax, float ay, float az, float bx, float by, float bz) {
    return Mundo().Visible(ax, ay, az, bx, by, bz) ? 1 : 0;
}

void morvena_oleada(int32_t numero, int32_t jugadores, int32_t* grunones, int32_t* elites) {
    Morvena::Oleada(numero, jugadores, *grunones, *elites);
}

void morvena_ia(const float* ent, int32_t n, const float* objetivos, float t, float* sal) {
    Mundo().Ia(ent, n, objetivos, t, sal);
}

int32_t morvena_aparicion(int32_t i, float* xyz) {
    return Mundo().Aparicion(i, xyz);
}

} // extern "C"
