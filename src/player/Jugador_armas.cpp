// The local player's weapons in use and the damage it takes: the two slots and switching, reloading, the
// trigger and the shot itself (rays from the camera with spread, aim assistance, head hits and fall-off,
// one summed report per victim), melee strikes and assassinations, grenades, taking weapon points and
// kits, receiving damage with the shield first, regeneration and the muzzle flash. Hits are decided here
// and reported through the victims' own interface; the match hears of shots, throws and actions through
// Informes, and only online does anything leave the device.
//
// Sections: weapon slots, pickups, the weapon step, the shot, melee, grenades, nearby points, damage,
// targeting, muzzle flash.
#include "player/Jugador.h"

#include "audio/Sonidos.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/util/EventLog.h"
#include "platform/util/Log.h"
#include "platform/util/Random.h"
#include "player/Blanco.h"
#include "player/Cohete.h"
#include "player/Efectos.h"
#include "player/Granada.h"
#include "player/PuntoArma.h"
#include "reglas/Danos.h"
#include "reglas/Oleadas.h"
#include "world/Mundo.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

bool EnLinea() {
    return Jugador::Enlaces.EnLinea && Jugador::Enlaces.EnLinea();
}

float Suave(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3.0f - 2.0f * x);
}

const quat kSinGiro(1.0f, 0.0f, 0.0f, 0.0f);

// What a pickup is called in the play log.
std::string NombreRecogida(int tipo) {
    if (tipo == PuntoMunicion) return "municion";
    if (tipo == PuntoBotiquin) return "botiquin";
    return DefArma::De(tipo).Modelo;
}

} // namespace

// --- Weapon slots ---

Jugador::Reportes& Jugador::Informes() {
    static Reportes informes;
    return informes;
}

void Jugador::Equipar(std::optional<::ArmaEnMano> principal, std::optional<::ArmaEnMano> respaldo) {
    for (auto& a : Armas)
        if (a)
            if (Object* m = a->Modelo.get()) Scene::destroy(*m);
    Armas[0] = std::move(principal);
    Armas[1] = std::move(respaldo);
    for (auto& a : Armas)
        if (a) a->Modelo = &ManosConArma(*a->Def);
    CambiarA(0, false);
}

void Jugador::CambiarA(int i, bool sonido) {
    ArmaActual = std::clamp(i, 0, 1);
    for (size_t k = 0; k < Armas.size(); k++) {
        if (!Armas[k]) continue;
        Armas[k]->Recargando = false;
        if (Object* m = Armas[k]->Modelo.get()) {
            m->setActive(static_cast<int>(k) == ArmaActual);
            m->transform().setLocalRotation(kSinGiro);
        }
    }
    Apuntando = false;
    if (::ArmaEnMano* a = ArmaEnMano()) {
        a->Proximo = Time::now() + 0.3f;
        // The new weapon comes up from below.
        if (Object* m = a->Modelo.get()) m->transform().setLocalPosition(vec3(0.0f, -0.18f, 0.0f));
    }
    if (sonido) Sonidos::Sonar(Sonidos::Recarga, 0.35f, 1.3f);
}

// --- Pickups ---

void Jugador::SumarGranada() {
    Granadas = std::min(Granadas + 1, Oleadas::GranadasMax);
}

void Jugador::Recargar(int indiceTipo, int balas, int cargadores) {
    for (auto& a : Armas) {
        if (!a || (indiceTipo >= 0 && static_cast<int>(a->Def->Tipo) != indiceTipo)) continue;
        a->Reserva = std::min(a->Def->ReservaMax, a->Reserva + balas + cargadores * a->Def->Cargador);
    }
}

