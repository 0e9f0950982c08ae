// Microphone capture into looping buffers: the device writes mono float samples round a buffer of a few
// seconds and the reader follows its write position. SDL capture devices on a machine with sound, and null
// microphones (a signal function fed by the null device's clock) for headless runs and tests.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

// The looping buffer of one recording. Main thread reads; the capture thread writes under the lock.
class CaptureBuffer {
public:
    CaptureBuffer(int rate, int length);

    int sampleRate() const { return rate_; }
    int length() const { return length_; } // samples in the loop
    // The next sample the device writes, in [0, length).
    int position() const;
    // Copies out.size() samples starting at `from`, wrapping round the loop.
    void read(int from, std::span<float> out) const;

    // Capture side: appends samples at the write position.
    void write(std::span<const float> samples);

private:
    friend struct CaptureAccess;
    std::function<void(CaptureBuffer&)> refresh_; // null microphones write their samples when read
    int rate_ = 0;
    int length_ = 0;
    mutable std::mutex lock_; // guards samples_ and write_ between the capture thread and readers
    std::vector<float> samples_;
    int write_ = 0;
};

namespace Microphone {

struct RateRange {
    int min = 0; // both 0: the device records at any rate asked (SDL converts from the hardware rate)
    int max = 0;
};

std::vector<std::string> devices(); // null microphones first, then the system's
RateRange rateRange(const std::string& device);
// Starts a looping recording of `seconds` at `rate`; "" is the first device. Null (with a warning) when the
// device is unknown or does not open. A device already recording is restarted.
std::shared_ptr<CaptureBuffer> start(const std::string& device, int seconds, int rate);
void end(const std::string& device);
bool isRecording(const std::string& device);
int position(const std::string& device); // the write position, or -1 when not recording

// A microphone that records signal(t) (t in seconds since its recording began) as the null device plays;
// it accepts only rates inside `range` (0, 0 for any).
void addNullDevice(const std::string& name, RateRange range, std::function<float(double t)> signal);
void clearNullDevices();

} // namespace Microphone
