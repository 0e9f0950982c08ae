// The dispatcher of the server's messages and the handlers that are not the snapshot or the kill report.
// Each message is handled whole or not at all: a handler that meets missing required data throws before
// it changes anything, and the link logs and drops the message.
#include "game/Juego.h"
#include "player/Jugador.h"

#include "platform/scene/Time.h"
#include "platform/store/Settings.h"
#include "platform/util/Json.h"
#include "platform/util/Utf8.h"

#include <algorithm>
#include <set>
#include <stdexcept>

// Sections: dispatch, welcome, roster, experience, vehicles, weapon points.

// --- Dispatch ---
void Juego::Mensaje(const std::string& texto) {
    auto j = json::parse(texto);
    if (!j) throw std::runtime_error(json::describeError(texto));
    if (!j->is_object()) throw std::runtime_error("no es un objeto JSON");
    const std::string t = Msg::Leer<MsgBase>(*j).t.value_or("");
    float ahora = Time::now();

    if (t == "hola") {
        Hola(Msg::Leer<MsgHola>(*j));
    } else if (t == "lista") {
        Lista(Msg::Leer<MsgLista>(*j));
    } else if (t == "s") {
        Estado_(Msg::Leer<MsgEstado>(*j));
    } else if (t == "muerte") {
        Muerte(Msg::Leer<MsgMuerte>(*j));
    } else if (t == "fase") {
        Fase(Msg::Leer<MsgFase>(*j));
    } else if (t == "botin") {
        CrearBotin(Msg::Leer<MsgBotin>(*j));
    } else if (t == "salta") {
        auto m = Msg::Leer<MsgSalta>(*j);
        // The server pushes the player out at its point; no "saltar" goes back.
        if (Local.EnAvion) {
            Local.EnAvion = false;
            Local.Posicion = Msg::V(m.p);
            // TODO: the drop plane's free fall and parachute take over here (SaltarDelAvion).
            if (Jugador::I) Jugador::I->Reiniciar(Local.Posicion, Local.Yaw, false);
        }
    } else if (t == "tiro") {
        auto m = Msg::Leer<MsgTiro>(*j);
        if (Remoto(m.id)) {
            // TODO(remotes): the remote player fires weapon m.a from V(m.o) to V(m.f): tracer, sparks or rocket.
        }
    } else if (t == "granada") {
        auto m = Msg::Leer<MsgGranada>(*j);
        if (m.id != MiId) {
            // TODO(#11): a grenade from V(m.o) with velocity V(m.v), not ours; the thrower's body, if known,
            //            plays "granada".
        }
    } else if (t == "accion") {
        auto m = Msg::Leer<MsgAccion>(*j);
        if (m.id != MiId && Remoto(m.id)) {
            // TODO(remotes): the remote's body plays the action m.a.
        }
    } else if (t == "pe") {
        auto m = Msg::Leer<MsgPlasma>(*j);
        (void)m;
        // TODO(#11): a plasma shot from V(m.o) with velocity V(m.v) and damage m.d, coloured
        //            (0.45, 1, 0.35) for tipo 0 and (0.35, 0.65, 1) otherwise.
        Sonidos::SonarEn(m.tipo != 0 ? Sonidos::PlasmaElite : Sonidos::Plasma, Msg::V(m.o), 0.5f);
    } else if (t == "golpeado") {
        auto m = Msg::Leer<MsgGolpeado>(*j);
        (void)m;
        // TODO(#11): Jugador::I->EfectoGolpe from V(m.o), with the broken-shield sound when m.roto is 1.
    } else if (t == "aparece") {
        auto m = Msg::Leer<MsgAparece>(*j);
        if (m.id == MiId) {
            Local.Reiniciar(Msg::V(m.p), m.yaw, true);
            Local.ArmaVisible = true;
            if (Jugador::I) {
                Jugador::I->Reiniciar(Msg::V(m.p), m.yaw, true);
                Jugador::I->Armado(true);
            }
            FinTitulo.reset();
            if (estado != Estado::Pausa) estado = Estado::Jugando;
        }
    } else if (t == "oleada") {
        auto m = Msg::Leer<MsgOleada>(*j);
        oleada = m.n;
        if (m.bono > 0) Aviso("SECTOR ASEGURADO  +" + std::to_string(m.bono));
        Grande("¡CONTACTO! OLEADA " + std::to_string(m.n), 2.5f);
        Sonidos::Sonar(Sonidos::Oleada, 0.8f);
        Local.Granadas = std::min(Local.Granadas + 1, JugadorLocal::GranadasMax);
        // TODO(#11): every carried weapon's reserve = min(ReservaMax, reserve + one magazine).
    } else if (t == "fin") {
        auto m = Msg::Leer<MsgFin>(*j);
        FinTitulo = m.titulo;
        FinTexto = m.texto;
        FinHasta = ahora + static_cast<float>(m.reinicio);
        UltimaXp.reset();
        Sonidos::Victoria();
    } else if (t == "xp") {
        Xp(Msg::Leer<MsgXp>(*j));
    } else if (t == "auto" || t == "vrevive" || t == "vexplota") {
        Auto(t, Msg::Leer<MsgAuto>(*j));
    } else if (t == "voz") {
        auto m = Msg::Leer<MsgVoz>(*j);
        if (m.id != MiId && m.d && Enlaces.VozRecibida) Enlaces.VozRecibida(m.id, *m.d);
    } else if (t == "suelta") {
        Suelta(Msg::Leer<MsgSuelta>(*j));
    } else if (t == "arma") {
        ArmaTomada(Msg::Leer<MsgArma>(*j));
    } else if (t == "aviso") {
        auto m = Msg::Leer<MsgAviso>(*j);
        std::string aviso = m.texto.value_or("");
        if (m.grande != 1) {
            Aviso(aviso);
        } else {
            Grande(aviso, 3.0f);
            Sonidos::Sonar(Sonidos::Oleada, 0.7f);
            Noticia(aviso, false);
        }
    } else if (t == "entra") {
        auto m = Msg::Leer<MsgEntraSale>(*j);
        if (m.id != MiId) Noticia(m.apodo.value_or("") + " se incorporó a la operación", false);
    } else if (t == "sale") {
        auto m = Msg::Leer<MsgEntraSale>(*j);
        Noticia(m.apodo.value_or("") + " abandonó la operación", false);
        // TODO(remotes): JugadorRemoto::Quitar(m.id) takes the body with it.
        std::erase_if(Remotos, [&](const RemotoEstado& r) { return r.Id == m.id; });
    } else if (t == "actualiza") {
        if (Enlaces.BuscarActualizacion) Enlaces.BuscarActualizacion();
        ErrorRed.reset();
        IrAlMenu();
    }
    // Any other type is not ours to know: ignored.
}

