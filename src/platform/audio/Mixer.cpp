// Sections: audio-thread records, construction, main thread (voices, buses, retiring), audio thread
// (commands, chunk mix, clip voices, stream voices, tails, buses and limiter).
#include "platform/audio/Mixer.h"

#include "platform/util/Log.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

// --- Audio-thread records ---
struct Mixer::StreamState {
    static constexpr int kCapacity = static_cast<int>(Mixer::kChunk * Mixer::kMaxStreamStep) + 8;
    std::array<float, kCapacity> samples{}; // samples[0] is the one before the read position
    int count = 1;
    double pos = 1.0;    // read position into samples
    uint64_t pulled = 0; // samples asked of the callback since the voice started
};

struct Mixer::Voice {
    const AudioClip* clip = nullptr;
    const float* data = nullptr;
    int length = 0;
    int rate = 0;
    StreamState* stream = nullptr;
    bool playing = false;
    bool loop = false;
    double pos = 0.0; // in clip samples
    float volume = 1.0f;
    float pan = 0.0f;
    float pitch = 1.0f;
    float gainL = 0.0f; // gains reached by the last chunk; new targets ramp from here
    float gainR = 0.0f;
    int bus = 0;
    uint64_t stateSerial = 0;
};

struct Mixer::Bus {
    bool open = false;
    float volume = 1.0f;
    float cutoff = 0.0f;
    int coefRate = 0; // output rate the coefficients were made for
    bool filter = false;
    bool touched = false; // something mixed into it this chunk
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float z1[2] = {0.0f, 0.0f};
    float z2[2] = {0.0f, 0.0f};
};

struct Mixer::Tail {
    int remaining = 0; // frames of fade left; 0 when free
    const float* data = nullptr;
    int length = 0;
    bool loop = false;
    double pos = 0.0;
    double step = 0.0;
    float gainL = 0.0f;
    float gainR = 0.0f;
    int bus = 0;
    uint64_t serial = 0; // the command that cut the sound; what it named stays alive until the fade ends
};

namespace {

float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

void panGains(float volume, float pan, float& l, float& r) {
    l = volume * (pan > 0.0f ? 1.0f - pan : 1.0f);
    r = volume * (pan < 0.0f ? 1.0f + pan : 1.0f);
}

// Catmull-Rom through x1 and x2 at fraction f.
inline float cubic(float x0, float x1, float x2, float x3, float f) {
    float c1 = 0.5f * (x2 - x0);
    float c2 = x0 - 2.5f * x1 + 2.0f * x2 - 0.5f * x3;
    float c3 = 0.5f * (x3 - x0) + 1.5f * (x1 - x2);
    return ((c3 * f + c2) * f + c1) * f + x1;
}

inline float sampleAt(const float* s, int len, int i, bool loop) {
    if (i >= 0 && i < len) return s[i];
    if (!loop || len <= 0) return 0.0f;
    i %= len;
    return s[i < 0 ? i + len : i];
}

inline float interpolate(const float* s, int len, double pos, bool loop) {
    int i = static_cast<int>(pos);
    float f = static_cast<float>(pos - i);
    if (i >= 1 && i + 2 < len) return cubic(s[i - 1], s[i], s[i + 1], s[i + 2], f);
    return cubic(sampleAt(s, len, i - 1, loop), sampleAt(s, len, i, loop), sampleAt(s, len, i + 1, loop),
                 sampleAt(s, len, i + 2, loop), f);
}

} // namespace

// --- Construction ---
Mixer::Mixer(int outputRate)
    : rate_(std::clamp(outputRate, AudioClip::kMinRate, AudioClip::kMaxRate)), shadows_(kMaxVoices),
      busOpen_(kMaxBuses, false), voices_(new Voice[kMaxVoices]), buses_(new Bus[kMaxBuses]),
      tails_(new Tail[kMaxTails]), busBuffers_(static_cast<size_t>(kMaxBuses) * kChunk * 2, 0.0f),
      status_(new std::atomic<uint64_t>[kMaxVoices]), times_(new std::atomic<double>[kMaxVoices]) {
    for (int i = 0; i < kMaxVoices; i++) {
        status_[i].store(0);
        times_[i].store(0.0);
    }
    // Lowest slots first, so the audio thread scans only up to the highest voice ever used.
    for (int i = kMaxVoices - 1; i >= 0; i--) freeSlots_.push_back(static_cast<uint32_t>(i));
    busOpen_[0] = true;
    buses_[0].open = true;
    pending_.reserve(1024);
    working_.reserve(1024);
}

