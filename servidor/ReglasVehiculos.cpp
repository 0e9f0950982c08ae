// The rules of vehicles: one at each of the valley's vehicle points, in creation order (the number the
// clients name them by). A person asks for a vehicle ("auto") and gets it when it is free, whole and within
// reach; the driver's own position moves it, the yaw it sends while seated ("vy") turns it. Hits ("golpeVeh")
// are checked against the weapon's most damage and reach; below a quarter of its health a vehicle burns, and
// burnt out it explodes ("vexplota"), hurting whoever stands close, and comes back at its point 25 s later
// ("vrevive"). A run-over report counts only from a driver moving fast enough, with the victim beside the
// vehicle. Bots in the free-for-all modes and battle royale walk to a vehicle near them now and then and drive
// it across the valley.
//
// Sections: state, messages, tick, bots.
#include "servidor/ReglasVehiculos.h"

#include "reglas/Combate.h"
#include "reglas/EscrituraServidor.h"
#include "reglas/Limites.h"
#include "servidor/Mapa.h"
#include "servidor/Sala_local.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace servidor {

namespace {

float Horizontal(vec3 a, vec3 b) {
    vec2 d(a.x - b.x, a.z - b.z);
    return std::sqrt(d.x * d.x + d.y * d.y);
}

} // namespace

// --- State ---

ReglasVehiculos::ReglasVehiculos(bool botsAlVolante) : conBots(botsAlVolante) {}

void ReglasVehiculos::Iniciar(Sala& sala) {
    autos.clear();
    const Mapa& mapa = sala.ElMapa();
    for (const PuntosMundo::PuntoVehiculo& p : mapa.PuntosVehiculo()) {
        if (autos.size() >= Limites::MaxVehiculos) break;
        Auto a;
        a.Tipo = p.Tipo;
        a.Inicio = mapa.Suelo(p.X, p.Z);
        a.YawInicio = p.Giro;
        a.Posicion = a.Anterior = a.Inicio;
        a.Yaw = a.YawInicio;
        autos.push_back(a);
    }
}

void ReglasVehiculos::Salido(Sala& sala, int id) {
    for (size_t k = 0; k < autos.size(); k++)
        if (autos[k].Conductor == id) Soltar(sala, static_cast<int>(k));
    bots.erase(id);
}

int ReglasVehiculos::DeConductor(int id) const {
    for (size_t k = 0; k < autos.size(); k++)
        if (autos[k].Conductor == id) return static_cast<int>(k);
    return -1;
}

void ReglasVehiculos::Soltar(Sala& sala, int k) {
    Auto& a = autos[static_cast<size_t>(k)];
    if (a.Conductor == -1) return;
    bots.erase(a.Conductor);
    a.Conductor = -1;
    a.Velocidad = 0.0f;
    sala.Hacia().Todos(MsgServidor::Auto("auto", k, -1, a.Posicion, a.Yaw));
}

bool ReglasVehiculos::Tomar(Sala& sala, Sala::Jugador& j, int k) {
    if (k < 0 || k >= static_cast<int>(autos.size())) return false;
    Auto& a = autos[static_cast<size_t>(k)];
    if (!j.Vivo || a.Dano == 2 || a.Conductor != -1 || Horizontal(j.Posicion, a.Posicion) > AlcanceSubir) return false;
    if (int antes = DeConductor(j.Id); antes >= 0) Soltar(sala, antes);
    a.Conductor = j.Id;
    a.Anterior = a.Posicion;
    a.Velocidad = 0.0f;
    sala.Hacia().Todos(MsgServidor::Auto("auto", k, j.Id, a.Posicion, a.Yaw));
    return true;
}

// --- Messages ---

bool ReglasVehiculos::Recibir(Sala& sala, Sala::Jugador& j, const MsgCliente::MensajeCliente& m) {
    using namespace MsgCliente;
    if (const auto* x = std::get_if<CliAuto>(&m)) {
        if (x->k == -1) {
            if (int k = DeConductor(j.Id); k >= 0) Soltar(sala, k);
        } else if (!Tomar(sala, j, x->k)) {
            sala.Contar().Ignorados++;
        }
        return true;
    }
    if (const auto* x = std::get_if<CliEstado>(&m)) {
        // The room moves the player; the seat's yaw turns the vehicle.
        if (int k = DeConductor(j.Id); k >= 0 && x->vy && std::isfinite(*x->vy))
            autos[static_cast<size_t>(k)].Yaw = *x->vy;
        return false;
    }
    if (const auto* x = std::get_if<CliGolpeVehiculo>(&m)) {
        Golpe(sala, j, *x);
        return true;
    }
    if (const auto* x = std::get_if<CliAtropello>(&m)) {
        if (x->vip) return false; // the escorted person belongs to the escort's rules
        Atropello(sala, j, *x);
        return true;
    }
    return false;
}

