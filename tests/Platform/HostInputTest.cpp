/*
 * Feeds hand-made SDL events to HostInput and checks what comes out: touches at the GL view,
 * application state events, text in the accessory field or the attached node, and a posted
 * notification. Small builder functions make the events, and makeInput wires a HostInput to the
 * fixture's view, text input, state sink and clipboard. Touches end in RecordingGLView, which
 * keeps them as Report values to compare with the expected ones. Recorders live in the fixture, so
 * tests that run several cases clear them in between. The Director's view, the keyboard bridge and
 * the press name are process-wide and are put back afterwards.
 */
#include <gtest/gtest.h>

#include "FakeTextNode.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Core/AutoreleasePool.h"
#include "Foundation/Core/Director.h"
#include "Foundation/Core/IMEDispatcher.h"
#include "Platform/GLView.h"
#include "Foundation/ZPNotificationManager.h"
#include "Platform/Host/HostInput.h"
#include "Platform/ZCEAGLView.h"
#include "Platform/ZCEAGLViewTextInput.h"
#include "Platform/ZPKeyboardBridge.h"

using zcore::Rect;
using zhost::HostEvent;
using zhost::HostInput;

namespace {

// One touch report as the GL view receives it, positions in pixels.
struct Report {
    std::string kind;
    // The lists run in parallel: entry i of each one describes the same touch.
    std::vector<std::intptr_t> ids;
    std::vector<float> xs;
    std::vector<float> ys;
    std::vector<float> forces;  // moves only

    bool operator==(const Report& other) const
    {
        return kind == other.kind && ids == other.ids && near(xs, other.xs) && near(ys, other.ys) &&
               near(forces, other.forces);
    }

    static bool near(const std::vector<float>& a, const std::vector<float>& b)
    {
        // A difference in length counts as unequal, so a move reported with forces does not match
        // one reported without them.
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            // Positions are products of floats, such as 0.6f times 375 times 2, so they are
            // compared within a thousandth of a pixel.
            if (std::fabs(a[i] - b[i]) > 1e-3f) {
                return false;
            }
        }
        return true;
    }
};

// googletest prints a failed comparison through this operator. A mouse move to (210, 400) with no
// force reads "moved [ 1@210,400 f0 ]".
std::ostream& operator<<(std::ostream& out, const Report& r)
{
    out << r.kind << " [";
    for (std::size_t i = 0; i < r.ids.size(); ++i) {
        out << " " << r.ids[i] << "@" << r.xs[i] << "," << r.ys[i];
        if (i < r.forces.size()) {
            out << " f" << r.forces[i];
        }
    }
    return out << " ]";
}

// Stands in for the real GL view: the touch handlers store their arguments and do not call the
// base class, so nothing is dispatched further.
class RecordingGLView : public zcore::GLView {
public:
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}

    void handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]) override
    {
        record("began", num, ids, xs, ys, nullptr);
    }
    void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]) override
    {
        record("moved", num, ids, xs, ys, nullptr);
    }
    // Both move overloads are stored as "moved"; the list of forces tells them apart. The last
    // array is not recorded.
    void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[], float fs[], float[]) override
    {
        record("moved", num, ids, xs, ys, fs);
    }
    void handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]) override
    {
        record("ended", num, ids, xs, ys, nullptr);
    }
    void handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]) override
    {
        record("cancelled", num, ids, xs, ys, nullptr);
    }

    std::vector<Report> reports;

private:
    // Copies the values out of the caller's arrays, so a report stays valid after the handler
    // returns. A null fs leaves the forces empty.
    void record(const char* kind, int num, intptr_t ids[], float xs[], float ys[], float fs[])
    {
        Report r{kind, {}, {}, {}, {}};
        for (int i = 0; i < num; ++i) {
            r.ids.push_back(ids[i]);
            r.xs.push_back(xs[i]);
            r.ys.push_back(ys[i]);
            if (fs != nullptr) {
                r.forces.push_back(fs[i]);
            }
        }
        reports.push_back(std::move(r));
    }
};

