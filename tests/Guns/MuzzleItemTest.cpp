// A gun and two muzzle attachments as installed packages, generated into a node controller by
// the real item generation with the product node factory: the attachment on the mount whose
// type names a "Tip" becomes the barrel's tip, and the frame plays its effects there, with the
// attachment package's own stored actions.

#include "GunPackageKit.h"

#include <fstream>

#include "GunParts/NodeMagazine.h"
#include "Guns/NodeFrame.h"
#include "Guns/NodeMuzzle.h"
#include "RecordingAction.h"

using namespace itemnodetest;

namespace muzzle_item_test_detail {
const char* const kGunData = R"(# A frame with two barrels, each with a mount for a muzzle attachment.
StartupCluster: Main
Nodes:
  BarrelTip: {Type: Mount, Width: 1, Orientation: Left, RealType: [Rail_Left, BarrelTip_Left], Position: {X: 4, Y: 0, Z: 0}}
  LowerTip: {Type: Mount, Width: 1, Orientation: Left, RealType: [Lowertip_Left], Position: {X: 4, Y: -2, Z: 0}}
Actions:
  BarrelMuzzleEmit: {ActionType: Record, Duration: 0, TargetNode: "@Barrel"}
Clusters:
  Main:
    Nodes:
      - Name: Gun
        Type: Frame
        FiringModes: [SingleShot]
        Children:
          - {Name: Mag, Type: Magazine, NumRoundsPerSection: 5}
          - Name: Barrel
            Type: Muzzle
            MuzzleNum: 2
            Children:
              - Node: BarrelTip
          - Name: LowerBarrel
            Type: Muzzle
            MuzzleNum: 1
            Children:
              - Node: LowerTip
)";

std::string attachmentData(const std::string& attachType, const std::string& muzzle)
{
    return "Nodes:\n  Attach: {Type: Attach, BaseWidth: 1, AttachType: " + attachType +
           ", DisplayOrientation: Left}\n"
           "Actions:\n  " + muzzle + "MuzzleEmit: {ActionType: Record, Duration: 0, TargetNode: \"@" + muzzle + "\"}\n"
           "AttachmentClusters:\n  Attach:\n    Left:\n      Nodes:\n        - {Name: " + muzzle + ", Type: Muzzle}\n";
}

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}
} // namespace muzzle_item_test_detail

class MuzzleItemTest : public ItemNodeTest {
protected:
    void addToBundle(const std::string& bundleDir) override
    {
        using namespace muzzle_item_test_detail;
        const std::string packages = bundleDir + "/Packages/";
        const std::string sprites = zptest::fixturesDir() + "/sprites";
        const std::pair<std::string, std::string> files[] = {
            {"KaloGun+MuzzleGun", kGunData},
            {"KaloAttachment+Suppressor", attachmentData("BarrelTip_Left", "SuppressorEnd")},
            {"KaloAttachment+Brake", attachmentData("Lowertip_Left", "BrakeEnd")},
        };
        for (const auto& [id, data] : files) {
            writeText(packages + id + "+Data.yaml", data);
            std::string row = zptest::gunpackage::kGunPackageRow;
            row.replace(row.find("NAME"), 4, id);
            writeText(packages + id + "+Package.yaml", row);
            fs::copy_file(sprites + "/sheet.json", packages + id + "+SpriteMap.json", fs::copy_options::overwrite_existing);
            fs::copy_file(sprites + "/sheet@ZP1X.png", packages + id + "+SpriteMap@ZP1X.png",
                          fs::copy_options::overwrite_existing);
        }
    }
};

TEST_F(MuzzleItemTest, OnlyTheAttachmentOnTheTipMountBecomesTheBarrelsTip)
{
    zptest::RecordingAction::registerType();
    setupProductManager();
    const std::string log = generate(itemOf(R"({"T": "KaloGun", "K": "MuzzleGun",
        "A": {"BarrelTip": [{"K": "Suppressor", "M": [{"N": "Attach", "MN": "BarrelTip", "MT": 1, "P": 0.5}]}],
              "LowerTip": [{"K": "Brake", "M": [{"N": "Attach", "MN": "LowerTip", "MT": 1, "P": 0.5}]}]}})"));

    auto frame = firstNamed<NodeFrame>(*controller, "Gun");
    auto barrel = firstNamed<NodeMuzzle>(*controller, "Barrel");
    auto lower = firstNamed<NodeMuzzle>(*controller, "LowerBarrel");
    auto suppressor = firstNamed<NodeMuzzle>(*controller, "SuppressorEnd");
    auto brake = firstNamed<NodeMuzzle>(*controller, "BrakeEnd");
    ASSERT_TRUE(frame && barrel && lower && suppressor && brake) << log;
    ASSERT_TRUE(suppressor->getParent().lock()->amIOfType("NodeAttach"));

    EXPECT_EQ(barrel->getLinkedTip(), suppressor);
    EXPECT_TRUE(suppressor->isTipMuzzle());
    // "tip" in lower case names no tip: the brake's muzzle stays a root of its own.
    EXPECT_EQ(lower->getLinkedTip(), nullptr);
    EXPECT_FALSE(brake->isTipMuzzle());
    std::vector<int> numbers;
    // Each listed once, though the attachment announces its muzzle again as it settles.
    for (const auto& root : frame->getRootMuzzles())
        numbers.push_back(root->getMuzzleNum());
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(frame->getRootMuzzles().back(), std::static_pointer_cast<GunMuzzle>(barrel));

    // The barrel's flash plays at the suppressor's end, from the suppressor's own package.
    zptest::actionJournal().clear();
    barrel->getTipMuzzle()->emitMuzzleFlash();
    EXPECT_EQ(zptest::journalOf("SuppressorEndMuzzleEmit").size(), 2u);
    EXPECT_TRUE(zptest::journalOf("BarrelMuzzleEmit").empty());
}