// --- Welcome ---
void Juego::Hola(const MsgHola& m) {
    // 1. Identity, wave, team; the match starts now.
    SalaActual = m.sala.value_or("");
    MiId = m.id;
    // TODO(remotes): JugadorRemoto::ReiniciarReloj().
    oleada = m.oleada;
    MiEquipo = m.equipo;
    estado = Estado::Jugando;
    FinTitulo.reset();
    InicioPartida = Time::now();

    // 2. Battle royale: a new round; a late joiner watches until the next one.
    if (modo == Modo::Batalla) {
        NuevaRonda();
        Espectador = m.espectador == 1;
        if (Espectador) {
            Local.Reiniciar(vec3(0.0f, 60.0f, 0.0f), 0.0f, false);
            Local.Vida = 0.0f;
            Local.MuerteEn = Time::now();
            Local.Armas = {-1, -1};
            // TODO(#11): the same on Jugador (placed, killed and disarmed).
        }
        Grande(Espectador ? "OPERACIÓN EN CURSO · EN ESPERA" : "OPERACIÓN HALCÓN · ÚLTIMO EN PIE", 3.0f);
        return;
    }

    // 3. Every other mode: the spawn point with fresh weapons, then the mode's set-up and banner.
    Local.Reiniciar(Msg::V(m.p), m.yaw, true);
    Local.ArmaVisible = true;
    if (Jugador::I) {
        Jugador::I->Reiniciar(Msg::V(m.p), m.yaw, true);
        Jugador::I->Armado(true);
    }
    if (modo == Modo::Bandera) {
        if (Msg::Largo(m.bases) >= 6) {
            const std::vector<float>& b = *m.bases;
            Bases[0] = vec3(b[0], b[1], b[2]);
            Bases[1] = vec3(b[3], b[4], b[5]);
            BanderaPos = Bases;
            BanderaEstado = {0, 0};
            BanderaPortador = {-1, -1};
            // TODO(actors): the two flag markers (BanderaVisual) at the bases.
        }
        Grande(std::string("OP. ESTANDARTE · EQUIPO ") + (MiEquipo > 0 ? "AZUL" : "ROJO"), 3.0f);
    } else if (modo == Modo::Coop) {
        Grande("OP. BASTIÓN · DEFIENDAN LA INSTALACIÓN", 3.0f);
    } else if (modo == Modo::Escolta && Msg::Largo(m.ext) >= 3) {
        ProtegidoEstado p;
        p.Posicion = Suelo(10.0f, -85.0f);
        p.Extraccion = Msg::V(m.ext);
        Protegido = p;
        // TODO(actors): the escorted person's object (Protegido) at that point.
        Grande(MiEquipo == 1 ? "EXTRACCIÓN · ESCOLTA AL PROTEGIDO HASTA EL HELIPUERTO"
                             : "EXTRACCIÓN · ABATAN AL PROTEGIDO ANTES DE QUE ESCAPE",
               4.0f);
    } else {
        Grande("OP. DEPREDADOR · TODOS CONTRA TODOS", 3.0f);
    }
}

