// The server's own store of player records: experience, matches, kills and wins per identity, the nicknames
// each listener muted, and the rooms' statistics per mode. With a folder (--datos) it lives in two JSON
// files there, progreso.json and estadisticas.json, written through a temporary file, fsync and rename; a
// file that cannot be read as ours is moved aside with a warning and never overwritten. Without a folder
// everything stays in memory. Identities are the SHA-256 of the account token, so no credential is kept.
#pragma once

#include "servidor/Progresion.h"

#include <map>
#include <mutex>
#include <set>
#include <string>

namespace servidor {

class Almacen : public Progresion {
public:
    struct Registro {
        int Xp = 0;
        int Partidas = 0, Bajas = 0, Victorias = 0;
    };
    struct Estadistica {
        long long Rondas = 0, Personas = 0, Bajas = 0;
    };

    // `carpeta` empty: in memory only. Reads what the folder holds (Cargar) at once.
    explicit Almacen(std::string carpeta);
    ~Almacen() override;
    Almacen(const Almacen&) = delete;
    Almacen& operator=(const Almacen&) = delete;

    // --- Progresion ---
    std::string Identidad(std::string_view token) override;
    int Xp(const std::string& identidad) override;
    int Sumar(const std::string& identidad, int ganada, const Progreso::Partida& p) override;
    bool Silenciado(const std::string& oyente, std::string_view apodo) override;
    void Ronda(Modo m, int personas, int bajas) override;

    // Mutes (or unmutes) a nickname for one listener, as a report does.
    void Silenciar(const std::string& oyente, const std::string& apodo, bool si);
    Registro De(const std::string& identidad) const;
    Estadistica DeModo(Modo m) const;

    // Writes whatever changed since the last write; false when a write failed (logged). Safe from any thread.
    bool Guardar();
    const std::string& Carpeta() const { return carpeta; }

    static constexpr const char* ArchivoProgreso = "progreso.json";
    static constexpr const char* ArchivoEstadisticas = "estadisticas.json";

private:
    void Cargar();
    std::string TextoProgreso() const;     // under cerrojo
    std::string TextoEstadisticas() const; // under cerrojo

    std::string carpeta;
    mutable std::mutex cerrojo; // guards everything below
    std::map<std::string, Registro> jugadores;
    std::map<std::string, std::set<std::string>> silencios; // listener -> muted nicknames
    std::map<std::string, Estadistica> estadisticas;        // by mode key
    bool cambioProgreso = false, cambioEstadisticas = false;
    bool escribirProgreso = true, escribirEstadisticas = true; // false once a file could not be read as ours
    std::mutex escritura;                                      // one write at a time, in order
};

// Writes `bytes` to `ruta` through a temporary file in the same folder, fsyncs it, renames it over the
// target and fsyncs the folder, with mode 0600; false with the reason in `error`.
bool EscribirSeguro(const std::string& ruta, const std::string& bytes, std::string& error);

} // namespace servidor