class StopCountingBridge : public ZPKeyboardBridge {
public:
    void stopEdit() override { ++stops; }
    int stops = 0;
};

using FakeNode = zptest::FakeTextNode;

// --- synthetic SDL events ---

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, float pressure = 0.0f, SDL_TouchID touch = 1)
{
    SDL_Event e;
    // SDL_Event is a union, so it is zeroed first; fields that the builder does not set would
    // otherwise hold indeterminate values.
    std::memset(&e, 0, sizeof e);
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.pressure = pressure;
    return e;
}

SDL_Event mouseButton(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0)
{
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    return e;
}

SDL_Event mouseMotion(int x, int y, Uint32 which = 0)
{
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.which = which;
    return e;
}

// Only the key symbol, the modifiers and the repeat flag are filled in; the scan code stays zero,
// so these events suit code that looks at the symbol.
SDL_Event key(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE, Uint8 repeat = 0)
{
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    return e;
}

SDL_Event text(Uint32 type, const char* utf8)
{
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    // Committed text and composing text live in different members of the union, so the type
    // decides which one is filled. Copying one byte less than the buffer keeps the final zero from
    // memset as the terminator, and longer text is cut without notice.
    if (type == SDL_TEXTINPUT) {
        std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    } else {
        std::strncpy(e.edit.text, utf8, sizeof e.edit.text - 1);
    }
    return e;
}

// The event's data fields stay zero, so a resize made here carries a size of 0 x 0.
SDL_Event window(Uint8 event)
{
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    return e;
}

SDL_Event quit()
{
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_QUIT;
    return e;
}

Report touchReport(const char* kind, std::vector<std::intptr_t> ids, std::vector<float> xs, std::vector<float> ys,
                   std::vector<float> forces = {})
{
    return Report{kind, std::move(ids), std::move(xs), std::move(ys), std::move(forces)};
}

// A 375 x 667-point view on a 2x screen whose touches reach a recording GL view.
class HostInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The bridge is a member of the fixture, so the installed pointer is good only until
        // TearDown takes it out again.
        ZPKeyboardBridge::install(&bridge);
        // The surface kind and the main screen are set before the view is made; the screen gives
        // the 2x scale that turns points into the pixels expected in the reports.
        ZCEAGLView::setDefaultSurfaceKind(zhost::SurfaceKind::Pbuffer);
        ZCEAGLView::setMainScreen(Rect(0, 0, 375, 667), 2.0f);
        view = ZCEAGLView::viewWithFrame(Rect(0, 0, 375, 667), kEAGLColorFormatRGBA8, 0);
        // A fatal failure here skips the test body, but TearDown still runs. It copes with the
        // half-built fixture because textInput is still null.
        ASSERT_NE(nullptr, view) << "no headless drawable";
        glview = new RecordingGLView();
        zcore::Director::getInstance()->setOpenGLView(glview);
        // Drops the reference that came with new. From here the Director's reference keeps the
        // view alive, and the raw glview pointer is good until TearDown clears it there.
        glview->release();
        textInput = std::make_unique<ZCEAGLViewTextInput>(*view);
        textInput->setGLView(glview);
    }

    void TearDown() override
    {
        // The text input was given both the view and the GL view, so it goes before the Director
        // lets go of the GL view.
        textInput.reset();
        zcore::Director::getInstance()->setOpenGLView(nullptr);
        ZPKeyboardBridge::install(nullptr);
    }

    // An input wired to the view and text input, its state events recorded.
    std::unique_ptr<HostInput> makeInput(bool focusIsActive = false)
    {
        // The callbacks capture the fixture, so the input must not outlive it; the tests keep it
        // in a local variable or a temporary.
        auto input = std::make_unique<HostInput>();
        input->setView(view);
        input->setTextInput(textInput.get());
        input->setStateSink([this](HostEvent e) { states.push_back(e); });
        // The clipboard is read through the callback and not copied here, so a test can change the
        // member after the input has been made.
        input->setClipboardReader([this] { return clipboard; });
        input->setFocusIsActive(focusIsActive);
        return input;
    }

    // Members are destroyed in reverse order, so the pool, declared first, goes last, after the
    // objects that use the view.
    zcore::AutoreleasePool pool;
    StopCountingBridge bridge;
    FakeNode node;
    ZCEAGLView* view = nullptr;
    RecordingGLView* glview = nullptr;
    std::unique_ptr<ZCEAGLViewTextInput> textInput;
    std::vector<HostEvent> states;
    std::string clipboard;
};