void Jugador::RecibirArma(int tipo) {
    // A code that names neither a hand-held weapon nor a kit would hand over the wrong weapon: refused.
    if (tipo != PuntoMunicion && tipo != PuntoBotiquin && !DefArma::EsDeMano(tipo)) {
        logging::warn("Jugador", "arma desconocida, no se entrega: " + std::to_string(tipo));
        return;
    }
    auto aviso = [](const std::string& texto) {
        if (Enlaces.Aviso) Enlaces.Aviso(texto);
    };
    eventlog::write("recoge", {{"que", NombreRecogida(tipo)}, {"tipo", tipo}});
    if (tipo == PuntoMunicion) {
        Recargar(-1, 0, 2);
        SumarGranada();
        aviso("REABASTECIDO  ·  +MUNICIÓN  +1 GRANADA");
        Sonidos::Sonar(Sonidos::Recoger, 0.7f);
        return;
    }
    if (tipo == PuntoBotiquin) {
        // Online the server's values arrive through Sincronizar.
        if (!EnLinea()) Escudo = Vida = VidaMax;
        recargandoEscudo = false;
        Curado = 1.0f;
        aviso("BOTIQUÍN APLICADO  ·  SALUD 100%");
        Sonidos::Sonar(Sonidos::EscudoRecarga, 0.9f, 1.3f);
        Sonidos::Sonar(Sonidos::Recoger, 0.6f);
        return;
    }
    const DefArma& def = DefArma::De(tipo);
    size_t actual = ArmaActual == 1 ? 1 : 0, otra = 1 - actual;
    // A weapon of a kind already carried adds two magazines to that slot instead.
    auto sumar = [&def](std::optional<::ArmaEnMano>& a) {
        if (!a || a->Def->Tipo != def.Tipo) return false;
        a->Reserva = std::min(def.ReservaMax, a->Reserva + 2 * def.Cargador);
        return true;
    };
    if (!Armas[otra]) {
        Armas[otra].emplace(def);
        Armas[otra]->Modelo = &ManosConArma(def);
        CambiarA(static_cast<int>(otra), false);
    } else if (!sumar(Armas[actual]) && !sumar(Armas[otra])) {
        if (Object* m = Armas[actual]->Modelo.get()) Scene::destroy(*m);
        Armas[actual].emplace(def);
        Armas[actual]->Modelo = &ManosConArma(def);
        CambiarA(static_cast<int>(actual), false);
    }
    aviso("Arma equipada: " + def.Nombre);
    Sonidos::Sonar(Sonidos::Recoger, 0.7f);
}

void Jugador::TomarArma(PuntoArma& p) {
    // Online the server decides and answers with "arma".
    if (EnLinea()) {
        if (Informes().PedirArma) Informes().PedirArma(p.Indice);
        return;
    }
    p.Disponible = false;
    p.VuelveEn = Time::now() + 25.0f;
    RecibirArma(p.Tipo);
}

// --- The weapon step ---

