// Sections: clip synthesis, the bank's recipes in build order, export.
//
// Every effect comes from a formula of time t in seconds. All noise is drawn from one generator seeded with 7,
// shared by the whole bank in build order, so the bank is the same on every start. "Filtered noise" is a
// one-pole low-pass, s += (noise - s) x k, started at 0 for each clip.
#include "audio/Sonidos.h"

#include "platform/store/Files.h"
#include "platform/util/Log.h"
#include "platform/util/Random.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDosPi = 2.0 * kPi;

Random generador(7);

// 2u - 1 with u uniform in [0, 1).
double ruido() {
    return 2.0 * generador.value() - 1.0;
}
double tono(double hz, double t) {
    return std::sin(kDosPi * hz * t);
}
double fraccion(double x) {
    return x - std::floor(x);
}

// The one-pole low-pass every noisy recipe uses.
struct Filtro {
    double s = 0.0;
    double operator()(double k) { return s += (ruido() - s) * k; }
};

} // namespace

// --- Clip synthesis ---
Sonidos::Clip Sonidos::Crear(const std::string& nombre, double segundos, const std::function<float(double t)>& f,
                             bool bucle) {
    // The small slack keeps a length like 1.3 s from losing a sample to rounding in the product.
    int largo = static_cast<int>(std::max(0.0, std::trunc(segundos * Hz + 1e-6)));
    std::vector<float> muestras(static_cast<size_t>(largo));
    for (int i = 0; i < largo; i++)
        muestras[static_cast<size_t>(i)] = std::clamp(f(static_cast<double>(i) / Hz), -1.0f, 1.0f);
    // Fade the first and last 64 samples so no clip starts or ends with a click.
    for (int j = 0; j < std::min(64, largo); j++) {
        float g = static_cast<float>(j) / 64.0f;
        muestras[static_cast<size_t>(j)] *= g;
        muestras[static_cast<size_t>(largo - 1 - j)] *= g;
    }
    return AudioClip::fromSamples(nombre, muestras, Hz, bucle);
}

