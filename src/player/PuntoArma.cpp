/*
 * Every kind of point goes through Iniciar, which places the object, builds its base and lets
 * CrearModelo hang the item on it. The creators then set the flags Iniciar leaves alone, and from
 * there update works out each frame what is seen from Disponible, Botin and the two clocks. Taking
 * an item therefore needs no drawing code: changing Disponible is enough, and the next update
 * hides the item or the whole point.
 */
#include "player/PuntoArma.h"

#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "player/Jugador.h"
#include "player/ModelosArma.h"
#include "reglas/DefArma.h"
#include "reglas/Oleadas.h"
#include "world/Mundo.h"
#include "world/Paleta.h"

#include <cmath>

namespace {

// The piece is placed in world space from the parent's current position and then attached, so the
// parent must already stand in its final place. Iniciar moves the point before calling this.
Object& pieza(Object& padre, int tipo, vec3 local, vec3 escala, const std::shared_ptr<Material>& mat, bool colision) {
    Object& o = Mundo::Pieza(tipo, padre.transform().position() + local, escala, mat, colision);
    o.transform().setParent(&padre.transform(), true);
    return o;
}

// A new object under the world's root, so that a rebuild of the world takes it along.
Object& BajoElMundo(const std::string& nombre) {
    Object& o = Scene::create(nombre);
    // Without a world, or before it has a root, the object stays without a parent.
    if (Mundo::I)
        if (Object* raiz = Mundo::I->Raiz()) o.transform().setParent(&raiz->transform(), false);
    return o;
}

} // namespace

void PuntoArma::Instalar() {
    // The world calls this hook for each point it places and gets back a reference to the new
    // component.
    Mundo::ConstructorPuntos = [](const Mundo::PuntoNuevo& n) -> Ref<PuntoArma> {
        PuntoArma& punto = n.Objeto->add<PuntoArma>();
        punto.SoloAsesino = n.SoloAsesino;
        punto.Iniciar(n.Indice, n.Tipo, n.Suelo, n.Pedestal, n.Luz, false);
        // Assassin-only points start switched off and stay so until ArmasDeModo turns them on.
        if (n.SoloAsesino) {
            n.Objeto->setActive(false);
            punto.Disponible = false;
        }
        return &punto;
    };
}

PuntoArma& PuntoArma::CrearSuelta(int k, vec3 suelo, int tipo) {
    PuntoArma& p = BajoElMundo("Suelta" + std::to_string(k)).add<PuntoArma>();
    p.Iniciar(k, tipo, suelo, nullptr, nullptr, true);
    // Botin makes the drop vanish whole once taken and keeps it out of the restocking branch in
    // update.
    p.Botin = true;
    p.Caduca = Time::now() + Oleadas::VidaSuelta;
    return p;
}

PuntoArma& PuntoArma::CrearBotin(int i, vec3 suelo, int tipo, bool disponible) {
    // The palette caches both materials, so every spot shares them.
    auto pedestal = Paleta::Opaco(vec4(0.32f, 0.34f, 0.38f, 1.0f), 0.6f, 0.45f);
    auto luz = Paleta::Emisivo(vec4(0.2f, 0.6f, 1.0f, 1.0f), vec4(0.3f, 0.9f, 1.6f, 1.0f));
    PuntoArma& p = BajoElMundo("Botin" + std::to_string(i)).add<PuntoArma>();
    p.Iniciar(i, tipo, suelo, pedestal, luz, false);
    p.Botin = true;
    // Set after Iniciar, which does not touch it. A spot created as already taken is built in full
    // and then hidden by its first update.
    p.Disponible = disponible;
    return p;
}

void PuntoArma::ArmasDeModo(const std::vector<Ref<PuntoArma>>& puntos, bool asesino) {
    for (const Ref<PuntoArma>& ref : puntos) {
        PuntoArma* p = ref.get();
        // A reference can be empty once its point is gone, and points open to all modes keep their
        // state.
        if (!p || !p->SoloAsesino) continue;
        p->object().setActive(asesino);
        p->Disponible = asesino;
    }
}

void PuntoArma::Iniciar(int indice, int tipo, vec3 suelo, const std::shared_ptr<Material>& pedestal,
                        const std::shared_ptr<Material>& luz, bool suelta) {
    // 1. Identity and place.
    Indice = indice;
    Tipo = tipo;
    Suelta = suelta;
    transform().setPosition(suelo);

    // 2. The base.
    if (suelta) {
        vec4 c = tipo == Botiquin ? vec4(0.3f, 1.0f, 0.4f, 0.35f) : vec4(1.0f, 0.8f, 0.3f, 0.35f);
        pieza(object(), Mundo::Cilindro, vec3(0.0f, 0.03f, 0.0f), vec3(1.1f, 0.01f, 1.1f), Paleta::Brillo(c), false)
            .setName("Disco");
    } else {
        pieza(object(), Mundo::Cilindro, vec3(0.0f, 0.15f, 0.0f), vec3(1.2f, 0.15f, 1.2f), pedestal, true)
            .setName("Pedestal");
        // A medical kit gets its own green disc whatever light the caller passes.
        auto disco =
            tipo == Botiquin ? Paleta::Emisivo(vec4(0.2f, 0.8f, 0.3f, 1.0f), vec4(0.3f, 1.4f, 0.4f, 1.0f)) : luz;
        pieza(object(), Mundo::Cilindro, vec3(0.0f, 0.31f, 0.0f), vec3(1.0f, 0.02f, 1.0f), disco, false)
            .setName("Disco");
    }

    // 3. The item.
    CrearModelo();
}