Mixer::~Mixer() = default;

// --- Main thread: voices ---
const Mixer::Shadow* Mixer::find(VoiceId v) const {
    if (!v || v.slot >= kMaxVoices) return nullptr;
    const Shadow& s = shadows_[v.slot];
    return s.inUse && s.generation == v.generation ? &s : nullptr;
}

Mixer::Shadow* Mixer::find(VoiceId v) { return const_cast<Shadow*>(std::as_const(*this).find(v)); }

uint64_t Mixer::push(Command c) {
    uint64_t serial = 0;
    {
        std::lock_guard guard(lock_);
        serial = ++serial_;
        c.serial = serial;
        pending_.push_back(c);
    }
    collect();
    return serial;
}

void Mixer::retire(uint64_t serial, std::shared_ptr<const void> keep) {
    if (keep) retired_.push_back({serial, std::move(keep)});
}

void Mixer::collect() {
    uint64_t safe = safeSerial_.load(std::memory_order_acquire);
    while (!retired_.empty() && retired_.front().serial <= safe) retired_.pop_front();
}

VoiceId Mixer::createVoice() {
    if (freeSlots_.empty()) {
        logging::warn("Audio", "all " + std::to_string(kMaxVoices) + " voices are in use");
        return {};
    }
    uint32_t slot = freeSlots_.back();
    freeSlots_.pop_back();
    Shadow& s = shadows_[slot];
    s.inUse = true;
    s.generation = s.generation + 1 == 0 ? 1 : s.generation + 1;
    s.wantPlaying = false;
    s.clip.reset();
    s.stream.reset();
    s.stateSerial = push({Op::Reset, slot});
    voicesInUse_++;
    return {slot, s.generation};
}

void Mixer::destroyVoice(VoiceId v) {
    Shadow* s = find(v);
    if (!s) return;
    uint64_t serial = push({Op::Reset, v.slot});
    retire(serial, std::move(s->clip));
    retire(serial, std::move(s->stream));
    s->clip.reset();
    s->stream.reset();
    s->inUse = false;
    s->wantPlaying = false;
    freeSlots_.push_back(v.slot);
    voicesInUse_--;
}

void Mixer::setClip(VoiceId v, std::shared_ptr<const AudioClip> clip) {
    Shadow* s = find(v);
    if (!s) return;
    std::shared_ptr<StreamState> stream;
    if (clip && clip->streamed()) stream = std::make_shared<StreamState>();
    Command c{Op::Clip, v.slot};
    c.clip = clip.get();
    c.stream = stream.get();
    uint64_t serial = push(c);
    retire(serial, std::move(s->clip));
    retire(serial, std::move(s->stream));
    s->clip = std::move(clip);
    s->stream = std::move(stream);
    s->wantPlaying = false;
    s->stateSerial = serial;
}

void Mixer::play(VoiceId v) {
    Shadow* s = find(v);
    if (!s) return;
    s->stateSerial = push({Op::Play, v.slot});
    s->wantPlaying = s->clip && (s->clip->streamed() || s->clip->length() > 0);
}

void Mixer::stop(VoiceId v) {
    Shadow* s = find(v);
    if (!s) return;
    s->stateSerial = push({Op::Stop, v.slot});
    s->wantPlaying = false;
}

void Mixer::setVolume(VoiceId v, float volume) {
    if (find(v)) push({Op::Volume, v.slot, 0, std::max(0.0f, finiteOr(volume, 0.0f))});
}

void Mixer::setPan(VoiceId v, float pan) {
    if (find(v)) push({Op::Pan, v.slot, 0, std::clamp(finiteOr(pan, 0.0f), -1.0f, 1.0f)});
}

