// The audio thread's half of the mixer: applying commands, mixing voices, streams and fading tails into
// buses, the buses' low-pass filters and the master limiter. Nothing here allocates or waits.
// Sections: commands, chunk mix, clip voices, stream voices, tails.
#include "platform/audio/Mixer.h"

#include "platform/audio/Mixer_local.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using mixer_local::panGains;

namespace {

// Catmull-Rom through x1 and x2 at fraction f.
inline float cubic(float x0, float x1, float x2, float x3, float f) {
    // The curve passes through x1 at f = 0 and x2 at f = 1, but may overshoot between them:
    // samples 0, 1, 1, 0 at f = 0.5 give 1.125.
    float c1 = 0.5f * (x2 - x0);
    float c2 = x0 - 2.5f * x1 + 2.0f * x2 - 0.5f * x3;
    float c3 = 0.5f * (x3 - x0) + 1.5f * (x1 - x2);
    return ((c3 * f + c2) * f + c1) * f + x1;
}

inline float sampleAt(const float* s, int len, int i, bool loop) {
    // Outside the clip there is silence, or the wrapped sample when looping. With len 100, index
    // 101 reads 1, and index -1 leaves remainder -1, which becomes 99.
    if (i >= 0 && i < len) return s[i];
    if (!loop || len <= 0) return 0.0f;
    i %= len;
    return s[i < 0 ? i + len : i];
}

inline float interpolate(const float* s, int len, double pos, bool loop) {
    int i = static_cast<int>(pos);
    float f = static_cast<float>(pos - i);
    // The curve reads one sample before i and two after. When all four lie inside the clip, the
    // bounds and wrap checks are skipped.
    if (i >= 1 && i + 2 < len) return cubic(s[i - 1], s[i], s[i + 1], s[i + 2], f);
    return cubic(sampleAt(s, len, i - 1, loop), sampleAt(s, len, i, loop), sampleAt(s, len, i + 1, loop),
                 sampleAt(s, len, i + 2, loop), f);
}

} // namespace

// --- commands ---
void Mixer::publish(uint32_t slot, const Voice& v) {
    // Release order, so a reader that sees this serial also sees the time stored before it.
    status_[slot].store((v.stateSerial << 1) | (v.playing ? 1u : 0u), std::memory_order_release);
}

// Copies a playing clip voice into a free tail so that it fades instead of stopping dead. Callers
// must run it before they overwrite the voice, since the tail needs its old data, position and
// gains. Streams, nearly silent voices and sounds that find no free tail end without a fade.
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
        // The gains reached by the last chunk, not the current targets, so the fade starts at the
        // level last heard.
        t.gainL = v.gainL;
        t.gainR = v.gainR;
        t.bus = v.bus;
        // Holds safeSerial_ below this command until the fade ends, which keeps the clip data
        // alive.
        t.serial = serial;
        return;
    }
}

