/*
 * Checks when the scene runs component callbacks, when it frees objects, and how references and
 * the clock react. Components append a labelled entry to one global log at each lifecycle step, a
 * helper plays one whole frame, and the tests compare the log with the exact order expected.
 * Scene, clock and log are static state, so the fixture resets them before each test. Destruction
 * is checked through references, which must turn null once the pending destroys have been flushed.
 */
#include "platform/scene/Ref.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One log for every component, so it also shows the order between different components.
std::vector<std::string> gLog;

// Records every lifecycle step it goes through under its own label.
class Registro : public Component {
public:
    explicit Registro(std::string label) : label_(std::move(label)) {}
    // Optional hook, called after the update entry is logged, so whatever it causes appears after
    // that entry.
    std::function<void(Registro&)> onUpdate;

protected:
    void awake() override { gLog.push_back(label_ + ".awake"); }
    void start() override { gLog.push_back(label_ + ".start"); }
    void update(float) override {
        gLog.push_back(label_ + ".update");
        if (onUpdate) onUpdate(*this);
    }
    void lateUpdate(float) override { gLog.push_back(label_ + ".late"); }
    void onDestroy() override { gLog.push_back(label_ + ".destroy"); }

private:
    std::string label_;
};

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        Scene::reset();
        Time::reset();
        gLog.clear();
    }
    void TearDown() override { Scene::reset(); }
    // Plays one frame of a sixtieth of a second. The clock moves first because both updates
    // receive its step, and the flush comes last because objects marked during the frame stay
    // alive until then.
    void frame() {
        Time::advance(1.0f / 60.0f);
        Scene::update(Time::dt());
        Scene::lateUpdate(Time::dt());
        Scene::flushDestroys();
    }
};

TEST_F(SceneTest, LifecycleRunsAwakeAtAddAndStartBeforeTheFirstUpdate) {
    Object& o = Scene::create("A");
    o.add<Registro>("a");
    EXPECT_EQ(gLog, (std::vector<std::string>{"a.awake"}));
    frame();
    frame();
    // Awake was logged by add itself, before any frame. Start appears once, in the first frame
    // only.
    EXPECT_EQ(gLog, (std::vector<std::string>{"a.awake", "a.start", "a.update", "a.late", "a.update", "a.late"}));
}

TEST_F(SceneTest, ComponentAddedDuringUpdateWaitsForTheNextFrame) {
    Object& o = Scene::create("A");
    auto& a = o.add<Registro>("a");
    bool added = false;
    a.onUpdate = [&added](Registro& self) {
        // The hook runs in every update; without this flag the second frame would add another
        // component.
        if (added) return;
        added = true;
        self.object().add<Registro>("b");
    };
    gLog.clear();
    frame();
    // The new component wakes at once, inside a's update, but gets no start, update or late update
    // in this frame.
    EXPECT_EQ(gLog, (std::vector<std::string>{"a.start", "a.update", "b.awake", "a.late"}));
    gLog.clear();
    frame();
    EXPECT_EQ(gLog, (std::vector<std::string>{"a.update", "b.start", "b.update", "a.late", "b.late"}));
}

TEST_F(SceneTest, InactiveObjectsAndTheirChildrenDoNotUpdate) {
    Object& parent = Scene::create("P");
    Object& child = Scene::create("C");
    child.transform().setParent(&parent.transform());
    child.add<Registro>("c");
    parent.setActive(false);
    // Adding the component already logged its awake, which would hide whether the frame stayed
    // silent.
    gLog.clear();
    frame();
    EXPECT_TRUE(gLog.empty());
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_EQ(Scene::find("C"), nullptr);
    parent.setActive(true);
    frame();
    // Start was held back while the parent was inactive and runs in the first active frame.
    EXPECT_EQ(gLog, (std::vector<std::string>{"c.start", "c.update", "c.late"}));
    EXPECT_EQ(Scene::find("C"), &child);
}

TEST_F(SceneTest, DestroyIsDeferredToTheEndOfTheFrameAndTakesTheChildren) {
    Object& parent = Scene::create("P");
    Object& child = Scene::create("C");
    child.transform().setParent(&parent.transform());
    parent.add<Registro>("p");
    child.add<Registro>("c");
    Ref<Object> rp = parent;
    Ref<Registro> rc = child.get<Registro>();
    gLog.clear();

    Scene::destroy(parent);
    EXPECT_TRUE(parent.destroyed());
    // The mark reaches the children immediately; only the removal waits.
    EXPECT_TRUE(child.destroyed());
    EXPECT_TRUE(rp); // still there until the end of the frame
    EXPECT_EQ(Scene::objectCount(), 2u);

    Scene::flushDestroys();
    EXPECT_FALSE(rp);
    EXPECT_FALSE(rc);
    EXPECT_EQ(rc.get(), nullptr);
    EXPECT_EQ(Scene::objectCount(), 0u);
    // The child's callback runs before its parent's.
    EXPECT_EQ(gLog, (std::vector<std::string>{"c.destroy", "p.destroy"}));
}

