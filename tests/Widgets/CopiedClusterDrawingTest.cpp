// Cells added again and again are copied from an earlier build; in real GLES2 a copied
// nine-slice box and a copied web image (its picture from a loopback HTTPS server) draw the
// pixels of freshly built ones.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Actions/ZPActionController.h"
#include "SceneFrame.h"
#include "SceneGraph/ZPResourcePackage.h"
#include "TestFiles.h"
#include "WebImageTestKit.h"
#include "Widgets/NodeNineSprite.h"

using namespace zptest::webimage;
using zptest::writeFile;

namespace copied_cluster_drawing_test {

// Adds a box, a picture and a box holding a picture through stored actions, and compares the
// pixels of a copied cell byte for byte with those of the first built one. The fixture writes a
// small package with these clusters into the bundle and sets up a camera where one unit is one
// pixel. For each action the test adds three cells in turn, removing one before adding the next,
// so that the surface shows a single cell whenever it is read. The package's copy counter proves
// that the third cell really was a copy.
constexpr const char* kCells = "KaloMenu+CopiedCells";
// Red, green and blue are all above 20, the level from which lit() counts a pixel.
const std::array<uint8_t, 4> kCopiedPicture{40, 200, 90, 255};

// A box of the menu's white slices, a picture, and a box holding a picture.
const char* const kCellsData = R"(Clusters:
  Box:
    Nodes:
      - Name: Box
        Type: NineSprite
        NineSpriteName: BGwhiteBox
        SpriteMapBaseResourceID: KaloMenu+NineSlice
        NineSpriteWidth: 40
        NineSpriteHeight: 30
        Color: {R: 1, G: 0.85, B: 0.35, A: 1}
  Picture:
    Nodes:
      - Name: Picture
        Type: WebImage
        FileName: copied/Pic.png
        PPM: 1
        UseFade: false
        UseSpinner: false
  Card:
    Nodes:
      - Name: CardBox
        Type: NineSprite
        NineSpriteName: BGwhiteBox
        SpriteMapBaseResourceID: KaloMenu+NineSlice
        NineSpriteWidth: 56
        NineSpriteHeight: 44
        Color: {R: 0.3, G: 0.5, B: 1, A: 1}
        Children:
          - Name: CardPicture
            Type: WebImage
            FileName: copied/Pic.png
            PPM: 1
            UseFade: false
            UseSpinner: false
            Transformation: {Position: {X: 4, Y: -3, Z: 1}}
Actions:
  AddBox: {ActionType: AddCluster, Nodes: Self, ClusterID: Box}
  AddPicture: {ActionType: AddCluster, Nodes: Self, ClusterID: Picture}
  AddCard: {ActionType: AddCluster, Nodes: Self, ClusterID: Card}
)";

