// Painting the demo pistol by touch on the real full-screen preview: the zone pass read back
// under the finger, the tools, strokes against taps and the magnifier, one history entry per
// stroke or tap, and the picture the skinner draws. Points are touch coordinates of the 256 x 192
// surface, taken from a capture of the zone pass (the pistol is part index 1; zone 1 the slide, 2 the
// frame, 3 the grip, 4 the magazine).

#include "SkinEditorTestKit.h"

#include <array>

#include "HeadlessGL.h"
#include "Items/ZoomViewer.h"
#include "Screens/ZPQuickSpinnerScreen.h"

using namespace skin_editor_kit;

namespace {

struct Point {
    float x, y;
};
const Point kSlide{120, 48};
const Point kFrame{119, 67};
const Point kGrip{163, 132};
const Point kBackground{20, 100};  // left of the gun, clear of the tool bar and the panel tabs

const zcore::Vec4 kRed(0.9f, 0.05f, 0.05f, 1.0f);

class SkinPaintingTest : public SkinEditorScene {
protected:
    void SetUp() override
    {
        SkinEditorScene::SetUp();
        if (HasFatalFailure())
            return;
        editor = openOnDemoPistol();
        ASSERT_TRUE(editor->skinner) << "the preview was not built";
        // The preview fades in; the zone pass counts only fully drawn pixels.
        frames(60);
        editor->setOrbColor(kRed, 0.4f);
    }
    // The colour drawn at a touch point (rows of the capture run top to bottom).
    std::array<uint8_t, 4> drawn(Point p)
    {
        frames(3);
        const std::vector<uint8_t> rgba = zptest::readFramebufferRGBA(kWidth, kHeight);
        const size_t at = (static_cast<size_t>(p.y) * kWidth + static_cast<size_t>(p.x)) * 4;
        return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
    }
    static bool reddish(const std::array<uint8_t, 4>& c) { return c[0] > 2 * c[1] + 20 && c[0] > 2 * c[2] + 20; }
    bool paintsAt(int mode, Point p, float radius)
    {
        int x = 0, y = 0;
        editor->updateTouchPoint(p.x, p.y);
        editor->storedTouchPixel(x, y);
        return editor->paintAtScreenPoint(mode, x, y, radius);
    }

