// The scoreboard panel: the rows in the mode's order, their figures, the end-of-round board above them and
// the mute and report buttons of other people's rows.
//
// Sections: rows, the panel.
#include "ui/Marcador.h"

#include "game/Juego.h"
#include "game/JugadorRemoto.h"
#include "platform/scene/Time.h"
#include "platform/util/Format.h"
#include "services/Voz.h"
#include "ui/HUD.h"
#include "ui/HUD_local.h"
#include "ui/Rango.h"

#include <algorithm>
#include <cmath>

namespace {

// Right-aligned in a field of `ancho` characters, as the figures' columns line up.
std::string Campo(const std::string& t, size_t ancho) {
    return t.size() >= ancho ? t : std::string(ancho - t.size(), ' ') + t;
}

bool PorPuesto(Modo m) {
    return m == Modo::Batalla;
}
bool PorBajas(Modo m) {
    return m == Modo::Todos || m == Modo::Asesino;
}
bool PorEquipo(Modo m) {
    return m == Modo::Bandera || m == Modo::Escolta;
}

} // namespace

// --- Rows ---
std::vector<Marcador::Fila> Marcador::Orden(const std::map<int, FilaMarcador>& marcador, Modo modo) {
    std::vector<Fila> filas;
    filas.reserve(marcador.size());
    for (const auto& [id, f] : marcador) filas.push_back({id, &f});
    auto antes = [modo](const Fila& a, const Fila& b) {
        const FilaMarcador &x = *a.Datos, &y = *b.Datos;
        if (PorPuesto(modo)) {
            // Place 0 means still standing, above every place taken.
            auto clave = [](int puesto) { return puesto == 0 ? -1 : puesto; };
            if (clave(x.Puesto) != clave(y.Puesto)) return clave(x.Puesto) < clave(y.Puesto);
            return x.Bajas > y.Bajas;
        }
        if (PorEquipo(modo)) {
            if (x.Equipo != y.Equipo) return x.Equipo < y.Equipo;
            return x.Puntos > y.Puntos;
        }
        if (PorBajas(modo)) return x.Bajas > y.Bajas;
        return x.Puntos > y.Puntos;
    };
    std::stable_sort(filas.begin(), filas.end(), antes);
    return filas;
}

std::string Marcador::Cabecera(Modo modo) {
    if (PorBajas(modo)) return "BAJAS   MUERTES";
    if (PorPuesto(modo)) return "BAJAS   PUESTO";
    return "PUNTOS   BAJAS";
}

std::string Marcador::Cifras(const FilaMarcador& f, Modo modo) {
    if (PorBajas(modo)) return Campo(std::to_string(f.Bajas), 4) + "      " + Campo(std::to_string(f.Muertes), 4);
    if (PorPuesto(modo))
        return Campo(std::to_string(f.Bajas), 4) + "      " +
               (f.Puesto == 0 ? std::string("en pie") : std::string("#").append(std::to_string(f.Puesto)));
    return Campo(format::grouped(f.Puntos), 6) + "     " + Campo(std::to_string(f.Bajas), 4);
}

float Marcador::Ancho(bool enLinea) {
    return enLinea ? 1400.0f : 1040.0f;
}

float Marcador::Alto(size_t filas, bool fin, bool conXp) {
    float alto = 52.0f * static_cast<float>(filas) + 156.0f;
    if (fin) alto += 120.0f + (conXp ? 96.0f : 0.0f);
    return alto;
}

bool Marcador::ConAcciones(int id, const FilaMarcador& f, const Juego& juego) {
    return juego.EnLinea() && id != juego.MiId && !f.Bot;
}

