// Sections: capture buffer, null microphones, SDL capture, device list.
#include "platform/audio/Microphone.h"

#include "platform/audio/Audio.h"
#include "platform/audio/Audio_local.h"
#include "platform/util/Log.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <map>

// --- Capture buffer ---
CaptureBuffer::CaptureBuffer(int rate, int length)
    : rate_(rate), length_(std::max(1, length)), samples_(static_cast<size_t>(std::max(1, length)), 0.0f) {}

int CaptureBuffer::position() const {
    // A null microphone has no thread writing to it, so its samples are generated when someone
    // looks. This must run before the lock is taken, because the feeder calls write(), which takes
    // the same lock.
    if (refresh_) refresh_(const_cast<CaptureBuffer&>(*this));
    std::lock_guard guard(lock_);
    return write_;
}

void CaptureBuffer::read(int from, std::span<float> out) const {
    if (refresh_) refresh_(const_cast<CaptureBuffer&>(*this));
    std::lock_guard guard(lock_);
    // Wraps any start into the loop, negative ones too: with a length of 100, -30 becomes 70 and
    // 130 becomes 30.
    int i = ((from % length_) + length_) % length_;
    for (float& s : out) {
        s = samples_[static_cast<size_t>(i)];
        if (++i == length_) i = 0;
    }
}

void CaptureBuffer::write(std::span<const float> samples) {
    std::lock_guard guard(lock_);
    // More than a loop at once keeps only its newest loop's worth.
    if (samples.size() > static_cast<size_t>(length_)) {
        size_t skip = samples.size() - static_cast<size_t>(length_);
        // The write position moves past the dropped samples as if they had been stored. With
        // length 4, position 1 and 6 samples, 2 are skipped, writing starts at 3 and ends at 3,
        // which is (1 + 6) % 4.
        write_ = static_cast<int>((write_ + skip) % static_cast<size_t>(length_));
        samples = samples.subspan(skip);
    }
    for (float s : samples) {
        samples_[static_cast<size_t>(write_)] = std::isfinite(s) ? s : 0.0f;
        if (++write_ == length_) write_ = 0;
    }
}

// Lets start() attach a feeder to a buffer. Only null microphones get one; an SDL device pushes
// its samples in through captureCallback.
struct CaptureAccess {
    static void setRefresh(CaptureBuffer& b, std::function<void(CaptureBuffer&)> f) { b.refresh_ = std::move(f); }
};

namespace {

// --- Null microphones ---
struct NullDevice {
    Microphone::RateRange range;
    std::function<float(double)> signal;
};

struct Recording {
    // Shared with the caller of start(), who can go on reading after the recording has ended.
    std::shared_ptr<CaptureBuffer> buffer;
    SDL_AudioDeviceID device = 0; // 0 for a null microphone
};

struct State {
    std::vector<std::pair<std::string, NullDevice>> nulls; // in the order added
    std::map<std::string, Recording> recordings;
};

State& st() {
    // Built on first use, so it is ready even for a call made while other static objects are still
    // being constructed.
    static State s;
    return s;
}

// The pointer leads into the vector, so it holds only until a null device is added or the list is
// cleared.
const NullDevice* findNull(const std::string& name) {
    for (auto& [n, d] : st().nulls)
        if (n == name) return &d;
    return nullptr;
}

// Generates a null microphone's samples from the null device's clock, the same way a real device would
// have written them meanwhile.
std::function<void(CaptureBuffer&)> nullFeeder(std::function<float(double)> signal, int rate) {
    // The moment of creation becomes time 0 of the signal, however long the null device has been
    // running.
    double startSeconds = audio_local::nullSeconds();
    // Held by pointer so that copies of the returned function share one count of samples written.
    auto written = std::make_shared<uint64_t>(0);
    std::vector<float> scratch;
    return [signal = std::move(signal), rate, startSeconds, written, scratch](CaptureBuffer& b) mutable {
        double elapsed = audio_local::nullSeconds() - startSeconds;
        // The count due comes from the whole elapsed time, not from the step since the last call,
        // so dropped fractions do not add up. At 1000 Hz, 0.0105 s makes 10 samples due and 0.0112
        // s makes 11. The floor at 0 keeps a negative time out of the unsigned cast.
        uint64_t due = static_cast<uint64_t>(std::max(0.0, elapsed) * rate);
        if (due <= *written) return;
        uint64_t n = due - *written;
        // Samples older than one loop would be overwritten anyway.
        if (n > static_cast<uint64_t>(b.length())) {
            uint64_t skip = n - static_cast<uint64_t>(b.length());
            std::vector<float> zeros; // keep the write position moving as the device would
            *written += skip;
            n -= skip;
            // Whole loops bring the position back to where it was, so only the remainder is
            // written. With length 1000 and 3500 samples due, 2500 are skipped; 500 zeros and then
            // 1000 real samples leave the position at 500, which is 3500 % 1000. The real samples
            // overwrite all the zeros.
            uint64_t left = skip % static_cast<uint64_t>(b.length());
            zeros.assign(static_cast<size_t>(left), 0.0f);
            b.write(zeros);
        }
        scratch.resize(static_cast<size_t>(n));
        // Time is taken from the sample's index since the start, so the signal continues without a
        // gap between calls: sample 1500 at 1000 Hz asks for t = 1.5.
        for (uint64_t i = 0; i < n; i++)
            scratch[static_cast<size_t>(i)] = signal(static_cast<double>(*written + i) / rate);
        *written += n;
        b.write(scratch);
    };
}

// --- SDL capture ---
void SDLCALL captureCallback(void* user, Uint8* stream, int len) {
    // SDL calls this on its own thread with a raw pointer that owns nothing; the Recording keeps
    // the buffer alive until close() has shut the device. The length is in bytes, so 2048 bytes
    // are 512 samples.
    auto* buffer = static_cast<CaptureBuffer*>(user);
    buffer->write(
        std::span<const float>(reinterpret_cast<const float*>(stream), static_cast<size_t>(len) / sizeof(float)));
}

std::vector<std::string> sdlDevices() {
    std::vector<std::string> out;
    if (!audio_local::sdlAudioReady()) return out;
    // The 1 asks for capture devices. SDL may answer -1 when it cannot tell, and the loop then
    // does not run.
    int n = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < n; i++)
        if (const char* name = SDL_GetAudioDeviceName(i, 1)) out.emplace_back(name);
    return out;
}

