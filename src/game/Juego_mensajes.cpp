// The dispatcher of the server's messages and the handlers that are not the snapshot or the kill report.
// Each message is read whole into its record before anything changes: a text that is not an object or that
// misses required data throws from the reader, and the link logs and drops it. The mode's rules see the
// messages only they know first.
#include "game/Juego.h"

#include "actors/Vehiculo.h"
#include "game/JugadorRemoto.h"
#include "game/ReglasModo.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/store/Settings.h"
#include "platform/util/EventLog.h"
#include "platform/util/Log.h"
#include "platform/util/Utf8.h"
#include "player/Granada.h"
#include "player/Jugador.h"
#include "player/Proyectil.h"
#include "player/PuntoArma.h"
#include "world/Mundo.h"

#include <algorithm>

// Sections: dispatch, welcome, roster, experience, vehicles, weapon points.

// --- Dispatch ---
void Juego::Mensaje(const std::string& texto) {
    std::string t;
    MensajeServidor mensaje = Msg::Leer(texto, t);
    if (std::holds_alternative<std::monostate>(mensaje)) return; // not ours to know: ignored
    if (reglas && reglas->Mensaje(t, mensaje)) return;
    float ahora = Time::now();
    Jugador* jugador = Jugador::I;

    if (t == "hola") {
        Hola(std::get<MsgHola>(mensaje));
    } else if (t == "lista") {
        Lista(std::get<MsgLista>(mensaje));
    } else if (t == "s") {
        Estado_(std::get<MsgEstado>(mensaje));
    } else if (t == "muerte") {
        Muerte(std::get<MsgMuerte>(mensaje));
    } else if (t == "tiro") {
        auto& m = std::get<MsgTiro>(mensaje);
        if (JugadorRemoto* r = JugadorRemoto::ConId(m.id)) r->Disparo(m.a, Msg::V(m.o), Msg::V(m.f));
    } else if (t == "granada") {
        auto& m = std::get<MsgGranada>(mensaje);
        if (m.id != MiId) {
            // Another player's grenade: it shows and sounds here, the server applies its damage.
            Granada::Lanzar(Msg::V(m.o), Msg::V(m.v), false);
            if (JugadorRemoto* r = JugadorRemoto::ConId(m.id)) r->AccionRemota("granada");
        }
    } else if (t == "accion") {
        auto& m = std::get<MsgAccion>(mensaje);
        if (m.id != MiId)
            if (JugadorRemoto* r = JugadorRemoto::ConId(m.id)) r->AccionRemota(m.a.value_or(""));
    } else if (t == "pe") {
        auto& m = std::get<MsgPlasma>(mensaje);
        vec4 color = m.tipo == 0 ? vec4(0.45f, 1.0f, 0.35f, 1.0f) : vec4(0.35f, 0.65f, 1.0f, 1.0f);
        Proyectil::Crear(Msg::V(m.o), Msg::V(m.v), m.d, color);
        Sonidos::SonarEn(m.tipo != 0 ? Sonidos::PlasmaElite : Sonidos::Plasma, Msg::V(m.o), 0.5f);
    } else if (t == "golpeado") {
        auto& m = std::get<MsgGolpeado>(mensaje);
        if (jugador) jugador->EfectoGolpe(Msg::V(m.o), m.roto == 1);
    } else if (t == "aparece") {
        auto& m = std::get<MsgAparece>(mensaje);
        if (m.id == MiId) {
            Reaparecer(Msg::V(m.p), m.yaw);
            FinTitulo.reset();
            if (estado != Estado::Pausa) CambiarEstado(Estado::Jugando);
        }
    } else if (t == "oleada") {
        auto& m = std::get<MsgOleada>(mensaje);
        oleada = m.n;
        if (m.bono > 0) Aviso("SECTOR ASEGURADO  +" + std::to_string(m.bono));
        Grande("¡CONTACTO! OLEADA " + std::to_string(m.n), 2.5f);
        Sonidos::Sonar(Sonidos::Oleada, 0.8f);
        // Supplies: a grenade and a magazine for every carried weapon.
        if (jugador) {
            jugador->SumarGranada();
            jugador->Recargar(-1, 0, 1);
        }
    } else if (t == "fin") {
        auto& m = std::get<MsgFin>(mensaje);
        FinTitulo = m.titulo;
        FinTexto = m.texto;
        FinHasta = ahora + static_cast<float>(m.reinicio);
        UltimaXp.reset();
        eventlog::write("fin", {{"titulo", FinTitulo.value_or("")}, {"texto", FinTexto.value_or("")}});
        Sonidos::Victoria();
    } else if (t == "xp") {
        Xp(std::get<MsgXp>(mensaje));
    } else if (t == "auto" || t == "vrevive" || t == "vexplota") {
        Auto(t, std::get<MsgAuto>(mensaje));
    } else if (t == "voz") {
        auto& m = std::get<MsgVoz>(mensaje);
        if (m.id != MiId && m.d && Enlaces.VozRecibida) Enlaces.VozRecibida(m.id, *m.d);
    } else if (t == "suelta") {
        Suelta(std::get<MsgSuelta>(mensaje));
    } else if (t == "arma") {
        ArmaTomada(std::get<MsgArma>(mensaje));
    } else if (t == "aviso") {
        auto& m = std::get<MsgAviso>(mensaje);
        std::string aviso = m.texto.value_or("");
        if (m.grande != 1) {
            Aviso(aviso);
        } else {
            Grande(aviso, 3.0f);
            Sonidos::Sonar(Sonidos::Oleada, 0.7f);
            Noticia(aviso, false);
        }
    } else if (t == "entra") {
        auto& m = std::get<MsgEntraSale>(mensaje);
        if (m.id != MiId) Noticia(m.apodo.value_or("") + " se incorporó a la operación", false);
    } else if (t == "sale") {
        auto& m = std::get<MsgEntraSale>(mensaje);
        Noticia(m.apodo.value_or("") + " abandonó la operación", false);
        JugadorRemoto::Quitar(m.id);
    } else if (t == "actualiza") {
        if (Enlaces.BuscarActualizacion) Enlaces.BuscarActualizacion();
        ErrorRed.reset();
        IrAlMenu();
    }
    // A type only another mode knows (a flag message outside capture the flag...) is ignored.
}