void Jugador::ManejarArmas(float dt) {
    ::ArmaEnMano* a = ArmaEnMano();
    if (!a) return;
    float ahora = Time::now();

    // 1. Taking what a weapon point offers.
    if (mando.Tomar)
        if (PuntoArma* p = ArmaCerca.get()) {
            TomarArma(*p);
            return;
        }

    // 2. Switching to the other slot.
    if (mando.CambiarArma) {
        int otro = 1 - ArmaActual;
        if (Armas[static_cast<size_t>(otro)]) CambiarA(otro, true);
        return;
    }

    const DefArma& def = *a->Def;
    Object* modelo = a->Modelo.get();

    // 3. Melee: the strike button, or the trigger with the bat.
    if (mando.Golpe || (def.CuerpoACuerpo() && mando.DisparoPulsado)) Golpear(*a);

    // 4. Aiming: never with the bat or the minigun; the aim button toggles it.
    if (def.Tipo == TipoArma::Bate || def.Tipo == TipoArma::Minigun) {
        Apuntando = false;
    } else if (mando.Mira) {
        Apuntando = !Apuntando;
        Sonidos::Sonar(Sonidos::Vacio, 0.3f, 1.6f);
    }

    // 5. A reload in progress turns the weapon aside and ends this frame's handling.
    if (a->Recargando) {
        Apuntando = false;
        float p = std::clamp(1.0f - (a->FinRecarga - ahora) / def.TiempoRecarga, 0.0f, 1.0f);
        float w = std::sin(p * math::kPi);
        if (modelo) {
            modelo->transform().setLocalRotation(math::euler(28.0f * w, -10.0f * w, -32.0f * w));
            modelo->transform().setLocalPosition(vec3(0.0f, -0.06f * w, 0.0f));
        }
        if (ahora >= a->FinRecarga) {
            a->Recargando = false;
            int n = std::min(def.Cargador - a->EnCargador, a->Reserva);
            a->EnCargador += n;
            a->Reserva -= n;
            if (modelo) modelo->transform().setLocalRotation(kSinGiro);
            Sonidos::Sonar(Sonidos::RecargaFin, 0.5f, 1.25f);
        }
        return;
    }

    // 6.1 Reload start: asked for, or forced by an empty magazine once the shot interval has passed.
    if ((mando.Recargar || a->EnCargador <= 0) && a->EnCargador < def.Cargador && a->Reserva > 0 &&
        ahora >= a->Proximo) {
        a->Recargando = true;
        a->FinRecarga = ahora + def.TiempoRecarga;
        if (CuerpoEnlazado.Accion) CuerpoEnlazado.Accion("recargar", Agachado);
        if (Informes().Accion) Informes().Accion("recargar");
        Sonidos::Sonar(def.Tipo == TipoArma::Escopeta ? Sonidos::RecargaEscopeta : Sonidos::Recarga, 0.7f);
        return;
    }

    // 6.2 Trigger: held for automatic weapons, pressed for the others; never the bat, nor just after a strike.
    bool gatillo = def.Automatica ? (mando.Disparando || mando.DisparoPulsado) : mando.DisparoPulsado;
    if (def.CuerpoACuerpo() || ahora - golpeInicio < 0.45f) gatillo = false;

    // 6.3 Aim test for the crosshair: the line of sight rests on an alien or a rival.
    ApuntandoEnemigo = false;
    if (Cam) {
        Hit h;
        if (Physics::raycast(Cam->transform().position(), Cam->transform().forward(), def.Alcance, h, mascaraDisparo) &&
            h.object)
            if (::Blanco* b = h.object->getInParent<::Blanco>()) {
                ClaseBlanco c = b->Clase();
                ApuntandoEnemigo = b->Vivo() && (c == ClaseBlanco::Enemigo || c == ClaseBlanco::Prueba ||
                                                 (c == ClaseBlanco::Remoto && EsRival(b)));
            }
    }

    // 6.4 Fire: an empty magazine only clicks, and the rest of the frame's handling is skipped.
    if (gatillo && ahora >= a->Proximo) {
        a->Proximo = ahora + def.Cadencia;
        if (a->EnCargador <= 0) {
            Sonidos::Sonar(Sonidos::Vacio, 0.6f);
            return;
        }
        a->EnCargador -= 1;
        Disparar(*a);
    }

    // 6.5-6.6 Pump and bolt after a shotgun or sniper shot; otherwise the model eases back to rest.
    float e = ahora - (a->Proximo - def.Cadencia);
    bool cerrojo =
        (def.Tipo == TipoArma::Escopeta || def.Tipo == TipoArma::Francotirador) && e > 0.25f && e < def.Cadencia;
    if (modelo) {
        Transform& t = modelo->transform();
        if (cerrojo) {
            float u = std::clamp((e - 0.25f) / (def.Cadencia - 0.25f), 0.0f, 1.0f);
            float w = std::sin(u * math::kPi);
            t.setLocalPosition(vec3(0.0f, -0.03f * w, -0.07f * w));
            t.setLocalRotation(def.Tipo == TipoArma::Francotirador ? math::euler(0.0f, 0.0f, -25.0f * w) : kSinGiro);
        } else {
            t.setLocalPosition(t.localPosition() * (1.0f - std::clamp(14.0f * dt, 0.0f, 1.0f)));
            t.setLocalRotation(math::slerp(t.localRotation(), kSinGiro, 14.0f * dt));
        }
    }

    // 7. Melee progress.
    ProcesarGolpe(*a, dt);

    // 8. Grenade.
    if (mando.Granada && Granadas > 0) LanzarGranada();
}

