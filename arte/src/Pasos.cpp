// Footstep sounds: four short steps on soft ground, each a low thud under a filtered crunch of grass and
// earth, slightly different so that walking never sounds like one clip looping.
#include "Arte.h"
#include "Paquete.h"

#include "platform/store/Files.h"
#include "platform/util/Random.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kHz = 22050;

// 16-bit mono PCM in a RIFF container.
std::string wav(const std::vector<float>& muestras) {
    auto u32 = [](std::string& s, uint32_t v) {
        for (int i = 0; i < 4; i++) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [](std::string& s, uint16_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>(v >> 8);
    };
    uint32_t datos = static_cast<uint32_t>(muestras.size() * 2);
    std::string s = "RIFF";
    u32(s, 36 + datos);
    s += "WAVEfmt ";
    u32(s, 16);
    u16(s, 1); // PCM
    u16(s, 1); // mono
    u32(s, kHz);
    u32(s, kHz * 2);
    u16(s, 2);
    u16(s, 16);
    s += "data";
    u32(s, datos);
    for (float m : muestras) {
        int v = static_cast<int>(std::lround(std::clamp(m, -1.0f, 1.0f) * 32767.0f));
        u16(s, static_cast<uint16_t>(static_cast<int16_t>(v)));
    }
    return s;
}

std::vector<float> paso(int variante) {
    Random azar(static_cast<uint32_t>(4100 + 17 * variante));
    const float largo = 0.16f + 0.02f * static_cast<float>(variante % 3);
    const int n = static_cast<int>(largo * kHz);
    const float tonoGolpe = 70.0f + 12.0f * static_cast<float>(variante);
    const float corte = 0.18f + 0.05f * static_cast<float>(variante % 2); // one-pole low-pass of the crunch
    std::vector<float> s(static_cast<size_t>(n));
    float filtro = 0.0f, fase = 0.0f;
    for (int i = 0; i < n; i++) {
        float t = static_cast<float>(i) / kHz;
        // The heel lands first, the rest of the foot 40 ms later.
        float golpe = std::exp(-t * 38.0f) + 0.6f * (t > 0.04f ? std::exp(-(t - 0.04f) * 45.0f) : 0.0f);
        fase += 2.0f * 3.14159265f * tonoGolpe * (1.0f - 0.3f * t / largo) / kHz;
        float ruido = azar.range(-1.0f, 1.0f);
        filtro += (ruido - filtro) * corte;
        float crujido = filtro * std::exp(-t * 22.0f) * (0.6f + 0.4f * std::sin(t * 190.0f));
        s[static_cast<size_t>(i)] = 0.55f * golpe * std::sin(fase) + 0.5f * crujido;
    }
    // Short fades at both ends so the clip never clicks.
    const int fundido = 64;
    for (int i = 0; i < fundido && i < n; i++) {
        float k = static_cast<float>(i) / fundido;
        s[static_cast<size_t>(i)] *= k;
        s[static_cast<size_t>(n - 1 - i)] *= k;
    }
    return s;
}

} // namespace

namespace arte {

void Pasos(Paquete& p) {
    std::string carpeta = p.Raiz() + "/Audio";
    files::makeDirectories(carpeta, false);
    for (int i = 0; i < 4; i++) {
        std::string ruta = carpeta + "/pasos_" + std::to_string(i) + ".wav";
        if (!files::writeAtomic(ruta, wav(paso(i)), false))
            std::fprintf(stderr, "tarvok-arte: no se pudo escribir %s\n", ruta.c_str());
    }
}

} // namespace arte