TEST_F(HostInputTest, FingersAndMouseBecomeTouches)
{
    struct Case {
        const char* what;
        // SDL can mirror mouse clicks as fingers and fingers as mouse clicks. The special ids
        // SDL_MOUSE_TOUCHID and SDL_TOUCH_MOUSEID mark such copies, which must be dropped or one
        // press would count as two touches.
        std::vector<SDL_Event> events;
        // Moves carry a force for each touch, which is 0 for the mouse and the pressure for a
        // finger. Begin and end reports carry none.
        std::vector<Report> expected;
    };
    // SDL's finger ids start from small numbers too; adding the base keeps them apart from touches
    // 1 and 2, which the mouse uses.
    const std::intptr_t f3 = HostInput::kFingerTouchIdBase + 3;
    const std::intptr_t f4 = HostInput::kFingerTouchIdBase + 4;
    // Finger (0.5, 0.25) gives 0.5 * 375 * 2 = 375 and 0.25 * 667 * 2 = 333.5 pixels. Mouse
    // positions are points and are only doubled. A move of 40 points makes 40 / 8 = 5 steps, and
    // one of 10 points makes two steps of 5. With Ctrl, (100, 200) is mirrored to (375 - 100, 667
    // - 200) = (275, 467), or pixels (550, 934). The move to (94, 192) is 10 points long, so it
    // passes through (97, 196). The second touch stays although Ctrl is let go before the move.
    const std::vector<Case> cases = {
        {"finger: normalised position times the view, in pixels",
         {finger(SDL_FINGERDOWN, 3, 0.5f, 0.25f), finger(SDL_FINGERMOTION, 3, 0.6f, 0.25f, 0.5f),
          finger(SDL_FINGERUP, 3, 0.6f, 0.25f)},
         {touchReport("began", {f3}, {375}, {333.5f}), touchReport("moved", {f3}, {450}, {333.5f}, {0.5f}),
          touchReport("ended", {f3}, {450}, {333.5f})}},
        {"two fingers keep their own ids",
         {finger(SDL_FINGERDOWN, 3, 0, 0), finger(SDL_FINGERDOWN, 4, 1, 1), finger(SDL_FINGERUP, 4, 1, 1),
          finger(SDL_FINGERUP, 3, 0, 0)},
         {touchReport("began", {f3}, {0}, {0}), touchReport("began", {f4}, {750}, {1334}),
          touchReport("ended", {f4}, {750}, {1334}), touchReport("ended", {f3}, {0}, {0})}},
        {"mouse-made fingers and fingers never pressed are dropped",
         {finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f, 0, SDL_MOUSE_TOUCHID), finger(SDL_FINGERMOTION, 9, 0.5f, 0.5f),
          finger(SDL_FINGERUP, 9, 0.5f, 0.5f)},
         {}},
        {"left button is touch 1",
         {mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 200), mouseMotion(110, 200),
          mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 110, 200)},
         {touchReport("began", {1}, {200}, {400}), touchReport("moved", {1}, {210}, {400}, {0}),
          touchReport("moved", {1}, {220}, {400}, {0}), touchReport("ended", {1}, {220}, {400})}},
        {"a far jump of the held mouse is a path of steps of at most eight points",
         {mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 200), mouseMotion(100, 240),
          mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 240)},
         {touchReport("began", {1}, {200}, {400}), touchReport("moved", {1}, {200}, {416}, {0}),
          touchReport("moved", {1}, {200}, {432}, {0}), touchReport("moved", {1}, {200}, {448}, {0}),
          touchReport("moved", {1}, {200}, {464}, {0}), touchReport("moved", {1}, {200}, {480}, {0}),
          touchReport("ended", {1}, {200}, {480})}},
        {"other buttons, hovering and touch-made clicks are dropped",
         {mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 100, 200), mouseMotion(110, 200),
          mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 110, 200),
          mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 200, SDL_TOUCH_MOUSEID)},
         {}},
        {"ctrl-drag adds a touch mirrored about the centre",
         {key(SDL_KEYDOWN, SDLK_LCTRL), mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 200),
          key(SDL_KEYUP, SDLK_LCTRL), mouseMotion(94, 192), mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 94, 192)},
         {touchReport("began", {1, 2}, {200, 550}, {400, 934}),
          touchReport("moved", {1, 2}, {194, 556}, {392, 942}, {0, 0}),
          touchReport("moved", {1, 2}, {188, 562}, {384, 950}, {0, 0}),
          touchReport("ended", {1, 2}, {188, 562}, {384, 950})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh input, so a button or finger still held at the end of one case
        // cannot leak into the next.
        auto input = makeInput();
        glview->reports.clear();
        for (const SDL_Event& e : c.events) {
            input->handleEvent(e);
        }
        EXPECT_EQ(c.expected, glview->reports);
    }
}