void Mixer::apply(const Command& c) {
    appliedSerial_ = c.serial;
    // Relies on the bus operations standing together in Op, from BusOpen to BusLowPass. For them
    // index is a bus, not a voice slot.
    if (c.op >= Op::BusOpen && c.op <= Op::BusLowPass) {
        Bus& b = buses_[c.index];
        switch (c.op) {
        case Op::BusOpen:
            // A reused bus must not inherit the volume, cutoff or filter memory of its
            // predecessor.
            b = Bus{};
            b.open = true;
            break;
        case Op::BusClose:
            b.open = false;
            // Voices and tails are moved to the master now; otherwise they would join whichever
            // bus next opens under this number.
            for (int i = 0; i < voiceEnd_; i++)
                if (voices_[i].bus == static_cast<int>(c.index)) voices_[i].bus = 0;
            for (int i = 0; i < kMaxTails; i++)
                if (tails_[i].bus == static_cast<int>(c.index)) tails_[i].bus = 0;
            break;
        case Op::BusVolume:
            b.volume = c.value;
            break;
        default:
            b.cutoff = c.value;
            // Forces mixChunk to work out the coefficients again, as 0 differs from the output
            // rate.
            b.coefRate = 0;
            break;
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
        // Grows only. Every voice starts with a Reset, so no slot beyond this end can be playing.
        voiceEnd_ = std::max(voiceEnd_, static_cast<int>(c.index) + 1);
        fadeOut(v, c.serial);
        // Also drops the clip and stream pointers, which the main thread may free once this serial
        // is reported as done.
        v = Voice{};
        v.stateSerial = c.serial;
        times_[c.index].store(0.0, std::memory_order_relaxed);
        publish(c.index, v);
        break;
    case Op::Clip:
        fadeOut(v, c.serial);
        // Only the source and playback state change; volume, pan, pitch, loop and bus carry over
        // to the new clip.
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
        // An empty clip never plays, so mixClip can rely on a length above 0 when it wraps the
        // position.
        v.playing = v.clip && (v.stream || v.length > 0);
        if (v.stream) { // start the stream afresh, with a silent sample before it
            v.stream->samples[0] = 0.0f;
            v.stream->count = 1;
            v.stream->pos = 1.0;
            v.stream->pulled = 0;
        }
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
    case Op::Volume:
        v.volume = c.value;
        break;
    case Op::Pan:
        v.pan = c.value;
        break;
    case Op::Pitch:
        v.pitch = c.value;
        break;
    case Op::Loop:
        v.loop = c.value != 0.0f;
        break;
    case Op::Bus:
        v.bus = static_cast<int>(c.value);
        break;
    default:
        break;
    }
}

// --- chunk mix ---
void Mixer::render(float* stereo, int frames) {
    if (frames <= 0) return;
    // Never wait for the main thread: when it holds the lock, its commands wait for the next block.
    if (lock_.try_lock()) {
        // The swap leaves the emptied working list for the main thread to fill, and the lock is
        // released before any command is applied, so push() waits only for the swap.
        working_.swap(pending_);
        lock_.unlock();
        for (const Command& c : working_) apply(c);
        // clear() keeps the capacity, so the audio thread frees nothing and the next swap hands
        // the room back.
        working_.clear();
    }

    // Bus and stream buffers are sized for kChunk frames, so longer requests are split: 600 frames
    // become 256, 256 and 88.
    for (int done = 0; done < frames;) {
        int n = std::min(kChunk, frames - done);
        mixChunk(stereo + static_cast<size_t>(done) * 2, n);
        done += n;
    }

    // What a cut-off sound still fades through must outlive its fade.
    uint64_t safe = appliedSerial_;
    // With commands applied up to 20 and a tail cut by command 12 still fading, only serials up to
    // 11 are reported as done.
    for (int i = 0; i < kMaxTails; i++)
        if (tails_[i].remaining > 0) safe = std::min(safe, tails_[i].serial - 1);
    safeSerial_.store(safe, std::memory_order_release);
    framesRendered_.fetch_add(static_cast<uint64_t>(frames), std::memory_order_relaxed);
}

void Mixer::mixChunk(float* out, int frames) {
    const size_t busStride = static_cast<size_t>(kChunk) * 2;
    for (int b = 0; b < kMaxBuses; b++) {
        buses_[b].touched = false;
        // Closed buses keep old samples in their buffers. That is harmless because voices and
        // tails are sent to bus 0 instead and the bus loop below skips closed buses.
        if (buses_[b].open) std::fill_n(busBuffers_.data() + b * busStride, frames * 2, 0.0f);
    }

    for (int i = 0; i < voiceEnd_; i++) {
        Voice& v = voices_[i];
        if (!v.playing) continue;
        int bus = buses_[v.bus].open ? v.bus : 0;
        buses_[bus].touched = true;
        float* dst = busBuffers_.data() + bus * busStride;
        if (v.stream)
            mixStream(v, static_cast<uint32_t>(i), dst, frames);
        else
            mixClip(v, static_cast<uint32_t>(i), dst, frames);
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
        // Coefficients are rebuilt only after a cutoff or rate change. At 48000 Hz a cutoff of
        // 21600 or more turns the filter off.
        if (bus.coefRate != rate) {
            bus.coefRate = rate;
            bus.filter = bus.cutoff > 0.0f && bus.cutoff < 0.45f * static_cast<float>(rate);
            if (bus.filter) {
                // Second-order Butterworth low-pass (Q = 1/sqrt 2), bilinear transform.
                double w0 = 2.0 * 3.14159265358979323846 * bus.cutoff / rate;
                double alpha = std::sin(w0) / (2.0 * 0.70710678118654752);
                double cw = std::cos(w0);
                double a0 = 1.0 + alpha;
                // The three b terms and 1 + a1 + a2 both sum to 2(1 - cw) / a0, so steady levels
                // pass at gain 1.
                bus.b0 = static_cast<float>((1.0 - cw) * 0.5 / a0);
                bus.b1 = static_cast<float>((1.0 - cw) / a0);
                bus.b2 = bus.b0;
                bus.a1 = static_cast<float>(-2.0 * cw / a0);
                bus.a2 = static_cast<float>((1.0 - alpha) / a0);
            }
        }
        // A bus with nothing playing and a filter at rest adds nothing.
        bool resting = bus.z1[0] == 0.0f && bus.z1[1] == 0.0f && bus.z2[0] == 0.0f && bus.z2[1] == 0.0f;
        // A filter that still holds energy keeps running after its last sound, so its ringing dies
        // away naturally.
        if (!bus.touched && (!bus.filter || resting)) continue;
        float* src = busBuffers_.data() + b * busStride;
        if (bus.filter) {
            for (int c = 0; c < 2; c++) {
                // Each channel has its own two memory values, carried from chunk to chunk so that
                // the filter runs on without a seam.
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
        // Volume comes after the filter, so changing it does not disturb the filter's memory.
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
        // The envelope jumps to a new peak and otherwise decays with a time constant of 0.15 s. A
        // peak of 2 gives gain 0.5 and leaves at 1; quieter samples after it stay reduced while
        // the envelope falls back to 1.
        env = std::max(peak, env * release);
        float g = env > 1.0f ? 1.0f / env : 1.0f;
        out[f * 2] = l * g;
        // Both channels share one gain, so limiting does not shift the stereo image.
        out[f * 2 + 1] = r * g;
    }
    limiterEnvelope_ = env < 1e-20f ? 0.0f : env;
}

// --- clip voices ---
void Mixer::mixClip(Voice& v, uint32_t slot, float* dst, int frames) {
    float targetL = 0.0f, targetR = 0.0f;
    panGains(v.volume, v.pan, targetL, targetR);
    // Gains ramp linearly across the chunk to avoid clicks: going from 0 to 1 over 256 frames adds
    // 1/256 per frame. render() passes at least one frame, so the division is valid.
    float dl = (targetL - v.gainL) / static_cast<float>(frames);
    float dr = (targetR - v.gainR) / static_cast<float>(frames);
    float gl = v.gainL, gr = v.gainR;
    // Clip samples per output frame: a 44100 Hz clip at pitch 1 and 48000 Hz output advances
    // 0.91875.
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
                // fmod rather than one subtraction, because a fast step can pass a short loop
                // several times: 250 in a loop of 100 lands on 50.
                pos = std::fmod(pos, len);
            } else {
                v.playing = false;
                publish(slot, v);
                break;
            }
        }
    }
    // Set to the exact targets, so rounding in the ramp does not build up over chunks.
    v.gainL = targetL;
    v.gainR = targetR;
    v.pos = pos;
    times_[slot].store(pos / v.rate, std::memory_order_relaxed);
}