void Mixer::setPitch(VoiceId v, float pitch) {
    if (find(v)) push({Op::Pitch, v.slot, 0, std::clamp(finiteOr(pitch, 1.0f), 0.0f, kMaxPitch)});
}

void Mixer::setLoop(VoiceId v, bool loop) {
    if (find(v)) push({Op::Loop, v.slot, 0, loop ? 1.0f : 0.0f});
}

void Mixer::setBus(VoiceId v, int bus) {
    if (!find(v)) return;
    if (bus < 0 || bus >= kMaxBuses || !busOpen_[static_cast<size_t>(bus)]) bus = 0;
    push({Op::Bus, v.slot, 0, static_cast<float>(bus)});
}

bool Mixer::isPlaying(VoiceId v) const {
    const Shadow* s = find(v);
    if (!s) return false;
    uint64_t status = status_[v.slot].load(std::memory_order_acquire);
    if ((status >> 1) < s->stateSerial) return s->wantPlaying; // the last start or stop is not rendered yet
    return (status & 1) != 0;
}

double Mixer::time(VoiceId v) const {
    const Shadow* s = find(v);
    if (!s) return 0.0;
    uint64_t status = status_[v.slot].load(std::memory_order_acquire);
    if ((status >> 1) < s->stateSerial) return 0.0;
    return times_[v.slot].load(std::memory_order_relaxed);
}

std::shared_ptr<const AudioClip> Mixer::clip(VoiceId v) const {
    const Shadow* s = find(v);
    return s ? s->clip : nullptr;
}

int Mixer::voicesInUse() const { return voicesInUse_; }

// --- Main thread: buses and master ---
int Mixer::createBus() {
    for (int b = 1; b < kMaxBuses; b++) {
        if (busOpen_[static_cast<size_t>(b)]) continue;
        busOpen_[static_cast<size_t>(b)] = true;
        push({Op::BusOpen, static_cast<uint32_t>(b)});
        return b;
    }
    logging::warn("Audio", "all " + std::to_string(kMaxBuses - 1) + " buses are in use");
    return -1;
}

void Mixer::destroyBus(int bus) {
    if (bus <= 0 || bus >= kMaxBuses || !busOpen_[static_cast<size_t>(bus)]) return;
    busOpen_[static_cast<size_t>(bus)] = false;
    push({Op::BusClose, static_cast<uint32_t>(bus)});
}

void Mixer::setBusVolume(int bus, float volume) {
    if (bus < 0 || bus >= kMaxBuses || !busOpen_[static_cast<size_t>(bus)]) return;
    push({Op::BusVolume, static_cast<uint32_t>(bus), 0, std::max(0.0f, finiteOr(volume, 0.0f))});
}

void Mixer::setBusLowPass(int bus, float cutoffHz) {
    if (bus < 0 || bus >= kMaxBuses || !busOpen_[static_cast<size_t>(bus)]) return;
    push({Op::BusLowPass, static_cast<uint32_t>(bus), 0, std::max(0.0f, finiteOr(cutoffHz, 0.0f))});
}

void Mixer::setMasterVolume(float volume) { push({Op::Master, 0, 0, std::max(0.0f, finiteOr(volume, 0.0f))}); }

void Mixer::setOutputRate(int rate) { rate_.store(std::clamp(rate, AudioClip::kMinRate, AudioClip::kMaxRate)); }

// --- Audio thread: commands ---
void Mixer::publish(uint32_t slot, const Voice& v) {
    status_[slot].store((v.stateSerial << 1) | (v.playing ? 1u : 0u), std::memory_order_release);
}

void Mixer::fadeOut(Voice& v, uint64_t serial) {
    if (!v.playing || v.stream || !v.data || v.gainL + v.gainR < 1e-4f) return;
    for (int i = 0; i < kMaxTails; i++) {
        Tail& t = tails_[i];
        if (t.remaining > 0) continue;
        t.remaining = kFadeFrames;
        t.data = v.data;
        t.length = v.length;
        t.loop = v.loop;
        t.pos = v.pos;
        t.step = static_cast<double>(v.pitch) * v.rate / outputRate();
        t.gainL = v.gainL;
        t.gainR = v.gainR;
        t.bus = v.bus;
        t.serial = serial;
        return;
    }
}