// --- The shot ---

vec3 Jugador::Boca() const {
    const ::ArmaEnMano* a = ArmaEnMano();
    Object* c = a ? a->Modelo.get() : nullptr;
    if (!c) return Cam ? Cam->transform().position() : transform().position();
    // The weapon model inside the container has its muzzle at its origin.
    for (Transform* hijo : c->transform().children())
        if (hijo->object().name() == a->Def->Modelo) return hijo->position() + hijo->forward() * 0.02f;
    return c->transform().position();
}

void Jugador::Disparar(::ArmaEnMano& a) {
    const DefArma& def = *a.Def;
    const int tipo = Tipo(def.Tipo);
    float ahora = Time::now();
    Random& azar = Random::global();
    eventlog::write("disparo", {{"arma", tipo}, {"balas", a.EnCargador}});

    // 1. The body's firing motion and the sound.
    if (CuerpoEnlazado.Disparo) CuerpoEnlazado.Disparo();
    Sonidos::Sonar(Sonidos::DeArma(def.Tipo), 0.6f, azar.range(0.96f, 1.04f));

    // 2. The muzzle of the first-person weapon, or in third person the one of the body's weapon.
    vec3 boca = Boca();
    bool bocaDelCuerpo = false;
    if (TerceraActiva() && CuerpoEnlazado.Boca)
        if (std::optional<vec3> b = CuerpoEnlazado.Boca()) {
            boca = *b;
            bocaDelCuerpo = true;
        }
    Object* contenedor = a.Modelo.get();
    Transform* arma = nullptr;
    if (contenedor)
        for (Transform* hijo : contenedor->transform().children())
            if (hijo->object().name() == def.Modelo) arma = hijo;

    // 3. Flash and its light.
    finFogonazo = ahora + 0.05f;
    if (Object* f = fogonazo.get()) {
        f->transform().setPosition(boca);
        f->transform().setLocalScale(vec3(def.Tipo == TipoArma::Pistola ? 0.18f : 0.32f));
    }
    if (luzFogonazo) luzFogonazo->transform().setPosition(boca);

    // 4. The model kicks back (it eases home in the weapon step).
    if (contenedor)
        contenedor->transform().setLocalPosition(def.Retroceso > 2.0f ? vec3(0.0f, 0.01f, -0.1f)
                                                                      : vec3(0.0f, 0.01f, -0.05f));

    // 5. Recoil lifts the view and shakes it.
    Patear(def.Retroceso * azar.range(0.6f, 1.0f) * (Agachado ? 0.7f : 1.0f));
    temblor = std::max(temblor, def.Retroceso * 0.06f);

    vec3 ojo = Cam ? Cam->transform().position() : transform().position() + vec3(0.0f, altoCam, 0.0f);
    vec3 frente = Cam ? Cam->transform().forward() : transform().forward();

    // 6. The rocket launcher aims with one ray that ignores triggers and launches a rocket at what it found.
    if (def.Tipo == TipoArma::Cohete) {
        Hit h;
        vec3 destino = ojo + frente * def.Alcance;
        if (Physics::raycast(ojo, frente, def.Alcance, h, mascaraDisparo, Triggers::Ignore))
            destino = h.point - frente * 0.1f;
        Cohete::Lanzar(boca, destino, true);
        if (Informes().Disparo) Informes().Disparo(tipo, boca, destino);
        return;
    }

    // 7. A casing from the ejection port of the first-person weapon.
    if (arma && !bocaDelCuerpo) {
        vec3 f = arma->forward(), arriba = arma->up(), derecha = arma->right();
        vec3 p = boca - f * (def.Tipo == TipoArma::Pistola ? 0.08f : 0.35f) + arriba * 0.04f;
        vec3 v = derecha * azar.range(1.5f, 2.5f) + arriba * azar.range(1.5f, 2.5f);
        Efectos::Casquillo(p, v, def.Tipo == TipoArma::Escopeta);
    }

    // 8. Spread.
    float cono = Telescopica() ? 0.05f : def.Dispersion * (Apuntando ? 0.3f : 1.0f) * (Agachado ? 0.55f : 1.0f);

    // 9. Aim assistance for single-ray weapons from the hip: toward the nearest target point within 4.5°.
    vec3 base = frente;
    if (def.Perdigones == 1 && !Apuntando) {
        std::vector<vec3> puntos = Informes().Blancos ? Informes().Blancos() : std::vector<vec3>{};
        for (const ::Blanco* b : ::Blanco::Todos())
            if (b->Clase() == ClaseBlanco::Prueba && b->Vivo()) puntos.push_back(b->Centro());
        float mejor = 4.5f;
        std::optional<vec3> elegido;
        for (vec3 q : puntos) {
            vec3 hacia = q - ojo;
            float d = glm::length(hacia);
            if (d <= 0.0f || d >= def.Alcance) continue;
            float angulo = math::angleBetween(frente, hacia);
            if (angulo < mejor) {
                mejor = angulo;
                elegido = hacia / d;
            }
        }
        if (elegido)
            base = math::slerp(quat(1.0f, 0.0f, 0.0f, 0.0f), math::fromToRotation(frente, *elegido), 0.7f) * frente;
    }

    // 10. The rays: damage summed per victim, crates hit ray by ray, sparks on scenery.
    struct Suma {
        float Dano = 0.0f;
        bool Cabeza = false;
        vec3 Punto{0.0f};
    };
    std::vector<std::pair<::Blanco*, Suma>> victimas;
    vec3 primerFin = ojo + base * def.Alcance;
    for (int i = 0; i < def.Perdigones; i++) {
        vec3 dir = math::angleAxis(azar.range(0.0f, cono), azar.onUnitSphere()) * base;
        vec3 fin = ojo + dir * def.Alcance;
        Hit h;
        if (Physics::raycast(ojo, dir, def.Alcance, h, mascaraDisparo)) {
            fin = h.point;
            float dano = def.Dano * Danos::FactorDistancia(def.Tipo, h.distance);
            ::Blanco* b = h.object ? ::Blanco::De(*h.object) : nullptr;
            if (b && b->Vivo() && b->Clase() == ClaseBlanco::Caja) {
                ::Blanco::Herir(*b, dano, h.point, tipo, false);
            } else if (b && b->Vivo()) {
                float cabeza = b->AlturaCabeza();
                bool enCabeza = cabeza > 0.0f && h.point.y - b->Base().y > cabeza;
                if (enCabeza) dano *= Danos::FactorCabeza(def.Tipo);
                auto it = std::find_if(victimas.begin(), victimas.end(), [b](const auto& v) { return v.first == b; });
                if (it == victimas.end()) it = victimas.insert(victimas.end(), {b, Suma{}});
                it->second.Dano += dano;
                it->second.Cabeza = it->second.Cabeza || enCabeza;
                it->second.Punto = h.point;
                if (b->Clase() == ClaseBlanco::Vehiculo && i % 2 == 0)
                    Efectos::Chispas(h.point, h.normal, vec4(1.0f, 0.8f, 0.45f, 1.0f), 4);
            } else if (i % 2 == 0) {
                Efectos::Chispas(h.point, h.normal, vec4(0.95f, 0.85f, 0.6f, 1.0f), 3);
            }
        }
        if (i == 0) primerFin = fin;
        if (i < 3) Efectos::Trazador(boca, fin, vec4(1.0f, 0.88f, 0.55f, 0.85f));
    }

    // 11. One report per victim, each showing the hit marker.
    for (auto& [b, s] : victimas) {
        ::Blanco::Herir(*b, s.Dano, s.Punto, tipo, s.Cabeza);
        MarcaImpacto = 1.0f;
    }

    // 12. The others see the shot.
    if (Informes().Disparo) Informes().Disparo(tipo, boca, primerFin);

    // 13. The scope closes after a sniper shot.
    if (def.Tipo == TipoArma::Francotirador) Apuntando = false;
}

