// The team modes' rules: the flags of capture the flag and the escorted person of escort.
#include "game/ReglasEquipos.h"

#include "game/Juego.h"

// --- Capture the flag ---
void ReglasBandera::Hola(const MsgHola& m) {
    juego.Reaparecer(Msg::V(m.p), m.yaw);
    if (Msg::Largo(m.bases) >= 6) {
        const std::vector<float>& b = *m.bases;
        Bases[0] = vec3(b[0], b[1], b[2]);
        Bases[1] = vec3(b[3], b[4], b[5]);
        BanderaPos = Bases;
        BanderaEstado = {0, 0};
        BanderaPortador = {-1, -1};
        // TODO(zone and flag markers): the two flag markers (BanderaVisual) at the bases.
    }
    juego.Grande(std::string("OP. ESTANDARTE · EQUIPO ") + (juego.MiEquipo > 0 ? "AZUL" : "ROJO"), 3.0f);
}

void ReglasBandera::Estado(const MsgEstado& m) {
    // Both flags, then the captures (only with the flags).
    if (!m.ban) return;
    for (size_t i = 0; i < 2; i++) {
        BanderaEstado[i] = (*m.ban)[i].Estado;
        BanderaPos[i] = (*m.ban)[i].Posicion;
        BanderaPortador[i] = (*m.ban)[i].Portador;
    }
    if (m.cap) Capturas = *m.cap;
}

void ReglasBandera::DespuesDelJugador(float, const Mando&) {
    // TODO(zone and flag markers): each BanderaVisual at BanderaEstado, BanderaPos and BanderaPortador.
}

bool ReglasBandera::LlevoBandera() const {
    if (juego.MiEquipo != 0 && juego.MiEquipo != 1) return false;
    size_t enemiga = juego.MiEquipo == 0 ? 1 : 0;
    return BanderaPortador[enemiga] == juego.MiId && BanderaEstado[enemiga] == 1;
}

// --- Escort ---
void ReglasEscolta::Hola(const MsgHola& m) {
    if (Msg::Largo(m.ext) < 3) {
        // Without an extraction point there is nobody to escort: a plain match.
        ReglasModo::Hola(m);
        return;
    }
    juego.Reaparecer(Msg::V(m.p), m.yaw);
    ProtegidoEstado p;
    p.Posicion = juego.Suelo(10.0f, -85.0f);
    p.Extraccion = Msg::V(m.ext);
    Protegido = p;
    // TODO(escort person): the escorted person's object (Protegido) at that point.
    juego.Grande(juego.MiEquipo == 1 ? "EXTRACCIÓN · ESCOLTA AL PROTEGIDO HASTA EL HELIPUERTO"
                                     : "EXTRACCIÓN · ABATAN AL PROTEGIDO ANTES DE QUE ESCAPE",
                 4.0f);
}

void ReglasEscolta::Estado(const MsgEstado& m) {
    if (!m.vip || !Protegido) return;
    Protegido->Posicion = m.vip->Posicion;
    Protegido->Yaw = m.vip->Yaw;
    Protegido->Vida = m.vip->Vida;
    Protegido->Estado = m.vip->Estado;
}

void ReglasEscolta::Blancos(std::vector<vec3>& out) const {
    // The attackers (team 0) aim at him.
    if (Protegido && Protegido->Vivo() && juego.MiEquipo == 0) out.push_back(Protegido->Centro());
}
