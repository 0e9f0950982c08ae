// The immediate-mode GUI headless: passes per event, presses, text fields, scroll views, groups, rotation,
// text measurement and the fonts; and, with a window, real pixels of the batcher.
#include "platform/app/App.h"
#include "platform/gui/Fonts.h"
#include "platform/gui/Gui.h"
#include "platform/gui/GuiComponent.h"
#include "platform/gui/Gui_local.h"
#include "platform/input/Input.h"
#include "platform/render/Texture.h"
#include "platform/scene/Scene.h"
#include "platform/util/Image.h"
#include "platform/util/Utf8.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Lets a test supply the GUI code as a lambda. It can be added before its function is set, so an
// empty one is allowed and draws nothing. The lambdas mostly capture test locals by reference, so
// frames must not run once those are gone.
struct Drawer : GuiComponent {
    std::function<void()> fn;
    void onGui() override {
        if (fn) fn();
    }
};

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Headless mode needs no display; coordinates in the cases refer to this 1280 x 720 area.
        AppConfig cfg;
        cfg.headless = true;
        cfg.width = 1280;
        cfg.height = 720;
        ASSERT_TRUE(App::init(cfg));
        // Input and keyboard focus are global state, so each test starts by clearing them.
        Input::reset();
        Gui::clearKeyboardFocus();
    }
    void TearDown() override {
        // Recording is a global switch too; one test turns it on and the others expect it off.
        Gui::setRecording(false);
        App::shutdown();
    }
    // Makes a new object for each drawer, so several can be ordered or destroyed independently.
    // The scene owns the result, and the reference holds until that object is destroyed.
    Drawer& drawer(std::function<void()> fn, int order = 0) {
        Drawer& d = Scene::create("Gui").add<Drawer>();
        d.fn = std::move(fn);
        d.guiOrder = order;
        return d;
    }
    // One frame of the GUI with the input a feeder gives.
    void frame(const std::function<void()>& feed = {}) {
        // Events are fed after beginFrame and before Gui::frame, so that they belong to the frame
        // that handles them.
        Input::beginFrame();
        if (feed) feed();
        Gui::frame();
    }
    // Press and release fall in separate frames, so the control has to remember the press across a
    // repaint. A negative `touch` means the left mouse button, other values are finger ids.
    void click(vec2 down, vec2 up, int touch = -1) {
        frame([&] {
            if (touch < 0)
                Input::pressMouse(MouseButton::Left, down);
            else
                Input::touchBegin(touch, down);
        });
        frame([&] {
            if (touch < 0)
                Input::releaseMouse(MouseButton::Left, up);
            else
                Input::touchEnd(touch, up);
        });
    }
};

// --- Passes ---
TEST_F(GuiTest, OnePassPerEventThenARepaintAndKeyUpsAndRepeatedMovesAreNotPasses) {
    std::vector<Gui::EventType> seen;
    drawer([&] { seen.push_back(Gui::event().type); });
    frame([] {
        Input::moveMouse({10, 10}, {1, 0});
        Input::moveMouse({11, 10}, {1, 0});
        Input::moveMouse({12, 10}, {1, 0});
        Input::pressMouse(MouseButton::Left, {12, 10});
        Input::pressKey(Key::A);
        Input::releaseKey(Key::A);
        Input::typeText("a");
        Input::scrollWheel({0, 1});
        Input::releaseMouse(MouseButton::Left, {12, 10});
    });
    using T = Gui::EventType;
    // Nine input calls lead to six input passes and the repaint: the three moves are merged into
    // one, and the key release gets none.
    EXPECT_EQ(seen,
              (std::vector<T>{T::MouseMove, T::MouseDown, T::KeyDown, T::Text, T::Scroll, T::MouseUp, T::Repaint}));
    seen.clear();
    // A frame without input still repaints.
    frame();
    EXPECT_EQ(seen, (std::vector<T>{T::Repaint}));
}

