// The main thread's half of the mixer: voices and buses as it sees them, the command list, and what stays
// alive for the audio thread. Sections: construction, voices, buses and master.
#include "platform/audio/Mixer.h"

#include "platform/audio/Mixer_local.h"
#include "platform/util/Log.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// std::clamp and std::max do not reliably remove a NaN, so the float setters replace non-finite
// values here before limiting them.
float finiteOr(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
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
    // Bus 0 is opened directly on both sides, not by a command, since nothing renders during
    // construction. mixChunk falls back to it without checking that it is open.
    busOpen_[0] = true;
    buses_[0].open = true;
    // render() swaps the two lists, so both need the room. A burst of more than 1024 commands
    // grows the list inside push(), on the main thread.
    pending_.reserve(1024);
    working_.reserve(1024);
}

// Defined here because deleting the unique_ptr arrays needs the complete Voice, Bus and Tail types
// from Mixer_local.h.
Mixer::~Mixer() = default;

// --- Voices ---
const Mixer::Shadow* Mixer::find(VoiceId v) const {
    // Slots are reused, so the generation must match too: once slot 3 has moved from generation 1
    // to 2, the id {3, 1} finds nothing.
    if (!v || v.slot >= kMaxVoices) return nullptr;
    const Shadow& s = shadows_[v.slot];
    return s.inUse && s.generation == v.generation ? &s : nullptr;
}

Mixer::Shadow* Mixer::find(VoiceId v) {
    return const_cast<Shadow*>(std::as_const(*this).find(v));
}

uint64_t Mixer::push(Command c) {
    uint64_t serial = 0;
    {
        // Numbering and appending share one hold of the lock, which keeps the list in serial
        // order.
        std::lock_guard guard(lock_);
        serial = ++serial_;
        c.serial = serial;
        pending_.push_back(c);
    }
    collect();
    return serial;
}

// Takes the serial of the command that removes the object from its voice. Serials only grow, so
// retired_ stays sorted and collect() can stop at the first entry still in use.
void Mixer::retire(uint64_t serial, std::shared_ptr<const void> keep) {
    if (keep) retired_.push_back({serial, std::move(keep)});
}

void Mixer::collect() {
    // Pairs with the release store in render(), so the audio thread's last use of an object comes
    // before its release here.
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
    // Generation 0 means a null id, so the counter skips it when it wraps.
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
    // The Reset goes first because its serial marks when the audio thread lets go of the clip and
    // stream. If the slot is reused at once, the new voice's Reset follows in the list.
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
    // The command carries raw pointers. The new objects are kept alive by the locals and then by
    // the shadow; the old ones go to the retired list under this serial.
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
    // Must match the condition apply() uses for Play, or isPlaying() would change its answer once
    // the command is rendered.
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
    // Infinity and NaN become the normal rate 1; a finite 20 becomes kMaxPitch.
    if (find(v)) push({Op::Pitch, v.slot, 0, std::clamp(finiteOr(pitch, 1.0f), 0.0f, kMaxPitch)});
}

void Mixer::setLoop(VoiceId v, bool loop) {
    if (find(v)) push({Op::Loop, v.slot, 0, loop ? 1.0f : 0.0f});
}

void Mixer::setBus(VoiceId v, int bus) {
    if (!find(v)) return;
    if (bus < 0 || bus >= kMaxBuses || !busOpen_[static_cast<size_t>(bus)]) bus = 0;
    // Bus numbers are below 16, so the float carries them exactly.
    push({Op::Bus, v.slot, 0, static_cast<float>(bus)});
}

bool Mixer::isPlaying(VoiceId v) const {
    const Shadow* s = find(v);
    if (!s) return false;
    uint64_t status = status_[v.slot].load(std::memory_order_acquire);
    // The status holds the serial above the playing bit: 11 means serial 5, playing. If
    // stateSerial is already 7, that status is out of date and the main thread's own expectation
    // answers.
    if ((status >> 1) < s->stateSerial) return s->wantPlaying; // the last start or stop is not rendered yet
    return (status & 1) != 0;
}

double Mixer::time(VoiceId v) const {
    const Shadow* s = find(v);
    if (!s) return 0.0;
    // Loading the status first with acquire makes visible the time that apply() stored before
    // publishing it.
    uint64_t status = status_[v.slot].load(std::memory_order_acquire);
    if ((status >> 1) < s->stateSerial) return 0.0;
    return times_[v.slot].load(std::memory_order_relaxed);
}

std::shared_ptr<const AudioClip> Mixer::clip(VoiceId v) const {
    const Shadow* s = find(v);
    return s ? s->clip : nullptr;
}

int Mixer::voicesInUse() const {
    return voicesInUse_;
}

// --- Buses and master ---
int Mixer::createBus() {
    for (int b = 1; b < kMaxBuses; b++) {
        if (busOpen_[static_cast<size_t>(b)]) continue;
        // Marked open before the command is rendered, so setBus() and the bus setters accept it at
        // once; their commands follow BusOpen in the list.
        busOpen_[static_cast<size_t>(b)] = true;
        push({Op::BusOpen, static_cast<uint32_t>(b)});
        return b;
    }
    logging::warn("Audio", "all " + std::to_string(kMaxBuses - 1) + " buses are in use");
    return -1;
}

void Mixer::destroyBus(int bus) {
    if (bus <= 0 || bus >= kMaxBuses || !busOpen_[static_cast<size_t>(bus)]) return;
    // The number can be handed out again immediately: BusClose comes before any new BusOpen, so
    // the old voices have moved to the master by then.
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

void Mixer::setMasterVolume(float volume) {
    push({Op::Master, 0, 0, std::max(0.0f, finiteOr(volume, 0.0f))});
}

void Mixer::setOutputRate(int rate) {
    rate_.store(std::clamp(rate, AudioClip::kMinRate, AudioClip::kMaxRate));
}