void PuntoArma::CrearModelo() {
    // Weapons come from the catalogue's model builder; the points build the two items that are not weapons.
    if (Tipo != Municion && Tipo != Botiquin) {
        // A code that is no hand weapon leaves Modelo empty: the base still shows, and update
        // stops before it reaches the catalogue.
        if (!DefArma::EsDeMano(Tipo)) return;
        Object& arma = ModelosArma::Crear(DefArma::De(Tipo), &transform(), false);
        arma.transform().setLocalPosition(vec3(0.0f, Suelta ? 0.35f : 1.0f, 0.0f));
        Modelo = &arma;
        return;
    }
    Object& m = Scene::create(Tipo == Municion ? "Municion" : "Botiquin");
    m.transform().setParent(&transform(), false);
    m.transform().setLocalPosition(vec3(0.0f, Suelta ? 0.35f : 1.0f, 0.0f));
    Modelo = &m;
    // Unlike pieza, this attaches first and then sets the local position, so the parts are laid
    // out in the item's own axes.
    auto parte = [&m](int tipo, vec3 local, vec3 escala, const std::shared_ptr<Material>& mat) {
        Object& o = Mundo::Pieza(tipo, vec3(0.0f), escala, mat, false);
        o.transform().setParent(&m.transform(), false);
        o.transform().setLocalPosition(local);
    };
    if (Tipo == Municion) {
        parte(Mundo::Cubo, vec3(0.0f), vec3(0.7f, 0.42f, 0.45f), Mundo::Recurso("Caja"));
        // The band is 2 cm wider and deeper than the crate, so it stands out 1 cm on each side
        // instead of sharing its faces.
        parte(Mundo::Cubo, vec3(0.0f), vec3(0.72f, 0.06f, 0.47f),
              Paleta::Emisivo(vec4(1.0f, 0.75f, 0.2f, 1.0f), vec4(0.9f, 0.6f, 0.1f, 1.0f)));
        return;
    }
    parte(Mundo::Cubo, vec3(0.0f), vec3(0.6f, 0.4f, 0.22f), Paleta::Opaco(vec4(0.93f, 0.94f, 0.95f, 1.0f), 0.0f, 0.5f));
    auto rojo = Paleta::Emisivo(vec4(0.85f, 0.08f, 0.08f, 1.0f), vec4(0.6f, 0.03f, 0.03f, 1.0f));
    // One cross on each side. The box ends at z = 0.11 and the bars reach from 0.107 to 0.117, so
    // they rise just above the surface.
    for (float z : {0.112f, -0.112f}) {
        parte(Mundo::Cubo, vec3(0.0f, 0.0f, z), vec3(0.26f, 0.08f, 0.01f), rojo);
        parte(Mundo::Cubo, vec3(0.0f, 0.0f, z), vec3(0.08f, 0.26f, 0.01f), rojo);
    }
    parte(Mundo::Cubo, vec3(0.0f, 0.23f, 0.0f), vec3(0.22f, 0.05f, 0.05f),
          Paleta::Opaco(vec4(0.2f, 0.2f, 0.22f, 1.0f), 0.0f, 0.5f));
}

void PuntoArma::Visible(bool si) {
    // Children are touched only on a change. Showing them also switches the item on, which is why
    // update sets the item's own state after this call.
    if (si == mostrado) return;
    mostrado = si;
    for (Transform* c : transform().children()) c->object().setActive(si);
}

void PuntoArma::update(float dt) {
    // 1.-2. Offline a loose item runs out and a taken pedestal stocks up again 25 s later; online
    //       availability comes only from the server.
    bool enLinea = Jugador::Enlaces.EnLinea && Jugador::Enlaces.EnLinea();
    if (!enLinea) {
        float ahora = Time::now();
        if (Suelta && Caduca > 0.0f && ahora >= Caduca) Disponible = false;
        // VuelveEn at 0 means no restock is pending, so an empty point stays empty until a time is
        // set. It is cleared on return so that an old time cannot refill the point after the next
        // taking.
        if (!Botin && !Disponible && VuelveEn > 0.0f && ahora >= VuelveEn) {
            Disponible = true;
            VuelveEn = 0.0f;
        }
    }

    // 3. Taken loot or drops vanish completely.
    if (Botin && !Disponible) {
        Visible(false);
        return;
    }
    Visible(true);
    // The item shows only while it can be taken, turning and bobbing above its base.
    Object* m = Modelo.get();
    if (!m) return;
    // On a fixed point only the item disappears; the pedestal and disc stay visible while it
    // waits.
    m->setActive(Disponible);
    if (!Disponible) return;
    const float h = Suelta ? 0.35f : 1.0f;
    // The turn builds on the current rotation and is scaled by dt, giving one full turn in 6 s at
    // any frame rate.
    quat giro = m->transform().localRotation() * math::euler(0.0f, 60.0f * dt, 0.0f);
    m->transform().setLocalRotation(giro);
    // A weapon's origin is its muzzle, so it is shifted by half its length to turn about its middle.
    bool esArma = Tipo != Municion && Tipo != Botiquin;
    // The model runs from its muzzle along -z, so its middle lies at -Largo / 2. For a length of
    // 1.2 m the offset is +0.6 m along the turned axis, which brings the middle back over the
    // base.
    vec3 centro = esArma ? giro * vec3(0.0f, 0.0f, 0.5f * DefArma::De(Tipo).Largo) : vec3(0.0f);
    // The bob spans 8 cm each way and repeats about every 3.1 s: between 0.92 and 1.08 m on a
    // pedestal, 0.27 and 0.43 m when loose.
    m->transform().setLocalPosition(centro + vec3(0.0f, h + 0.08f * std::sin(2.0f * Time::now()), 0.0f));
}