TEST_F(GuiTest, DrawersRunByOrderAndAUsedEventReachesLaterOnesAsUsed) {
    std::vector<std::string> log;
    drawer([&] { log.push_back("b:" + std::to_string(static_cast<int>(Gui::event().type))); }, 5);
    drawer(
        [&] {
            log.push_back("a");
            // This drawer was created second but has the lower order, so it runs first. The drawer
            // after it is still called for the same event, with the type changed to Used.
            if (Gui::event().type == Gui::EventType::KeyDown) Gui::useEvent();
        },
        -1);
    Object& off = Scene::create("Apagado");
    off.add<Drawer>().fn = [&] { log.push_back("inactive"); };
    // Its function would add "inactive" to the log, so the exact comparison below also proves that
    // it was not called.
    off.setActive(false);
    frame([] { Input::pressKey(Key::Space); });
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b:" + std::to_string(static_cast<int>(Gui::EventType::Used)), "a",
                                             "b:" + std::to_string(static_cast<int>(Gui::EventType::Repaint))}));
}

TEST_F(GuiTest, ADrawerThatThrowsIsSkippedAndTheOthersStillRun) {
    int ran = 0;
    // The failing drawer is created first, with the same order as the other, and its exception
    // must not leave Gui::frame.
    drawer([] { throw std::runtime_error("roto"); });
    drawer([&] { ran++; });
    frame();
    EXPECT_EQ(ran, 1);
}

// --- Presses ---
TEST_F(GuiTest, AButtonFiresOnReleaseInsideAPressThatBeganInside) {
    // The button covers x from 100 up to 300 and y from 100 up to 150, with the far edges
    // excluded. A press at (300, 150) is therefore outside.
    struct Case {
        const char* name;
        vec2 down, up;
        int touch;
        bool fires;
    };
    const Case cases[] = {
        {"press and release inside", {150, 120}, {160, 130}, -1, true},
        {"finger inside", {150, 120}, {150, 121}, 3, true},
        {"press outside, release inside", {10, 10}, {150, 120}, -1, false},
        {"press inside, release outside", {150, 120}, {10, 10}, -1, false},
        {"on the far edge (half-open)", {300, 150}, {300, 150}, -1, false},
    };
    for (const Case& c : cases) {
        int fired = 0;
        Drawer& d = drawer([&] {
            if (Gui::button({100, 100, 200, 50})) fired++;
        });
        click(c.down, c.up, c.touch);
        // One more frame without input, so that a press reported twice would show in the count.
        frame();
        EXPECT_EQ(fired, c.fires ? 1 : 0) << c.name;
        // The drawer's lambda refers to this iteration's `fired` and `c`, so it must be gone
        // before the next iteration runs a frame.
        Scene::destroy(d.object());
        Scene::flushDestroys();
    }
}

TEST_F(GuiTest, AnotherFingerOrTheRightButtonDoesNotReleaseAPress) {
    int fired = 0;
    drawer([&] {
        if (Gui::button({100, 100, 200, 50})) fired++;
    });
    // Finger 1 stays down through the next two frames, so its press must survive the other
    // finger's tap and the right button.
    frame([] { Input::touchBegin(1, {150, 120}); });
    frame([] {
        Input::touchBegin(2, {160, 120});
        Input::touchEnd(2, {160, 120});
    });
    // Finger 2 made its own press and release: that is one tap. Finger 1 is still down.
    EXPECT_EQ(fired, 1);
    frame([] {
        Input::pressMouse(MouseButton::Right, {150, 120});
        Input::releaseMouse(MouseButton::Right, {150, 120});
    });
    EXPECT_EQ(fired, 1);
    // The count reaches 2 because the first finger's own release still completes its press.
    frame([] { Input::touchEnd(1, {150, 125}); });
    EXPECT_EQ(fired, 2);
}

TEST_F(GuiTest, APressDoesNotCarryOverToAButtonThatTookTheOldOnesPlace) {
    // The first screen's button is pressed; before release another screen with a button elsewhere shows.
    bool second = false;
    int fired = 0;
    drawer([&] {
        if (!second) {
            Gui::button({100, 100, 200, 50});
        } else if (Gui::button({100, 300, 200, 50})) {
            fired++;
        }
    });
    frame([] { Input::pressMouse(MouseButton::Left, {150, 120}); });
    // The pointer is released at (150, 320), inside the second button. That button never received
    // the press, so it must not fire.
    second = true;
    frame([] {
        Input::moveMouse({150, 320}, {0, 200});
        Input::releaseMouse(MouseButton::Left, {150, 320});
    });
    EXPECT_EQ(fired, 0);
}