TEST_F(HostInputTest, WindowEventsDriveTheApplicationState)
{
    struct Case {
        SDL_Event event;
        // The two lists differ only for focus changes: they are ignored by default and switch
        // between active and inactive when focusIsActive is set.
        std::vector<HostEvent> byDefault;
        std::vector<HostEvent> focusIsActive;
    };
    const std::vector<Case> cases = {
        {window(SDL_WINDOWEVENT_CLOSE), {HostEvent::Quit}, {HostEvent::Quit}},
        {quit(), {HostEvent::Quit}, {HostEvent::Quit}},
        {window(SDL_WINDOWEVENT_MINIMIZED), {HostEvent::EnterBackground}, {HostEvent::EnterBackground}},
        {window(SDL_WINDOWEVENT_HIDDEN), {HostEvent::EnterBackground}, {HostEvent::EnterBackground}},
        {window(SDL_WINDOWEVENT_RESTORED), {HostEvent::EnterForeground}, {HostEvent::EnterForeground}},
        {window(SDL_WINDOWEVENT_SHOWN), {HostEvent::EnterForeground}, {HostEvent::EnterForeground}},
        {window(SDL_WINDOWEVENT_FOCUS_LOST), {}, {HostEvent::ResignActive}},
        {window(SDL_WINDOWEVENT_FOCUS_GAINED), {}, {HostEvent::BecomeActive}},
        {window(SDL_WINDOWEVENT_RESIZED), {}, {}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // An SDL event has no readable form to print, so a failing case is named by its index.
        SCOPED_TRACE("case " + std::to_string(i));
        for (bool focusIsActive : {false, true}) {
            // The sink of each new input appends to the same list, so it is emptied before every
            // run.
            states.clear();
            makeInput(focusIsActive)->handleEvent(cases[i].event);
            EXPECT_EQ(focusIsActive ? cases[i].focusIsActive : cases[i].byDefault, states);
        }
    }
}

TEST_F(HostInputTest, MinimisingCancelsHeldTouchesTenAtATime)
{
    auto input = makeInput();
    // Twelve fingers and the mouse make 13 held touches, more than one event may carry, so the
    // cancel has to be split.
    for (SDL_FingerID id = 0; id < 12; ++id) {
        input->handleEvent(finger(SDL_FINGERDOWN, id, 0.1f, 0.1f));
    }
    input->handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10));
    // Drops the "began" reports, so that only what minimising causes is looked at below.
    glview->reports.clear();

    input->handleEvent(window(SDL_WINDOWEVENT_MINIMIZED));
    EXPECT_EQ(std::vector<HostEvent>{HostEvent::EnterBackground}, states);

    // Every held touch is cancelled once, no event carrying more than ten.
    std::vector<std::intptr_t> cancelled;
    for (const Report& r : glview->reports) {
        EXPECT_EQ("cancelled", r.kind);
        EXPECT_LE(r.ids.size(), static_cast<std::size_t>(ZCEAGLView::kMaxTouchesPerEvent));
        // The ids are joined across the events, so the test fixes their order and that each comes
        // once, but not how they are divided among the events.
        cancelled.insert(cancelled.end(), r.ids.begin(), r.ids.end());
    }
    std::vector<std::intptr_t> expected;
    for (std::intptr_t id = 0; id < 12; ++id) {
        expected.push_back(HostInput::kFingerTouchIdBase + id);
    }
    // The mouse was pressed last and is expected last, after the fingers in the order of their
    // ids.
    expected.push_back(HostInput::kMouseTouchId);
    EXPECT_EQ(expected, cancelled);

    // Their later releases belong to touches already over.
    glview->reports.clear();
    // Minimising has already ended these touches, so a late release must not produce an "ended"
    // for a touch that was cancelled.
    input->handleEvent(finger(SDL_FINGERUP, 0, 0.1f, 0.1f));
    input->handleEvent(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 10, 10));
    EXPECT_TRUE(glview->reports.empty());
}

