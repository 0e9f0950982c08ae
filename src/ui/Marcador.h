// The scoreboard: a centred panel with every row of the match's roster sorted by the mode's measure, the
// local player's row highlighted, rank insignias, and online the mute and report actions on other people's
// rows; after "fin" the same panel opens with the round's result and the experience gained. The combat
// overlay draws it with its own kit and styles; the nickname whose report dialog is open is the overlay's.
// Reports go to the account service through the account client, and wait in the settings store while
// there is no account to send them with.
#pragma once

#include "game/Partida.h"
#include "platform/gui/Gui.h"
#include "reglas/Modos.h"

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class HUD;
class Juego;

class Marcador {
public:
    // --- Rows ---
    struct Fila {
        int Id = 0;
        const FilaMarcador* Datos = nullptr; // into the roster it was sorted from; valid while that is unchanged
    };
    // The roster in the mode's order: battle royale by place (still standing first) then kills, the team modes
    // by team then points, free-for-all and assassin by kills, the rest by points; ties keep the roster's order.
    static std::vector<Fila> Orden(const std::map<int, FilaMarcador>& marcador, Modo modo);
    // The header over the figures and a row's figures, as the panel writes them.
    static std::string Cabecera(Modo modo);
    static std::string Cifras(const FilaMarcador& f, Modo modo);
    // Reference-pixel size of the panel: wider online, where the rows carry the voice and report buttons;
    // taller for the end board and again for an experience report on it.
    static float Ancho(bool enLinea);
    static float Alto(size_t filas, bool fin, bool conXp);
    // Another person's row online offers muting and reporting; bots and the local player never do.
    static bool ConAcciones(int id, const FilaMarcador& f, const Juego& juego);

    // --- Drawing ---
    // The overlay's styles the panel writes with (the kit's `grande`, `normal` and `pequeno` of this pass).
    struct Estilos {
        const Gui::Style& Grande;
        const Gui::Style& Normal;
        const Gui::Style& Pequeno;
    };
    // The panel, and the report dialog over it while `reportando` (the overlay's field) names someone.
    static void Tabla(HUD& hud, const Estilos& e, std::string& reportando, float w, float h, const Juego& juego);
    static void Reportar(HUD& hud, const Estilos& e, std::string& reportando, float w, float h);

    // --- Reports ---
    struct Motivo {
        std::string_view Clave; // sent to the account service
        std::string_view Texto; // the button's caption
    };
    static constexpr std::array<Motivo, 3> Motivos{
        {{"acoso", "INSULTOS O ACOSO"}, {"trampas", "TRAMPAS"}, {"inapropiado", "CONTENIDO INAPROPIADO"}}};
    // The answer to a report: the service's error text, or nothing when it was taken.
    using FinReporte = std::function<void(const std::optional<std::string>& error)>;
    // How a report reaches the account service ("/reportar").
    using EnvioReporte =
        std::function<void(const std::string& apodo, const std::string& motivo, const FinReporte& fin)>;
    struct Pendiente {
        std::string Apodo, Motivo;
        bool operator==(const Pendiente&) const = default;
    };
    static constexpr std::string_view ClavePendientes = "reportes_pendientes"; // settings key of the queue
    static constexpr size_t MaxPendientes = 32; // the oldest report goes when the queue is full

    // Replaces the way reports are sent (unset: the account client, once it holds an account); every report
    // still queued goes through it at once.
    static void Conectar(EnvioReporte envio);
    // Sends the queued reports when there is a way to: the account client calls it once it has an account.
    static void EnviarPendientes();
    // Sends a report, or keeps it in the settings store until a sender exists; `fin` hears the answer (at once
    // when the report was only queued, as it will be delivered later).
    static void EnviarReporte(const std::string& apodo, std::string_view motivo, FinReporte fin);
    // The reports waiting in the store, oldest first; entries that do not read as a report are skipped.
    static std::vector<Pendiente> Pendientes();

private:
    static void GuardarPendientes(const std::vector<Pendiente>& cola);
    // The sender set with Conectar, else the account client's while it holds an account, else none.
    static EnvioReporte Enviador();
    static EnvioReporte envio; // set by Conectar, or unset
};
