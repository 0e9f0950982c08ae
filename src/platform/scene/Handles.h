// Generation-checked slots behind Ref<T>: every Object and Component owns one slot while it lives; destroying
// it bumps the slot's generation so that old handles read as null.
#pragma once

#include <cstdint>

namespace handles {

struct Handle {
    uint32_t index = 0;      // slot index; 0 is never used, so a default handle is null
    uint32_t generation = 0; // generation of the slot when the handle was taken
};

Handle acquire(void* target);
void release(Handle h);
// The live target of h, or null once its owner is destroyed.
void* resolve(Handle h);

} // namespace handles