// --- Melee ---

void Jugador::Golpear(::ArmaEnMano& a) {
    float ahora = Time::now();
    if (a.Recargando || ahora - golpeInicio < 0.9f) return;
    golpeInicio = ahora;
    if (CuerpoEnlazado.Accion) CuerpoEnlazado.Accion("golpe", false);
    if (Informes().Accion) Informes().Accion("golpe");
    golpeAplicado = false;
    bool bate = a.Def->CuerpoACuerpo();
    golpeArma = bate ? Tipo(TipoArma::Bate) : Tipo(TipoArma::Culata);
    Apuntando = false;
    ::Blanco* b = Blanco(3.4f, 40.0f);
    golpeBlanco = b ? dynamic_cast<Component*>(b) : nullptr;
    Sonidos::Sonar(Sonidos::Lanzar, 1.0f, bate ? 0.7f : 1.05f);
    Patear(1.2f);
}

void Jugador::ProcesarGolpe(::ArmaEnMano& a, float dt) {
    float t = Time::now() - golpeInicio;
    if (t > 0.5f) return;

    // The lunge and the turn toward the victim chosen at the start, during the first 0.15 s.
    ::Blanco* b = golpeBlanco ? dynamic_cast<::Blanco*>(golpeBlanco.get()) : nullptr;
    if (t < 0.15f && b) {
        vec3 hacia = CentroDe(*b) - transform().position();
        hacia.y = 0.0f;
        float d = glm::length(hacia);
        if (d > 1.3f && cc) cc->move(hacia / d * std::min(d - 1.3f, 24.0f * dt) + vec3(0.0f, -0.5f * dt, 0.0f));
        if (d * d > 0.01f) {
            float objetivo = std::atan2(hacia.x, hacia.z) * math::kRad2Deg;
            Yaw = math::moveTowardsAngle(Yaw, objetivo, 500.0f * dt);
            transform().setRotation(math::euler(0.0f, Yaw, 0.0f));
        }
    }

    // The swing: in fast, held, then back.
    float s = Suave((t - 0.14f) / 0.3f);
    float k = std::clamp(t / 0.07f, 0.0f, 1.0f) * (1.0f - s);
    if (Object* m = a.Modelo.get()) {
        Transform& tr = m->transform();
        if (golpeArma == Tipo(TipoArma::Bate)) {
            float giro = 70.0f - 150.0f * Suave(t / 0.2f);
            tr.setLocalRotation(math::euler(15.0f * k, (1.0f - s) * giro, 35.0f * k));
            tr.setLocalPosition(k * vec3(-0.18f, 0.06f, 0.12f));
        } else {
            tr.setLocalRotation(math::euler(k * vec3(-18.0f, -58.0f, 38.0f)));
            tr.setLocalPosition(k * vec3(-0.24f, 0.09f, 0.2f));
        }
    }
    if (t > 0.08f && !golpeAplicado) AplicarGolpe();
}

