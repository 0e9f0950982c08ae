// A handle to an Object or Component that stays valid across frames and reads as null once its target is
// destroyed. Raw pointers are for use within one frame only.
#pragma once

#include "platform/scene/Handles.h"

#include <type_traits>

class Object;
class Component;

template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {
        if (target) handle_ = target->handle();
    }
    Ref(T& target) : Ref(&target) {}

    T* get() const {
        void* p = handles::resolve(handle_);
        if (!p) return nullptr;
        // Object is tested by name first so that a Ref<Object> works where Object is only declared.
        if constexpr (std::is_same_v<std::remove_cv_t<T>, Object>) return static_cast<T*>(p);
        else return static_cast<T*>(static_cast<Component*>(p));
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const {
        return handle_.index == o.handle_.index && handle_.generation == o.handle_.generation;
    }
    void reset() { handle_ = {}; }

private:
    handles::Handle handle_;
};
