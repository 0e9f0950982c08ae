// Reporting a player: the dialog with the three reasons, and the queue that keeps reports in the settings
// store until the account client holds an account to send them with.
//
// Sections: the dialog, the queue.
#include "game/Juego.h"
#include "platform/store/Settings.h"
#include "platform/util/Log.h"
#include "platform/util/Utf8.h"
#include "services/Amigos.h"
#include "services/Voz.h"
#include "ui/HUD.h"
#include "ui/HUD_local.h"
#include "ui/Marcador.h"

#include <algorithm>
#include <utility>

Marcador::EnvioReporte Marcador::envio;

// --- The dialog ---
void Marcador::Reportar(HUD& hud, const Estilos& e, std::string& reportando, float w, float h) {
    const float s = hud.Escala();
    // 1. The box.
    const float ancho = 840.0f * s, alto = 520.0f * s;
    const float x = (w - ancho) / 2.0f, y = (h - alto) / 2.0f;
    hud.Caja({x, y, ancho, alto}, {0.03f, 0.04f, 0.08f, 0.98f});

    // 2. Who, and what choosing means.
    hud.Texto({x, y + 20.0f * s, ancho, 60.0f * s}, "REPORTAR A " + utf8::toUpper(reportando), e.Grande);
    hud.Texto({x, y + 84.0f * s, ancho, 44.0f * s}, "¿Por qué? Lo revisamos; también lo silencias.", e.Pequeno);

    // 3. One button per reason: the player is muted, the report goes out and the dialog closes; the answer
    // comes back as the match's short notice.
    for (size_t i = 0; i < Motivos.size(); i++) {
        Gui::Rect r(x + 80.0f * s, y + (145.0f + 86.0f * static_cast<float>(i)) * s, ancho - 160.0f * s, 72.0f * s);
        if (!hud.Boton(r, Motivos[i].Texto)) continue;
        const std::string apodo = std::exchange(reportando, std::string());
        Voz::Silenciar(apodo, true);
        EnviarReporte(apodo, Motivos[i].Clave, [](const std::optional<std::string>& error) {
            if (Juego::I) Juego::I->Aviso(error.value_or("Reporte enviado: gracias"));
        });
        return;
    }

    // 4. Closing without a report.
    if (hud.Boton({w / 2.0f - 150.0f * s, y + alto - 92.0f * s, 300.0f * s, 70.0f * s}, "CANCELAR")) reportando.clear();
}

// --- The queue ---
// One report a line, the reason's key, a tab and the nickname. Nicknames never hold tabs or line feeds (the
// nickname rule allows neither), so a line that does not split into a known key and a name is not ours.
std::vector<Marcador::Pendiente> Marcador::Pendientes() {
    std::vector<Pendiente> cola;
    const std::string texto = Settings::getString(std::string(ClavePendientes), "");
    size_t desde = 0;
    while (desde < texto.size() && cola.size() < MaxPendientes) {
        size_t fin = std::min(texto.find('\n', desde), texto.size());
        std::string linea = texto.substr(desde, fin - desde);
        desde = fin + 1;
        size_t tab = linea.find('\t');
        if (tab == std::string::npos || tab + 1 >= linea.size()) continue;
        std::string clave = linea.substr(0, tab), apodo = linea.substr(tab + 1);
        bool conocida = std::any_of(Motivos.begin(), Motivos.end(), [&](const Motivo& m) { return m.Clave == clave; });
        if (!conocida || apodo.find('\t') != std::string::npos) continue;
        cola.push_back({std::move(apodo), std::move(clave)});
    }
    return cola;
}

void Marcador::GuardarPendientes(const std::vector<Pendiente>& cola) {
    std::string texto;
    for (const Pendiente& p : cola) {
        if (!texto.empty()) texto += '\n';
        texto += p.Motivo + '\t' + p.Apodo;
    }
    if (texto.empty())
        Settings::remove(std::string(ClavePendientes));
    else
        Settings::setString(std::string(ClavePendientes), texto);
    Settings::save();
}

void Marcador::EnviarReporte(const std::string& apodo, std::string_view motivo, FinReporte fin) {
    const bool valido = !apodo.empty() && apodo.find_first_of("\t\n") == std::string::npos &&
                        std::any_of(Motivos.begin(), Motivos.end(), [&](const Motivo& m) { return m.Clave == motivo; });
    if (!valido) {
        logging::warn("Marcador", "reporte descartado: apodo o motivo no válido");
        return;
    }
    if (EnvioReporte enviar = Enviador()) {
        EnviarPendientes();
        enviar(
            apodo, std::string(motivo), fin ? fin : [](const std::optional<std::string>&) {});
        return;
    }
    // No account yet to send it with: the report waits in the store and is taken as delivered.
    std::vector<Pendiente> cola = Pendientes();
    if (cola.size() >= MaxPendientes) cola.erase(cola.begin(), cola.begin() + (cola.size() - MaxPendientes + 1));
    cola.push_back({apodo, std::string(motivo)});
    GuardarPendientes(cola);
    if (fin) fin(std::nullopt);
}

Marcador::EnvioReporte Marcador::Enviador() {
    if (envio) return envio;
    // The account client sends reports once it holds an account; without one a report would only come
    // back refused, so it waits in the queue instead.
    if (Amigos::I && !Amigos::I->Token().empty())
        return [](const std::string& apodo, const std::string& motivo, const FinReporte& fin) {
            if (Amigos::I) Amigos::I->Reportar(apodo, motivo, fin);
        };
    return nullptr;
}

void Marcador::Conectar(EnvioReporte nuevo) {
    envio = std::move(nuevo);
    EnviarPendientes();
}

void Marcador::EnviarPendientes() {
    EnvioReporte enviar = Enviador();
    if (!enviar) return;
    std::vector<Pendiente> cola = Pendientes();
    if (cola.empty()) return;
    // The queue is cleared before sending, so a sender that reports at once cannot meet the same entries.
    GuardarPendientes({});
    for (const Pendiente& p : cola) {
        enviar(p.Apodo, p.Motivo, [apodo = p.Apodo](const std::optional<std::string>& error) {
            if (error) logging::warn("Marcador", "el reporte guardado de " + apodo + " no se aceptó: " + *error);
        });
    }
}
