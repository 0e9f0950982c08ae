// The rules of battle royale.
//
// Sections: set-up, joining, phases, the plane, loot, the zone, deaths and places, messages, the snapshot.
#include "servidor/ReglasRoyale.h"

#include "reglas/DefArma.h"
#include "reglas/EscrituraServidor.h"
#include "servidor/Mapa.h"
#include "servidor/Sala_local.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <variant>

namespace servidor {

namespace {
constexpr float Vuelta = 6.2831853f;
constexpr float Grados = 57.29578f;
constexpr float RadioEspera = 150.0f; // m, the circle the plane flies while the lobby waits
} // namespace

std::unique_ptr<ReglasSala> CrearReglasRoyale() {
    return std::make_unique<ReglasRoyale>();
}

// --- Set-up ---
void ReglasRoyale::Iniciar(Sala& sala) {
    // Battle-royale weapons come only from the round's loot: the map's own points are not on offer.
    for (Sala::Punto& p : sala.Puntos()) p.Existe = false;
    if (config.Espera <= 0.0f) config.Espera = std::clamp(sala.Config().DuracionRonda / 10.0f, 5.0f, 20.0f);
    fase = Fase::Espera;
    esperaFin = -1.0f;
}

ReglasRoyale::Aire ReglasRoyale::AireDe(int id) const {
    auto it = aire.find(id);
    return it == aire.end() ? Aire::Suelo : it->second.Fase;
}

int ReglasRoyale::EnPie(const Sala& sala) const {
    int n = 0;
    for (const auto& j : sala.Lista())
        if (j->Vivo && !EsEspectador(j->Id)) n++;
    return n;
}

float ReglasRoyale::DanoZona(int faseZona) const {
    static constexpr std::array<float, 6> Dano = {2.0f, 3.0f, 5.0f, 8.0f, 12.0f, 18.0f};
    return Dano[static_cast<size_t>(std::clamp(faseZona, 0, 5))];
}

// --- Joining ---
void ReglasRoyale::Unido(Sala& sala, Sala::Jugador& j) {
    if (fase == Fase::Espera) {
        aire[j.Id] = EnAire{};
    } else {
        // A round is on: watch it, dead, until the next one.
        espectadores.insert(j.Id);
        j.Vivo = false;
        j.Vida = j.Escudo = 0.0f;
        j.ReaparecerEn = -1.0f;
    }
    if (!j.Bot) pendientes.push_back(j.Id);
    (void)sala;
}

void ReglasRoyale::Salido(Sala& sala, int id) {
    aire.erase(id);
    espectadores.erase(id);
    std::erase(pendientes, id);
    if (fase == Fase::Juego) Comprobar(sala);
}

void ReglasRoyale::Hola(const Sala&, const Sala::Jugador& j, MsgServidor::HolaModo& extra) {
    extra.Espectador = EsEspectador(j.Id);
}

bool ReglasRoyale::Aparicion(Sala& sala, const Sala::Jugador& j, vec3& p, float& yaw) {
    if (EsEspectador(j.Id)) {
        p = vec3(0.0f, 60.0f, 0.0f);
        yaw = 0.0f;
        return true;
    }
    // Everybody begins a round aboard the circling plane.
    float a = sala.Reloj() * 0.11f;
    p = vec3(RadioEspera * std::cos(a), config.Altura, RadioEspera * std::sin(a));
    yaw = std::atan2(-std::sin(a), std::cos(a)) * Grados;
    return true;
}

// --- Phases ---
void ReglasRoyale::Paso(Sala& sala, float dt) {
    if (fase == Fase::Espera) {
        Esperar(sala);
    } else if (fase == Fase::Juego && !sala.EntreRondas()) {
        PasoVuelo(sala);
        PasoAire(sala, dt);
        PasoZona(sala, dt);
    }
    // Whoever just arrived hears the round's state after the welcome.
    for (int id : pendientes) Enviar(sala, id);
    pendientes.clear();
}

void ReglasRoyale::Esperar(Sala& sala) {
    const float reloj = sala.Reloj();
    if (sala.Vacia()) {
        esperaFin = -1.0f;
        return;
    }
    auto anunciar = [&] {
        esperaFin = reloj + config.Espera;
        sala.Hacia().Todos(MsgServidor::Fase("espera", static_cast<int>(std::ceil(config.Espera)), vec2(0.0f),
                                             vec2(0.0f), 0.0f, 0.0f, 0.0f));
    };
    if (esperaFin < 0.0f) anunciar();
    // Everybody rides the circling plane.
    vec3 avion = PosicionAvion(reloj);
    for (auto& j : sala.Lista())
        if (AireDe(j->Id) == Aire::Avion) j->Posicion = avion;
    if (reloj < esperaFin) return;
    if (static_cast<int>(sala.Lista().size()) >= std::max(config.MinimoJugadores, 1))
        Despegar(sala);
    else
        anunciar(); // not enough players yet: the countdown starts again
}

void ReglasRoyale::Despegar(Sala& sala) {
    const float reloj = sala.Reloj();
    const Mapa& mapa = sala.ElMapa();
    Random& azar = sala.Azar();

    // 1. A straight route across the valley, from outside its edge to outside the opposite edge, passing
    //    off the centre by a random amount.
    const float radio = mapa.Limite() + 40.0f;
    const float a = azar.range(0.0f, Vuelta), b = a + 3.1415927f + azar.range(-0.6f, 0.6f);
    rutaA = vec2(std::cos(a), std::sin(a)) * radio;
    rutaB = vec2(std::cos(b), std::sin(b)) * radio;
    duracion = std::max(glm::distance(rutaA, rutaB) / std::max(config.VelocidadAvion, 1.0f), 1.0f);
    inicioVuelo = reloj;
    empujados = false;

    // 2. Loot and the zone's schedule.
    Repartir(sala);
    PlanearZona(sala);

    // 3. Everybody aboard with a pistol, whole; bots choose when to jump and where to land.
    aire.clear();
    for (auto& j : sala.Lista()) {
        if (!j->Vivo || EsEspectador(j->Id)) continue;
        EnAire e;
        j->Puesto = 0;
        j->Vida = j->Escudo = Combate::Maximo;
        j->Arma = Tipo(TipoArma::Pistola);
        if (j->Bot) {
            e.SaltaEn = azar.range(0.2f, 0.85f);
            e.Meta = botin.empty() ? vec3(0.0f)
                                   : botin[static_cast<size_t>(azar.range(0, static_cast<int>(botin.size())))].Posicion;
            j->Mente = MenteBot{};
            j->Mente.EnCargador = DefArma::De(j->Arma).Cargador;
            j->Mente.Fase = azar.range(0.0f, Vuelta);
        }
        aire[j->Id] = e;
    }
    fase = Fase::Juego;
    sala.Hacia().Todos(MsgServidor::Fase("juego", 0, rutaA, rutaB, config.Altura, duracion, 0.0f));
    sala.Hacia().Todos(MsgServidor::Botin(lugaresTexto, disponibles));
    sala.EnviarLista();
}

void ReglasRoyale::Enviar(Sala& sala, int id) {
    if (fase == Fase::Espera && esperaFin >= 0.0f) {
        int seg = std::max(0, static_cast<int>(std::ceil(esperaFin - sala.Reloj())));
        sala.Hacia().A(id, MsgServidor::Fase("espera", seg, vec2(0.0f), vec2(0.0f), 0.0f, 0.0f, 0.0f));
    } else if (fase == Fase::Juego) {
        sala.Hacia().A(
            id, MsgServidor::Fase("juego", 0, rutaA, rutaB, config.Altura, duracion, sala.Reloj() - inicioVuelo));
        sala.Hacia().A(id, MsgServidor::Botin(lugaresTexto, disponibles));
    }
}

void ReglasRoyale::NuevaRonda(Sala& sala) {
    // The room brought everybody back; all of them board the circling plane for the lobby.
    fase = Fase::Espera;
    espectadores.clear();
    aire.clear();
    for (auto& j : sala.Lista()) {
        aire[j->Id] = EnAire{};
        j->Puesto = 0;
    }
    botin.clear();
    lugaresTexto.clear();
    disponibles.clear();
    pasos.clear();
    zona = Zona{};
    esperaFin = -1.0f;
    Esperar(sala);
}

// --- The plane ---
vec3 ReglasRoyale::PosicionAvion(float reloj) const {
    if (fase != Fase::Juego) {
        float a = reloj * 0.11f;
        return vec3(RadioEspera * std::cos(a), config.Altura, RadioEspera * std::sin(a));
    }
    float u = std::clamp((reloj - inicioVuelo) / duracion, 0.0f, 1.0f);
    vec2 xz = rutaA + (rutaB - rutaA) * u;
    return vec3(xz.x, config.Altura, xz.y);
}

void ReglasRoyale::PasoVuelo(Sala& sala) {
    const float reloj = sala.Reloj();
    const float u = (reloj - inicioVuelo) / duracion;
    const vec3 avion = PosicionAvion(reloj);
    for (auto& j : sala.Lista()) {
        auto it = aire.find(j->Id);
        if (it == aire.end() || it->second.Fase != Aire::Avion) continue;
        j->Posicion = avion;
        if (j->Bot && u >= it->second.SaltaEn) Saltar(sala, *j, false);
    }
    // The end of the route: whoever is still aboard is pushed out, and people are told where.
    if (u >= 1.0f && !empujados) {
        empujados = true;
        for (auto& j : sala.Lista())
            if (AireDe(j->Id) == Aire::Avion && j->Vivo) Saltar(sala, *j, true);
    }
}

void ReglasRoyale::Saltar(Sala& sala, Sala::Jugador& j, bool avisar) {
    auto it = aire.find(j.Id);
    if (it == aire.end() || it->second.Fase != Aire::Avion) return;
    vec3 p = PosicionAvion(sala.Reloj()) - vec3(0.0f, 3.0f, 0.0f);
    // The jump point stays inside the valley, keeping its bearing and height.
    const float tope = sala.ElMapa().Limite() - MargenSalto;
    float r = std::sqrt(p.x * p.x + p.z * p.z);
    if (r > tope) {
        p.x *= tope / r;
        p.z *= tope / r;
    }
    j.Posicion = p;
    j.Muestra = sala.Reloj();
    it->second.Fase = Aire::Caida;
    it->second.Desde = sala.Reloj();
    if (avisar && !j.Bot) sala.Hacia().A(j.Id, MsgServidor::Salta(p));
}

// --- Loot ---
// Kinds by weight: the weapons of the table but the pistol everybody lands with (the heavy ones rarer),
// ammunition and medical kits.
void ReglasRoyale::Repartir(Sala& sala) {
    struct Peso {
        int Tipo;
        int Veces;
    };
    static constexpr std::array<Peso, 10> Tabla = {{
        {Tipo(TipoArma::Fusil), 3},
        {Tipo(TipoArma::FusilAK), 3},
        {Tipo(TipoArma::Escopeta), 3},
        {Tipo(TipoArma::Francotirador), 2},
        {Tipo(TipoArma::Bate), 1},
        {Tipo(TipoArma::Cohete), 1},
        {Tipo(TipoArma::Minigun), 1},
        {PuntoMunicion, 4},
        {PuntoBotiquin, 3},
        {Tipo(TipoArma::Pistola), 0},
    }};
    int total = 0;
    for (const Peso& p : Tabla) total += p.Veces;

    const Mapa& mapa = sala.ElMapa();
    Random& azar = sala.Azar();
    botin.clear();
    lugaresTexto.clear();
    disponibles.clear();
    const float alcance = mapa.Limite() - 12.0f;
    for (int i = 0; i < config.Lugares; i++) {
        for (int intento = 0; intento < 30; intento++) {
            float a = azar.range(0.0f, Vuelta), d = std::sqrt(azar.value()) * alcance;
            float x = d * std::cos(a), z = d * std::sin(a);
            if (!mapa.Transitable(x, z)) continue;
            int n = azar.range(0, total), tipo = Tabla[0].Tipo;
            for (const Peso& p : Tabla) {
                if (n < p.Veces) {
                    tipo = p.Tipo;
                    break;
                }
                n -= p.Veces;
            }
            Botin b;
            b.Posicion = mapa.Suelo(x, z);
            b.Tipo = tipo;
            botin.push_back(b);
            lugaresTexto.emplace_back(b.Posicion, static_cast<float>(tipo));
            disponibles.push_back(1);
            break;
        }
    }
}

void ReglasRoyale::Tomar(Sala& sala, Sala::Jugador& j, int k) {
    if (k < 0 || k >= static_cast<int>(botin.size())) {
        sala.Contar().Ignorados++;
        return;
    }
    Botin& b = botin[static_cast<size_t>(k)];
    if (fase != Fase::Juego || !j.Vivo || !b.Disponible || AireDe(j.Id) != Aire::Suelo ||
        glm::distance(j.Posicion, b.Posicion) > Sala::AlcanceTomar)
        return;
    // Loot is taken once a round: it does not come back.
    b.Disponible = false;
    disponibles[static_cast<size_t>(k)] = 0;
    if (b.Tipo == PuntoBotiquin) {
        j.Vida = j.Escudo = Combate::Maximo;
    } else if (DefArma::EsDeMano(b.Tipo)) {
        j.Arma = b.Tipo;
        if (j.Bot) j.Mente.EnCargador = DefArma::De(b.Tipo).Cargador;
    }
    sala.Hacia().Todos(MsgServidor::Arma(k, j.Id, false, b.Tipo));
}

// --- The zone ---
// Steps of equal length after the flight: a wait, then the circle closes onto the next one, which lies
// inside it; the last step closes to nothing, so every round ends.
void ReglasRoyale::PlanearZona(Sala& sala) {
    const Mapa& mapa = sala.ElMapa();
    Random& azar = sala.Azar();
    const float total = config.DuracionZona > 0.0f ? config.DuracionZona : sala.Config().DuracionRonda;
    const int n = std::max(config.FasesZona, 1);
    const float tramo = std::max(total, 10.0f) / static_cast<float>(n);
    const float inicio = sala.Reloj() + duracion;
    pasos.clear();
    vec3 c(0.0f, 0.0f, mapa.Limite() + 10.0f);
    for (int k = 0; k < n; k++) {
        float r = k == n - 1 ? 0.0f : c.z * 0.6f;
        vec3 s(c.x, c.y, r);
        // The next centre: anywhere that keeps the next circle inside this one, on dry ground.
        for (int intento = 0; intento < 20; intento++) {
            float a = azar.range(0.0f, Vuelta), d = azar.range(0.0f, std::min(c.z, mapa.Limite()) - r) * 0.8f;
            float x = c.x + d * std::cos(a), z = c.y + d * std::sin(a);
            if (std::sqrt(x * x + z * z) + r > mapa.Limite() + 10.0f || !mapa.Transitable(x, z)) continue;
            s.x = x;
            s.y = z;
            break;
        }
        Tramo t;
        t.Siguiente = s;
        t.EmpiezaCierre = inicio + tramo * (static_cast<float>(k) + 0.6f);
        t.TerminaCierre = inicio + tramo * static_cast<float>(k + 1);
        pasos.push_back(t);
        c = s;
    }
    zona = Zona{};
    zona.Actual = vec3(0.0f, 0.0f, mapa.Limite() + 10.0f);
    zona.Siguiente = pasos.front().Siguiente;
    zonaDesde = zona.Actual;
    pasoZona = 0;
    proximoDano = sala.Reloj() + 1.0f;
}

bool ReglasRoyale::FueraDeZona(vec3 p, float margen) const {
    float dx = p.x - zona.Actual.x, dz = p.z - zona.Actual.y;
    float r = std::max(zona.Actual.z - margen, 0.0f);
    return dx * dx + dz * dz > r * r;
}

void ReglasRoyale::PasoZona(Sala& sala, float) {
    const float reloj = sala.Reloj();
    // 1. The schedule: waiting, closing, then the next step.
    while (pasoZona < pasos.size()) {
        const Tramo& t = pasos[pasoZona];
        if (reloj < t.EmpiezaCierre) {
            zona.Cerrando = false;
            zona.Segundos = t.EmpiezaCierre - reloj;
            zonaDesde = zona.Actual;
            break;
        }
        if (reloj < t.TerminaCierre) {
            float f = (reloj - t.EmpiezaCierre) / std::max(t.TerminaCierre - t.EmpiezaCierre, 0.001f);
            zona.Cerrando = true;
            zona.Actual = zonaDesde + (t.Siguiente - zonaDesde) * f;
            zona.Segundos = t.TerminaCierre - reloj;
            break;
        }
        zona.Actual = t.Siguiente;
        zonaDesde = zona.Actual;
        pasoZona++;
        zona.Fase = static_cast<int>(pasoZona);
        zona.Siguiente = pasoZona < pasos.size() ? pasos[pasoZona].Siguiente : zona.Actual;
    }
    if (pasoZona >= pasos.size()) {
        zona.Cerrando = false;
        zona.Segundos = 0.0f;
        zona.Siguiente = zona.Actual;
    }

    // 2. Once a second, the zone hurts whoever stands outside it (not those still in the air).
    if (reloj < proximoDano) return;
    proximoDano = reloj + 1.0f;
    const float dano = DanoZona(zona.Fase);
    auto& lista = sala.Lista();
    for (size_t i = 0; i < lista.size(); i++) {
        if (fase != Fase::Juego || sala.EntreRondas()) return;
        Sala::Jugador& j = *lista[i];
        if (!j.Vivo || EsEspectador(j.Id) || AireDe(j.Id) != Aire::Suelo || !FueraDeZona(j.Posicion, 0.0f)) continue;
        sala.Danar(j, dano, -2, -1, false, vec3(zona.Actual.x, j.Posicion.y, zona.Actual.y));
    }
    // A player who left without a word (a bot making room) may have been the last rival.
    Comprobar(sala);
}

// --- Deaths and places ---
int ReglasRoyale::Muerte(Sala& sala, Sala::Jugador& v, int) {
    if (fase != Fase::Juego || EsEspectador(v.Id)) return 0;
    // The victim is no longer standing: its place is one behind everybody who still is.
    v.Puesto = EnPie(sala) + 1;
    aire.erase(v.Id);
    return v.Puesto;
}

bool ReglasRoyale::TrasMuerte(Sala& sala, Sala::Jugador&, int) {
    // Kills never end a battle-royale round; the last one standing does.
    if (fase == Fase::Juego) Comprobar(sala);
    return true;
}

void ReglasRoyale::Comprobar(Sala& sala) {
    if (fase != Fase::Juego || sala.EntreRondas()) return;
    Sala::Jugador* ultimo = nullptr;
    int vivos = 0;
    for (auto& j : sala.Lista())
        if (j->Vivo && !EsEspectador(j->Id)) {
            vivos++;
            ultimo = j.get();
        }
    if (vivos > 1) return;
    // With nobody left (the last two fell together) the winner is the one who took first place.
    if (!ultimo)
        for (auto& j : sala.Lista())
            if (j->Puesto == 1) ultimo = j.get();
    fase = Fase::Fin;
    aire.clear();
    if (!ultimo) {
        sala.TerminarRonda("FIN DE LA BATALLA", "Nadie quedó en pie");
        return;
    }
    ultimo->Puesto = 1;
    sala.TerminarRonda("FIN DE LA BATALLA", ultimo->Apodo + " es el último en pie", ultimo->Id);
}

// --- Messages ---
bool ReglasRoyale::Recibir(Sala& sala, Sala::Jugador& j, const MsgCliente::MensajeCliente& m) {
    using namespace MsgCliente;
    const bool aBordo = AireDe(j.Id) == Aire::Avion;
    const bool jugando = fase == Fase::Juego && !sala.EntreRondas();
    return std::visit(
        [&](const auto& x) -> bool {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, CliSaltar>) {
                // Jumping is allowed a second after the route began, once.
                if (jugando && aBordo && sala.Reloj() - inicioVuelo > 1.0f) Saltar(sala, j, false);
                return true;
            } else if constexpr (std::is_same_v<T, CliTomar>) {
                Tomar(sala, j, x.k);
                return true;
            } else if constexpr (std::is_same_v<T, CliEstado>) {
                auto it = aire.find(j.Id);
                if (it == aire.end() || !j.Vivo) return false;
                j.Yaw = x.yaw;
                j.Pitch = std::clamp(x.pitch, -90.0f, 90.0f);
                j.Muestra = sala.Reloj();
                if (it->second.Fase == Aire::Avion) {
                    j.UltimoEstado = sala.Reloj();
                    return true; // the plane carries it
                }
                // Falling: no faster than anything moves across, and between the ground and the plane.
                const float dt =
                    j.UltimoEstado < 0.0f ? 1.0f : std::clamp(sala.Reloj() - j.UltimoEstado, 1.0f / 30.0f, 1.0f);
                vec3 p = x.p;
                vec2 antes(j.Posicion.x, j.Posicion.z), ahora(p.x, p.z);
                float paso = glm::distance(antes, ahora), permitido = Sala::VelocidadMaxima * dt + 1.5f;
                if (paso > permitido) {
                    vec2 d = antes + (ahora - antes) * (permitido / paso);
                    p.x = d.x;
                    p.z = d.y;
                    sala.Contar().PosicionesRecortadas++;
                }
                const float suelo = sala.ElMapa().Altura(p.x, p.z);
                p.y = std::clamp(p.y, suelo - 3.0f, config.Altura + 10.0f);
                j.Posicion = p;
                j.Anim = 0;
                j.UltimoEstado = sala.Reloj();
                const float alto = p.y - suelo;
                if (alto < 1.0f)
                    aire.erase(it);
                else if (alto < AlturaParacaidas)
                    it->second.Fase = Aire::Paracaidas;
                return true;
            } else if constexpr (std::is_same_v<T, CliGolpe>) {
                // Nobody fights from the plane, nor hits anyone in it, nor outside a round.
                const Sala::Jugador* v = sala.Buscar(x.v);
                if (!jugando || aBordo || (v && AireDe(v->Id) == Aire::Avion)) {
                    sala.Contar().GolpesDescartados++;
                    return true;
                }
                return false;
            } else if constexpr (std::is_same_v<T, CliDano> || std::is_same_v<T, CliTiro> ||
                                 std::is_same_v<T, CliGranada>) {
                return !jugando || aBordo;
            } else {
                return false;
            }
        },
        m);
}

// --- The snapshot ---
void ReglasRoyale::Estado(const Sala& sala, MsgServidor::Instantanea& s) {
    enAvion.clear();
    conParacaidas.clear();
    for (const auto& [id, e] : aire) {
        if (e.Fase == Aire::Avion)
            enAvion.push_back(id);
        else if (e.Fase == Aire::Paracaidas)
            conParacaidas.push_back(id);
    }
    std::sort(enAvion.begin(), enAvion.end());
    std::sort(conParacaidas.begin(), conParacaidas.end());
    s.EnAvion = std::span<const int>(enAvion);
    s.ConParacaidas = std::span<const int>(conParacaidas);
    s.Quedan = EnPie(sala);
    // The weapon-point list a battle-royale client offers is the loot.
    s.Armas = std::span<const int>(disponibles);
    if (fase == Fase::Juego)
        s.Zona = ZonaEnEstado{zona.Actual, zona.Siguiente, zona.Segundos, zona.Cerrando, zona.Fase};
    s.Segundos = 0;
}

} // namespace servidor