void close(Recording& r) {
    // The device must close before the buffer is released, since the callback writes through a raw
    // pointer to it.
    if (r.device != 0) SDL_CloseAudioDevice(r.device); // returns once the callback can no longer run
    r.device = 0;
    r.buffer.reset();
}

} // namespace

namespace audio_local {
void stopRecordings() {
    for (auto& [name, r] : st().recordings) close(r);
    st().recordings.clear();
}
} // namespace audio_local

// --- Device list ---
namespace Microphone {

std::vector<std::string> devices() {
    std::vector<std::string> out;
    // Null microphones come first, so start() with an empty name prefers them to real ones.
    for (auto& [name, d] : st().nulls) out.push_back(name);
    for (auto& name : sdlDevices()) out.push_back(name);
    return out;
}

RateRange rateRange(const std::string& device) {
    if (const NullDevice* d = findNull(device)) return d->range;
    return {};
}

std::shared_ptr<CaptureBuffer> start(const std::string& device, int seconds, int rate) {
    std::string name = device;
    if (name.empty()) {
        auto all = devices();
        if (all.empty()) {
            logging::warn("Audio", "no microphone to record from");
            return nullptr;
        }
        name = all.front();
    }
    // These limits also bound the buffer size: at most 60 * 192000 = 11,520,000 samples, which
    // fits an int.
    if (seconds < 1 || seconds > 60 || rate < 1000 || rate > 192000) {
        logging::warn("Audio", "recording of " + std::to_string(seconds) + " s at " + std::to_string(rate) +
                                   " Hz is out of range");
        return nullptr;
    }
    // A device has one recording at a time, so the old one is closed before the new one opens.
    // This comes before the checks below, so a start that fails there has still ended it.
    Microphone::end(name);
    Recording r;
    r.buffer = std::make_shared<CaptureBuffer>(rate, seconds * rate);

    // Null microphones are looked up first and hide a real device of the same name.
    if (const NullDevice* d = findNull(name)) {
        // A maximum of 0 or less turns the range check off.
        if (d->range.max > 0 && (rate < d->range.min || rate > d->range.max)) {
            logging::warn("Audio", "microphone \"" + name + "\" does not record at " + std::to_string(rate) + " Hz");
            return nullptr;
        }
        CaptureAccess::setRefresh(*r.buffer, nullFeeder(d->signal, rate));
    } else {
        auto names = sdlDevices();
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            logging::warn("Audio", "no microphone named \"" + name + "\"");
            return nullptr;
        }
        SDL_AudioSpec want{};
        want.freq = rate;
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        want.samples = 512;
        want.callback = captureCallback;
        // The buffer is a separate heap object, so this address stays valid when the Recording is
        // moved into the map.
        want.userdata = r.buffer.get();
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts the hardware's format and rate to exactly what is asked.
        r.device = SDL_OpenAudioDevice(name.c_str(), 1, &want, &have, 0);
        if (r.device == 0) {
            logging::warn("Audio", "microphone \"" + name + "\" did not open: " + SDL_GetError());
            return nullptr;
        }
        // SDL opens devices paused; capture begins with this call.
        SDL_PauseAudioDevice(r.device, 0);
    }
    // Copied first because the next line moves the Recording, and its pointer with it, into the
    // map.
    auto buffer = r.buffer;
    st().recordings[name] = std::move(r);
    return buffer;
}

void end(const std::string& device) {
    // Names are matched exactly. A recording started with an empty name is stored under the device
    // that was picked, so that name is the one to pass here, to isRecording() and to position().
    auto it = st().recordings.find(device);
    if (it == st().recordings.end()) return;
    close(it->second);
    st().recordings.erase(it);
}

bool isRecording(const std::string& device) {
    return st().recordings.count(device) > 0;
}

int position(const std::string& device) {
    auto it = st().recordings.find(device);
    // -1 means not recording, which no real write position can be.
    return it == st().recordings.end() ? -1 : it->second.buffer->position();
}

void addNullDevice(const std::string& name, RateRange range, std::function<float(double t)> signal) {
    for (auto& [n, d] : st().nulls)
        if (n == name) {
            // Replacing a device affects later recordings only; one already running keeps its own
            // copy of the old signal.
            d = {range, std::move(signal)};
            return;
        }
    st().nulls.push_back({name, {range, std::move(signal)}});
}

void clearNullDevices() {
    // Recordings are ended while the names are still listed. This erases from the recordings map,
    // not from the vector being walked.
    for (auto& [name, d] : st().nulls) Microphone::end(name);
    st().nulls.clear();
}

} // namespace Microphone