void Jugador::AplicarGolpe() {
    golpeAplicado = true;
    vec3 ojo = Cam ? Cam->transform().position() : transform().position();
    // The victim chosen at the start if it is still there and in reach, else whoever is there now.
    ::Blanco* b = golpeBlanco ? dynamic_cast<::Blanco*>(golpeBlanco.get()) : nullptr;
    if (b && (!b->Vivo() || glm::distance(CentroDe(*b), ojo) > 2.7f)) b = nullptr;
    if (!b) b = Blanco(2.6f, 55.0f);
    if (!b) return;

    bool asesinato = Danos::EsAsesinato(FrenteDe(*b), transform().position() - b->Base());
    float dano = Danos::DanoGolpe(golpeArma, asesinato);
    bool bate = golpeArma == Tipo(TipoArma::Bate);
    MarcaImpacto = 1.0f;
    Temblar(asesinato ? 0.7f : 0.45f);
    fovActual -= asesinato ? 9.0f : 6.0f;
    Sonidos::Sonar(Sonidos::GolpeSeco, 1.0f, bate ? 0.85f : 1.0f);
    if (asesinato) {
        if (Informes().Grande) Informes().Grande("¡ASESINATO!", 1.2f);
        Sonidos::Sonar(Sonidos::Baja, 0.7f, 0.8f);
    }
    // An alien's report names the melee kind instead of the weapon in hand for the length of the call.
    bool enemigo = b->Clase() == ClaseBlanco::Enemigo;
    if (enemigo && Informes().ArmaGolpe) Informes().ArmaGolpe(golpeArma);
    ::Blanco::Herir(*b, dano, CentroDe(*b), golpeArma, asesinato);
    if (enemigo && Informes().ArmaGolpe) Informes().ArmaGolpe(-1);
}