void Mixer::apply(const Command& c) {
    appliedSerial_ = c.serial;
    if (c.op >= Op::BusOpen && c.op <= Op::BusLowPass) {
        Bus& b = buses_[c.index];
        switch (c.op) {
        case Op::BusOpen: b = Bus{}; b.open = true; break;
        case Op::BusClose:
            b.open = false;
            for (int i = 0; i < voiceEnd_; i++)
                if (voices_[i].bus == static_cast<int>(c.index)) voices_[i].bus = 0;
            for (int i = 0; i < kMaxTails; i++)
                if (tails_[i].bus == static_cast<int>(c.index)) tails_[i].bus = 0;
            break;
        case Op::BusVolume: b.volume = c.value; break;
        default: b.cutoff = c.value; b.coefRate = 0; break;
        }
        return;
    }
    if (c.op == Op::Master) {
        masterVolume_ = c.value;
        return;
    }

    Voice& v = voices_[c.index];
    switch (c.op) {
    case Op::Reset:
        voiceEnd_ = std::max(voiceEnd_, static_cast<int>(c.index) + 1);
        fadeOut(v, c.serial);
        v = Voice{};
        v.stateSerial = c.serial;
        times_[c.index].store(0.0, std::memory_order_relaxed);
        publish(c.index, v);
        break;
    case Op::Clip:
        fadeOut(v, c.serial);
        v.clip = c.clip;
        v.data = c.clip ? c.clip->samples().data() : nullptr;
        v.length = c.clip ? c.clip->length() : 0;
        v.rate = c.clip ? c.clip->sampleRate() : 0;
        v.stream = c.stream;
        v.playing = false;
        v.pos = 0.0;
        v.stateSerial = c.serial;
        times_[c.index].store(0.0, std::memory_order_relaxed);
        publish(c.index, v);
        break;
    case Op::Play:
        fadeOut(v, c.serial);
        v.pos = 0.0;
        v.playing = v.clip && (v.stream || v.length > 0);
        if (v.stream) *v.stream = StreamState{};
        panGains(v.volume, v.pan, v.gainL, v.gainR); // a new sound starts at its level, not ramping in
        v.stateSerial = c.serial;
        times_[c.index].store(0.0, std::memory_order_relaxed);
        publish(c.index, v);
        break;
    case Op::Stop:
        fadeOut(v, c.serial);
        v.playing = false;
        v.stateSerial = c.serial;
        publish(c.index, v);
        break;
    case Op::Volume: v.volume = c.value; break;
    case Op::Pan: v.pan = c.value; break;
    case Op::Pitch: v.pitch = c.value; break;
    case Op::Loop: v.loop = c.value != 0.0f; break;
    case Op::Bus: v.bus = static_cast<int>(c.value); break;
    default: break;
    }
}

// --- Audio thread: chunk mix ---
void Mixer::render(float* stereo, int frames) {
    if (frames <= 0) return;
    // Never wait for the main thread: when it holds the lock, its commands wait for the next block.
    if (lock_.try_lock()) {
        working_.swap(pending_);
        lock_.unlock();
        for (const Command& c : working_) apply(c);
        working_.clear();
    }

    for (int done = 0; done < frames;) {
        int n = std::min(kChunk, frames - done);
        mixChunk(stereo + static_cast<size_t>(done) * 2, n);
        done += n;
    }

    // What a cut-off sound still fades through must outlive its fade.
    uint64_t safe = appliedSerial_;
    for (int i = 0; i < kMaxTails; i++)
        if (tails_[i].remaining > 0) safe = std::min(safe, tails_[i].serial - 1);
    safeSerial_.store(safe, std::memory_order_release);
    framesRendered_.fetch_add(static_cast<uint64_t>(frames), std::memory_order_relaxed);
}