TEST_F(SceneTest, RefStaysNullWhenTheSlotIsReused) {
    Object& a = Scene::create("A");
    Ref<Object> ra = a;
    Scene::destroy(a);
    Scene::flushDestroys();
    Object& b = Scene::create("B");
    Ref<Object> rb = b;
    // If the new object takes over the freed slot, the old reference must still not start pointing
    // at it.
    EXPECT_FALSE(ra);
    EXPECT_EQ(rb.get(), &b);
}

TEST_F(SceneTest, DelayedDestroyWaitsForTheGameClock) {
    Object& o = Scene::create("A");
    Ref<Object> r = o;
    // Half a second is 30 frames. Checking after 25 and again after 35 keeps rounding in the
    // summed clock from deciding the result.
    Scene::destroy(o, 0.5f);
    for (int i = 0; i < 25; i++) frame(); // 0.416 s
    EXPECT_TRUE(r);
    for (int i = 0; i < 10; i++) frame(); // 0.583 s
    EXPECT_FALSE(r);
}

TEST_F(SceneTest, DestroyingOneComponentKeepsTheObject) {
    Object& o = Scene::create("A");
    auto& a = o.add<Registro>("a");
    o.add<Registro>("b");
    Ref<Registro> ra = a;
    Scene::destroy(a);
    Scene::flushDestroys();
    EXPECT_FALSE(ra);
    ASSERT_EQ(o.getAll<Registro>().size(), 1u);
    gLog.clear();
    frame();
    EXPECT_EQ(gLog, (std::vector<std::string>{"b.start", "b.update", "b.late"}));
}

TEST_F(SceneTest, OnDestroyMayDestroyMoreObjects) {
    Object& a = Scene::create("A");
    Object& b = Scene::create("B");
    Ref<Object> rb = b;
    auto& reg = a.add<Registro>("a");
    (void)reg;
    // Destroys another object from inside onDestroy, while the flush is already running. The
    // reference is checked first because its target may be gone by then.
    struct Cascada : Component {
        Ref<Object> other;
        void onDestroy() override {
            if (Object* o = other.get()) Scene::destroy(*o);
        }
    };
    a.add<Cascada>().other = rb;
    Scene::destroy(a);
    // A single flush has to remove both A and the object that A's callback marks on the way.
    Scene::flushDestroys();
    EXPECT_FALSE(rb);
    EXPECT_EQ(Scene::objectCount(), 0u);
}

TEST_F(SceneTest, ChildLookupByNameAndPath) {
    Object& root = Scene::create("Raiz");
    Object& a = Scene::create("A");
    Object& b = Scene::create("B");
    a.transform().setParent(&root.transform());
    b.transform().setParent(&a.transform());
    b.add<Registro>("b");
    EXPECT_EQ(root.transform().find("A"), &a.transform());
    EXPECT_EQ(root.transform().find("A/B"), &b.transform());
    // A name matches direct children only, so a grandchild needs its full path.
    EXPECT_EQ(root.transform().find("B"), nullptr);
    EXPECT_EQ(root.transform().find("A/C"), nullptr);
    EXPECT_NE(root.getInChildren<Registro>(), nullptr);
    // Neither ancestor of B has this component, so the search must begin with the object itself.
    EXPECT_NE(b.getInParent<Registro>(), nullptr);
    EXPECT_EQ(a.get<Registro>(), nullptr);
}

TEST_F(SceneTest, LayersSetRecursively) {
    Object& root = Scene::create("Raiz");
    Object& a = Scene::create("A");
    a.transform().setParent(&root.transform());
    root.setLayer(8, true);
    EXPECT_EQ(a.layer(), 8);
    // Without the second argument only this object changes, and the child keeps layer 8.
    root.setLayer(9);
    EXPECT_EQ(root.layer(), 9);
    EXPECT_EQ(a.layer(), 8);
}

TEST(TimeTest, ScaledClockStopsAtZeroScaleWhileTheUnscaledOneRuns) {
    Time::reset();
    Time::advance(0.5f);
    Time::setScale(0.0f);
    Time::advance(0.05f);
    EXPECT_FLOAT_EQ(Time::now(), 0.1f); // the first frame was clamped to the 0.1 s maximum
    EXPECT_FLOAT_EQ(Time::dt(), 0.0f);
    EXPECT_FLOAT_EQ(Time::unscaledNow(), 0.15f);
    // With the scale at 2, a real step of 0.05 s becomes a game step of 0.1 s.
    Time::setScale(2.0f);
    Time::advance(0.05f);
    EXPECT_FLOAT_EQ(Time::dt(), 0.1f);
    // The frame played at zero scale counts too.
    EXPECT_EQ(Time::frameCount(), 3u);
    Time::reset();
}

} // namespace
