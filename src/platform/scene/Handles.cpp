#include "platform/scene/Handles.h"

#include <vector>

namespace handles {
namespace {

struct Slot {
    void* target = nullptr;
    uint32_t generation = 1;
};

// Main thread only: scene objects are created and destroyed on the main thread. The tables are never
// freed, so objects that outlive main (static owners, objects left in the scene at exit) can still
// release their handles while the program winds down.
std::vector<Slot>& slots() {
    static auto* s = new std::vector<Slot>(1);
    return *s;
}
std::vector<uint32_t>& freeList() {
    static auto* f = new std::vector<uint32_t>();
    return *f;
}

} // namespace

Handle acquire(void* target) {
    auto& s = slots();
    uint32_t index = 0;
    if (!freeList().empty()) {
        index = freeList().back();
        freeList().pop_back();
    } else {
        index = static_cast<uint32_t>(s.size());
        s.push_back({});
    }
    s[index].target = target;
    return {index, s[index].generation};
}

void release(Handle h) {
    auto& s = slots();
    if (h.index == 0 || h.index >= s.size() || s[h.index].generation != h.generation) return;
    s[h.index].target = nullptr;
    s[h.index].generation++;
    freeList().push_back(h.index);
}

void* resolve(Handle h) {
    auto& s = slots();
    if (h.index == 0 || h.index >= s.size() || s[h.index].generation != h.generation) return nullptr;
    return s[h.index].target;
}

} // namespace handles