// --- The panel ---
void Marcador::Tabla(HUD& hud, const Estilos& e, std::string& reportando, float w, float h, const Juego& juego) {
    const float s = hud.Escala();
    const bool fin = juego.FinTitulo && !juego.FinTitulo->empty();
    const bool conXp = fin && juego.UltimaXp.has_value();
    const std::vector<Fila> filas = Orden(juego.Marcador, juego.modo);

    // 1. The panel, centred, with cyan lines along its top and bottom.
    const float ancho = Ancho(juego.EnLinea()) * s, alto = Alto(filas.size(), fin, conXp) * s;
    const float x = (w - ancho) / 2.0f, arriba = (h - alto) / 2.0f;
    hud.Caja({x, arriba, ancho, alto}, {0.02f, 0.06f, 0.13f, 0.88f});
    hud.Caja({x, arriba, ancho, 3.0f * s}, hud::ConAlfa(HUD::Cian, 0.8f));
    hud.Caja({x, arriba + alto - 3.0f * s, ancho, 3.0f * s}, hud::ConAlfa(HUD::Cian, 0.8f));
    float y = arriba + 16.0f * s;
    const Gui::Style izquierda = hud::Alineado(e.Normal, Gui::Anchor::MiddleLeft);
    const Gui::Style derecha = hud::Alineado(e.Normal, Gui::Anchor::MiddleRight);

    // 2. The end-of-round board: the result, the countdown to the next round and the experience gained.
    if (fin) {
        hud.Texto({x + 30.0f * s, y, ancho - 60.0f * s, 70.0f * s}, *juego.FinTitulo, e.Grande);
        std::string texto = juego.FinTexto.value_or("");
        const float ahora = Time::now();
        if (ahora < juego.FinHasta)
            texto += " · nueva operación en " + std::to_string(static_cast<int>(std::ceil(juego.FinHasta - ahora)));
        hud.Texto({x + 30.0f * s, y + 70.0f * s, ancho - 60.0f * s, 44.0f * s}, texto, e.Pequeno);
        y += 120.0f * s;
        if (conXp) {
            const MsgXp& xp = *juego.UltimaXp;
            Rango::Insignia({x + 40.0f * s, y + 4.0f * s, 64.0f * s, 64.0f * s}, xp.nivel, 1.0f);
            std::string linea =
                std::string("+").append(std::to_string(xp.ganada)) + " XP  ·  " + xp.nombre.value_or("");
            if (xp.gano == 1) linea += "  ·  victoria";
            hud.Texto({x + 120.0f * s, y, ancho - 160.0f * s, 44.0f * s}, linea, izquierda);
            Gui::Rect barra(x + 120.0f * s, y + 52.0f * s, ancho - 160.0f * s, 14.0f * s);
            hud.Caja(barra, {1.0f, 1.0f, 1.0f, 0.12f});
            float parte =
                xp.xpTramo < 1 ? 1.0f : math::clamp01(static_cast<float>(xp.xpNivel) / static_cast<float>(xp.xpTramo));
            if (parte > 0.0f)
                hud.Caja({barra.x, barra.y, barra.width * parte, barra.height},
                         Rango::ColorDe(Rango::RangoDe(xp.nivel)));
            y += 96.0f * s;
        }
    }

    // 3. The header and its line.
    hud.Texto({x + 40.0f * s, y, 500.0f * s, 50.0f * s}, "OPERADOR", izquierda);
    hud.Texto({x + 520.0f * s, y, 480.0f * s, 50.0f * s}, Cabecera(juego.modo), derecha);
    hud.Caja({x + 20.0f * s, y + 50.0f * s, ancho - 40.0f * s, 1.5f * s}, hud::ConAlfa(HUD::Cian, 0.35f));

    // 4. The rows. In the team modes the rows come grouped by team; a strip in the team's colour at the
    // left of each row shows where one side ends and the other begins.
    // Rows never overlap, so they are drawn in layers (boxes, insignias, texts, buttons), each for every
    // row: the batcher then joins a layer's pictures or texts into one draw instead of several per row.
    const bool equipos = PorEquipo(juego.modo);
    auto filaY = [&](size_t i) { return y + (56.0f + 52.0f * static_cast<float>(i)) * s; };
    auto nivelDe = [&](int id) {
        auto rango = juego.RangoDe.find(id);
        return rango != juego.RangoDe.end() ? rango->second : -1;
    };
    for (size_t i = 0; i < filas.size(); i++) {
        const FilaMarcador& d = *filas[i].Datos;
        const float fila = filaY(i);
        if (filas[i].Id == juego.MiId)
            hud.Caja({x + 20.0f * s, fila, ancho - 40.0f * s, 48.0f * s}, hud::ConAlfa(HUD::Ambar, 0.18f));
        if (equipos && (d.Equipo == 0 || d.Equipo == 1))
            hud.Caja({x + 20.0f * s, fila, 6.0f * s, 48.0f * s}, hud::ColorEquipo[static_cast<size_t>(d.Equipo)]);
        hud.Caja({x + 36.0f * s, fila + 12.0f * s, 24.0f * s, 24.0f * s}, JugadorRemoto::ColorDe(d.Color));
    }
    for (size_t i = 0; i < filas.size(); i++)
        Rango::Insignia({x + 70.0f * s, filaY(i) + 5.0f * s, 38.0f * s, 38.0f * s}, nivelDe(filas[i].Id), 1.0f);
    for (size_t i = 0; i < filas.size(); i++) {
        const FilaMarcador& d = *filas[i].Datos;
        const int nivel = nivelDe(filas[i].Id);
        Gui::Style nombre = izquierda;
        if (Rango::ApodoConColor(nivel)) nombre.color = Rango::ColorDe(Rango::RangoDe(nivel));
        hud.Texto({x + 120.0f * s, filaY(i), 420.0f * s, 48.0f * s},
                  filas[i].Id == juego.MiId ? d.Apodo + "  (tú)" : d.Apodo, nombre);
        hud.Texto({x + 520.0f * s, filaY(i), 480.0f * s, 48.0f * s}, Cifras(d, juego.modo), derecha);
    }
    // While the report dialog is open the rows' buttons take no input: a press on the dialog never reaches
    // a button under it.
    const bool libre = reportando.empty();
    for (size_t i = 0; i < filas.size(); i++) {
        const FilaMarcador& d = *filas[i].Datos;
        if (!ConAcciones(filas[i].Id, d, juego)) continue;
        const float fila = filaY(i);
        const bool callado = Voz::Silenciado(d.Apodo);
        if (hud.Boton({x + 1030.0f * s, fila + 2.0f * s, 170.0f * s, 44.0f * s}, callado ? "OÍR" : "SILENCIAR", libre))
            Voz::Silenciar(d.Apodo, !callado);
        if (hud.Boton({x + 1210.0f * s, fila + 2.0f * s, 170.0f * s, 44.0f * s}, "REPORTAR", libre))
            reportando = d.Apodo;
    }

    // 5. The report dialog over the panel.
    if (!reportando.empty()) Reportar(hud, e, reportando, w, h);
}
