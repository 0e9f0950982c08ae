// The plain online match and the choice of rules by mode.
#include "game/ReglasModo.h"

#include "game/Juego.h"
#include "game/ReglasBatalla.h"
#include "game/ReglasEquipos.h"
#include "game/ReglasOleadas.h"

std::unique_ptr<ReglasModo> ReglasModo::Crear(Modo m, Juego& juego) {
    switch (m) {
    case Modo::Solo:
        return std::make_unique<ReglasOleadas>(juego, true);
    case Modo::Batalla:
        return std::make_unique<ReglasBatalla>(juego);
    case Modo::Bandera:
        return std::make_unique<ReglasBandera>(juego);
    case Modo::Escolta:
        return std::make_unique<ReglasEscolta>(juego);
    default:
        return std::make_unique<ReglasModo>(juego);
    }
}

void ReglasModo::Hola(const MsgHola& m) {
    // The spawn point with fresh weapons, then the mode's banner.
    juego.Reaparecer(Msg::V(m.p), m.yaw);
    juego.Grande(juego.modo == Modo::Coop ? "OP. BASTIÓN · DEFIENDAN LA INSTALACIÓN"
                                          : "OP. DEPREDADOR · TODOS CONTRA TODOS",
                 3.0f);
}

bool ReglasModo::Mensaje(const std::string&, const MensajeServidor&) {
    return false;
}