// --- Welcome ---
void Juego::Hola(const MsgHola& m) {
    // 1. Identity, wave, team; the match starts now.
    SalaActual = m.sala.value_or("");
    MiId = m.id;
    JugadorRemoto::ReiniciarReloj();
    oleada = m.oleada;
    MiEquipo = m.equipo;
    CambiarEstado(Estado::Jugando);
    FinTitulo.reset();
    InicioPartida = Time::now();

    // 2. The mode's welcome: the spawn, its set-up and its banner.
    if (!reglas) EmpezarModo(modo);
    reglas->Hola(m);
}

// --- Roster ---
void Juego::Lista(const MsgLista& m) {
    // The reader refused a roster whose required arrays are short, so every index below n exists.
    size_t n = m.ids->size();

    // 1.-2. The scoreboard, with short optional arrays defaulted; new remote players.
    Marcador.clear();
    RangoDe.clear();
    for (size_t i = 0; i < n; i++) {
        int id = (*m.ids)[i];
        FilaMarcador f;
        f.Apodo = (*m.apodos)[i];
        f.Bajas = (*m.bajas)[i];
        f.Muertes = (*m.muertes)[i];
        f.Puntos = (*m.puntos)[i];
        f.Color = (*m.colores)[i];
        f.Equipo = Msg::En(m.equipos, i, -1);
        f.Puesto = Msg::En(m.puestos, i, 0);
        f.Bot = Msg::En(m.ia, i, 0) == 1;
        Marcador[id] = f;
        RangoDe[id] = Msg::En(m.rangos, i, -1);
        if (id != MiId && !JugadorRemoto::ConId(id)) {
            int avatar = Msg::En(m.avatares, i, 0);
            JugadorRemoto::Crear(id, f.Apodo, f.Color, avatar);
        }
    }
    // 3. Players no longer listed are gone.
    std::vector<int> idos;
    for (const JugadorRemoto* r : JugadorRemoto::Todos())
        if (!Marcador.count(r->Id())) idos.push_back(r->Id());
    for (int id : idos) JugadorRemoto::Quitar(id);
    // 4. Our own row.
    auto propio = Marcador.find(MiId);
    if (propio != Marcador.end()) {
        bajas = propio->second.Bajas;
        puntos = propio->second.Puntos;
    }
}

// --- Experience ---
void Juego::Xp(const MsgXp& m) {
    // 1. Kept for the end board.
    UltimaXp = m;
    eventlog::write("xp", {{"ganada", m.ganada},
                           {"gano", m.gano == 1},
                           {"antes", m.antes},
                           {"nivel", m.nivel},
                           {"xpNivel", m.xpNivel},
                           {"xpTramo", m.xpTramo},
                           {"nombre", m.nombre.value_or("")}});
    // 2. The rank display takes the level, its name and progress, and adds what was gained.
    if (Enlaces.XpRecibida) Enlaces.XpRecibida(m);
    // 3. The level is remembered.
    Settings::setInt("rango_nivel", m.nivel);
    Settings::save();
    // 4. A new rank or level is announced.
    std::string nombre = utf8::toUpper(m.nombre.value_or(""));
    if (m.nuevoRango == 1) {
        Grande("¡ASCENDISTE A " + nombre + "!", 4.0f);
        Noticia("Desbloqueaste: " + m.ventaja.value_or(""), true);
    } else if (m.antes < m.nivel) {
        Grande("¡SUBISTE A " + nombre + "!", 3.0f);
    }
    // 5. The account's profile changed.
    if (Enlaces.RefrescarCuenta) Enlaces.RefrescarCuenta();
}

// --- Vehicles ---
void Juego::Auto(const std::string& t, const MsgAuto& m) {
    // The vehicles take their driver, their return and their explosion; the local player's seat follows.
    Vehiculo::Mensaje(t, m, MiId);
}

// --- Weapon points ---
void Juego::Suelta(const MsgSuelta& m) {
    if (m.k < 0 || m.k > MaxSuelta) return;
    std::vector<Ref<PuntoArma>>& lista = PuntosActivos();
    size_t k = static_cast<size_t>(m.k);
    // Slots the server skipped stay empty until it fills them.
    if (lista.size() <= k) lista.resize(k + 1);
    if (PuntoArma* antes = lista[k].get()) Scene::destroy(antes->object());
    lista[k] = &CrearSuelta(m.k, Msg::V(m.p), m.tipo);
}

void Juego::ArmaTomada(const MsgArma& m) {
    std::vector<Ref<PuntoArma>>& lista = PuntosActivos();
    PuntoArma* p = m.k >= 0 && m.k < static_cast<int>(lista.size()) ? lista[static_cast<size_t>(m.k)].get() : nullptr;
    if (p)
        p->Disponible = m.disponible == 1;
    else
        logging::warn("Juego", "punto de arma " + std::to_string(m.k) + " desconocido: se ignora");
    // The grant does not depend on the slot: the point may be one this client never saw.
    if (m.id == MiId && m.disponible == 0 && Jugador::I) Jugador::I->RecibirArma(m.tipo);
}