// --- Grenades ---

void Jugador::LanzarGranada() {
    Granadas -= 1;
    vec3 ojo = Cam ? Cam->transform().position() : transform().position();
    vec3 frente = Cam ? Cam->transform().forward() : transform().forward();
    vec3 inicio = ojo + frente * 0.6f;
    vec3 vel = frente * 17.0f + math::kUp * 4.5f;
    Granada::Lanzar(inicio, vel, true);
    if (CuerpoEnlazado.Accion) CuerpoEnlazado.Accion("granada", false);
    if (Informes().Granada) Informes().Granada(inicio, vel);
    Sonidos::Sonar(Sonidos::Lanzar, 0.8f);
}

// --- Nearby points ---

void Jugador::PuntosCercanos() {
    // 1. The last offered point in list order within reach: 1.9 m for a kit, 2.2 m for anything else.
    ArmaCerca.reset();
    BotiquinCerca.reset();
    std::vector<Ref<PuntoArma>>* lista =
        Informes().Puntos ? Informes().Puntos() : (Mundo::I ? &Mundo::I->PuntosArma : nullptr);
    vec3 yo = transform().position();
    if (lista)
        for (const Ref<PuntoArma>& ref : *lista) {
            PuntoArma* p = ref.get();
            if (!p || !p->Disponible || !p->object().activeInHierarchy()) continue;
            float d = glm::distance(yo, p->transform().position());
            if (p->Tipo == PuntoArma::Botiquin) {
                if (d < 1.9f) BotiquinCerca = p;
            } else if (d < 2.2f) {
                ArmaCerca = p;
            }
        }

    // 2. A kit is used by itself when it would heal.
    float ahora = Time::now();
    if (PuntoArma* k = BotiquinCerca.get())
        if ((Vida < VidaMax || Escudo < EscudoMax) && ahora >= proximoBotiquin) {
            proximoBotiquin = ahora + 0.6f;
            TomarArma(*k);
        }
}

// --- Damage ---

void Jugador::Recibir(float dano, vec3 desde, int arma) {
    // 1. Nothing while dead or outside play; a damage that is no number or heals is not damage.
    if (!Vivo() || (Informes().Jugando && !Informes().Jugando())) return;
    if (!std::isfinite(dano) || dano <= 0.0f) return;

    // 2. Online the server applies it; the hit only shows here.
    if (EnLinea()) {
        if (Informes().Dano) Informes().Dano(dano, desde, arma);
        if (!EnVehiculo()) EfectoGolpe(desde, Escudo > 0.0f && Escudo - dano <= 0.0f);
        eventlog::write("dano", {{"dano", dano}, {"vida", Vida}, {"escudo", Escudo}, {"arma", arma}});
        return;
    }

    // 3. Offline: the shield first, the rest to health.
    UltimoDano = Time::now();
    recargandoEscudo = false;
    Danos::Reparto r = Danos::Repartir(Escudo, Vida, dano);
    Escudo = r.Escudo;
    Vida = std::max(0.0f, r.Vida);
    EfectoGolpe(desde, r.Roto);
    eventlog::write("dano", {{"dano", dano}, {"vida", Vida}, {"escudo", Escudo}, {"arma", arma}});
    if (Vida <= 0.0f) {
        // Offline only aliens' plasma and the player's own blasts hurt: the feed calls both a fall in combat.
        eventlog::write("muerte", {{"victima", "jugador"}, {"asesino", "hostil"}, {"arma", arma}});
        if (Informes().Derrota) Informes().Derrota();
    }
}