void Mixer::mixChunk(float* out, int frames) {
    const size_t busStride = static_cast<size_t>(kChunk) * 2;
    for (int b = 0; b < kMaxBuses; b++) {
        buses_[b].touched = false;
        if (buses_[b].open) std::fill_n(busBuffers_.data() + b * busStride, frames * 2, 0.0f);
    }

    for (int i = 0; i < voiceEnd_; i++) {
        Voice& v = voices_[i];
        if (!v.playing) continue;
        int bus = buses_[v.bus].open ? v.bus : 0;
        buses_[bus].touched = true;
        float* dst = busBuffers_.data() + bus * busStride;
        if (v.stream) mixStream(v, static_cast<uint32_t>(i), dst, frames);
        else mixClip(v, static_cast<uint32_t>(i), dst, frames);
    }
    for (int i = 0; i < kMaxTails; i++) {
        Tail& t = tails_[i];
        if (t.remaining <= 0) continue;
        int bus = buses_[t.bus].open ? t.bus : 0;
        buses_[bus].touched = true;
        mixTail(t, busBuffers_.data() + bus * busStride, frames);
    }

    // Buses: volume and low-pass, then into the master.
    float* master = busBuffers_.data();
    int rate = outputRate();
    for (int b = 1; b < kMaxBuses; b++) {
        Bus& bus = buses_[b];
        if (!bus.open) continue;
        if (bus.coefRate != rate) {
            bus.coefRate = rate;
            bus.filter = bus.cutoff > 0.0f && bus.cutoff < 0.45f * static_cast<float>(rate);
            if (bus.filter) {
                // Second-order Butterworth low-pass (Q = 1/sqrt 2), bilinear transform.
                double w0 = 2.0 * 3.14159265358979323846 * bus.cutoff / rate;
                double alpha = std::sin(w0) / (2.0 * 0.70710678118654752);
                double cw = std::cos(w0);
                double a0 = 1.0 + alpha;
                bus.b0 = static_cast<float>((1.0 - cw) * 0.5 / a0);
                bus.b1 = static_cast<float>((1.0 - cw) / a0);
                bus.b2 = bus.b0;
                bus.a1 = static_cast<float>(-2.0 * cw / a0);
                bus.a2 = static_cast<float>((1.0 - alpha) / a0);
            }
        }
        // A bus with nothing playing and a filter at rest adds nothing.
        bool resting = bus.z1[0] == 0.0f && bus.z1[1] == 0.0f && bus.z2[0] == 0.0f && bus.z2[1] == 0.0f;
        if (!bus.touched && (!bus.filter || resting)) continue;
        float* src = busBuffers_.data() + b * busStride;
        if (bus.filter) {
            for (int c = 0; c < 2; c++) {
                float z1 = bus.z1[c], z2 = bus.z2[c];
                for (int f = 0; f < frames; f++) {
                    float x = src[f * 2 + c];
                    float y = bus.b0 * x + z1;
                    z1 = bus.b1 * x - bus.a1 * y + z2;
                    z2 = bus.b2 * x - bus.a2 * y;
                    src[f * 2 + c] = y;
                }
                // Flush denormals left by a decaying filter.
                bus.z1[c] = std::fabs(z1) < 1e-20f ? 0.0f : z1;
                bus.z2[c] = std::fabs(z2) < 1e-20f ? 0.0f : z2;
            }
        }
        for (int f = 0; f < frames * 2; f++) master[f] += src[f] * bus.volume;
    }

    // Master volume and a peak limiter with instant attack: nothing leaves above full scale, and a single
    // sound at or under full scale passes untouched.
    float release = std::exp(-1.0f / (0.15f * static_cast<float>(rate)));
    float env = limiterEnvelope_;
    for (int f = 0; f < frames; f++) {
        float l = master[f * 2] * masterVolume_;
        float r = master[f * 2 + 1] * masterVolume_;
        float peak = std::max(std::fabs(l), std::fabs(r));
        env = std::max(peak, env * release);
        float g = env > 1.0f ? 1.0f / env : 1.0f;
        out[f * 2] = l * g;
        out[f * 2 + 1] = r * g;
    }
    limiterEnvelope_ = env < 1e-20f ? 0.0f : env;
}

