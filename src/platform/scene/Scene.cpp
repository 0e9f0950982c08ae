/*
 * Keeps the process-wide list of objects and a flat list of their components, steps the components
 * each frame and frees destroyed ones in a deferred pass. An attached component gets its owner and
 * handle, then awake(); its first active update step calls start(), and lateUpdate() holds off
 * until that has happened. Scene::destroy only marks or queues, so the lists keep their entries
 * while the frame steps loop over them. flushDestroys() then calls onDestroy, sweeps the flat list
 * and frees memory, in that order, and repeats while onDestroy queues more.
 */
#include "platform/scene/Scene.h"

#include "platform/scene/Time.h"

#include <algorithm>
#include <memory>

// Private access for the scene to the bookkeeping fields of objects and components.
struct SceneAccess {
    static void awake(Component& c) { c.awake(); }
    static void step(Component& c, float dt) {
        if (!c.started_) {
            c.started_ = true;
            c.start();
            // start() may have destroyed or disabled it.
            if (!c.isActiveAndEnabled()) return;
        }
        c.update(dt);
    }
    static void late(Component& c, float dt) {
        if (c.started_) c.lateUpdate(dt);
    }
    static void destroyed(Component& c) { c.onDestroy(); }
    static bool& componentDestroyed(Component& c) { return c.destroyed_; }
    static bool& objectDestroyed(Object& o) { return o.destroyed_; }
    static size_t& index(Object& o) { return o.sceneIndex_; }
    static void setOwner(Component& c, Object& o) {
        c.object_ = &o;
        c.handle_ = handles::acquire(&c);
    }
    static void releaseHandle(Component& c) { handles::release(c.handle_); }
    static std::vector<std::unique_ptr<Component>>& components(Object& o) { return o.components_; }
};

namespace {

struct Timed {
    Ref<Object> target;
    float at = 0.0f; // game-clock time of destruction
};

// Main thread only.
struct SceneState {
    std::vector<std::unique_ptr<Object>> objects;
    std::vector<Component*> components; // in the order they were added; steps run in this order
    std::vector<Object*> pendingObjects;
    std::vector<Component*> pendingComponents;
    std::vector<Timed> timed;
    bool componentsDirty = false; // some entry of `components` is destroyed and must be swept
};

SceneState& state() {
    static SceneState s;
    return s;
}

void markDestroyed(Object& o) {
    // The early return keeps an object from entering pendingObjects twice when it is marked
    // directly and again through its parent.
    if (SceneAccess::objectDestroyed(o)) return;
    SceneAccess::objectDestroyed(o) = true;
    state().pendingObjects.push_back(&o);
    for (Transform* c : o.transform().children()) markDestroyed(c->object());
}

// Calls onDestroy on every component of o and its children, children first.
void notifyDestroy(Object& o) {
    // Works on a copy, since onDestroy may reparent transforms and so change the live child list.
    std::vector<Transform*> kids = o.transform().children();
    for (Transform* c : kids) notifyDestroy(c->object());
    for (auto& c : SceneAccess::components(o)) {
        bool& gone = SceneAccess::componentDestroyed(*c);
        if (!gone) {
            gone = true;
            SceneAccess::destroyed(*c);
        }
        SceneAccess::releaseHandle(*c);
    }
}

void removeObject(Object& o) {
    auto& s = state();
    // Detach from the hierarchy without touching children: they are removed in the same sweep.
    o.transform().setParent(nullptr, false);
    // Copied because setParent erases from the child list being walked.
    for (Transform* c : std::vector<Transform*>(o.transform().children())) c->setParent(nullptr, false);
    size_t i = SceneAccess::index(o);
    if (i < s.objects.size() && s.objects[i].get() == &o) {
        // Fills the gap with the last object and corrects its stored index: removing slot 0 of
        // three moves slot 2 to 0. Removal needs no search, but the list order changes.
        if (i + 1 != s.objects.size()) {
            std::swap(s.objects[i], s.objects.back());
            SceneAccess::index(*s.objects[i]) = i;
        }
        s.objects.pop_back();
    }
}

void sweepComponents() {
    auto& s = state();
    if (!s.componentsDirty) return;
    std::erase_if(s.components, [](Component* c) { return c->destroyed(); });
    s.componentsDirty = false;
}

} // namespace