// --- Groups, scroll views and rotation ---
TEST_F(GuiTest, GroupsMoveTheOriginAndClipPresses) {
    int fired = 0;
    // Starts at a value no press here can produce, so the check fails if the MouseDown pass does
    // not reach the group.
    vec2 local{-1.0f};
    drawer([&] {
        // Inside the group, positions count from its corner: a press at (460, 360) on screen is
        // (60, 60) here.
        Gui::beginGroup({400, 300, 100, 100});
        if (Gui::event().type == Gui::EventType::MouseDown) local = Gui::event().position;
        // The button reaches beyond the group; only its visible part takes presses.
        if (Gui::button({50, 50, 200, 40})) fired++;
        Gui::endGroup();
    });
    // On screen the button starts at (450, 350) and would reach x = 650, but the group cuts it off
    // at 500. This click is in the visible part; the one at x = 560 is in the hidden part.
    click({460, 360}, {460, 360});
    EXPECT_EQ(local, vec2(60, 60));
    EXPECT_EQ(fired, 1);
    click({560, 360}, {560, 360});
    EXPECT_EQ(fired, 1);
}

TEST_F(GuiTest, RotationTurnsPressesAboutThePivot) {
    int fired = 0;
    drawer([&] {
        // The matrix is saved and put back so that the rotation does not affect what is drawn
        // later.
        mat3 m = Gui::matrix();
        // A wide bar centred on (200, 200), turned a quarter clockwise: it now stands upright.
        Gui::rotateAroundPivot(90.0f, {200, 200});
        if (Gui::button({100, 190, 200, 20})) fired++;
        Gui::setMatrix(m);
    });
    // Once turned, the bar covers x 190 to 210 and y 100 to 300. This point lies in the turned
    // shape only, and the next click in the unturned shape only, so both together show that
    // presses follow the rotation.
    click({200, 120}, {200, 120});
    EXPECT_EQ(fired, 1);
    click({120, 200}, {120, 200});
    EXPECT_EQ(fired, 1);
}

TEST_F(GuiTest, DraggingAScrollViewScrollsClampsAndCancelsThePressUnderTheFinger) {
    vec2 scroll{0.0f};
    int fired = 0;
    drawer([&] {
        // The offset lives with the caller and is updated through the reference. With 1000 px of
        // content in a 200 px view, it can reach 800 at most.
        Gui::beginScrollView({0, 0, 300, 200}, scroll, {300, 1000});
        if (Gui::button({0, 0, 300, 60})) fired++;
        Gui::endScrollView();
    });
    // A tap still presses the button inside.
    click({100, 30}, {100, 30}, 7);
    EXPECT_EQ(fired, 1);
    // A drag upward by 150 px scrolls the content by 150 and does not press.
    frame([] { Input::touchBegin(7, {100, 180}); });
    frame([] { Input::touchMove(7, {100, 100}); });
    frame([] { Input::touchMove(7, {100, 30}); });
    // The two moves add up: 180 to 100 is 80, and 100 to 30 is 70.
    EXPECT_FLOAT_EQ(scroll.y, 150.0f);
    frame([] { Input::touchEnd(7, {100, 30}); });
    EXPECT_EQ(fired, 1);
    // Far past the end it stops at content - view; the wheel scrolls back.
    frame([] { Input::touchBegin(7, {100, 190}); });
    // The finger travels 5190 px, far more than the 800 that can be scrolled.
    frame([] { Input::touchMove(7, {100, -5000}); });
    frame([] { Input::touchEnd(7, {100, -5000}); });
    EXPECT_FLOAT_EQ(scroll.y, 800.0f);
    frame([] {
        // The pointer is placed inside the view first, so that the wheel event has a position over
        // it.
        Input::moveMouse({100, 100}, {0, 0});
        Input::scrollWheel({0, 2});
    });
    // Two wheel steps move 96 px, 48 each, back towards the top.
    EXPECT_FLOAT_EQ(scroll.y, 800.0f - 96.0f);
}