// --- Audio thread: clip voices ---
void Mixer::mixClip(Voice& v, uint32_t slot, float* dst, int frames) {
    float targetL = 0.0f, targetR = 0.0f;
    panGains(v.volume, v.pan, targetL, targetR);
    float dl = (targetL - v.gainL) / static_cast<float>(frames);
    float dr = (targetR - v.gainR) / static_cast<float>(frames);
    float gl = v.gainL, gr = v.gainR;
    double step = static_cast<double>(v.pitch) * v.rate / outputRate();
    double pos = v.pos;
    const double len = v.length;
    for (int f = 0; f < frames; f++) {
        float x = interpolate(v.data, v.length, pos, v.loop);
        gl += dl;
        gr += dr;
        dst[f * 2] += x * gl;
        dst[f * 2 + 1] += x * gr;
        pos += step;
        if (pos >= len) {
            if (v.loop) {
                pos = std::fmod(pos, len);
            } else {
                v.playing = false;
                publish(slot, v);
                break;
            }
        }
    }
    v.gainL = targetL;
    v.gainR = targetR;
    v.pos = pos;
    times_[slot].store(pos / v.rate, std::memory_order_relaxed);
}

// --- Audio thread: stream voices ---
void Mixer::mixStream(Voice& v, uint32_t slot, float* dst, int frames) {
    StreamState& st = *v.stream;
    double step = std::min(static_cast<double>(v.pitch) * v.rate / outputRate(), kMaxStreamStep);

    // Pull what this chunk reads, plus the two samples the interpolation looks ahead.
    int last = static_cast<int>(st.pos + step * (frames - 1)) + 2;
    if (last >= st.count) {
        int want = std::min(last + 1 - st.count, StreamState::kCapacity - st.count);
        std::span<float> fresh(st.samples.data() + st.count, static_cast<size_t>(want));
        std::fill(fresh.begin(), fresh.end(), 0.0f);
        try {
            v.clip->streamCallback()(fresh);
        } catch (...) {
            std::fill(fresh.begin(), fresh.end(), 0.0f); // a failing source is silence, not a dead mixer
        }
        for (float& s : fresh)
            if (!std::isfinite(s)) s = 0.0f;
        st.count += want;
        st.pulled += static_cast<uint64_t>(want);
    }

    float targetL = 0.0f, targetR = 0.0f;
    panGains(v.volume, v.pan, targetL, targetR);
    float dl = (targetL - v.gainL) / static_cast<float>(frames);
    float dr = (targetR - v.gainR) / static_cast<float>(frames);
    float gl = v.gainL, gr = v.gainR;
    const float* s = st.samples.data();
    double pos = st.pos;
    for (int f = 0; f < frames; f++) {
        int i = static_cast<int>(pos);
        float fr = static_cast<float>(pos - i);
        float x3 = i + 2 < st.count ? s[i + 2] : 0.0f;
        float x = cubic(s[i - 1], s[i], i + 1 < st.count ? s[i + 1] : 0.0f, x3, fr);
        gl += dl;
        gr += dr;
        dst[f * 2] += x * gl;
        dst[f * 2 + 1] += x * gr;
        pos += step;
    }
    v.gainL = targetL;
    v.gainR = targetR;

    // Keep one sample before the read position for the next chunk's interpolation.
    int drop = std::min(static_cast<int>(pos) - 1, st.count - 1);
    if (drop > 0) {
        std::memmove(st.samples.data(), st.samples.data() + drop, static_cast<size_t>(st.count - drop) * sizeof(float));
        st.count -= drop;
        pos -= drop;
    }
    st.pos = pos;
    times_[slot].store(static_cast<double>(st.pulled) / v.rate, std::memory_order_relaxed);
}

// --- Audio thread: tails ---
void Mixer::mixTail(Tail& t, float* dst, int frames) {
    int n = std::min(frames, t.remaining);
    const float total = static_cast<float>(kFadeFrames);
    const double len = t.length;
    for (int f = 0; f < n; f++) {
        float fade = static_cast<float>(t.remaining - f) / total;
        float x = interpolate(t.data, t.length, t.pos, t.loop) * fade;
        dst[f * 2] += x * t.gainL;
        dst[f * 2 + 1] += x * t.gainR;
        t.pos += t.step;
        if (t.pos >= len) {
            if (!t.loop) {
                t.remaining = 0;
                return;
            }
            t.pos = std::fmod(t.pos, len);
        }
    }
    t.remaining -= n;
}