void Jugador::EfectoGolpe(vec3 desde, bool escudoRoto) {
    UltimoDano = Time::now();
    DireccionUltimoGolpe = desde - transform().position();
    if (CuerpoEnlazado.Impacto) CuerpoEnlazado.Impacto(desde);
    if (escudoRoto) Sonidos::Sonar(Sonidos::EscudoRoto, 0.8f);
    GolpeVisible = std::min(1.0f, GolpeVisible + (Escudo > 0.0f ? 0.25f : 0.55f));
    Temblar(0.4f);
}

void Jugador::Escudos(float dt) {
    if (EnLinea()) return;
    float desde = Time::now() - UltimoDano;
    // The shield comes back 4 s after the last hit, at 45 a second; the regeneration is heard once.
    if (desde > 4.0f && Escudo < EscudoMax) {
        if (!recargandoEscudo) {
            recargandoEscudo = true;
            Sonidos::Sonar(Sonidos::EscudoRecarga, 0.6f);
        }
        Escudo = std::min(EscudoMax, Escudo + 45.0f * dt);
    }
    if (Escudo >= EscudoMax) recargandoEscudo = false;
    // Health follows a full shield after 6 s, at 10 a second.
    if (Escudo >= EscudoMax && desde > 6.0f) Vida = std::min(VidaMax, Vida + 10.0f * dt);
}

// --- Targeting ---

::Blanco* Jugador::Blanco(float alcance, float cono) const {
    if (!Cam) return nullptr;
    vec3 ojo = Cam->transform().position(), frente = Cam->transform().forward();
    ::Blanco* mejor = nullptr;
    float limite = alcance;
    // Aliens (and the test range's targets) first, then players; each accepted one shortens the search.
    for (int pasada = 0; pasada < 2; pasada++)
        for (::Blanco* b : ::Blanco::Todos()) {
            ClaseBlanco c = b->Clase();
            bool deEstaPasada =
                pasada == 0 ? (c == ClaseBlanco::Enemigo || c == ClaseBlanco::Prueba) : c == ClaseBlanco::Remoto;
            if (!deEstaPasada || !b->Vivo() || b->EnAvion() || !b->Rival()) continue;
            vec3 hacia = CentroDe(*b) - ojo;
            float d = glm::length(hacia);
            if (d > limite || math::angleBetween(frente, hacia) > cono) continue;
            mejor = b;
            limite = d;
        }
    return mejor;
}

vec3 Jugador::CentroDe(const ::Blanco& b) {
    return b.Centro();
}

vec3 Jugador::FrenteDe(const ::Blanco& b) {
    return b.Frente();
}

bool Jugador::EsRival(const ::Blanco* b) {
    return b && b->Rival();
}

// --- Muzzle flash ---

void Jugador::Fogonazos() {
    bool luce = Time::now() < finFogonazo;
    if (luzFogonazo) luzFogonazo->intensity = luce ? 3.5f : 0.0f;
    Object* f = fogonazo.get();
    if (!f) return;
    f->setActive(luce && !Telescopica());
    if (luce && Cam) {
        vec3 delante = Cam->transform().forward();
        f->transform().setRotation(math::lookRotation(delante) *
                                   math::euler(0.0f, 0.0f, Random::global().range(0.0f, 360.0f)));
    }
}
