// Push-to-talk voice chat in online matches. While the talk control is held the microphone is recorded,
// picked down to 16 kHz, coded as G.711 mu-law and sent in chunks of at most 80 ms through the match link;
// each other player heard gets a speaker: a ring buffer the audio thread drains at 16 kHz into a flat
// (two-dimensional) stream voice. Voices, the microphone and single nicknames can be switched off.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

class AudioSource;
class CaptureBuffer;

class Voz : public Component {
public:
    static constexpr int Frecuencia = 16000;    // wire sample rate, Hz
    static constexpr int Trozo = 1280;          // samples per chunk (80 ms)
    static constexpr int SegundosGrabacion = 2; // the looping recording's length
    static constexpr float Ganancia = 1.6f;     // applied to the microphone before coding
    static constexpr float Arrastre = 0.25f;    // seconds still recorded and sent after the release
    static constexpr float Reciente = 0.35f;    // a speaker counts as talking this long after a chunk
    static constexpr int MaxAltavoces = 32;     // speakers at once: the players a room can hold

    // One remote speaker: the ring its chunks go into and the stream voice that plays it. The main thread
    // writes (Poner), the audio thread reads (Llenar); the indices and count change only under `cerrojo`.
    class Altavoz {
    public:
        static constexpr int Anillo = 32000;   // ring capacity in samples (2 s)
        static constexpr int MaxAtraso = 8000; // a backlog above this (0.5 s) is cut ...
        static constexpr int Conservar = 2000; // ... to its newest 0.125 s
        static constexpr int Colchon = 800;    // silence ahead of a chunk that finds the ring dry (50 ms)

        // Takes one chunk of mu-law bytes that arrived at clock time `ahora`.
        void Poner(std::span<const uint8_t> bytes, float ahora);
        // Audio thread: the next samples in order, silence once nothing is buffered.
        void Llenar(std::span<float> salida);
        void Callar();      // drops everything buffered
        int Llenos() const; // samples buffered now
        float Ultimo() const { return ultimo; }

        Ref<AudioSource> fuente; // on the speaker's object "Voz<id>", a child of the voice component's object

    private:
        mutable std::mutex cerrojo; // guards escribir, leer and llenos between the main and audio threads
        std::array<float, Anillo> anillo{};
        int escribir = 0, leer = 0;
        int llenos = 0;
        float ultimo = -1.0e9f; // clock time of the last chunk; main thread only
    };

    static Voz* I;
    static bool Activada;                    // other players' voices are heard (stored "voces", default on)
    static bool Microfono;                   // push to talk is enabled (stored "microfono", default off)
    static bool Hablando;                    // recording now
    static std::optional<std::string> Error; // the last microphone problem, shown by the interface
    // Mu-law byte -> linear 16-bit sample, built once.
    static const std::array<int16_t, 256> Tabla;

    // Where encoded chunks (Base64 text) go; unset: the match controller's VozPropia, which sends online only.
    std::function<void(const std::string& datos)> Destino;

    // --- Settings ---
    void AlternarVoces();     // off also removes every speaker
    void AlternarMicrofono(); // off also stops a recording
    static bool Silenciado(const std::string& apodo);
    static void Silenciar(const std::string& apodo, bool si);
    static const std::set<std::string>& Silenciados();

    // --- Speaking indicators (read-only) ---
    // Ids of the speakers whose last chunk arrived less than Reciente seconds ago, in id order.
    std::vector<int> QuienesHablan() const;
    // The speaker of a player id, or null.
    const Altavoz* AltavozDe(int id) const;
    size_t CantidadAltavoces() const { return altavoces.size(); }

    // --- Match ---
    // A "voz" chunk of another player, as the match controller hands it on.
    void Recibir(int id, const std::string& datos);
    // The per-frame step with its inputs: talking is wanted (microphone on, online, playing and the talk
    // control held), the match is online, and the clock. update() calls it with the match's own state.
    void Paso(bool quiereHablar, bool enLinea, float ahora);

    // --- Coding ---
    static uint8_t CodificarMu(int16_t muestra); // G.711 mu-law: bias 132, clip at 32635, inverted
    static std::array<int16_t, 256> TablaMu();   // the standard mu-law expansion
    static uint8_t Codificar(float x);           // one microphone sample, gain applied, to a mu-law byte
    static std::string CodificarTrozo(std::span<const float> muestras); // gain, mu-law and Base64
    // The rate recorded at: 16 kHz, clamped into a device's range when it reports one.
    static int FrecuenciaPara(int minimo, int maximo);

    // --- Recording state (read-only, for the interface and tests) ---
    int FrecuenciaMic() const { return frecuenciaMic; }
    const std::string& Mic() const { return mic; }

protected:
    void awake() override;
    void update(float dt) override;
    void onDestroy() override;

private:
    void EmpezarGrabacion();
    void PararGrabacion();
    void Leer();
    void Enviar(bool todo);
    Altavoz* CrearAltavoz(int id);
    void QuitarAltavoces();
    static void CargarSilenciados();
    static void GuardarSilenciados();

    std::string mic;                                   // the recording device's name
    std::shared_ptr<CaptureBuffer> grabacion;          // the looping recording; null when not recording
    int leido = 0;                                     // recording position already consumed
    int frecuenciaMic = Frecuencia;                    // the recording rate actually used
    int64_t consumidas = 0;                            // recorded samples read since the recording began
    int64_t elegidas = 0;                              // 16 kHz samples picked from them
    float soltadoEn = -1.0f;                           // clock time the talk control was released; -1 while held
    bool queriaHablar = false;                         // talking was wanted in the previous step
    std::vector<float> pendiente;                      // 16 kHz samples not yet sent
    std::vector<float> nuevas;                         // scratch for the newly recorded samples
    std::map<int, std::shared_ptr<Altavoz>> altavoces; // by player id; shared with each stream's callback
    std::set<int> avisados;                            // senders whose bad chunk was already warned about

    static std::set<std::string> silenciados; // muted nicknames
    static bool silenciadosCargados;
};