void Object::attach(std::unique_ptr<Component> c) {
    Component& ref = *c;
    // Owner, handle and list entries are in place before awake(), so awake() can reach its object
    // and add further components.
    SceneAccess::setOwner(ref, *this);
    components_.push_back(std::move(c));
    state().components.push_back(&ref);
    SceneAccess::awake(ref);
}

namespace Scene {

Object& create(std::string name) {
    auto& s = state();
    auto o = std::make_unique<Object>(std::move(name));
    Object& ref = *o;
    SceneAccess::index(ref) = s.objects.size();
    s.objects.push_back(std::move(o));
    return ref;
}

void destroy(Object& obj, float delay) {
    if (delay > 0.0f) {
        // The entry holds a Ref because the object may be freed sooner. A delay of 2 at game time
        // 10 falls due at the first flush at or after 12.
        state().timed.push_back({Ref<Object>(obj), Time::now() + delay});
        return;
    }
    markDestroyed(obj);
}

void destroy(Component& c) {
    // The flag is set only in the flush, so the component can still run this frame and a repeated
    // call queues it twice; the flush skips the second entry.
    if (c.destroyed()) return;
    state().pendingComponents.push_back(&c);
}

Object* find(std::string_view name) {
    // With duplicate names the result depends on list order, which removals change.
    for (auto& o : state().objects)
        if (!o->destroyed() && o->name() == name && o->activeInHierarchy()) return o.get();
    return nullptr;
}

std::vector<Object*> objects() {
    std::vector<Object*> out;
    out.reserve(state().objects.size());
    for (auto& o : state().objects) out.push_back(o.get());
    return out;
}

size_t objectCount() { return state().objects.size(); }

void update(float dt) {
    auto& s = state();
    // Components added during the loop wait for the next frame.
    size_t n = s.components.size();
    // Loops by index because adding a component may reallocate the vector, which would invalidate
    // iterators.
    for (size_t i = 0; i < n; i++) {
        Component* c = s.components[i];
        if (c->isActiveAndEnabled()) SceneAccess::step(*c, dt);
    }
}

void lateUpdate(float dt) {
    auto& s = state();
    size_t n = s.components.size();
    for (size_t i = 0; i < n; i++) {
        Component* c = s.components[i];
        if (c->isActiveAndEnabled()) SceneAccess::late(*c, dt);
    }
}

void flushDestroys() {
    auto& s = state();
    float now = Time::now();
    for (size_t i = 0; i < s.timed.size();) {
        if (s.timed[i].at <= now) {
            if (Object* o = s.timed[i].target.get()) markDestroyed(*o);
            // The last entry takes this slot, so i stays put to test it next.
            s.timed[i] = s.timed.back();
            s.timed.pop_back();
        } else {
            i++;
        }
    }

    // onDestroy may destroy further objects or components; loop until nothing is pending.
    while (!s.pendingObjects.empty() || !s.pendingComponents.empty()) {
        std::vector<Component*> comps;
        // Takes the queue into a local so that onDestroy can queue more for the next round without
        // disturbing this loop.
        comps.swap(s.pendingComponents);
        std::vector<Component*> toFree;
        for (Component* c : comps) {
            bool& gone = SceneAccess::componentDestroyed(*c);
            if (gone) continue;
            gone = true;
            s.componentsDirty = true;
            SceneAccess::destroyed(*c);
            SceneAccess::releaseHandle(*c);
            toFree.push_back(c);
        }
        // The sweep reads the flag inside each component, so it must come before the components
        // are freed.
        sweepComponents();
        for (Component* c : toFree) {
            auto& list = SceneAccess::components(c->object());
            std::erase_if(list, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
        }

        std::vector<Object*> objs;
        objs.swap(s.pendingObjects);
        // A marked child under a marked parent is skipped here, as notifyDestroy on the parent
        // recurses into it.
        for (Object* o : objs)
            if (!o->transform().parent() || !o->transform().parent()->object().destroyed()) notifyDestroy(*o);
        // notifyDestroy sets component flags without raising componentsDirty, so it is raised
        // here.
        s.componentsDirty = s.componentsDirty || !objs.empty();
        sweepComponents();
        // Free every marked object; children of a marked object are marked too.
        for (Object* o : objs) removeObject(*o);
    }
    sweepComponents();
}

void reset() {
    auto& s = state();
    for (auto& o : s.objects)
        if (!o->transform().parent()) markDestroyed(*o);
    s.timed.clear();
    flushDestroys();
    s.objects.clear();
    s.components.clear();
    s.pendingObjects.clear();
    s.pendingComponents.clear();
}

} // namespace Scene
