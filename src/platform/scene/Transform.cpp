/*
 * Treats the local position, rotation and scale as the source of truth and derives world values on
 * demand. Setters and reparenting write the local fields and call markDirty(), which flags the
 * subtree; the next read of a cached world value runs update(), which refreshes the parent first
 * and so works its way up the chain. World-space setters convert through the parent into local
 * values. The lossy scale and the version are not cached and walk the parents on each call.
 */
#include "platform/scene/Transform.h"

#include "platform/scene/Object.h"

#include <algorithm>

void Transform::setParent(Transform* parent, bool keepWorld) {
    if (parent == parent_) return;
    // A transform can never become a child of itself or of one of its children.
    for (Transform* p = parent; p; p = p->parent_)
        if (p == this) return;

    // Read before parent_ changes, since world values are computed through the old parent.
    vec3 worldPos = position();
    quat worldRot = rotation();
    vec3 worldScale = lossyScale();

    if (parent_) parent_->detachChild(this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);

    if (keepWorld) {
        if (parent_) {
            // Under an unrotated, unscaled parent at (2,0,0), a world position of (5,0,0) becomes
            // a local (3,0,0).
            localPosition_ = parent_->inverseTransformPoint(worldPos);
            localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * worldRot);
            vec3 ps = parent_->lossyScale();
            // World scale 6 under parent scale 3 gives local 2; a zero parent axis gives 0 instead
            // of a division by zero.
            localScale_ = {ps.x != 0.0f ? worldScale.x / ps.x : 0.0f, ps.y != 0.0f ? worldScale.y / ps.y : 0.0f,
                           ps.z != 0.0f ? worldScale.z / ps.z : 0.0f};
        } else {
            localPosition_ = worldPos;
            localRotation_ = worldRot;
            localScale_ = worldScale;
        }
    }
    markDirty();
}

void Transform::detachChild(Transform* c) {
    children_.erase(std::remove(children_.begin(), children_.end(), c), children_.end());
}

Transform* Transform::find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty() && at) {
        size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        const Transform* next = nullptr;
        // The first child with a matching name wins, with no backtracking to a later namesake if
        // the rest of the path fails.
        for (Transform* c : at->children_) {
            if (c->object().name() == name) {
                next = c;
                break;
            }
        }
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    // An empty path leaves the walk at this transform, which counts as not found.
    return const_cast<Transform*>(at == this ? nullptr : at);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

bool Transform::isChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

vec3 Transform::localEulerAngles() const { return math::eulerOf(localRotation_); }

void Transform::setLocalPosition(vec3 p) {
    localPosition_ = p;
    markDirty();
}

void Transform::setLocalRotation(quat r) {
    localRotation_ = glm::normalize(r);
    markDirty();
}

void Transform::setLocalEulerAngles(vec3 degrees) { setLocalRotation(math::euler(degrees)); }

void Transform::setLocalScale(vec3 s) {
    localScale_ = s;
    markDirty();
}

vec3 Transform::position() const { return vec3(localToWorld()[3]); }

quat Transform::rotation() const {
    update();
    return worldRotation_;
}

vec3 Transform::eulerAngles() const { return math::eulerOf(rotation()); }

vec3 Transform::lossyScale() const {
    vec3 s = localScale_;
    // A per-axis product that ignores rotation, so it is only approximate under a rotated,
    // unevenly scaled parent.
    for (const Transform* p = parent_; p; p = p->parent_) s *= p->localScale_;
    return s;
}

void Transform::setPosition(vec3 p) {
    localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p;
    markDirty();
}

void Transform::setRotation(quat r) {
    localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * r : r);
    markDirty();
}

void Transform::setEulerAngles(vec3 degrees) { setRotation(math::euler(degrees)); }

void Transform::setPositionAndRotation(vec3 p, quat r) {
    setPosition(p);
    setRotation(r);
}

vec3 Transform::forward() const { return rotation() * math::kForward; }
vec3 Transform::right() const { return rotation() * math::kRight; }
vec3 Transform::up() const { return rotation() * math::kUp; }

void Transform::lookAt(vec3 target, vec3 worldUp) {
    vec3 d = target - position();
    // A target closer than about 1e-6 gives no usable direction and leaves the rotation unchanged.
    if (math::sqrMagnitude(d) > 1e-12f) setRotation(math::lookRotation(d, worldUp));
}

void Transform::rotate(vec3 eulerDegrees, bool worldSpace) {
    // Multiplying this on the left turns about world axes, on the right about the transform's own
    // axes.
    quat r = math::euler(eulerDegrees);
    if (worldSpace)
        setRotation(r * rotation());
    else
        setLocalRotation(localRotation_ * r);
}

void Transform::translate(vec3 delta, bool worldSpace) {
    setPosition(position() + (worldSpace ? delta : rotation() * delta));
}

vec3 Transform::transformPoint(vec3 p) const { return vec3(localToWorld() * vec4(p, 1.0f)); }
vec3 Transform::inverseTransformPoint(vec3 p) const { return vec3(worldToLocal() * vec4(p, 1.0f)); }
vec3 Transform::transformDirection(vec3 d) const { return rotation() * d; }
vec3 Transform::inverseTransformDirection(vec3 d) const { return glm::inverse(rotation()) * d; }
// A w of 0 leaves out the translation that points receive with a w of 1.
vec3 Transform::transformVector(vec3 v) const { return vec3(localToWorld() * vec4(v, 0.0f)); }

const mat4& Transform::localToWorld() const {
    update();
    return world_;
}

mat4 Transform::worldToLocal() const { return glm::inverse(localToWorld()); }

uint32_t Transform::version() const {
    uint32_t v = version_;
    // Adding the parents' counters makes a parent's move show here even when this transform was
    // already dirty and its own counter stayed put.
    for (const Transform* p = parent_; p; p = p->parent_) v += p->version_;
    return v;
}

void Transform::markDirty() {
    // Counts even when already dirty, because followers watch the version and not the flag.
    version_++;
    if (dirty_) {
        // Children of a dirty transform are dirty already, except those attached since; mark them too.
        for (Transform* c : children_)
            if (!c->dirty_) c->markDirty();
        return;
    }
    dirty_ = true;
    for (Transform* c : children_) c->markDirty();
}

void Transform::update() const {
    if (!dirty_) return;
    mat4 local = math::trs(localPosition_, localRotation_, localScale_);
    if (parent_) {
        world_ = parent_->localToWorld() * local;
        // Rotation is composed apart from the matrix, whose columns also carry scale; normalizing
        // keeps rounding errors from building up along deep chains.
        worldRotation_ = glm::normalize(parent_->rotation() * localRotation_);
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
    }
    dirty_ = false;
}
