// Flat-shaded meshes ready to write, and the scene of nodes, meshes and materials that one .glb file holds.
// Coordinates are the game's (left-handed, y up, texture (0, 0) at the bottom-left); the writer converts
// them to glTF's conventions.
#pragma once

#include "Forma.h"

#include <string>
#include <vector>

struct Malla {
    std::vector<vec3> Posiciones;
    std::vector<vec3> Normales;
    std::vector<vec4> Tangentes;
    std::vector<vec2> UVs;
    std::vector<uint32_t> Indices;
    // Skinned meshes only: up to four bones per vertex (indexes into the skin's bones) and their weights.
    std::vector<glm::ivec4> Huesos;
    std::vector<vec4> Pesos;

    bool Vacia() const { return Indices.empty(); }
    void Agregar(const Malla& otra);
    vec3 Minimo() const;
    vec3 Maximo() const;
};

// One vertex triple per face with the face's normal and a palette coordinate: the face's colour, with a shade
// picked from the face's position by noise of strength `variacion` (0 = every face the swatch's middle).
// Faces that look up are lit a little lighter, as if weathered by the sun.
Malla aplanar(const Forma& f, uint32_t semilla, float variacion = 0.6f);

struct MaterialGlb {
    std::string Nombre; // the resource name of the material the game uses ("Materiales/...")
    vec4 Color{1.0f};   // sRGB base colour for viewers that do not know our materials
    float Metal = 0.0f;
    float Rugosidad = 0.8f;
};

struct Primitiva {
    Malla M;
    int Material = 0; // index into Escena::Materiales
};

struct Nodo {
    std::string Nombre;
    int Padre = -1; // index of the parent node; -1 for a root
    vec3 Posicion{0.0f};
    quat Rotacion{1.0f, 0.0f, 0.0f, 0.0f};
    vec3 Escala{1.0f};
    std::vector<Primitiva> Primitivas;
    int Piel = -1; // index into Escena::Pieles when the node's mesh is skinned
};

// A skin: the bone nodes, in the order of the vertices' bone numbers. The inverse bind matrices are the
// bones' rest transforms as the nodes place them.
struct Piel {
    std::vector<int> Huesos;
};

// One animated property of one node, keyed: translation or scale (xyz) or rotation (x, y, z, w).
struct Canal {
    enum class Que { Posicion, Rotacion, Escala };
    int Nodo = 0;
    Que Propiedad = Que::Rotacion;
    bool Escalon = false; // step instead of linear
    std::vector<float> Tiempos;
    std::vector<vec4> Valores;
};

struct Animacion {
    std::string Nombre;
    std::vector<Canal> Canales;
};

struct Escena {
    std::vector<Nodo> Nodos;
    std::vector<MaterialGlb> Materiales;
    std::vector<Piel> Pieles;
    std::vector<Animacion> Animaciones;

    int AgregarNodo(std::string nombre, int padre = -1, vec3 posicion = vec3(0.0f), quat rotacion = quat(1, 0, 0, 0));
    int AgregarMaterial(MaterialGlb m);
};

// Writes a binary glTF; false with a reason on failure.
bool escribirGlb(const Escena& escena, const std::string& ruta, std::string& error);