void ReglasVehiculos::Golpe(Sala& sala, Sala::Jugador& j, const MsgCliente::CliGolpeVehiculo& m) {
    bool valido = j.Vivo && !sala.EntreRondas() && m.k >= 0 && m.k < static_cast<int>(autos.size()) && m.d > 0.0f &&
                  m.d <= Combate::DanoMaximo(m.a) + 0.01f;
    if (valido) {
        const Auto& a = autos[static_cast<size_t>(m.k)];
        valido = a.Dano != 2 && a.Conductor != j.Id &&
                 glm::distance(j.Posicion, a.Posicion) <= Combate::AlcanceMaximo(m.a) + Sala::HolguraAlcance;
    }
    if (!valido) {
        sala.Contar().GolpesDescartados++;
        return;
    }
    Danar(sala, m.k, m.d, j.Id);
}

void ReglasVehiculos::Danar(Sala& sala, int k, float dano, int atacante) {
    Auto& a = autos[static_cast<size_t>(k)];
    if (a.Dano == 2) return;
    a.Vida = std::max(0.0f, a.Vida - dano);
    a.Atacante = atacante;
    if (a.Vida <= 0.0f)
        Explotar(sala, k);
    else if (a.Vida < UmbralFuego)
        a.Dano = 1;
}

void ReglasVehiculos::Atropello(Sala& sala, Sala::Jugador& j, const MsgCliente::CliAtropello& m) {
    // The driver's own vehicle, moving fast enough, with the victim beside it.
    int k = DeConductor(j.Id);
    bool valido =
        j.Vivo && !sala.EntreRondas() && k >= 0 && autos[static_cast<size_t>(k)].Velocidad >= VelocidadAtropello;
    if (valido && m.v) {
        Sala::Jugador* victima = sala.Buscar(*m.v);
        const Auto& a = autos[static_cast<size_t>(k)];
        valido = victima && victima->Vivo && victima->Id != j.Id && sala.Enemigos(j, *victima) &&
                 DeConductor(victima->Id) < 0 && Horizontal(victima->Posicion, a.Posicion) <= AlcanceAtropello;
        if (valido) {
            sala.Danar(*victima, Combate::DanoMaximo(Tipo(TipoArma::Atropello)), j.Id, Tipo(TipoArma::Atropello), false,
                       a.Posicion);
            return;
        }
    } else if (valido && m.e) {
        // Aliens are the room's own: the report goes through its alien hit check (weapon, damage and reach).
        sala.Recibir(j.Id, std::string(R"({"t":"golpeE","e":)") + std::to_string(*m.e) + R"(,"d":)" +
                               std::to_string(static_cast<int>(Combate::DanoMaximo(Tipo(TipoArma::Atropello)))) +
                               R"(,"a":)" + std::to_string(Tipo(TipoArma::Atropello)) + "}");
        return;
    }
    sala.Contar().GolpesDescartados++;
}

// --- Tick ---

void ReglasVehiculos::Explotar(Sala& sala, int k) {
    Auto& a = autos[static_cast<size_t>(k)];
    a.Dano = 2;
    a.Vida = 0.0f;
    a.VuelveEn = sala.Reloj() + EsperaVuelta;
    int conductor = a.Conductor;
    if (conductor != -1) Soltar(sala, k);
    sala.Hacia().Todos(MsgServidor::Auto("vexplota", k, -1, a.Posicion, a.Yaw));
    // The blast: the driver dies, whoever stands close is hurt.
    for (const auto& p : sala.Lista()) {
        if (!p->Vivo) continue;
        float d = glm::distance(p->Posicion, a.Posicion);
        float dano = p->Id == conductor   ? Combate::DanoMaximo(Combate::ExplosionVehiculo)
                     : d < RadioExplosion ? (1.0f - d / RadioExplosion) * DanoExplosion
                                          : 0.0f;
        if (dano <= 0.0f) continue;
        int atacante = a.Atacante != p->Id && sala.Buscar(a.Atacante) ? a.Atacante : -1;
        sala.Danar(*p, dano, atacante, Combate::ExplosionVehiculo, false, a.Posicion);
    }
}

