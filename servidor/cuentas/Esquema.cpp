#include "servidor/cuentas/Esquema.h"

#include <algorithm>

namespace cuentas::Esquema {

// Types are those both databases read the same way: TEXT, BIGINT (SQLite's INTEGER) and INTEGER flags.
// Times are Unix seconds written by the service, never the database's own clock.
const std::vector<std::string>& Pasos() {
    static const std::vector<std::string> pasos = {
        // 1: accounts, friends, requests, squads, invitations, notices, recovery codes, reports.
        R"(
CREATE TABLE cuentas (
    id TEXT PRIMARY KEY,
    codigo TEXT NOT NULL UNIQUE,
    huella TEXT NOT NULL UNIQUE,
    apodo TEXT NOT NULL,
    creada BIGINT NOT NULL,
    visto BIGINT NOT NULL,
    jugando INTEGER NOT NULL DEFAULT 0,
    xp BIGINT NOT NULL DEFAULT 0,
    partidas BIGINT NOT NULL DEFAULT 0,
    bajas BIGINT NOT NULL DEFAULT 0,
    victorias BIGINT NOT NULL DEFAULT 0
);
CREATE TABLE amistades (a TEXT NOT NULL, b TEXT NOT NULL, desde BIGINT NOT NULL, PRIMARY KEY (a, b));
CREATE TABLE solicitudes (de TEXT NOT NULL, para TEXT NOT NULL, creada BIGINT NOT NULL, PRIMARY KEY (de, para));
CREATE TABLE escuadras (
    id TEXT PRIMARY KEY,
    lider TEXT NOT NULL,
    modo TEXT NOT NULL DEFAULT '',
    sala TEXT NOT NULL DEFAULT '',
    partida BIGINT NOT NULL DEFAULT 0
);
CREATE TABLE miembros (cuenta TEXT PRIMARY KEY, escuadra TEXT NOT NULL, orden BIGINT NOT NULL);
CREATE TABLE invitaciones (
    escuadra TEXT NOT NULL, para TEXT NOT NULL, de TEXT NOT NULL, creada BIGINT NOT NULL,
    PRIMARY KEY (escuadra, para)
);
CREATE TABLE avisos (id BIGINT PRIMARY KEY, cuenta TEXT NOT NULL, texto TEXT NOT NULL, tipo TEXT NOT NULL);
CREATE TABLE transferencias (huella TEXT PRIMARY KEY, cuenta TEXT NOT NULL, vence BIGINT NOT NULL);
CREATE TABLE intentos (origen TEXT NOT NULL, momento BIGINT NOT NULL);
CREATE TABLE reportes (
    de TEXT NOT NULL, apodo TEXT NOT NULL, motivo TEXT NOT NULL, sala TEXT NOT NULL, creado BIGINT NOT NULL
);
CREATE TABLE silencios (oyente TEXT NOT NULL, apodo TEXT NOT NULL, PRIMARY KEY (oyente, apodo));
CREATE TABLE rondas (modo TEXT PRIMARY KEY, rondas BIGINT NOT NULL, personas BIGINT NOT NULL, bajas BIGINT NOT NULL);
)",
        // 2: the lookups the profile poll, the search and the rate limits make on every request.
        R"(
CREATE INDEX cuentas_apodo ON cuentas (apodo);
CREATE INDEX solicitudes_para ON solicitudes (para);
CREATE INDEX miembros_escuadra ON miembros (escuadra);
CREATE INDEX invitaciones_para ON invitaciones (para);
CREATE INDEX avisos_cuenta ON avisos (cuenta);
CREATE INDEX transferencias_cuenta ON transferencias (cuenta);
CREATE INDEX intentos_origen ON intentos (origen, momento);
CREATE INDEX reportes_de ON reportes (de, creado);
)",
        // 3: the nickname in lower case for the search, filled from the names already kept.
        R"(
ALTER TABLE cuentas ADD COLUMN busqueda TEXT NOT NULL DEFAULT '';
UPDATE cuentas SET busqueda = lower(apodo);
CREATE INDEX cuentas_busqueda ON cuentas (busqueda);
)",
    };
    return pasos;
}

int Actual(Base& b) {
    b.Script("CREATE TABLE IF NOT EXISTS esquema (version INTEGER NOT NULL)");
    return static_cast<int>(b.Entero("SELECT MAX(version) FROM esquema", {}, 0));
}

bool Migrar(Base& b, std::string& error, int hasta) {
    b.Script("CREATE TABLE IF NOT EXISTS esquema (version INTEGER NOT NULL)");
    Transaccion t(b, true);
    // Read under the lock: another process may have migrated while this one waited.
    const int actual = static_cast<int>(b.Entero("SELECT MAX(version) FROM esquema", {}, 0));
    if (actual > Version()) {
        error = "la base de cuentas tiene la versión " + std::to_string(actual) + " y este servidor conoce hasta la " +
                std::to_string(Version());
        return false;
    }
    for (int v = actual; v < hasta && v < Version(); v++) b.Script(Pasos()[static_cast<size_t>(v)]);
    if (hasta > actual) {
        b.Consultar("DELETE FROM esquema");
        b.Consultar("INSERT INTO esquema (version) VALUES ($1)", {static_cast<int64_t>(std::min(hasta, Version()))});
    }
    t.Confirmar();
    return true;
}

} // namespace cuentas::Esquema