    SkinEditorScreen* editor = nullptr;
};

TEST_F(SkinPaintingTest, ATapPaintsTheZoneUnderTheFingerWithACopyOfTheOrbPaintOncePerChange)
{
    EXPECT_FALSE(reddish(drawn(kSlide)));
    tap(kSlide.x, kSlide.y);
    const std::shared_ptr<ZoneSkinValue> slide = zone("1-1");
    ASSERT_TRUE(slide);
    const std::shared_ptr<ZoneSkinValue> paint = editor->skinOrb->getRootSkinValue();
    EXPECT_EQ(*slide, *paint);
    EXPECT_NE(slide.get(), editor->skinOrb->rootSkinValue.get()) << "a copy, not the orb's own paint";
    EXPECT_EQ(editor->editedSkin->zones.size(), 1u) << "only the zone under the finger";
    EXPECT_EQ(pushes(), 1);
    EXPECT_TRUE(reddish(drawn(kSlide))) << "the skinner repainted the slide";
    EXPECT_FALSE(reddish(drawn(kFrame)));

    // The same paint again changes nothing and pushes nothing; the background has no zone.
    tap(kSlide.x, kSlide.y);
    tap(kBackground.x, kBackground.y);
    EXPECT_EQ(pushes(), 1);
    // The history holds the gun as each tap left it.
    tap(kFrame.x, kFrame.y);
    EXPECT_EQ(pushes(), 2);
    const std::shared_ptr<ZPItem> first = CustomizeGunScreen::screen()->editStack.getTopItem();
    ASSERT_TRUE(first);
    const std::shared_ptr<ItemSkinValue> firstSkin = first->getUnifiedSkinFromTree();
    ASSERT_TRUE(firstSkin);
    EXPECT_EQ(firstSkin->zones.count("1-1"), 1u);
    EXPECT_EQ(firstSkin->zones.count("1-2"), 0u);
}

TEST_F(SkinPaintingTest, TheEraserReportsAChangeEvenWhereNothingWasPaintedAndTheDropperTakesACopy)
{
    tap(kSlide.x, kSlide.y);
    ASSERT_EQ(pushes(), 1);

    editor->setPaintMode(SkinEditorScreen::Eraser);
    tap(kFrame.x, kFrame.y);
    EXPECT_EQ(pushes(), 2) << "erasing an unpainted zone still counts as an edit";
    tap(kBackground.x, kBackground.y);
    EXPECT_EQ(pushes(), 2) << "no zone, no edit";

    // The dropper loads the slide's paint into the orb, switches back to painting, and the
    // orb's later changes leave the gun alone.
    editor->setOrbColor(zcore::Vec4(0.1f, 0.2f, 0.9f, 1.0f), 0.5f);
    editor->setPaintMode(SkinEditorScreen::EyeDropper);
    tap(kSlide.x, kSlide.y);
    EXPECT_EQ(editor->paintMode, SkinEditorScreen::Paint);
    EXPECT_EQ(*editor->skinOrb->getRootSkinValue(), *zone("1-1"));
    editor->skinOrb->setRootAlphaTo(0.2f);
    EXPECT_FLOAT_EQ(zone("1-1")->alpha, 1.0f) << "the zone's own value did not go into the orb";
    EXPECT_EQ(pushes(), 2) << "picking up a paint is no edit";

    // On an unpainted zone the dropper takes the colour the skinner drew there.
    editor->setPaintMode(SkinEditorScreen::EyeDropper);
    tap(kFrame.x, kFrame.y);
    EXPECT_EQ(editor->paintMode, SkinEditorScreen::Paint);
    const std::shared_ptr<ZoneSkinValue> picked = editor->skinOrb->getRootSkinValue();
    EXPECT_EQ(picked->type, ZoneSkinType::Color);
    EXPECT_LT(picked->red, 0.5f) << "the frame's dark polymer, not the orb's paint";
    EXPECT_LT(std::fabs(picked->red - picked->blue), 0.15f);

    editor->setPaintMode(SkinEditorScreen::Eraser);
    tap(kSlide.x, kSlide.y);
    EXPECT_FALSE(zone("1-1"));
    EXPECT_EQ(pushes(), 3);
}

// A stroke starts once the finger has moved 7 points while the magnifier still waits to show;
// each move paints where the previous event was, and lifting pushes the whole stroke once. Less
// travel leaves a tap, painted when the finger lifts.
TEST_F(SkinPaintingTest, SevenPointsOfTravelMakeAStrokeThatPaintsAsItMovesAndPushesOnce)
{
    struct Case {
        const char* name;
        float travel;
        bool strokes;
    };
    for (const Case& c : {Case{"six points", 6.0f, false}, Case{"seven points", 7.0f, true}}) {
        SCOPED_TRACE(c.name);
        editor->editedSkin = std::make_shared<ItemSkinValue>();
        CustomizeGunScreen::screen()->editStack.reset();
        touch(ZPTouchEvent::Began, kSlide.x, kSlide.y);
        EXPECT_EQ(editor->zoomViewer->getCurrentState(), ZoomViewer::Waiting);
        touch(ZPTouchEvent::Moved, kSlide.x + c.travel / 2.0f, kSlide.y);
        touch(ZPTouchEvent::Moved, kSlide.x + c.travel, kSlide.y);
        EXPECT_EQ(editor->isStrokePainting, c.strokes);
        EXPECT_EQ(static_cast<bool>(zone("1-1")), c.strokes) << "a stroke paints from the move that starts it";
        touch(ZPTouchEvent::Moved, kSlide.x + c.travel, kSlide.y + 1.0f);
        EXPECT_EQ(pushes(), 0) << "nothing is pushed before the finger lifts";
        touch(ZPTouchEvent::Ended, kSlide.x + c.travel, kSlide.y + 1.0f);
        EXPECT_TRUE(zone("1-1"));
        EXPECT_EQ(pushes(), 1);
        EXPECT_FALSE(editor->isStrokePainting);
        EXPECT_FALSE(editor->zoomViewer->isLocked());
    }
}

TEST_F(SkinPaintingTest, AStrokeAcrossTwoZonesSetsBothToCopiesAndIsOneEdit)
{
    drag(kSlide.x, kSlide.y, kFrame.x, kFrame.y + 6.0f);
    ASSERT_TRUE(zone("1-1"));
    ASSERT_TRUE(zone("1-2"));
    EXPECT_NE(zone("1-1").get(), zone("1-2").get());
    EXPECT_EQ(*zone("1-2"), *editor->skinOrb->getRootSkinValue());
    EXPECT_FALSE(zone("1-3")) << "the grip was not touched";
    EXPECT_EQ(pushes(), 1);

    // A second stroke over the grip alone: its own edit.
    drag(kGrip.x, kGrip.y - 15.0f, kGrip.x, kGrip.y + 15.0f);
    EXPECT_TRUE(zone("1-3"));
    EXPECT_EQ(pushes(), 2);
}

TEST_F(SkinPaintingTest, ATapWithTheOrbActiveOnlySendsTheOrbBack)
{
    editor->skinOrb->goActive();
    for (int i = 0; i < 60 && !editor->skinOrb->isActive(); ++i)
        frame();
    ASSERT_TRUE(editor->skinOrb->isActive());
    tap(kSlide.x, kSlide.y);
    EXPECT_FALSE(zone("1-1"));
    EXPECT_EQ(pushes(), 0);
    EXPECT_NE(editor->skinOrb->getOrbState(), NodeOrbControl::Active);
}

// The square is shrunk to end one pixel inside the screen; one that ends up empty finds no zone
// (a threshold of 0 would otherwise take every zone of every part).
TEST_F(SkinPaintingTest, SquaresAtTheEdgesShrinkAndAnEmptyOneChangesNothing)
{
    ASSERT_TRUE(paintsAt(SkinEditorScreen::Paint, kSlide, 5.0f));
    struct Case {
        const char* name;
        int x, y;
        float radius;
    };
    for (const Case& c : {Case{"right edge, radius 0", kWidth - 1, 100, 0.0f},
                          Case{"top edge, radius 0", 100, kHeight - 1, 0.0f},
                          Case{"past the right edge", kWidth + 20, 100, 5.0f},
                          Case{"left of the screen", -8, 100, 5.0f}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(editor->paintAtScreenPoint(SkinEditorScreen::Eraser, c.x, c.y, c.radius));
        EXPECT_TRUE(zone("1-1"));
    }
}

}  // namespace

namespace {

// Opening again clears the scene and the skinner and shows "LOADING" until the new preview is
// up; meanwhile a touch finds no zone.
TEST_F(SkinPaintingTest, ReopeningShowsLoadingAndPaintsNothingUntilTheNewPreviewIsUp)
{
    editor->hide();
    settle();
    CustomizeGunScreen::screen()->editStack.reset();
    SkinEditorScreen::showForItem(std::make_shared<ZPItem>("KaloGun", "DemoPistol"), nullptr, nlohmann::json());
    EXPECT_FALSE(editor->skinner);
    EXPECT_TRUE(shown("ZPQuickStatusScreen"));
    EXPECT_EQ(ZPQuickStatusScreen::screen()->statusText, "LOADING");
    EXPECT_FALSE(paintsAt(SkinEditorScreen::Paint, kSlide, 0.0f));
    EXPECT_EQ(pushes(), 0);
    editor = openOnDemoPistol();
    EXPECT_TRUE(editor->skinner);
    EXPECT_FALSE(shown("ZPQuickStatusScreen"));
}

}  // namespace
