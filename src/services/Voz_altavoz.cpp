// Sections: mu-law coding, speaker ring, receiving, speakers.
#include "services/Voz.h"

#include "game/Juego.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/scene/Transform.h"
#include "platform/util/Digest.h"
#include "platform/util/EventLog.h"
#include "platform/util/Log.h"

#include <algorithm>
#include <cmath>

// --- Mu-law coding ---
std::array<int16_t, 256> Voz::TablaMu() {
    std::array<int16_t, 256> tabla{};
    for (int i = 0; i < 256; i++) {
        int v = ~i & 0xFF;
        int t = (((v & 15) << 3) + 132) << ((v >> 4) & 7);
        tabla[static_cast<size_t>(i)] = static_cast<int16_t>(v < 128 ? t - 132 : 132 - t);
    }
    return tabla;
}

const std::array<int16_t, 256> Voz::Tabla = Voz::TablaMu();

uint8_t Voz::CodificarMu(int16_t muestra) {
    constexpr int Sesgo = 132, Tope = 32635;
    int s = muestra;
    int signo = s < 0 ? 0x80 : 0;
    if (signo) s = -s;
    s = std::min(s, Tope) + Sesgo;
    // The segment is the position of the highest set bit above the seventh.
    int exponente = 7;
    for (int mascara = 0x4000; (s & mascara) == 0 && exponente > 0; mascara >>= 1) exponente--;
    int mantisa = (s >> (exponente + 3)) & 0x0F;
    return static_cast<uint8_t>(~(signo | (exponente << 4) | mantisa));
}

uint8_t Voz::Codificar(float x) {
    float v = std::isfinite(x) ? std::clamp(x * Ganancia, -1.0f, 1.0f) : 0.0f;
    return CodificarMu(static_cast<int16_t>(v * 32767.0f));
}

std::string Voz::CodificarTrozo(std::span<const float> muestras) {
    std::string bytes(muestras.size(), '\0');
    for (size_t i = 0; i < muestras.size(); i++) bytes[i] = static_cast<char>(Codificar(muestras[i]));
    return digest::base64Encode(bytes);
}

// --- Speaker ring ---
void Voz::Altavoz::Poner(std::span<const uint8_t> bytes, float ahora) {
    // 1. The chunk's arrival lights the speaking indicator.
    ultimo = ahora;
    std::lock_guard guardia(cerrojo);
    // 2. A backlog above half a second (a burst after a stall) jumps to its newest eighth of a second, so
    //    the delay never builds up.
    if (llenos > MaxAtraso) {
        leer = (escribir - Conservar + Anillo) % Anillo;
        llenos = Conservar;
    }
    // 3. A chunk that finds the ring dry (the first of a talk, or one that came late) goes in behind a
    //    little silence: chunks leave the sender on frame boundaries and cross the network unevenly, and
    //    without this margin each late one would break the voice with a click.
    auto escribirMuestra = [this](float x) {
        anillo[static_cast<size_t>(escribir)] = x;
        if (++escribir == Anillo) escribir = 0;
        // A full ring drops its oldest sample so the reader stays in order.
        if (llenos < Anillo)
            llenos++;
        else
            leer = escribir;
    };
    if (llenos == 0 && !bytes.empty())
        for (int i = 0; i < Colchon; i++) escribirMuestra(0.0f);
    // 4. The chunk itself.
    for (uint8_t b : bytes) escribirMuestra(static_cast<float>(Tabla[b]) / 32768.0f);
}

void Voz::Altavoz::Llenar(std::span<float> salida) {
    std::lock_guard guardia(cerrojo);
    for (float& s : salida) {
        if (llenos == 0) {
            s = 0.0f;
            continue;
        }
        s = anillo[static_cast<size_t>(leer)];
        if (++leer == Anillo) leer = 0;
        llenos--;
    }
}

void Voz::Altavoz::Callar() {
    std::lock_guard guardia(cerrojo);
    leer = escribir;
    llenos = 0;
}

int Voz::Altavoz::Llenos() const {
    std::lock_guard guardia(cerrojo);
    return llenos;
}

// --- Receiving ---
void Voz::Recibir(int id, const std::string& datos) {
    // Off, empty or from a muted nickname: dropped before anything is decoded.
    if (!Activada || datos.empty()) return;
    std::string apodo;
    if (Juego::I) {
        auto fila = Juego::I->Marcador.find(id);
        if (fila != Juego::I->Marcador.end()) apodo = fila->second.Apodo;
    }
    if (Silenciado(apodo)) return;

    std::optional<std::vector<uint8_t>> bytes = digest::base64Decode(datos);
    if (!bytes || bytes->empty()) {
        if (avisados.insert(id).second) logging::warn("Voz", "trozo de voz inválido de " + std::to_string(id));
        return;
    }
    auto it = altavoces.find(id);
    Altavoz* altavoz = it != altavoces.end() ? it->second.get() : CrearAltavoz(id);
    if (!altavoz) return;
    altavoz->Poner(*bytes, Time::now());
    eventlog::write("voz",
                    {{"que", "recibido"}, {"de", id}, {"apodo", apodo}, {"muestras", static_cast<int>(bytes->size())}});
}

std::vector<int> Voz::QuienesHablan() const {
    std::vector<int> ids;
    float ahora = Time::now();
    for (const auto& [id, altavoz] : altavoces)
        if (ahora - altavoz->Ultimo() < Reciente) ids.push_back(id);
    return ids;
}

const Voz::Altavoz* Voz::AltavozDe(int id) const {
    auto it = altavoces.find(id);
    return it != altavoces.end() ? it->second.get() : nullptr;
}

// --- Speakers ---
Voz::Altavoz* Voz::CrearAltavoz(int id) {
    if (altavoces.size() >= static_cast<size_t>(MaxAltavoces)) {
        if (avisados.insert(id).second) logging::warn("Voz", "demasiados altavoces: no se oye a " + std::to_string(id));
        return nullptr;
    }
    auto altavoz = std::make_shared<Altavoz>();
    std::string numero = std::to_string(id);
    Object& objeto = Scene::create("Voz" + numero);
    objeto.transform().setParent(&transform(), false);
    AudioSource& fuente = objeto.add<AudioSource>();
    // The stream keeps the ring alive for as long as the mixer may still pull from it, even after the
    // speaker is removed on the main thread.
    auto clip =
        AudioClip::stream("voz" + numero, Frecuencia, [altavoz](std::span<float> salida) { altavoz->Llenar(salida); });
    fuente.setClip(clip);
    fuente.setLoop(true);
    fuente.setSpatialBlend(0.0f);
    fuente.setVolume(1.0f);
    fuente.play();
    altavoz->fuente = &fuente;
    altavoces[id] = altavoz;
    return altavoz.get();
}

void Voz::QuitarAltavoces() {
    for (auto& [id, altavoz] : altavoces) {
        // Silent at once: the ring empties now, the voice stops with the mixer's next block and the object
        // goes at the end of the frame.
        altavoz->Callar();
        if (AudioSource* fuente = altavoz->fuente.get()) {
            fuente->stop();
            Scene::destroy(fuente->object());
        }
    }
    altavoces.clear();
}