// --- Text field ---
TEST_F(GuiTest, ATextFieldTakesFocusTypesWithinItsLimitAndEditsAtTheCaret) {
    std::string text = "ab";
    Gui::Style st = Gui::defaultTextFieldStyle();
    // The limit of 5 counts characters, not bytes: "abñéz" fits although it takes seven bytes in
    // UTF-8.
    drawer([&] { Gui::textField({100, 100, 400, 40}, text, 5, st); });
    frame([] { Input::typeText("x"); });
    EXPECT_EQ(text, "ab") << "typing without focus changes nothing";
    // The click is near the field's right end, beyond the short text, which puts the caret after
    // the last letter.
    click({495, 120}, {495, 120});
    EXPECT_TRUE(Gui::hasKeyboardFocus());
    EXPECT_TRUE(Input::textInputActive()) << "the on-screen keyboard is requested";
    frame([] { Input::typeText("ñé\n\x01z"); });
    EXPECT_EQ(text, "abñéz") << "control characters are dropped and the limit holds";
    frame([] { Input::typeText("q"); });
    EXPECT_EQ(text, "abñéz");
    // From the end of "abñéz", Left moves the caret before the z and Backspace removes the é. Home
    // then goes to the start, where Delete removes the a. Backspace and Delete have to work on
    // whole characters, since the é is two bytes long.
    frame([] {
        Input::pressKey(Key::Left);
        Input::pressKey(Key::Backspace);
        Input::pressKey(Key::Home);
        Input::pressKey(Key::Delete);
    });
    EXPECT_EQ(text, "bñz");
    // Delete left the caret at the start, so the 1 ends up last only if End moved it.
    frame([] {
        Input::pressKey(Key::End);
        Input::typeText("1");
    });
    EXPECT_EQ(text, "bñz1");
    // A press elsewhere ends the editing and gives the keyboard back.
    click({10, 10}, {10, 10});
    EXPECT_FALSE(Gui::hasKeyboardFocus());
    EXPECT_FALSE(Input::textInputActive());
}

TEST_F(GuiTest, PastingTakesOnlyWhatFitsWithoutLineBreaks) {
    std::string text;
    Gui::Style st = Gui::defaultTextFieldStyle();
    drawer([&] { Gui::textField({100, 100, 400, 40}, text, 8, st); });
    click({150, 120}, {150, 120});
    // Without the line break and the tab this reads "ABCDEF GHIJKL", and the limit of 8 keeps
    // "ABCDEF G". Dropped characters do not use up the limit.
    Gui::setClipboard("AB\r\nCD\tEF GHIJKL");
    frame([] {
        Input::pressKey(Key::LeftControl);
        Input::pressKey(Key::V);
        Input::typeText("v");
    });
    EXPECT_EQ(text, "ABCDEF G");
}

TEST_F(GuiTest, AFieldThatIsNoLongerDrawnLosesFocusAndReturnEndsEditing) {
    std::string text;
    bool shown = true;
    bool sawReturn = false;
    Gui::Style st = Gui::defaultTextFieldStyle();
    drawer([&] {
        if (shown) Gui::textField({100, 100, 400, 40}, text, 20, st);
        // Read after the field has run, so this sees the event as the field leaves it: Return ends
        // the editing but is not marked as used.
        if (Gui::event().type == Gui::EventType::KeyDown && Gui::event().key == Key::Return) sawReturn = true;
    });
    click({150, 120}, {150, 120});
    frame([] { Input::pressKey(Key::Return); });
    EXPECT_FALSE(Gui::hasKeyboardFocus());
    EXPECT_TRUE(sawReturn) << "the screen still sees Return";
    click({150, 120}, {150, 120});
    ASSERT_TRUE(Gui::hasKeyboardFocus());
    // One frame without the field is enough for it to give up the focus and the on-screen
    // keyboard.
    shown = false;
    frame();
    EXPECT_FALSE(Gui::hasKeyboardFocus());
    EXPECT_FALSE(Input::textInputActive());
}