void ReglasVehiculos::Paso(Sala& sala, float dt) {
    float reloj = sala.Reloj();
    for (size_t i = 0; i < autos.size(); i++) {
        int k = static_cast<int>(i);
        Auto& a = autos[i];
        // 1. A driven vehicle is where its driver is; a dead or lost driver lets it go.
        if (a.Conductor != -1) {
            Sala::Jugador* c = sala.Buscar(a.Conductor);
            if (!c || !c->Vivo) {
                Soltar(sala, k);
            } else if (dt > 0.0f) {
                a.Posicion = c->Posicion;
                float v = Horizontal(a.Posicion, a.Anterior) / dt;
                a.Velocidad += (v - a.Velocidad) * std::clamp(dt * 8.0f, 0.0f, 1.0f);
                a.Anterior = a.Posicion;
            }
        }
        // 2. Burning down to the explosion.
        if (a.Dano == 1) {
            a.Vida -= RitmoFuego * dt;
            if (a.Vida <= 0.0f) Explotar(sala, k);
        }
        // 3. A wreck comes back at its point.
        if (a.Dano == 2 && a.VuelveEn >= 0.0f && reloj >= a.VuelveEn) Revivir(sala, k);
    }
}

void ReglasVehiculos::Revivir(Sala& sala, int k) {
    Auto& a = autos[static_cast<size_t>(k)];
    a.Conductor = -1;
    a.Vida = 100.0f;
    a.Dano = 0;
    a.VuelveEn = -1.0f;
    a.Posicion = a.Anterior = a.Inicio;
    a.Yaw = a.YawInicio;
    a.Velocidad = 0.0f;
    a.Atacante = -1;
    sala.Hacia().Todos(MsgServidor::Auto("vrevive", k, -1, a.Posicion, a.Yaw));
}

void ReglasVehiculos::NuevaRonda(Sala& sala) {
    for (size_t k = 0; k < autos.size(); k++) {
        Auto& a = autos[k];
        if (a.Conductor != -1) Soltar(sala, static_cast<int>(k));
        if (a.Dano == 2 || a.Posicion != a.Inicio || a.Vida < 100.0f) Revivir(sala, static_cast<int>(k));
    }
    bots.clear();
}

void ReglasVehiculos::Estado(const Sala&, MsgServidor::Instantanea& s) {
    veh.resize(autos.size());
    vv.resize(autos.size());
    for (size_t k = 0; k < autos.size(); k++) {
        veh[k] = {autos[k].Posicion, autos[k].Yaw, autos[k].Conductor};
        vv[k] = {std::ceil(autos[k].Vida), autos[k].Dano};
    }
    s.Vehiculos = veh;
    s.DanosVehiculos = vv;
}

// --- Bots ---