class CopiedClusterDrawing : public WebImageTest {
protected:
    void SetUp() override
    {
        WebImageTest::SetUp();
        // A fatal failure inside the base set-up only returns from that function, so it has to be
        // asked about here before the controller is used.
        if (HasFatalFailure())
            return;
        // One world unit per pixel, origin at the centre of the 64 x 64 surface.
        camera = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(-32.0f, -32.0f, 64.0f, 64.0f), 0.0f, 0.0f,
                                                          false, false);
        camera->setViewportSize(zcore::Size(64.0f, 64.0f));
        camera->setPPMOverride(1.0f);
        controller->setTransform(camera);
        // This is a global that outlives the fixture, which is why TearDown sets it back to 0 for
        // the tests that follow in the same process.
        Universal9SliceScale = 1.0f;
    }

    void TearDown() override
    {
        Universal9SliceScale = 0.0f;
        WebImageTest::TearDown();
    }

    void prepareBundle() override
    {
        const fs::path packages = fs::path(bundle) / "Packages";
        // rfind with position 0 can match only at the start, so this is a prefix test. The closing
        // plus sign keeps out packages whose name merely begins the same way.
        for (const auto& file : fs::directory_iterator(fs::path(zptest::builtBundleDir()) / "Packages"))
            if (file.path().filename().string().rfind("KaloMenu+NineSlice+", 0) == 0)
                fs::copy(file.path(), packages, fs::copy_options::overwrite_existing);
        writeFile((packages / (std::string(kCells) + "+Package.yaml")).string(),
                  "Version: 1\nPixelsPerMillimeter: 1\nRow:\n  name: Copied cells\n  isActive: yes\n"
                  "  productTarget: 255\n");
        writeFile((packages / (std::string(kCells) + "+Data.yaml")).string(), kCellsData);
    }

    void draw()
    {
        // Time moves by a fixed sixtieth of a second per draw, whatever the machine's speed.
        // Pumping the main thread afterwards lets queued work run between frames, which addCell
        // counts on while it draws until the pictures are up.
        clock->advance(1.0 / 60.0);
        zptest::drawSceneFrame(*ZPOpenGLManager::sharedManager(), *camera, *controller);
        zptest::pumpMainThreadFor(std::chrono::milliseconds(2));
    }

    // A cell under the root made by the stored action, drawn once its pictures are up.
    std::shared_ptr<NodeBase> addCell(const std::string& action, int index)
    {
        auto cell = ZPNodeFactory::createAndLoad<NodeBase>("Cell" + std::to_string(index), controller->getRootNode(),
                                                           json{{"Type", "Base"}});
        cell->setOverrideDimensions(zcore::Size(60.0f, 60.0f));
        // The action is passed by name, as a JSON string, and is looked up in the kCells package.
        // Its "Self" target is the cell given here, so the cell has to exist first.
        controller->getActionController()->runAction(json(action), cell, kCells, 0.0f, false);
        drawUntilPicturesAreUp(*cell, [this] { draw(); });
        return cell;
    }

    // Counts RGBA pixels with at least one colour channel above 20; alpha is ignored. (0, 21, 0,
    // 255) counts, (20, 20, 20, 255) does not.
    static int lit(const std::vector<uint8_t>& pixels)
    {
        int count = 0;
        for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
            count += pixels[i] > 20 || pixels[i + 1] > 20 || pixels[i + 2] > 20;
        return count;
    }
};

} // namespace copied_cluster_drawing_test

using namespace copied_cluster_drawing_test;

TEST_F(CopiedClusterDrawing, ACopiedNineSliceAndWebImageDrawTheirFreshlyBuiltPixels)
{
    servePNG("/web/copied/Pic@ZP1X.png", kCopiedPicture);
    const auto package = controller->loadOrGetResourcePackageInCacheForBaseResourceID(kCells);
    ASSERT_NE(package, nullptr);

    struct Case {
        const char* action;
        // Two blank frames would compare equal, so the built cell must first light more than this
        // many pixels. The box covers 40 x 30 = 1200 and needs over 800.
        int minimumLit;
    };
    const std::vector<Case> cases = {{"AddBox", 800}, {"AddPicture", 200}, {"AddCard", 1500}};
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // Built twice (the second build is kept), then copied.
        const auto built = addCell(c.action, made++);
        const std::vector<uint8_t> builtPixels = gl->readPixels();
        EXPECT_GT(lit(builtPixels), c.minimumLit);
        controller->removeNode(built);
        controller->removeNode(addCell(c.action, made++));
        // Read after the second build, so that a rise of exactly one belongs to the third add.
        // Without that proof the comparison could be between two built cells.
        const std::size_t copiedBefore = package->getCopiedClusterCount();
        const auto copied = addCell(c.action, made++);
        ASSERT_EQ(package->getCopiedClusterCount(), copiedBefore + 1);
        EXPECT_EQ(gl->readPixels(), builtPixels);

        // Its box's parts asked for as nodes still draw the same.
        NodeNineSprite* box = nullptr;
        // The walk goes on after a match, so the null check keeps the first box. The picture
        // cluster has none and skips the part below.
        copied->runBlockOnTree([&](NodeBase& node) {
            if (!box)
                box = dynamic_cast<NodeNineSprite*>(&node);
        });
        if (box) {
            ASSERT_NE(box->getNineSpriteMesh(), nullptr);
            // Nine parts, three rows of three. The frame is drawn again after this call because
            // asking for the parts must not change the picture.
            EXPECT_EQ(box->getNineSpriteNodes().size(), 9u);
            draw();
            EXPECT_EQ(gl->readPixels(), builtPixels);
        }
        controller->removeNode(copied);
    }
}
