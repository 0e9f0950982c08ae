#include "player/BlancoPrueba.h"

#include "audio/Sonidos.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/util/EventLog.h"
#include "player/Efectos.h"
#include "player/Jugador.h"
#include "world/Mundo.h"
#include "world/Paleta.h"

BlancoPrueba& BlancoPrueba::Crear(vec3 suelo, float rumbo, float vida, vec3 tablero) {
    Object& o = Scene::create("BlancoPrueba");
    o.transform().setPositionAndRotation(suelo, math::euler(0.0f, rumbo, 0.0f));
    // Each part has its own collider, on the remote players' layer so that cameras pass through it like
    // through another player.
    auto cuerpo = Paleta::Opaco(vec4(0.55f, 0.5f, 0.42f, 1.0f), 0.0f, 0.3f);
    auto rojo = Paleta::Opaco(vec4(0.85f, 0.35f, 0.2f, 1.0f), 0.0f, 0.4f);
    auto parte = [&o](vec3 local, vec3 tam, const std::shared_ptr<Material>& mat, bool colision) {
        Object& p = Mundo::Pieza(Mundo::Cubo, vec3(0.0f), tam, mat, colision);
        p.setLayer(Jugador::CapaRemoto);
        p.transform().setParent(&o.transform(), false);
        p.transform().setLocalPosition(local);
    };
    bool esTablero = tablero != vec3(0.0f);
    if (esTablero) {
        parte(vec3(0.0f, 0.5f * tablero.y, 0.0f), tablero, cuerpo, true);
    } else {
        // A body 1.8 m tall whose top 0.3 m is the head, and a nose that shows which way it faces.
        parte(vec3(0.0f, 0.75f, 0.0f), vec3(0.5f, 1.5f, 0.3f), cuerpo, true);
        parte(vec3(0.0f, 1.65f, 0.0f), vec3(0.3f), rojo, true);
        parte(vec3(0.0f, 1.65f, 0.18f), vec3(0.08f), rojo, false);
    }
    BlancoPrueba& b = o.add<BlancoPrueba>();
    b.Vida = vida;
    b.id = siguiente++;
    b.cabeza = esTablero ? 0.0f : 1.5f;
    return b;
}

vec3 BlancoPrueba::Base() const {
    return transform().position();
}

vec3 BlancoPrueba::Centro() const {
    return transform().position() + vec3(0.0f, 1.15f, 0.0f);
}

vec3 BlancoPrueba::Frente() const {
    return transform().forward();
}

void BlancoPrueba::Golpear(float dano, vec3 punto, int arma, bool enCabeza) {
    if (!Vivo()) return;
    Vida -= dano;
    Recibido += dano;
    Golpes++;
    UltimoDano = dano;
    UltimaCabeza = enCabeza;
    UltimaArma = arma;
    Efectos::Chispas(punto, math::normalizeSafe(punto - Centro()), vec4(0.75f, 0.1f, 0.1f, 1.0f), 5);
    Sonidos::SonarEn(Sonidos::Impacto, punto, 0.45f);
    if (Vivo()) return;
    // Down: it lies on its back and says so in the log.
    eventlog::write("muerte", {{"victima", "prueba"}, {"id", id}, {"asesino", "jugador"}, {"arma", arma}});
    transform().setRotation(transform().rotation() * math::euler(-90.0f, 0.0f, 0.0f));
}