bool ReglasVehiculos::PensarBot(Sala& sala, Sala::Jugador& b, float dt) {
    if (!conBots || !b.Vivo) return false;
    float reloj = sala.Reloj();
    int k = DeConductor(b.Id);
    auto it = bots.find(b.Id);

    // 1. On foot, while only exploring: now and then a free vehicle not far off becomes where it walks (the
    //    room's brain takes it there), unless it is on its way to a weapon; within reach it gets in. A fight,
    //    the vehicle taken or burnt, or a walk that takes too long call it off.
    if (k < 0) {
        if (b.Mente.Estado != Intencion::Explorar) {
            if (it != bots.end()) it->second.Hacia = -1;
            return false;
        }
        // A bot just in the room looks about first: its first look for a vehicle comes a while later.
        auto [entrada, nuevo] = bots.try_emplace(b.Id);
        Manejo& m = entrada->second;
        if (nuevo) m.ProximoIntento = reloj + EsperaBot;
        if (m.Hacia >= 0) {
            const Auto& a = autos[static_cast<size_t>(m.Hacia)];
            if (a.Dano != 0 || a.Conductor != -1 || reloj > m.Llegar) {
                m.Hacia = -1;
                m.ProximoIntento = reloj + 20.0f;
                return false;
            }
            if (Horizontal(a.Posicion, b.Posicion) <= AlcanceSubir - 1.0f) return SubirBot(sala, b, m.Hacia);
            b.Mente.Destino = a.Posicion;
            b.Mente.PuntoElegido = -1;
            return false;
        }
        if (reloj < m.ProximoIntento) return false;
        m.ProximoIntento = reloj + 10.0f;
        int cerca = -1;
        float mejor = BuscaBot;
        for (size_t i = 0; i < autos.size(); i++) {
            const Auto& a = autos[i];
            float d = Horizontal(a.Posicion, b.Posicion);
            if (a.Dano == 0 && a.Conductor == -1 && d < mejor) {
                mejor = d;
                cerca = static_cast<int>(i);
            }
        }
        if (cerca < 0 || sala.Azar().range(0.0f, 1.0f) > 0.5f) return false;
        if (mejor <= AlcanceSubir) return SubirBot(sala, b, cerca);
        // A weapon it is on its way to comes first.
        if (b.Mente.PuntoElegido >= 0) return false;
        m.Hacia = cerca;
        m.Llegar = reloj + mejor / 4.8f + 10.0f;
        b.Mente.Destino = autos[static_cast<size_t>(cerca)].Posicion;
        b.Mente.PuntoElegido = -1;
        return false;
    }

    // 2. Driving: toward the destination until there, out of time or in a fight; then out.
    Manejo& m = bots[b.Id];
    Auto& a = autos[static_cast<size_t>(k)];
    vec3 hacia = m.Destino - b.Posicion;
    hacia.y = 0.0f;
    float dist = glm::length(hacia);
    if (reloj >= m.Hasta || dist < 8.0f || b.Mente.Estado == Intencion::Combatir || a.Dano != 0) {
        Soltar(sala, k);
        bots[b.Id].ProximoIntento = reloj + 20.0f;
        return false;
    }
    vec3 paso = sala.Dirigir(b, m.Destino);
    paso.y = 0.0f;
    if (glm::dot(paso, paso) < 1e-6f) paso = hacia;
    paso = glm::normalize(paso) * (VelocidadBot * dt);
    vec3 p = b.Posicion + paso;
    if (!sala.ElMapa().Transitable(p.x, p.z)) {
        Soltar(sala, k);
        return false;
    }
    b.Posicion = sala.ElMapa().Suelo(p.x, p.z);
    b.Yaw = std::atan2(paso.x, paso.z) * 57.29578f;
    b.Anim = 0;
    a.Yaw = b.Yaw;
    // Rivals in the way are run over.
    for (const auto& o : sala.Lista()) {
        if (!o->Vivo || o->Id == b.Id || !sala.Enemigos(b, *o) || DeConductor(o->Id) >= 0) continue;
        vec3 d = o->Posicion - b.Posicion;
        if (d.x * d.x + d.z * d.z < 2.5f * 2.5f && std::abs(d.y) < 2.0f)
            sala.Danar(*o, Combate::DanoMaximo(Tipo(TipoArma::Atropello)), b.Id, Tipo(TipoArma::Atropello), false,
                       b.Posicion);
    }
    return true;
}

bool ReglasVehiculos::SubirBot(Sala& sala, Sala::Jugador& b, int k) {
    const Auto& a = autos[static_cast<size_t>(k)];
    vec3 antes = b.Posicion;
    b.Posicion = a.Posicion;
    if (!Tomar(sala, b, k)) {
        b.Posicion = antes;
        return false;
    }
    // Off to where the mode sends it when that is a drive away (inside battle royale's zone, say), else to one
    // of the places players appear at, somewhere else in the valley.
    Manejo& m = bots[b.Id];
    m.Hacia = -1;
    m.Hasta = sala.Reloj() + sala.Azar().range(15.0f, 30.0f);
    vec3 delModo{0.0f};
    const auto& lugares = sala.ElMapa().Apariciones();
    if (sala.DestinoDelModo(b, delModo) && Horizontal(delModo, b.Posicion) > 30.0f)
        m.Destino = delModo;
    else
        m.Destino = lugares.empty()
                        ? a.Inicio
                        : lugares[static_cast<size_t>(sala.Azar().range(0, static_cast<int>(lugares.size())))];
    return true;
}

// The free-for-all modes and battle royale put bots in vehicles too; every online mode has the vehicles.
std::unique_ptr<ReglasSala> CrearReglasVehiculos(Modo m) {
    if (!Modos::EnLinea(m)) return nullptr;
    return std::make_unique<ReglasVehiculos>(Modos::Libre(m) || m == Modo::Batalla);
}

} // namespace servidor