// --- stream voices ---
void Mixer::mixStream(Voice& v, uint32_t slot, float* dst, int frames) {
    StreamState& st = *v.stream;
    // The cap bounds how much one chunk can read, which is what StreamState::kCapacity is sized
    // for.
    double step = std::min(static_cast<double>(v.pitch) * v.rate / outputRate(), kMaxStreamStep);

    // Pull what this chunk reads, plus the two samples the interpolation looks ahead.
    int last = static_cast<int>(st.pos + step * (frames - 1)) + 2;
    // A fresh stream at step 1 has pos 1 and count 1, so 256 frames read up to index 258 and pull
    // 258 samples. Three samples remain afterwards, and the next chunk pulls 256.
    if (last >= st.count) {
        int want = std::min(last + 1 - st.count, StreamState::kCapacity - st.count);
        std::span<float> fresh(st.samples.data() + st.count, static_cast<size_t>(want));
        // Zeroed first, so whatever the callback leaves unwritten plays as silence.
        std::fill(fresh.begin(), fresh.end(), 0.0f);
        try {
            v.clip->streamCallback()(fresh);
        } catch (...) {
            std::fill(fresh.begin(), fresh.end(), 0.0f); // a failing source is silence, not a dead mixer
        }
        // A NaN let through here could settle in a bus filter's feedback and stay there.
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
        // Reading s[i - 1] needs pos to be at least 1; Play sets it so and the drop below keeps it
        // so.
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
    // At high steps pos may already lie beyond the buffered samples. The drop then stops at count
    // - 1, keeping one sample, and pos stays ahead so that the next pull covers the gap.
    if (drop > 0) {
        std::memmove(st.samples.data(), st.samples.data() + drop, static_cast<size_t>(st.count - drop) * sizeof(float));
        st.count -= drop;
        pos -= drop;
    }
    st.pos = pos;
    // Counts samples pulled, including those read ahead for interpolation, so it runs slightly
    // ahead of what has been mixed.
    times_[slot].store(static_cast<double>(st.pulled) / v.rate, std::memory_order_relaxed);
}

// --- tails ---
void Mixer::mixTail(Tail& t, float* dst, int frames) {
    int n = std::min(frames, t.remaining);
    const float total = static_cast<float>(kFadeFrames);
    const double len = t.length;
    for (int f = 0; f < n; f++) {
        // The fade runs from 96/96 on the first frame to 1/96 on the last. Because it depends on
        // remaining, it continues smoothly into the next chunk.
        float fade = static_cast<float>(t.remaining - f) / total;
        float x = interpolate(t.data, t.length, t.pos, t.loop) * fade;
        dst[f * 2] += x * t.gainL;
        dst[f * 2 + 1] += x * t.gainR;
        t.pos += t.step;
        if (t.pos >= len) {
            if (!t.loop) {
                // The clip ended before the fade did. Clearing remaining frees the tail and lets
                // render() report its serial as done.
                t.remaining = 0;
                return;
            }
            t.pos = std::fmod(t.pos, len);
        }
    }
    t.remaining -= n;
}