// --- Roster ---
void Juego::Lista(const MsgLista& m) {
    // Required arrays are checked first, so a short roster changes nothing.
    if (!m.ids) throw std::runtime_error("lista sin ids");
    size_t n = m.ids->size();
    auto requerido = [n](size_t largo, const char* nombre) {
        if (largo < n) throw std::runtime_error(std::string("lista: faltan ") + nombre);
    };
    requerido(m.apodos ? m.apodos->size() : 0, "apodos");
    requerido(Msg::Largo(m.colores), "colores");
    requerido(Msg::Largo(m.bajas), "bajas");
    requerido(Msg::Largo(m.muertes), "muertes");
    requerido(Msg::Largo(m.puntos), "puntos");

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
        if (id != MiId && !Remoto(id)) {
            RemotoEstado r;
            r.Id = id;
            r.Apodo = f.Apodo;
            r.Color = f.Color;
            r.Avatar = Msg::En(m.avatares, i, 0);
            Remotos.push_back(r);
            // TODO(remotes): JugadorRemoto::Crear(id, apodo, color, avatar).
        }
    }
    // 3. Players no longer listed are gone.
    std::erase_if(Remotos, [this](const RemotoEstado& r) { return !Marcador.count(r.Id); });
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
    // 2. TODO(ranks): Rango::Actual, when loaded, takes nivel, nombre, xpNivel, xpTramo and adds ganada.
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
    if (m.k < 0 || m.k >= static_cast<int>(Vehiculos.size())) return;
    VehiculoEstado& v = Vehiculos[static_cast<size_t>(m.k)];
    bool pose = Msg::Largo(m.p) == 3;
    if (t == "auto") {
        v.Conductor = m.id;
        if (m.id == MiId) {
            // TODO(#11): the player gets in (Vehiculo.Subir).
            Local.Vehiculo = m.k;
        } else if (m.id == -1) {
            // Put out, forced: no request goes back.
            if (Local.Vehiculo == m.k) Local.Vehiculo = -1;
            if (pose) {
                v.Posicion = Msg::V(m.p);
                v.Yaw = m.yaw;
                v.Conductor = -1;
            }
        }
    } else if (t == "vrevive") {
        if (!pose) return;
        v.Posicion = Msg::V(m.p);
        v.Yaw = m.yaw;
        v.Conductor = -1;
        v.Vida = 100.0f;
        v.Dano = 0;
    } else if (!v.Destruido()) {
        v.Vida = 0.0f;
        v.Dano = 2;
        // TODO(#11): the explosion and the charred look (Vehiculo.Explotar).
    }
}

// --- Weapon points ---
void Juego::Suelta(const MsgSuelta& m) {
    if (m.k < 0 || m.k > MaxSuelta) return;
    std::vector<PuntoArmaEstado>& lista = PuntosActivos();
    size_t k = static_cast<size_t>(m.k);
    while (lista.size() <= k) {
        PuntoArmaEstado vacio;
        vacio.Lleno = false;
        vacio.Indice = static_cast<int>(lista.size());
        lista.push_back(vacio);
    }
    // TODO(#11): destroy the object standing in slot k.
    lista[k] = CrearSuelta(m.k, Msg::V(m.p), m.tipo);
}

void Juego::ArmaTomada(const MsgArma& m) {
    std::vector<PuntoArmaEstado>& lista = PuntosActivos();
    if (m.k >= 0 && m.k < static_cast<int>(lista.size()) && lista[static_cast<size_t>(m.k)].Lleno)
        lista[static_cast<size_t>(m.k)].Disponible = m.disponible == 1;
    // The grant does not depend on the slot: the point may be one this client never saw.
    if (m.id == MiId && m.disponible == 0) RecibirArma(m.tipo);
}

void Juego::RecibirArma(int tipo) {
    // TODO(#11): Jugador::I->RecibirArma(tipo) takes this over (reserves, models, sounds).
    if (tipo == PuntoMunicion) {
        Local.Granadas = std::min(Local.Granadas + 1, JugadorLocal::GranadasMax);
        Aviso("REABASTECIDO  ·  +MUNICIÓN  +1 GRANADA");
        return;
    }
    if (tipo == PuntoBotiquin) {
        Aviso("BOTIQUÍN APLICADO  ·  SALUD 100%");
        return;
    }
    size_t actual = Local.ArmaActual == 1 ? 1 : 0;
    size_t otra = 1 - actual;
    if (Local.Armas[otra] < 0) {
        Local.Armas[otra] = tipo;
        Local.ArmaActual = static_cast<int>(otra);
    } else if (Local.Armas[actual] != tipo && Local.Armas[otra] != tipo) {
        Local.Armas[actual] = tipo;
    }
    Aviso("Arma equipada: " + DefArma::De(tipo).Nombre);
}