// --- Text and records ---
// A program that leaves without shutting down destroys what is left in the scene from static destructors,
// after the GUI's own statics may be gone; a drawer taking itself off the list must still be safe then.
// The child runs in a fresh process so that the scene is made before the GUI's list, as in the game.
TEST(GuiExitTest, ADrawerLeftInTheSceneAtExitIsDestroyedSafely) {
    // This style starts the child by running the test program again instead of continuing from a
    // plain fork, so its statics are built from the beginning.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // std::exit runs the static destructors, so a crash in them would end the child with something
    // other than code 0.
    EXPECT_EXIT(
        {
            Scene::create("Sin cerrar").add<Drawer>();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(GuiFontsTest, EveryGlyphTheGameWritesIsInBothFaces) {
    // Stops here if the fonts are not installed, since the glyph checks below would all fail for
    // that one reason.
    ASSERT_TRUE(gui_internal::fonts::load()) << "DejaVu fonts are needed (fonts-dejavu-core)";
    // Decoded to code points first, because the glyphs are looked up by character and most of
    // these take several UTF-8 bytes.
    const std::u32string glyphs = utf8::decode("áéíóúñüÁÉÍÓÚÑÜ¿¡·–—…×∞★◀▶←→◉▸•°»%#");
    for (bool bold : {false, true}) {
        gui_internal::SizedFont* f = gui_internal::fonts::get(bold, 24);
        ASSERT_NE(f, nullptr);
        for (char32_t c : glyphs) {
            const gui_internal::GlyphInfo& g = f->glyph(c);
            EXPECT_NE(g.index, 0u) << "U+" << std::hex << static_cast<unsigned>(c) << (bold ? " bold" : "");
            EXPECT_GT(g.advance, 0.0f);
        }
    }
}

TEST_F(GuiTest, MeasurementUsesKerningAndWrapsAtSpaces) {
    Gui::Style st = Gui::defaultLabelStyle();
    st.fontSize = 40;
    // Measured as a pair and separately: without kerning the pair would be as wide as the sum of
    // its letters.
    vec2 av = Gui::calcSize("AV", st), a = Gui::calcSize("A", st), v = Gui::calcSize("V", st);
    EXPECT_LT(av.x, a.x + v.x) << "A and V kern together";
    EXPECT_FLOAT_EQ(av.y, Gui::lineHeight(st));
    EXPECT_GT(Gui::calcSize("BOTÓN", Gui::Style{st}).x, 0.0f);
    st.bold = true;
    EXPECT_GT(Gui::calcSize("MMMM", st).x, [&] {
        Gui::Style r = st;
        r.bold = false;
        return Gui::calcSize("MMMM", r).x;
    }());

    std::string words = "uno dos tres cuatro cinco seis siete";
    // The width on a single line serves as the measure for the wrapping checks, so they do not
    // depend on the font's exact sizes.
    float one = Gui::calcSize(words, st).x;
    EXPECT_FLOAT_EQ(Gui::calcHeight(words, st, one + 1.0f), Gui::lineHeight(st)) << "without wrapping it is one line";
    st.wordWrap = true;
    float h = Gui::calcHeight(words, st, one / 2.0f);
    EXPECT_FLOAT_EQ(h, 3.0f * Gui::lineHeight(st)) << "half the width needs more than two lines (words do not split)";
    // An explicit line break starts a new line even though the box is wide enough for both
    // letters.
    EXPECT_FLOAT_EQ(Gui::calcHeight("a\nb", st, 1000.0f), 2.0f * Gui::lineHeight(st));
    // A word wider than the box is broken between letters rather than lost.
    EXPECT_GE(Gui::calcHeight("MMMMMMMMMM", st, Gui::calcSize("MMM", st).x), 3.0f * Gui::lineHeight(st));
}

TEST_F(GuiTest, RepaintRecordsWhatWasDrawnAndInputPassesDrawNothing) {
    Gui::setRecording(true);
    auto tex = Texture::solid(255, 255, 255);
    Gui::Style st = Gui::defaultLabelStyle();
    // Starts at a value other than 0, so the later check for 0 also proves that the KeyDown pass
    // ran.
    size_t during = 99;
    drawer([&] {
        Gui::setColor({1, 1, 1, 0.5f});
        Gui::drawTexture({10, 20, 30, 40}, *tex, {1, 0, 0, 1});
        Gui::label({0, 0, 100, 20}, "hola", st);
        Gui::label({0, 0, 100, 20}, "", st);
        Gui::drawTexture({-50, -50, 10, 10}, *tex); // off screen
        // The pass for the key comes before the repaint of the same frame, and the draws just
        // above it must have left no record.
        if (Gui::event().type == Gui::EventType::KeyDown) during = Gui::records().size();
    });
    frame([] { Input::pressKey(Key::A); });
    EXPECT_EQ(during, 0u) << "records are kept from the last repaint only";
    const auto& r = Gui::records();
    // Four draws are made in the repaint, but the empty label and the off-screen texture leave no
    // record.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].kind, Gui::DrawRecord::Kind::Texture);
    EXPECT_EQ(r[0].rect, Gui::Rect(10, 20, 30, 40));
    // The global colour multiplies the draw's own: red with alpha 1 times white with alpha 0.5
    // gives red at 0.5. The label's alpha is scaled in the same way.
    EXPECT_EQ(r[0].color, vec4(1, 0, 0, 0.5f));
    EXPECT_EQ(r[1].text, "hola");
    EXPECT_EQ(r[1].color.w, 0.5f * st.color.w);
}

// --- Real pixels ---
class GuiPixelsTest : public ::testing::TestWithParam<bool> {};

TEST_P(GuiPixelsTest, TheBatcherBlendsClipsRotatesAndWritesText) {
    // This test reads back rendered pixels, so without a display it is skipped rather than failed.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (tests run under Xvfb)";
    AppConfig cfg;
    cfg.width = 400;
    cfg.height = 300;
    cfg.vsync = false;
    // The parameter chooses between desktop GL and GLES, and the check after init confirms that
    // the requested one is in use.
    cfg.gles = GetParam();
    ASSERT_TRUE(App::init(cfg));
    ASSERT_EQ(App::isGLES(), GetParam());
    ASSERT_TRUE(Gui::install());
    Texture::Options o;
    o.srgb = false;
    o.mipmaps = false;
    const uint8_t px[4] = {255, 255, 255, 255};
    // A single white pixel, so the colours on screen come from the tint given to each draw.
    auto white = Texture::fromPixels(1, 1, px, o);
    Gui::Style st = Gui::defaultLabelStyle();
    st.fontSize = 40;
    st.bold = true;
    st.color = vec4(1.0f);
    Scene::create("Gui").add<Drawer>().fn = [&] {
        Gui::drawTexture({0, 0, 400, 300}, *white, {0, 0, 0, 1});
        Gui::drawTexture({20, 20, 100, 100}, *white, {1, 0, 0, 1});
        // Half-transparent blue over opaque red leaves half of each, about 128 in both channels;
        // the checks allow 3 for rounding.
        Gui::drawTexture({20, 20, 100, 100}, *white, {0, 0, 1, 0.5f});
        Gui::beginGroup({200, 20, 50, 50});
        Gui::drawTexture({0, 0, 150, 150}, *white, {0, 1, 0, 1}); // cut to 50 x 50
        Gui::endGroup();
        mat3 m = Gui::matrix();
        // The bar, 100 wide and 10 high about its centre, becomes x 315 to 325 and y 150 to 250.
        // Of the points read below, (320, 160) is covered only when it is turned and (280, 200)
        // only when it is not.
        Gui::rotateAroundPivot(90.0f, {320, 200});
        Gui::drawTexture({270, 195, 100, 10}, *white, {1, 1, 0, 1}); // a vertical bar once turned
        Gui::setMatrix(m);
        Gui::label({20, 200, 200, 60}, "ÑÁ", st);
    };
    App::frame();
    // Each variant writes its own image, so that one run does not overwrite the other's.
    std::string out = std::string(TARVOK_TEST_OUTPUT) + (GetParam() ? "/gui_batch_gles.png" : "/gui_batch.png");
    std::filesystem::create_directories(TARVOK_TEST_OUTPUT);
    ASSERT_TRUE(App::capture(out));
    image::Pixels p = image::loadFile(out);
    ASSERT_TRUE(p.valid());
    auto at = [&](int x, int y) {
        const uint8_t* q = p.at(x, y);
        return glm::ivec3(q[0], q[1], q[2]);
    };
    glm::ivec3 purple = at(70, 70);
    EXPECT_NEAR(purple.x, 128, 3);
    EXPECT_NEAR(purple.z, 128, 3);
    EXPECT_EQ(at(225, 45), glm::ivec3(0, 255, 0));
    EXPECT_EQ(at(260, 45), glm::ivec3(0, 0, 0)) << "outside the group the quad is clipped";
    // Both black points lie inside the green quad's full 150 x 150 size, one beyond the group's
    // right edge and one below its bottom.
    EXPECT_EQ(at(225, 100), glm::ivec3(0, 0, 0));
    EXPECT_EQ(at(320, 160), glm::ivec3(255, 255, 0)) << "the bar turned upright about its pivot";
    EXPECT_EQ(at(280, 200), glm::ivec3(0, 0, 0));
    int textPixels = 0;
    // Counts bright pixels in the label's 200 x 60 box. The background there is black, so what is
    // counted comes from the white letters.
    for (int y = 200; y < 260; y++)
        for (int x = 20; x < 220; x++) textPixels += at(x, y).x > 128 ? 1 : 0;
    EXPECT_GT(textPixels, 300) << "the letters were drawn";
    // Shut down here because this suite has no fixture teardown, and the other variant has to
    // start with its own context.
    App::shutdown();
}

// The vertex buffer is kept from frame to frame and only grows: a frame with more quads than it holds
// must still draw its last quads where they belong, and a later, smaller frame must show nothing of the
// bigger one that filled the buffer before it.
TEST_P(GuiPixelsTest, TheBatchBufferGrowsAndAShorterFrameLeavesNothingBehind) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (tests run under Xvfb)";
    AppConfig cfg;
    cfg.width = 400;
    cfg.height = 300;
    cfg.vsync = false;
    cfg.gles = GetParam();
    ASSERT_TRUE(App::init(cfg));
    ASSERT_TRUE(Gui::install());
    Texture::Options o;
    o.srgb = false;
    o.mipmaps = false;
    const uint8_t px[4] = {255, 255, 255, 255};
    auto white = Texture::fromPixels(1, 1, px, o);
    // Captured by reference, so changing it between frames changes how many cells the same drawer
    // draws.
    int quads = 0;
    Scene::create("Gui").add<Drawer>().fn = [&] {
        Gui::drawTexture({0, 0, 400, 300}, *white, {0, 0, 0, 1});
        // A grid of 4 x 4 cells over the screen, row by row: the last ones lie far past the first thousand.
        for (int i = 0; i < quads; i++)
            Gui::drawTexture({static_cast<float>(i % 100) * 4.0f, static_cast<float>(i / 100) * 4.0f, 3, 3}, *white,
                             {1, 0, 0, 1});
    };
    auto pixel = [&](int x, int y) {
        // One file per variant: ctest runs both at once.
        std::string out =
            std::string(TARVOK_TEST_OUTPUT) + (GetParam() ? "/gui_batch_grow_gles.png" : "/gui_batch_grow.png");
        std::filesystem::create_directories(TARVOK_TEST_OUTPUT);
        // EXPECT is used because gtest's ASSERT macros return without a value, which a function
        // returning a colour does not allow.
        EXPECT_TRUE(App::capture(out));
        image::Pixels p = image::loadFile(out);
        EXPECT_TRUE(p.valid());
        const uint8_t* q = p.at(x, y);
        return glm::ivec3(q[0], q[1], q[2]);
    };
    quads = 10;
    App::frame();
    // Taken after a small frame, to show that the buffer starts with some room.
    const size_t antes = gui_internal::ctx().batch.capacityQuads();
    EXPECT_GT(antes, 10u);
    quads = 7000; // rows 0-69: the last cell at (396, 276)
    App::frame();
    const size_t despues = gui_internal::ctx().batch.capacityQuads();
    // 7000 cells plus the black background.
    EXPECT_GE(despues, 7001u) << "the buffer grew";
    // The last cell covers 3 pixels from (396, 276), so this reads its centre.
    EXPECT_EQ(pixel(397, 277), glm::ivec3(255, 0, 0)) << "the last quad of the big frame";
    quads = 10;
    App::frame();
    EXPECT_EQ(gui_internal::ctx().batch.capacityQuads(), despues) << "kept, not made again";
    // The first cell of the small frame is drawn, so the black pixel checked next is not simply
    // the result of an empty frame.
    EXPECT_EQ(pixel(1, 1), glm::ivec3(255, 0, 0));
    EXPECT_EQ(pixel(397, 277), glm::ivec3(0, 0, 0)) << "nothing left of the big frame";
    App::shutdown();
}

// Runs each pixel test once per graphics API.
INSTANTIATE_TEST_SUITE_P(GlAndGles, GuiPixelsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             // gtest accepts only letters, digits and underscores in these names,
                             // and they must differ from each other.
                             return p.param ? std::string("GLES3") : std::string("GL33");
                         });

} // namespace
