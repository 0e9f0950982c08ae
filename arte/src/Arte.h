// The art pack's parts. Each writes its assets into the pack; all are deterministic.
#pragma once

class Lienzo;
class Paquete;

namespace arte {

void Texturas(Paquete& p);   // palette, grain, crate, bark, needles, leaves, water, ice, grass, flowers, flash
void Terrenos(Paquete& p);   // terrain layers and sky textures of the five worlds
void Materiales(Paquete& p); // every .mat.json
void Modelos(Paquete& p);    // rocks, bushes, ferns, stumps, logs, roots, pebbles
void Armas(Paquete& p);      // weapon meshes
void Vehiculos(Paquete& p);  // humvee, pickup, truck, plane, parachute
void Shaders(Paquete& p);    // post-processing
void Pasos(Paquete& p);      // footstep sounds "Audio/pasos_0" ... "Audio/pasos_3"
void Personajes(Paquete& p); // soldier and alien bodies, the espectro textures, then Animaciones
void Animaciones(Paquete& p); // the controller's rig and clips "Personajes/Soldado"
Lienzo Paleta();             // the palette texture's pixels (the preview samples it)

} // namespace arte
