// Position, rotation and scale of an Object relative to its parent, with the world matrix cached and
// recomputed only after a change anywhere up the hierarchy.
#pragma once

#include "platform/scene/Math.h"

#include <cstdint>
#include <string_view>
#include <vector>

class Object;

class Transform {
public:
    explicit Transform(Object& owner) : object_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    Object& object() const { return *object_; }

    // --- Hierarchy ---
    Transform* parent() const { return parent_; }
    // keepWorld keeps the world position, rotation and (approximately) scale across the change.
    void setParent(Transform* parent, bool keepWorld = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* child(int i) const { return children_[static_cast<size_t>(i)]; }
    const std::vector<Transform*>& children() const { return children_; }
    // Child by name, or a path of names separated by '/'; null when absent.
    Transform* find(std::string_view path) const;
    Transform* root();
    bool isChildOf(const Transform& other) const; // true for itself too

    // --- Local space ---
    vec3 localPosition() const { return localPosition_; }
    quat localRotation() const { return localRotation_; }
    vec3 localScale() const { return localScale_; }
    vec3 localEulerAngles() const;
    void setLocalPosition(vec3 p);
    void setLocalRotation(quat r);
    void setLocalEulerAngles(vec3 degrees);
    void setLocalScale(vec3 s);

    // --- World space ---
    vec3 position() const;
    quat rotation() const;
    vec3 eulerAngles() const;
    vec3 lossyScale() const;
    void setPosition(vec3 p);
    void setRotation(quat r);
    void setEulerAngles(vec3 degrees);
    void setPositionAndRotation(vec3 p, quat r);

    vec3 forward() const; // +z
    vec3 right() const;   // +x
    vec3 up() const;      // +y
    void lookAt(vec3 target, vec3 worldUp = math::kUp);
    void rotate(vec3 eulerDegrees, bool worldSpace = false);
    void translate(vec3 delta, bool worldSpace = true);

    vec3 transformPoint(vec3 p) const;
    vec3 inverseTransformPoint(vec3 p) const;
    vec3 transformDirection(vec3 d) const; // rotation only
    vec3 inverseTransformDirection(vec3 d) const;
    vec3 transformVector(vec3 v) const; // rotation and scale
    const mat4& localToWorld() const;
    mat4 worldToLocal() const;

    // Grows by one on every change of this transform or any parent; lets followers (physics bodies,
    // renderer caches) notice movement without callbacks.
    uint32_t version() const;

private:
    friend class Object;
    void markDirty();
    void update() const;
    void detachChild(Transform* c);

    Object* object_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    vec3 localPosition_{0.0f};
    quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    vec3 localScale_{1.0f};

    mutable bool dirty_ = true; // world cache below is stale
    mutable mat4 world_{1.0f};
    mutable quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    uint32_t version_ = 0;
};
