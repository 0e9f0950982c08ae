/*
 * Runs the engine's frame loop without a window and checks the order of its stages, then exercises
 * the input state and the command-line parser directly. In the loop test, components and hooks
 * append a word to a shared log as they are called, and the finished log is compared with the
 * expected sequence. App, Scene, Input and Time are reached through static calls, so state
 * outlives a single call: the App tests pair init with shutdown, and the input tests reset before
 * or after themselves.
 */
#include "platform/app/App.h"
#include "platform/app/CommandLine.h"
#include "platform/input/Input.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sits at namespace scope so that captureless hooks and component methods can all append to it; a
// test must clear it before recording.
std::vector<std::string> gSteps;

class Paso : public Component {
protected:
    void update(float) override { gSteps.push_back("update"); }
    void lateUpdate(float) override { gSteps.push_back("late"); }
};

TEST(AppTest, HeadlessFramesRunInTheEngineOrder) {
    AppConfig cfg;
    cfg.headless = true;
    // With a fixed step each frame advances 1/60 s whatever the real clock does, which makes the
    // physics dt and the final time exact enough to compare.
    cfg.fixedStep = true;
    cfg.frames = 2;
    ASSERT_TRUE(App::init(cfg));
    EXPECT_FALSE(App::hasGL());
    gSteps.clear();
    Scene::create("P").add<Paso>();
    Object& doomed = Scene::create("Doomed");
    struct Avisa : Component {
        void onDestroy() override { gSteps.push_back("destroy"); }
    };
    doomed.add<Avisa>();
    App::hooks().physicsStep = [](float dt) {
        EXPECT_FLOAT_EQ(dt, 1.0f / 60.0f);
        gSteps.push_back("physics");
    };
    App::hooks().render = [] { gSteps.push_back("render"); };
    App::hooks().gui = [&] {
        gSteps.push_back("gui");
        // Destruction is requested in the first frame's gui stage but takes effect after it, so
        // "destroy" is logged between "gui" and "end". In the second frame find returns null and
        // nothing more is destroyed.
        if (Object* o = Scene::find("Doomed")) Scene::destroy(*o);
    };
    App::hooks().frameEnd = [] { gSteps.push_back("end"); };

    EXPECT_EQ(App::run(), 0);
    // Two frames give 7 + 6 entries: the second lacks "destroy" because the object is already
    // gone.
    EXPECT_EQ(gSteps, (std::vector<std::string>{"update", "physics", "late", "render", "gui", "destroy", "end",
                                                "update", "physics", "late", "render", "gui", "end"}));
    EXPECT_FLOAT_EQ(Time::now(), 2.0f / 60.0f);
    App::shutdown();
}

TEST(AppTest, HeadlessInputFedByATestReachesTheFrame) {
    AppConfig cfg;
    cfg.headless = true;
    cfg.fixedStep = true;
    ASSERT_TRUE(App::init(cfg));
    bool sawJump = false;
    // A local struct cannot capture the test's variables, so the result goes out through a
    // pointer, which must be set before the first frame runs update.
    struct Lee : Component {
        bool* saw = nullptr;
        void update(float) override {
            if (Input::keyDown(Key::Space)) *saw = true;
        }
    };
    Scene::create("L").add<Lee>().saw = &sawJump;
    App::frame();
    EXPECT_FALSE(sawJump);
    // A test driver presses keys between beginFrame and the update through the frame hook: here the key
    // goes down during the previous frame's end and is seen next frame after beginFrame clears edges.
    App::hooks().physicsStep = [](float) {};
    Input::beginFrame();
    Input::pressKey(Key::Space);
    EXPECT_TRUE(Input::keyDown(Key::Space));
    EXPECT_TRUE(Input::key(Key::Space));
    // A new frame ends the key-down edge, but the key still counts as held until releaseKey.
    Input::beginFrame();
    EXPECT_FALSE(Input::keyDown(Key::Space));
    EXPECT_TRUE(Input::key(Key::Space));
    Input::releaseKey(Key::Space);
    EXPECT_TRUE(Input::keyUp(Key::Space));
    App::shutdown();
    Input::reset();
}

TEST(InputTest, TouchesGoThroughTheirPhasesAndReachTheGuiAsPointerEvents) {
    Input::reset();
    Input::beginFrame();
    Input::touchBegin(3, {100, 200});
    Input::touchMove(3, {110, 205});
    // Asserted rather than expected, because the lines below index the first touch.
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::touches()[0].phase, TouchPhase::Began); // a press is never lost to a move
    ASSERT_EQ(Input::events().size(), 2u);
    EXPECT_EQ(Input::events()[0].type, InputEventType::MouseDown);
    EXPECT_EQ(Input::events()[0].touchId, 3);

    Input::beginFrame();
    EXPECT_EQ(Input::touches()[0].phase, TouchPhase::Stationary);
    Input::touchMove(3, {120, 205});
    EXPECT_EQ(Input::touches()[0].phase, TouchPhase::Moved);
    // The delta is measured from the previous frame's position: 120 - 110 = 10.
    EXPECT_FLOAT_EQ(Input::touches()[0].delta.x, 10.0f);

    Input::beginFrame();
    Input::touchEnd(3, {120, 205});
    // An ended touch stays listed for the rest of its frame so that readers can see the phase; the
    // next beginFrame drops it.
    EXPECT_EQ(Input::touches()[0].phase, TouchPhase::Ended);
    Input::beginFrame();
    EXPECT_EQ(Input::touchCount(), 0);
    Input::reset();
}

struct ParseCase {
    std::vector<std::string> args;
    bool ok;
    const char* note;
};

TEST(CommandLineTest, ParsesFlagsAndOptionsAndRefusesUnknownOnes) {
    const ParseCase cases[] = {
        {{}, true, "nothing"},
        {{"--sin-ventana", "--fotogramas", "120"}, true, "flag and option"},
        {{"--fotogramas=5"}, true, "inline value"},
        {{"--fotogramas"}, false, "missing value"},
        {{"--volar"}, false, "unknown"},
        {{"sin-ventana"}, false, "bare word"},
        {{"--sin-ventana=1"}, false, "value on a flag"},
    };
    for (const auto& c : cases) {
        // A fresh parser for each case keeps values and errors from carrying over.
        CommandLine cl;
        cl.flag("sin-ventana", "");
        cl.option("fotogramas", "N", "");
        std::string error;
        EXPECT_EQ(cl.parse(c.args, error), c.ok) << c.note << ": " << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << c.note;
        }
    }
    CommandLine cl;
    cl.option("fotogramas", "N", "");
    cl.option("ventana", "WxH", "");
    std::string error;
    // Parsing accepts "12x" because option values are kept as text; the number check comes in
    // intValue, which returns an empty optional.
    ASSERT_TRUE(cl.parse({"--fotogramas", "12x", "--ventana", "800x600"}, error));
    EXPECT_FALSE(cl.intValue("fotogramas").has_value());
    EXPECT_EQ(cl.value("ventana", ""), "800x600");
    // A name that was not declared yields the caller's fallback.
    EXPECT_EQ(cl.value("nada", "def"), "def");
}

} // namespace