// --- The bank's recipes, in build order ---
void Sonidos::Sintetizar() {
    generador.setSeed(7);
    sintetizados.clear();
    auto crear = [](Clip& campo, const char* nombre, double segundos, const std::function<float(double)>& f,
                    bool bucle = false) {
        campo = Crear(nombre, segundos, f, bucle);
        sintetizados.push_back(campo);
    };

    crear(Rifle, "rifle", 0.2, [](double t) {
        return static_cast<float>(0.55 * tono(95, t) * std::exp(-32 * t) + 0.65 * ruido() * std::exp(-30 * t));
    });
    crear(Pistola, "pistola", 0.32, [](double t) {
        return static_cast<float>(0.7 * tono(68, t) * std::exp(-18 * t) + 0.8 * ruido() * std::exp(-15 * t));
    });
    crear(Escopeta, "escopeta", 0.7, [f = Filtro{}](double t) mutable {
        double s = f(0.35);
        return static_cast<float>(0.9 * tono(55, t) * std::exp(-9 * t) + 2.6 * s * std::exp(-7 * t));
    });
    crear(Francotirador, "franco", 1.3, [f = Filtro{}](double t) mutable {
        double s = f(0.5);
        double n = ruido();
        return static_cast<float>(0.8 * tono(48, t) * std::exp(-6 * t) + 0.9 * n * std::exp(-40 * t) +
                                  (0.6 + 0.4 * std::sin(30 * t)) * 1.6 * s * std::exp(-3.2 * t));
    });
    crear(Chapoteo, "chapoteo", 0.35, [f = Filtro{}](double t) mutable {
        double s = f(0.25);
        return static_cast<float>((0.6 + 0.4 * std::sin(90 * t)) * std::sin(kPi * t / 0.35) * 1.8 * s);
    });
    crear(Baja, "baja", 0.25, [](double t) {
        return static_cast<float>(0.25 * tono(1400, t) * std::exp(-14 * t) + 0.12 * tono(2100, t) * std::exp(-18 * t));
    });
    crear(Plasma, "plasma", 0.32, [](double t) {
        return static_cast<float>(std::exp(-9 * t) * (0.45 * std::sin(kDosPi * (950 - 1700 * t) * t) +
                                                      0.15 * std::sin(kDosPi * (1900 - 3400 * t) * t)) +
                                  0.04 * ruido() * std::exp(-20 * t));
    });
    crear(PlasmaElite, "plasmaE", 0.22, [](double t) {
        return static_cast<float>(std::exp(-12 * t) *
                                  (0.5 * std::sin(kDosPi * (620 - 900 * t) * t) + 0.12 * tono(1240, t)));
    });
    crear(Impacto, "impacto", 0.08, [](double t) { return static_cast<float>(0.6 * ruido() * std::exp(-60 * t)); });
    crear(Recarga, "recarga", 0.5, [](double t) {
        double v = 0.0;
        if (t < 0.05) v += 0.7 * ruido();
        if (t > 0.3 && t < 0.36) v += 0.8 * ruido();
        if (t > 0.3) v += 0.5 * tono(160, t) * std::exp(-40 * (t - 0.3));
        return static_cast<float>(v);
    });
    crear(Vacio, "vacio", 0.06, [](double t) { return static_cast<float>(0.4 * ruido() * std::exp(-80 * t)); });
    crear(Recoger, "recoger", 0.35, [](double t) {
        return static_cast<float>(0.25 * std::exp(-6 * t) * (tono(880, t) + (t > 0.1 ? tono(1320, t) : 0.0)));
    });
    crear(Lanzar, "lanzar", 0.25, [](double t) { return static_cast<float>(0.25 * ruido() * std::sin(4 * kPi * t)); });
    crear(GolpeSeco, "golpeSeco", 0.32, [f = Filtro{}](double t) mutable {
        double s = f(0.3);
        double n = ruido();
        return static_cast<float>(std::exp(-16 * t) * (0.9 * std::sin(kDosPi * (70 - 60 * t) * t) + 1.6 * s) +
                                  0.5 * n * std::exp(-90 * t));
    });
    crear(EscudoRecarga, "escudoR", 0.9, [](double t) {
        return static_cast<float>(0.28 * std::sin(kDosPi * (300 + 520 * t) * t) * std::sin(kPi * t / 0.9));
    });
    crear(EscudoRoto, "escudoX", 0.55, [](double t) {
        double cuadrada = std::sin(kDosPi * (720 - 900 * t) * t) >= 0 ? 0.18 : -0.18;
        return static_cast<float>(cuadrada * std::exp(-4 * t));
    });
    crear(MuerteGrunon, "muerteG", 0.55, [](double t) {
        double w = fraccion((520 - 500 * t) * t);
        return static_cast<float>(0.35 * (2 * w - 1) * std::exp(-3 * t));
    });
    crear(MuerteElite, "muerteE", 0.8, [](double t) {
        double w = fraccion((220 - 140 * t) * t);
        return static_cast<float>((0.4 * (2 * w - 1) + 0.1 * ruido()) * std::exp(-2.6 * t));
    });
    crear(
        Motor, "motor", 2.0,
        [f = Filtro{}](double t) mutable {
            double s = f(0.08);
            return static_cast<float>((0.35 * tono(62, t) + 0.18 * tono(124, t)) * (0.75 + 0.25 * tono(23, t)) +
                                      0.5 * s);
        },
        true);
    crear(
        Viento, "viento", 3.0,
        [f = Filtro{}](double t) mutable {
            double s = f(0.06 + 0.04 * std::sin(2.1 * t));
            return static_cast<float>(0.6 * s + 1.6 * s * std::min(1.0, 4 * std::min(t, 3 - t)));
        },
        true);
    crear(Paracaidas, "paracaidas", 0.8, [f = Filtro{}](double t) mutable {
        double s = f(0.3);
        return static_cast<float>(std::min(1.0, 30 * t) * std::exp(-4 * t) * 2.2 * s);
    });
    crear(Oleada, "oleada", 1.4, [](double t) {
        return static_cast<float>(0.18 * (tono(196, t) + 0.7 * tono(294, t) + 0.5 * tono(392, t)) *
                                  std::sin(kPi * t / 1.4));
    });
    crear(Explosion, "explosion", 1.5, [f = Filtro{}](double t) mutable {
        double s = f(0.12);
        return static_cast<float>(0.6 * tono(42, t) * std::exp(-4 * t) + 2.2 * s * std::exp(-2.8 * t));
    });
    // Two chords crossing over a 10 s cycle with a slow 5.2 Hz vibrato of 0.4 %. The vibrato is applied to
    // the frequency, so each tone's phase is F times the integral of v: scaling the phase by v alone would
    // make the swing grow with t, to a siren of more than 100 % by the end of the loop. The phase integral is
    // back to F t at 10 s, so the loop still closes on whole cycles.
    crear(
        Ambiente, "ambiente", 10.0,
        [](double t) {
            double m = 0.5 + 0.5 * std::sin(kDosPi * t / 10 - kPi / 2);
            double w = kDosPi * 5.2;
            double tv = t + 0.004 * (1.0 - std::cos(w * t)) / w; // integral of v = 1 + 0.004 sin(w t)
            auto tonoV = [tv](double hz) { return std::sin(kDosPi * hz * tv); };
            return static_cast<float>(0.12 * (m * (tonoV(146.8) + 0.8 * tonoV(220) + 0.5 * tonoV(293.7)) +
                                              (1 - m) * (tonoV(130.8) + 0.8 * tonoV(196) + 0.45 * tonoV(329.6))));
        },
        true);
}

// --- Export ---
bool Sonidos::Exportar(const std::string& dir) {
    if (sintetizados.empty()) Sintetizar();
    if (!files::makeDirectories(dir, false)) {
        logging::warn("Sonidos", "no se pudo crear la carpeta \"" + dir + "\"");
        return false;
    }
    bool ok = true;
    for (const Clip& c : sintetizados) ok = c->saveWav(dir + "/" + c->name() + ".wav") && ok;
    if (ok) logging::info("Sonidos", std::to_string(sintetizados.size()) + " sonidos escritos en " + dir);
    return ok;
}