TEST_F(HostInputTest, TextAndKeysReachTheAccessoryField)
{
    auto input = makeInput();
    // The field starts empty with a limit of 10, which the pastes below run up against.
    textInput->startKeyboard("", 10);

    input->handleEvent(text(SDL_TEXTINPUT, "ab"));
    // The accented letter takes two bytes. Backspace must remove both: taking only the last byte
    // would leave a broken character after "abc".
    input->handleEvent(text(SDL_TEXTINPUT, "c\xC3\xA9"));
    input->handleEvent(key(SDL_KEYDOWN, SDLK_BACKSPACE));  // the whole two-byte letter
    input->handleEvent(text(SDL_TEXTEDITING, "zz"));       // the field composes on its own
    input->handleEvent(key(SDL_KEYDOWN, SDLK_v));          // no Ctrl: not a paste
    EXPECT_EQ("abc", textInput->textField().text());

    clipboard = "0123456789AB";
    // The 3 letters present and the 12 on the clipboard exceed the limit of 10. The paste is
    // dropped as a whole, not cut to the 7 that would fit.
    input->handleEvent(key(SDL_KEYDOWN, SDLK_v, KMOD_LCTRL));  // 15 in all: refused whole
    EXPECT_EQ("abc", textInput->textField().text());
    clipboard = "defg";
    // Here 3 + 4 = 7 letters fit, and the right Ctrl key works as well as the left.
    input->handleEvent(key(SDL_KEYDOWN, SDLK_v, KMOD_RCTRL));
    input->handleEvent(key(SDL_KEYDOWN, SDLK_v, KMOD_RCTRL, 1));  // auto-repeat: no second paste
    EXPECT_EQ("abcdefg", textInput->textField().text());

    // Only a fresh press of Return ends the editing. A repeat from a key held since before, or a
    // release, must not close the keyboard.
    input->handleEvent(key(SDL_KEYDOWN, SDLK_RETURN, KMOD_NONE, 1));  // auto-repeat of a held Return
    EXPECT_EQ(0, bridge.stops);
    input->handleEvent(key(SDL_KEYUP, SDLK_RETURN));
    EXPECT_EQ(0, bridge.stops);
    input->handleEvent(key(SDL_KEYDOWN, SDLK_RETURN));  // "Done"
    EXPECT_EQ(1, bridge.stops);
    EXPECT_FALSE(textInput->textField().isFirstResponder());

    // With the keyboard gone, typing reaches nothing.
    input->handleEvent(text(SDL_TEXTINPUT, "x"));
    // The field keeps its text after the editing ends; it just takes no more.
    EXPECT_EQ("abcdefg", textInput->textField().text());
}

