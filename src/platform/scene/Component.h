// Behaviour attached to an Object. The scene calls awake() when the component is added, start() before its
// first update, update() and lateUpdate() each frame while the object is active and the component enabled,
// and onDestroy() when the object (or the component) is destroyed at the end of a frame.
#pragma once

#include "platform/scene/Handles.h"

class Object;
class Transform;

class Component {
public:
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Object& object() const { return *object_; }
    Transform& transform() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }
    // Enabled, not being destroyed, and the object active in the hierarchy.
    bool isActiveAndEnabled() const;
    bool destroyed() const { return destroyed_; }

    handles::Handle handle() const { return handle_; }

protected:
    virtual void awake() {}
    virtual void start() {}
    virtual void update(float /*dt*/) {}
    virtual void lateUpdate(float /*dt*/) {}
    virtual void onDestroy() {}

private:
    friend class Object;
    friend struct SceneAccess;
    Object* object_ = nullptr;
    handles::Handle handle_;
    bool enabled_ = true;
    bool started_ = false;
    bool destroyed_ = false; // marked for removal at the end of the frame
};
