// A scene object: a name, a layer 0-31, an active flag, a Transform and its components. Objects are owned by
// the Scene; create them with Scene::create and remove them with Scene::destroy.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Handles.h"
#include "platform/scene/Transform.h"

#include <memory>
#include <string>
#include <vector>

class Object {
public:
    explicit Object(std::string name);
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    int layer() const { return layer_; }
    void setLayer(int layer, bool recursive = false);
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void setActive(bool on) { active_ = on; }
    // Scene::destroy was called; the object goes at the end of the frame.
    bool destroyed() const { return destroyed_; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    handles::Handle handle() const { return handle_; }

    // Adds a component; awake() runs before this returns.
    template <class T, class... A> T& add(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    template <class T> T* get() const {
        for (auto& c : components_)
            if (!c->destroyed_)
                if (T* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> getAll() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->destroyed_)
                if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // This object first, then its children depth first; inactive children are skipped unless asked for.
    template <class T> T* getInChildren(bool includeInactive = false) {
        if (T* t = get<T>()) return t;
        for (Transform* c : transform_.children())
            if (includeInactive || c->object().activeSelf())
                if (T* t = c->object().getInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> getAllInChildren(bool includeInactive = false) {
        std::vector<T*> out;
        collect<T>(out, includeInactive);
        return out;
    }
    template <class T> T* getInParent() {
        for (Transform* t = &transform_; t; t = t->parent())
            if (T* c = t->object().get<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend struct SceneAccess;
    void attach(std::unique_ptr<Component> c);
    template <class T> void collect(std::vector<T*>& out, bool includeInactive) {
        for (T* t : getAll<T>()) out.push_back(t);
        for (Transform* c : transform_.children())
            if (includeInactive || c->object().activeSelf()) c->object().collect<T>(out, includeInactive);
    }

    std::string name_;
    std::string tag_;
    int layer_ = 0; // 0-31
    bool active_ = true;
    bool destroyed_ = false;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    handles::Handle handle_;
    size_t sceneIndex_ = 0; // position in the scene's object list
};
