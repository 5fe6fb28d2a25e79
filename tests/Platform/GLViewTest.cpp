/*
 * Feeds touches and sizes into the view classes and checks what the application and the Director
 * get from them. A recording application copies each touch callback as it arrives, and a bare
 * subclass of GLView supplies the remaining virtual methods, so the base class logic runs without
 * a window. The fixture tracks which fingers are down and lifts them after each test, because
 * touch slots are shared between views. The other tests work through tables of resolution policies
 * and of colour and depth formats, and put back the static formats they change.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Core/Director.h"
#include "Foundation/Core/Touch.h"
#include "Platform/Application.h"
#include "Platform/GLView.h"
#include "Platform/GLViewImpl.h"

using zcore::GLContextAttrs;
using zcore::GLView;
using zcore::GLViewImpl;
using zcore::ResolutionPolicy;
using zcore::Touch;

namespace {

// What one touch looked like when the application saw it.
struct SeenTouch {
    // The slot number given by the view, not the identifier the platform reported.
    int id;
    float x;
    float y;
    float prevX;
    float prevY;
    float startX;
    float startY;
    float force;
    // The reference count as it was inside the callback.
    unsigned int refs;
};

// One callback, holding the touches in the order the view passed them.
struct SeenEvent {
    std::string kind;  // "began", "moved", "ended", "cancelled"
    std::vector<SeenTouch> touches;
};

// Records the touch hooks; can keep the ended touches it is told to keep.
class RecordingApp : public zcore::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    void onTouchesBegan(const std::vector<Touch*>& touches) override { record("began", touches); }
    void onTouchesMoved(const std::vector<Touch*>& touches) override { record("moved", touches); }
    void onTouchesEnded(const std::vector<Touch*>& touches) override
    {
        // Recorded before the retain below, so the noted count does not include the application's
        // own reference.
        record("ended", touches);
        if (keepEnded) {
            for (Touch* t : touches) {
                // The view releases its reference once the callback returns, so without this the
                // kept pointer would dangle. TearDown gives it back.
                t->retain();
                kept.push_back(t);
            }
        }
    }
    void onTouchesCancelled(const std::vector<Touch*>& touches) override { record("cancelled", touches); }

    std::vector<SeenEvent> events;
    bool keepEnded = false;
    std::vector<Touch*> kept;

private:
    void record(const char* kind, const std::vector<Touch*>& touches)
    {
        // Copies plain values, because a Touch object goes on changing with later moves and may be
        // destroyed after it ends.
        SeenEvent e{kind, {}};
        for (Touch* t : touches) {
            e.touches.push_back({t->getID(), t->getLocation().x, t->getLocation().y, t->getPreviousLocation().x,
                                 t->getPreviousLocation().y, t->getStartLocation().x, t->getStartLocation().y,
                                 t->getCurrentForce(), t->getReferenceCount()});
        }
        events.push_back(std::move(e));
    }
};

// The smallest concrete view: the touch and resolution logic is all in the base.
class PlainGLView : public GLView {
public:
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

std::vector<int> idsOf(const SeenEvent& e)
{
    std::vector<int> ids;
    for (const SeenTouch& t : e.touches) {
        ids.push_back(t.id);
    }
    return ids;
}

class GLViewTouches : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Lift every finger still down so the shared slots start free in the next test.
        std::vector<intptr_t> down(stillDown.begin(), stillDown.end());
        std::vector<float> zeros(down.size(), 0.0f);
        if (!down.empty()) {
            view.handleTouchesCancel(static_cast<int>(down.size()), down.data(), zeros.data(), zeros.data());
        }
        // Runs after the cancel, which also reaches the application as "ended" and can add more
        // touches to this list while keepEnded is set.
        for (Touch* t : app.kept) {
            t->release();
        }
    }

    // Reports all the given fingers at one position in a single call, then notes them as down even
    // if the view found no slot for them.
    void begin(std::vector<intptr_t> ids, float x = 10, float y = 20)
    {
        std::vector<float> xs(ids.size(), x);
        std::vector<float> ys(ids.size(), y);
        view.handleTouchesBegin(static_cast<int>(ids.size()), ids.data(), xs.data(), ys.data());
        stillDown.insert(ids.begin(), ids.end());
    }
    void move(std::vector<intptr_t> ids, float x, float y)
    {
        std::vector<float> xs(ids.size(), x);
        std::vector<float> ys(ids.size(), y);
        view.handleTouchesMove(static_cast<int>(ids.size()), ids.data(), xs.data(), ys.data());
    }
    // Forgets the fingers after the report, so TearDown does not lift them a second time.
    void end(std::vector<intptr_t> ids, float x = 0, float y = 0)
    {
        std::vector<float> xs(ids.size(), x);
        std::vector<float> ys(ids.size(), y);
        view.handleTouchesEnd(static_cast<int>(ids.size()), ids.data(), xs.data(), ys.data());
        for (intptr_t id : ids) {
            stillDown.erase(id);
        }
    }
    void cancel(std::vector<intptr_t> ids, float x = 0, float y = 0)
    {
        std::vector<float> xs(ids.size(), x);
        std::vector<float> ys(ids.size(), y);
        view.handleTouchesCancel(static_cast<int>(ids.size()), ids.data(), xs.data(), ys.data());
        for (intptr_t id : ids) {
            stillDown.erase(id);
        }
    }

    RecordingApp app;
    PlainGLView view;
    // Platform identifiers reported as begun and not yet lifted by a test. A test that calls the
    // view directly has to update this set itself.
    std::set<intptr_t> stillDown;
};

}  // namespace

TEST_F(GLViewTouches, SlotsAreNumberedLowestFreeFirstAndReused)
{
    // Three fingers in one report make one callback, with slots 0, 1 and 2 given in report order.
    begin({0xA0, 0xB0, 0xC0});
    ASSERT_EQ(app.events.size(), 1u);
    EXPECT_EQ(app.events[0].kind, "began");
    EXPECT_EQ(idsOf(app.events[0]), (std::vector<int>{0, 1, 2}));

    end({0xB0});
    ASSERT_EQ(app.events.size(), 2u);
    EXPECT_EQ(idsOf(app.events[1]), (std::vector<int>{1}));

    // Slot 1 was freed, while 0 and 2 are still taken, so the two new fingers get 1 and 3.
    begin({0xD0, 0xE0});
    ASSERT_EQ(app.events.size(), 3u);
    EXPECT_EQ(idsOf(app.events[2]), (std::vector<int>{1, 3})) << "slot 1 is free again and comes first";

    // Each platform identifier keeps its own slot.
    move({0xC0}, 5, 6);
    ASSERT_EQ(app.events.size(), 4u);
    EXPECT_EQ(idsOf(app.events[3]), (std::vector<int>{2}));
}

TEST_F(GLViewTouches, BeginMoveEndCarryLocationsForceAndStart)
{
    intptr_t ids[] = {0x10};
    float xs[] = {100};
    float ys[] = {50};
    // Called directly, not through the helpers, since those have no way to pass force arrays.
    view.handleTouchesBegin(1, ids, xs, ys);
    stillDown.insert(0x10);

    float mx[] = {130};
    float my[] = {40};
    float fs[] = {0.75f};
    float ms[] = {6.6f};
    // The fourth array holds the forces and the fifth the maximum forces.
    view.handleTouchesMove(1, ids, mx, my, fs, ms);
    move({0x10}, 135, 45);  // no force arrays: forces read as 0

    float ex[] = {140};
    float ey[] = {42};
    view.handleTouchesEnd(1, ids, ex, ey);
    stillDown.erase(0x10);

    ASSERT_EQ(app.events.size(), 4u);
    // References into the event list are taken after the last event was recorded; a later
    // push_back could move the elements and leave them dangling.
    const SeenTouch& began = app.events[0].touches.at(0);
    EXPECT_FLOAT_EQ(began.x, 100);
    // A new touch has no earlier position, so its previous location equals the current one.
    EXPECT_FLOAT_EQ(began.prevX, 100);
    EXPECT_FLOAT_EQ(began.startY, 50);
    const SeenTouch& moved = app.events[1].touches.at(0);
    EXPECT_FLOAT_EQ(moved.x, 130);
    EXPECT_FLOAT_EQ(moved.prevX, 100);
    // The force arrives as reported and is not divided by the maximum of 6.6.
    EXPECT_FLOAT_EQ(moved.force, 0.75f);
    const SeenTouch& movedAgain = app.events[2].touches.at(0);
    EXPECT_FLOAT_EQ(movedAgain.prevX, 130);
    EXPECT_FLOAT_EQ(movedAgain.force, 0.0f);
    const SeenTouch& ended = app.events[3].touches.at(0);
    EXPECT_EQ(app.events[3].kind, "ended");
    EXPECT_FLOAT_EQ(ended.x, 140);
    EXPECT_FLOAT_EQ(ended.y, 42);
    // The previous location is that of the last move, 135, while the start stays at 100, 50 for
    // the life of the touch.
    EXPECT_FLOAT_EQ(ended.prevX, 135);
    EXPECT_FLOAT_EQ(ended.startX, 100);
    EXPECT_FLOAT_EQ(ended.startY, 50);
    EXPECT_FLOAT_EQ(ended.force, 0.0f);
}

TEST_F(GLViewTouches, SixteenthFingerIsIgnoredForItsWholeLife)
{
    std::vector<intptr_t> fingers;
    for (intptr_t i = 1; i <= 15; ++i) {
        fingers.push_back(i);
    }
    begin(fingers);
    ASSERT_EQ(app.events.size(), 1u);
    EXPECT_EQ(app.events[0].touches.size(), 15u);
    // Fifteen slots numbered from 0, so the last finger has slot 14.
    EXPECT_EQ(app.events[0].touches.back().id, 14);

    // The sixteenth, alone or beside a known finger.
    begin({16});
    EXPECT_EQ(app.events.size(), 1u) << "a full table dispatches nothing for a new finger";
    move({16}, 1, 1);
    EXPECT_EQ(app.events.size(), 1u) << "its moves are unknown";

    // Freeing a slot does not adopt the ignored finger: it was never mapped.
    end({5});
    ASSERT_EQ(app.events.size(), 2u);
    move({16}, 2, 2);
    end({16});
    EXPECT_EQ(app.events.size(), 2u) << "the ignored finger stays ignored until it lifts";

    // A genuinely new finger gets the freed slot.
    begin({17});
    // Finger 17 takes slot 4, which shows that finger 16 did not claim it in between.
    ASSERT_EQ(app.events.size(), 3u);
    EXPECT_EQ(idsOf(app.events[2]), (std::vector<int>{4}));
}

TEST_F(GLViewTouches, RepeatedBeginCreatesNothingForTheFingerAlreadyDown)
{
    begin({0x1}, 10, 10);
    // The identifier already has a slot, so neither a second touch nor a callback results, and the
    // position 99, 99 is dropped.
    begin({0x1}, 99, 99);
    EXPECT_EQ(app.events.size(), 1u) << "a report with only known ids dispatches nothing";

    begin({0x1, 0x2}, 50, 50);
    ASSERT_EQ(app.events.size(), 2u);
    EXPECT_EQ(idsOf(app.events[1]), (std::vector<int>{1})) << "only the new finger";

    // The repeated begin did not move the first finger.
    move({0x1}, 11, 11);
    ASSERT_EQ(app.events.size(), 3u);
    // 10 is the position of the first begin. Had a repeated begin been applied, this would read 99
    // or 50.
    EXPECT_FLOAT_EQ(app.events[2].touches.at(0).prevX, 10);
}

TEST_F(GLViewTouches, CancelArrivesAsEndedAndFreesTheSlot)
{
    begin({0x7, 0x8});
    // Given in the opposite order to the begin, so the expected slots 1, 0 show that the callback
    // follows the report and not the slot numbers.
    cancel({0x8, 0x7}, 3, 4);
    ASSERT_EQ(app.events.size(), 2u);
    EXPECT_EQ(app.events[1].kind, "ended") << "the application is never told 'cancelled'";
    EXPECT_EQ(idsOf(app.events[1]), (std::vector<int>{1, 0})) << "in report order";
    EXPECT_FLOAT_EQ(app.events[1].touches[0].x, 3);

    // Both slots and ids are free.
    begin({0x8});
    ASSERT_EQ(app.events.size(), 3u);
    // Finger 0x8 had slot 1 before; once both are free it gets the lowest one, so an identifier is
    // not tied to its old slot.
    EXPECT_EQ(idsOf(app.events[2]), (std::vector<int>{0}));
    cancel({0x7});
    EXPECT_EQ(app.events.size(), 3u) << "a finger already cancelled is unknown";
}

TEST_F(GLViewTouches, EndedTouchesAreReleasedAfterTheCallback)
{
    begin({0x31, 0x32});
    ASSERT_EQ(app.events.size(), 1u);
    EXPECT_EQ(app.events[0].touches[0].refs, 1u) << "the view holds one reference while down";

    // Switched on before the fingers lift, so the application retains both touches inside the
    // callback.
    app.keepEnded = true;
    end({0x31, 0x32});
    ASSERT_EQ(app.events.size(), 2u);
    EXPECT_EQ(app.events[1].touches[0].refs, 1u) << "still alive during onTouchesEnded";
    ASSERT_EQ(app.kept.size(), 2u);
    for (Touch* t : app.kept) {
        // The count went from 1 to 2 in the callback and back to 1 when the view released its own
        // reference.
        EXPECT_EQ(t->getReferenceCount(), 1u) << "the view gave its reference back; the app's remains";
    }
    EXPECT_EQ(app.kept[0]->getID(), 0);
    EXPECT_EQ(app.kept[1]->getID(), 1);
}

TEST_F(GLViewTouches, MoveOrEndWithOnlyUnknownIdsDispatchesNothing)
{
    begin({0x41});
    // The identifiers were never begun, so no slot matches them and no callback is made for an
    // empty list.
    move({0x99, 0x98}, 1, 2);
    end({0x97});
    cancel({0x96});
    EXPECT_EQ(app.events.size(), 1u);

    // Unknown ids beside a known one are skipped.
    move({0x99, 0x41}, 7, 8);
    ASSERT_EQ(app.events.size(), 2u);
    EXPECT_EQ(idsOf(app.events[1]), (std::vector<int>{0}));

    // Empty or array-less reports are nothing at all.
    view.handleTouchesBegin(0, nullptr, nullptr, nullptr);
    // A positive count with null arrays must be caught before the arrays are read; a count of zero
    // or below ends just as quietly.
    view.handleTouchesMove(2, nullptr, nullptr, nullptr, nullptr, nullptr);
    view.handleTouchesEnd(-1, nullptr, nullptr, nullptr);
    EXPECT_EQ(app.events.size(), 2u);
}

TEST(GLView, DesignResolutionPoliciesGiveScalesViewportAndVisibleArea)
{
    struct Case {
        ResolutionPolicy policy;
        // EXACT_FIT and UNKNOWN keep the two factors apart. NO_BORDER takes the larger, 2.5, and
        // SHOW_ALL the smaller, 1.5, for both axes; FIXED_HEIGHT uses the vertical factor and
        // FIXED_WIDTH the horizontal one.
        float scaleX, scaleY;
        // The fixed policies change the free side. FIXED_HEIGHT gives 1000 / 1.5 = 666.67, rounded
        // up to 667; FIXED_WIDTH gives 600 / 2.5 = 240.
        float designW, designH;  // after the update
        // The scaled design size, centred in the frame. NO_BORDER gives 400 * 2.5 = 1000 high and
        // y = (600 - 1000) / 2 = -200; SHOW_ALL gives 600 wide and x = (1000 - 600) / 2 = 200. The
        // rounding of FIXED_HEIGHT shows here: 667 * 1.5 = 1000.5, hence x = -0.25.
        float vpX, vpY, vpW, vpH;
        // The part of the design that is on screen. It is smaller than the design for NO_BORDER
        // alone: 600 / 2.5 = 240 high, starting at (400 - 240) / 2 = 80.
        float visW, visH, originX, originY;
    };
    // Frame 1000 x 600, design 400 x 400: factors 2.5 and 1.5.
    const Case cases[] = {
        {ResolutionPolicy::EXACT_FIT, 2.5f, 1.5f, 400, 400, 0, 0, 1000, 600, 400, 400, 0, 0},
        {ResolutionPolicy::NO_BORDER, 2.5f, 2.5f, 400, 400, 0, -200, 1000, 1000, 400, 240, 0, 80},
        {ResolutionPolicy::SHOW_ALL, 1.5f, 1.5f, 400, 400, 200, 0, 600, 600, 400, 400, 0, 0},
        {ResolutionPolicy::FIXED_HEIGHT, 1.5f, 1.5f, 667, 400, -0.25f, 0, 1000.5f, 600, 667, 400, 0, 0},
        {ResolutionPolicy::FIXED_WIDTH, 2.5f, 2.5f, 400, 240, 0, 0, 1000, 600, 400, 240, 0, 0},
        {ResolutionPolicy::UNKNOWN, 2.5f, 1.5f, 400, 400, 0, 0, 1000, 600, 400, 400, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.policy));
        PlainGLView view;
        // The frame has to come first, because a design size set on a zero frame is stored without
        // any scale or viewport being worked out.
        view.setFrameSize(1000, 600);
        view.setDesignResolutionSize(400, 400, c.policy);
        EXPECT_EQ(view.getResolutionPolicy(), c.policy);
        EXPECT_FLOAT_EQ(view.getScaleX(), c.scaleX);
        EXPECT_FLOAT_EQ(view.getScaleY(), c.scaleY);
        EXPECT_FLOAT_EQ(view.getDesignResolutionSize().width, c.designW);
        EXPECT_FLOAT_EQ(view.getDesignResolutionSize().height, c.designH);
        const zcore::Rect& vp = view.getViewPortRect();
        EXPECT_FLOAT_EQ(vp.origin.x, c.vpX);
        EXPECT_FLOAT_EQ(vp.origin.y, c.vpY);
        EXPECT_FLOAT_EQ(vp.size.width, c.vpW);
        EXPECT_FLOAT_EQ(vp.size.height, c.vpH);
        const zcore::Rect visible = view.getVisibleRect();
        EXPECT_FLOAT_EQ(visible.size.width, c.visW);
        EXPECT_FLOAT_EQ(visible.size.height, c.visH);
        EXPECT_FLOAT_EQ(visible.origin.x, c.originX);
        EXPECT_FLOAT_EQ(visible.origin.y, c.originY);
        // The Director's window follows the design resolution.
        EXPECT_FLOAT_EQ(zcore::Director::getInstance()->getWinSize().width, c.designW);
        EXPECT_FLOAT_EQ(zcore::Director::getInstance()->getWinSize().height, c.designH);
    }
}

TEST(GLView, WithoutADesignResolutionTheFrameIsTheVisibleArea)
{
    PlainGLView view;
    EXPECT_EQ(view.getResolutionPolicy(), ResolutionPolicy::UNKNOWN);
    view.setFrameSize(1792, 828);
    EXPECT_FLOAT_EQ(view.getDesignResolutionSize().width, 1792) << "an unset design size follows the frame";
    EXPECT_FLOAT_EQ(view.getVisibleSize().height, 828);
    EXPECT_FLOAT_EQ(view.getVisibleOrigin().x, 0);
    EXPECT_FLOAT_EQ(view.getScaleX(), 1.0f);
    // The viewport stays zero until a design resolution has been applied; setting the frame alone
    // does not compute it.
    EXPECT_TRUE(view.getViewPortRect().equals(zcore::Rect::ZERO));

    // A second frame size does not overwrite a design size that is already set.
    view.setFrameSize(100, 100);
    // The first frame size filled the unset design size, which now counts as set.
    EXPECT_FLOAT_EQ(view.getDesignResolutionSize().width, 1792);

    // A zero side is ignored entirely.
    view.setDesignResolutionSize(0, 300, ResolutionPolicy::SHOW_ALL);
    view.setDesignResolutionSize(300, 0, ResolutionPolicy::SHOW_ALL);
    // The policy is still the initial one, so the two calls changed neither the size nor the
    // policy.
    EXPECT_EQ(view.getResolutionPolicy(), ResolutionPolicy::UNKNOWN);
    EXPECT_FLOAT_EQ(view.getDesignResolutionSize().width, 1792);

    // A zero frame stores the design size but computes nothing.
    PlainGLView empty;
    empty.setDesignResolutionSize(480, 320, ResolutionPolicy::SHOW_ALL);
    EXPECT_FLOAT_EQ(empty.getDesignResolutionSize().width, 480);
    EXPECT_FLOAT_EQ(empty.getScaleX(), 1.0f);
    EXPECT_TRUE(empty.getViewPortRect().equals(zcore::Rect::ZERO));

    // Base defaults of the optional operations.
    EXPECT_FALSE(view.windowShouldClose());
    EXPECT_FLOAT_EQ(view.getFrameZoomFactor(), 1.0f);
    EXPECT_EQ(view.getRetinaFactor(), 1);
    // The base class refuses the factor, and the getter below still answers 1.
    EXPECT_FALSE(view.setContentScaleFactor(2.0f));
    EXPECT_FLOAT_EQ(view.getContentScaleFactor(), 1.0f);
    EXPECT_FALSE(view.isRetinaDisplay());
    EXPECT_EQ(view.getEAGLView(), nullptr);
    view.setViewName("main");
    EXPECT_EQ(view.getViewName(), "main");
}

TEST(GLViewImpl, ConvertAttrsPicksColourAndDepthFormats)
{
    struct Case {
        const char* name;
        GLContextAttrs attrs;
        // The formats set before the call matter, because convertAttrs leaves a format alone when
        // the attributes match nothing it knows.
        const char* pixelBefore;
        unsigned depthBefore;
        // Colour is chosen from the four colour sizes together: 8/8/8/8 gives RGBA8, 5/6/5/0 gives
        // 565, and 8/8/8/0 keeps the earlier format.
        const char* pixelAfter;
        // Depth and stencil are also matched as a pair: 24/8 gives 0x88F0 and 0/0 gives 0. The
        // pairs 16/0 and 24/0 keep what was there, so 16/0 ends at 0x81A5 or at 0x88F0 depending
        // on the start.
        unsigned depthAfter;
    };
    const char* const rgba8 = "EAGLColorFormatRGBA8";
    const char* const rgb565 = "EAGLColorFormat565";
    const Case cases[] = {
        {"game: 8/8/8/8/24/8", {8, 8, 8, 8, 24, 8}, rgb565, 0x81A5, rgba8, 0x88F0},
        {"initial 5/6/5/0/16/0 keeps depth 16", {5, 6, 5, 0, 16, 0}, rgb565, 0x81A5, rgb565, 0x81A5},
        {"5/6/5/0 from RGBA8", {5, 6, 5, 0, 16, 0}, rgba8, 0x88F0, rgb565, 0x88F0},
        {"no depth, no stencil", {8, 8, 8, 8, 0, 0}, rgb565, 0x88F0, rgba8, 0},
        {"8/8/8/0 is no known colour format", {8, 8, 8, 0, 24, 8}, rgb565, 0x81A5, rgb565, 0x88F0},
        {"24 without stencil is no known depth", {8, 8, 8, 8, 24, 0}, rgb565, 0x81A5, rgba8, 0x81A5},
        {"stencil without depth", {5, 6, 5, 0, 0, 8}, rgba8, 0, rgb565, 0},
    };
    // These are static and outlive the test. They are restored at the end because
    // InitialFormatsAndAttributes expects the starting values in the same process.
    const char* const savedPixel = GLViewImpl::_pixelFormat;
    const unsigned savedDepth = GLViewImpl::_depthFormat;
    const GLContextAttrs savedAttrs = GLView::getGLContextAttrs();
    for (const Case& c : cases) {
        // The table is const, so a modifiable copy is handed to the setter.
        GLContextAttrs attrs = c.attrs;
        // The attributes and both earlier formats must be in place before convertAttrs runs, since
        // it takes no arguments and works on this static state.
        GLView::setGLContextAttrs(attrs);
        GLViewImpl::_pixelFormat = c.pixelBefore;
        GLViewImpl::_depthFormat = c.depthBefore;
        GLViewImpl::convertAttrs();
        // Compares the text of the names and not the pointers.
        EXPECT_STREQ(GLViewImpl::_pixelFormat, c.pixelAfter) << c.name;
        EXPECT_EQ(GLViewImpl::_depthFormat, c.depthAfter) << c.name;
    }
    GLView::setGLContextAttrs(const_cast<GLContextAttrs&>(savedAttrs));
    GLViewImpl::_pixelFormat = savedPixel;
    GLViewImpl::_depthFormat = savedDepth;
}

TEST(GLViewImpl, InitialFormatsAndAttributes)
{
    // Before the game sets anything: 16-bit colour and depth.
    const GLContextAttrs a = GLView::getGLContextAttrs();
    EXPECT_EQ(a.redBits, 5);
    EXPECT_EQ(a.greenBits, 6);
    EXPECT_EQ(a.blueBits, 5);
    EXPECT_EQ(a.alphaBits, 0);
    EXPECT_EQ(a.depthBits, 16);
    EXPECT_EQ(a.stencilBits, 0);
    // Holds only while other tests in the process put these static values back after changing
    // them.
    EXPECT_STREQ(GLViewImpl::_pixelFormat, "EAGLColorFormat565");
    EXPECT_EQ(GLViewImpl::_depthFormat, 0x81A5u);

    // getGLContextAttrs hands out a copy.
    GLContextAttrs copy = GLView::getGLContextAttrs();
    copy.redBits = 99;
    EXPECT_EQ(copy.redBits, 99);
    // Still 5 after the local change to 99, so a caller can change the attributes only through
    // setGLContextAttrs.
    EXPECT_EQ(GLView::getGLContextAttrs().redBits, 5);

    EXPECT_EQ(GLViewImpl::createWithEAGLView(nullptr), nullptr) << "no view to wrap";
}
