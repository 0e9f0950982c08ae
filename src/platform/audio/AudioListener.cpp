#include "platform/audio/AudioListener.h"

#include <algorithm>
#include <vector>

namespace {
std::vector<AudioListener*>& listeners() {
    // Never destroyed: a listener that outlives the static destructors (a process that ends without shutting
    // the application down) still finds its list. Main thread, in the order added.
    static auto* all = new std::vector<AudioListener*>;
    return *all;
}
void forget(AudioListener* l) {
    auto& all = listeners();
    all.erase(std::remove(all.begin(), all.end(), l), all.end());
}
} // namespace

AudioListener::AudioListener() {
    listeners().push_back(this);
}
AudioListener::~AudioListener() {
    forget(this);
}
void AudioListener::onDestroy() {
    forget(this);
}

AudioListener* AudioListener::current() {
    auto& all = listeners();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->isActiveAndEnabled()) return *it;
    return nullptr;
}
