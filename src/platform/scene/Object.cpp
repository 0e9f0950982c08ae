/*
 * Ties an object's lifetime to its handle, acquired on construction and released on destruction,
 * and answers layer and activity questions by walking the transform tree.
 */
#include "platform/scene/Object.h"

#include "platform/scene/Scene.h"

Object::Object(std::string name) : name_(std::move(name)), transform_(*this) { handle_ = handles::acquire(this); }

Object::~Object() { handles::release(handle_); }

void Object::setLayer(int layer, bool recursive) {
    // Masking keeps the layer in 0-31, so 33 becomes 1.
    layer_ = layer & 31;
    if (recursive)
        for (Transform* c : transform_.children()) c->object().setLayer(layer, true);
}

bool Object::activeInHierarchy() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (!t->object().active_) return false;
    return true;
}

Transform& Component::transform() const { return object_->transform(); }

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && object_ && !object_->destroyed() && object_->activeInHierarchy();
}