TEST_F(HostInputTest, TextAndKeysReachTheAttachedNode)
{
    auto input = makeInput();
    ASSERT_TRUE(node.attachWithIME());
    // Attaching the node is not enough: the view must also take the focus, and the poll that
    // follows acts on it.
    view->becomeFirstResponder();
    input->pollEvents(0);  // the loop notices the focus: the keyboard is shown
    EXPECT_EQ((std::vector<std::string>{"willShow", "didShow"}), node.keyboardNames());
    // Showing the keyboard only notifies the node and must not edit its text.
    EXPECT_TRUE(node.calls.empty());

    // Text still being composed is not passed on. The node hears only of the committed letter, so
    // its list of calls starts with that insert.
    input->handleEvent(text(SDL_TEXTEDITING, "ka"));
    input->handleEvent(text(SDL_TEXTINPUT, "\xE3\x81\x8B"));
    input->handleEvent(key(SDL_KEYDOWN, SDLK_BACKSPACE));
    input->handleEvent(key(SDL_KEYDOWN, SDLK_ESCAPE));
    // For an attached node Return is typed as a newline, whereas in the accessory field it ends
    // the editing.
    input->handleEvent(key(SDL_KEYDOWN, SDLK_RETURN));
    clipboard = "xy";
    input->handleEvent(key(SDL_KEYDOWN, SDLK_v, KMOD_LCTRL));
    input->handleEvent(key(SDL_KEYUP, SDLK_a));

    // The expected number is taken from the enum, so the test keeps working if the key codes are
    // renumbered.
    const std::string escape = std::to_string(static_cast<int>(zcore::EventKeyboard::KeyCode::KEY_ESCAPE));
    EXPECT_EQ((std::vector<std::string>{"insert:\xE3\x81\x8B", "delete", "key:" + escape, "insert:\n", "insert:xy"}),
              node.calls);
    // The node is a member of the fixture, so it is detached while it still exists.
    EXPECT_TRUE(node.detachWithIME());
}

}  // namespace

namespace host_input_press_test {

// Keeps the name of each notification it receives, so a test can check both how many came and
// which.
class PressCounter : public ZPNotificationConsumer {
public:
    void receiveNotification(std::string name, void*) override { names.push_back(name); }
    std::vector<std::string> names;
};

}  // namespace host_input_press_test

TEST_F(HostInputTest, TheSpaceBarPostsThePressWhileANameIsSetAndTheLeftButtonIsOnlyATouch)
{
    host_input_press_test::PressCounter counter;
    // The shared manager is given a pointer to a local object, so the unsubscribe at the end must
    // run before the counter goes out of scope.
    ZPNotificationManager::sharedManager()->subscribeToNotification("FirePressed", &counter);
    // The same events are played twice, first without a name and then with one, so the name alone
    // makes the difference.
    const std::vector<SDL_Event> presses = {
        key(SDL_KEYDOWN, SDLK_SPACE), key(SDL_KEYDOWN, SDLK_SPACE, KMOD_NONE, 1), key(SDL_KEYUP, SDLK_SPACE),
        key(SDL_KEYDOWN, SDLK_a), mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 200),
        mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 200),
        mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 100, 200)};
    auto input = makeInput();
    // The name is set on the class and not on one input, so it is cleared here to start from a
    // known state.
    HostInput::setPressNotification("");
    for (const SDL_Event& event : presses)
        input->handleEvent(event);
    EXPECT_TRUE(counter.names.empty()) << "no name, no post";
    // The input already exists at this point, so a new name must take effect without making
    // another one.
    HostInput::setPressNotification("FirePressed");
    for (const SDL_Event& event : presses)
        input->handleEvent(event);
    // One space press (not its repeat or release). The left press is a touch only: on the range
    // a drag that began with it fired a round as well as aiming.
    EXPECT_EQ(counter.names, (std::vector<std::string>{"FirePressed"}));
    // Cleared again because the name outlasts this input; a later test that presses space would
    // otherwise post the notification.
    HostInput::setPressNotification("");
    ZPNotificationManager::sharedManager()->unsubscribeFromAllNotifications(&counter);
}
