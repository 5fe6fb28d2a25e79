// The pictures of a design: the loadout rows' previews (the server's factory picture of an
// unchanged gun, a generated one of a changed design), and the gun card's sticker and share
// pictures rendered by the real preview manager from the bundled demo pistol, handed to the
// sticker slot and to the host's share sheet (its journal).

#include "GunCardScreenKit.h"

#include <vector>

#include "Collection/GunCardDesignFlows.h"
#include "Collection/GunCardScreen.h"
#include "Collection/KaloCardManager.h"
#include "Collection/LoadoutsScreen.h"
#include "Items/NodePreview.h"
#include "Items/ZPItem.h"
#include "KalovexRun.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "Platform/ZPPlatform.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "TestFiles.h"
#include "Widgets/NodeTextLabel.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Screens/ZPScreenManager.h"
#include "ShownTexts.h"
#include "Widgets/NodeWebImage.h"

namespace design_pictures_test {

using nlohmann::json;

// Checks which picture stands for a gun's design and where that picture ends up. One test hands
// designs straight to the loadouts screen's preview builder and inspects the node it adds under a
// parent, and another checks the size and label helpers directly. The last taps the gun card's
// buttons and runs frames until the sticker link or the share journal has received a file path,
// then reads that PNG back. The demo pistol's rows have to be stored before a screen is opened for
// it, and the links on GunCardScreen are static state shared between tests.
class DesignPicturesTest : public gun_card_screen_kit::GunCardScreenScene {
protected:
    void TearDown() override
    {
        // The sticker links installed below capture locals of the test body by reference, so they
        // must not outlive the test.
        GunCardScreen::links() = GunCardLinks();
        GunCardScreenScene::TearDown();
    }
    // The bundled demo pistol as an owned gun with a card, of the given type.
    void ownDemoPistol(const std::string& gunType)
    {
        // Starts from the stored row and changes one column, so the rest of the bundled row is
        // written back as it was.
        ZPRow gun = row("KaloGun", "DemoPistol");
        ASSERT_TRUE(gun.exists);
        gun["gunType"] = gunType;
        ASSERT_TRUE(store()->setRowValue(gun));
        signGun("DemoPistol");
        putOwned("DemoPistol");
        putOwnedCard("DemoPistol");
        // Started last, when the gun, ownership and card rows are all in the store.
        ASSERT_TRUE(KaloCardManager::sharedManager()->startup());
    }
    bool statusShown() const { return shown("ZPQuickStatusScreen"); }
};

TEST_F(DesignPicturesTest, AnUnchangedGunShowsTheServersPictureAndAChangedOneIsGenerated)
{
    ownDemoPistol("Pistol");
    // The server publishes version 7 of its picture.
    ZPRow gun = row("KaloGun", "DemoPistol");
    // The version becomes part of the picture's file name: 7 gives FactoryPreviewV7.png.
    gun["versionAvailable"] = "7";
    ASSERT_TRUE(store()->setRowValue(gun));
    LoadoutsScreen* loadouts = LoadoutsScreen::screen();
    loadouts->showToSelectLoadout("DemoPistol");
    settle();
    ASSERT_TRUE(loadouts->scrollBox);
    // A 1x1 sprite scaled by 1000 and 100 gives the parent a known size, since the checks below
    // expect exact numbers.
    const std::shared_ptr<NodeBase> parent = ZPNodeFactory::createAndLoad<NodeBase>(
        "Parent", loadouts->scrollBox,
        json{{"Sprite", "1x1"}, {"SpriteMapBaseResourceID", LoadoutsScreen::kLayout},
             {"Transformation", {{"Scale", json::array({1000, 100, 1})}}}});
    ASSERT_TRUE(parent);
    ASSERT_FLOAT_EQ(parent->getRenderBoundingRect().size.width, 1000.0f);

    json nodeData = {{"Transformation", {{"Position", {{"X", "15%PL"}}}}}};
    // An item made from a type and key alone carries no parts or stickers, which is the unchanged
    // design. Loadout1 has no stored row here either.
    LoadoutsScreen::generatePreviewWithLoadout(std::make_shared<ZPItem>("KaloGun", "DemoPistol"), "Loadout1", parent,
                                               nodeData);
    const auto image = std::dynamic_pointer_cast<NodeWebImage>(parent->getFirstDescendantMatching("", "", "", "PreviewImage", "", ""));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getImageURL(),
              ZPZephrinObjectConfig::getWebImageResourcePath() + "KaloGun+DemoPistol+FactoryPreviewV7.png");
    const json& data = image->getNodeData();
    EXPECT_NEAR(data["Dimensions"][0].get<double>(), 78.4, 1e-4);
    EXPECT_NEAR(data["Dimensions"][1].get<double>(), 39.2, 1e-4);
    // PPM depends on the width: 333.33334 / 78.4 * 0.096 is about 0.408, so the two values have to
    // change together.
    EXPECT_NEAR(data["PPM"].get<double>(), 333.33334 / 78.4 * 0.096, 1e-5);
    EXPECT_EQ(data["Shader"], "Standard");
    // The position comes from the caller's nodeData and has to survive next to the values the
    // builder fills in.
    EXPECT_EQ(data["Transformation"]["Position"]["X"], "15%PL");

    // One sticker, or a gun the catalogue lacks, makes the device draw the design.
    struct Case {
        std::string name;
        json design;
    };
    // Each case has a single reason to be drawn. The first gun has a catalogue row and a published
    // picture but carries a sticker; the second has no stickers, so only its missing row can be
    // the cause.
    const std::vector<Case> cases = {
        {"one sticker", json::parse(R"({"T": "KaloGun", "K": "DemoPistol", "M": [],
            "S": {"Z": {}, "S": {"0": [{"K": "RareStar", "X": 1, "Y": 1, "R": 0}]}}})")},
        {"no catalogue row", json::parse(R"({"T": "KaloGun", "K": "NoSuchGun", "M": []})")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh holder for each case, because the parent above already contains a PreviewImage
        // that the last check would find.
        const std::shared_ptr<NodeBase> holder = ZPNodeFactory::createAndLoad<NodeBase>(c.name, loadouts->scrollBox, json::object());
        LoadoutsScreen::generatePreviewWithLoadout(std::make_shared<ZPItem>(c.design, nullptr), "Loadout3", holder,
                                                   nodeData);
        const auto preview = std::dynamic_pointer_cast<NodePreview>(holder->getFirstDescendantMatching("", "", "", "preview", "", ""));
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->getPreviewType(), "StoreCard");
        EXPECT_EQ(preview->getTag(), "Loadout3");
        // The key comes from the design's K, even for NoSuchGun, which has no row to read it from.
        EXPECT_EQ(preview->getItem()->itemKey, c.design["K"]);
        EXPECT_FALSE(holder->getFirstDescendantMatching("", "", "", "PreviewImage", "", ""));
    }
}

TEST_F(DesignPicturesTest, StickerSizeAndLabelsFollowThePlatformAndTheGunRow)
{
    struct Size {
        std::string platform;
        int os;
        int side;
    };
    // On "apple" the version decides: 10 and 17 give 618, while 9 gives 0. An unknown or empty
    // platform gives -1, a different result from 0.
    for (const Size& c : std::vector<Size>{{"mac", 5, 2000}, {"apple", 10, 618}, {"apple", 17, 618},
                                           {"apple", 9, 0}, {"android", 12, -1}, {"", 0, -1}})
        EXPECT_EQ(gun_card_design::stickerPictureSize(c.platform, c.os), c.side) << c.platform << " " << c.os;

    putSignedGun("Rifle", {{"name", "Long Rifle"}, {"gunType", "Rifle"}});
    putSignedGun("Plain", {{"name", "Plain Gun"}});
    struct Labels {
        std::string key;
        std::string type;
        std::string name;
    };
    // The type label is the gunType in the plural, so Rifle becomes Rifles. A row without a
    // gunType falls back to "Other" but keeps its name; a missing row gives "Other" and an empty
    // name.
    for (const Labels& c : std::vector<Labels>{{"Rifle", "Rifles", "Long Rifle"}, {"Plain", "Other", "Plain Gun"},
                                               {"NoSuchGun", "Other", ""}}) {
        const gun_card_design::StickerLabels labels = gun_card_design::stickerLabelsForGun(c.key);
        EXPECT_EQ(labels.type, c.type) << c.key;
        EXPECT_EQ(labels.name, c.name) << c.key;
    }
}

TEST_F(DesignPicturesTest, TheStickerIsASquareForTheStickerStoreAndTheShareAPictureForTheSheet)
{
    ownDemoPistol("Pistol");
    GunCardScreen* card = GunCardScreen::showScreenForGunKey("DemoPistol", true);
    settle();

    // This host reports "apple" and its own OS version: a square for the sticker store.
    ASSERT_EQ(ZPPlatform::getPlatformString(), "apple");
    const int side = gun_card_design::stickerPictureSize("apple", ZPPlatform::getOSMajorVersion());
    ASSERT_EQ(side, 618) << "an OS version below 10 would show NOT SUPPORTED";
    // Without the sticker store the picture goes nowhere, and nothing says it was added.
    const std::string log = zptest::capturedStdout([&] {
        card->handleNodeActivity("stickerButtonTapped", nullptr, NodeActivityData());
        // The frames run inside the capture, so a line logged after the tap itself still counts.
        // The loop ends when the status screen goes, or after ten frames.
        for (int i = 0; i < 10 && statusShown(); ++i)
            frame();
    });
    EXPECT_NE(log.find("GunCardScreen: no link is installed for the user sticker store; nothing happens."),
              std::string::npos)
        << log;
    EXPECT_FALSE(statusShown());
    EXPECT_EQ(zptest::easyPopupTitle(), "");
    ASSERT_NE(ZPFadingTextPopup::node, nullptr);
    EXPECT_EQ(ZPFadingTextPopup::node->getText(), "not available");

    std::vector<std::string> stickers;
    std::string stickerPath;
    // The returned bool picks the closing popup: true leads to "STICKERS ADDED!", false to
    // kStickerNotAddedTitle.
    GunCardScreen::links().addUserSticker = [&](const std::string& path, const std::string& name,
                                                const std::string& type) {
        stickerPath = path;
        stickers.push_back(name + " / " + type);
        return true;
    };
    EXPECT_FALSE(card->handleNodeActivity("stickerButtonTapped", nullptr, NodeActivityData()));
    // The tap only starts the work: the status screen is already up here, and the picture reaches
    // the link while the frames below run.
    EXPECT_TRUE(statusShown());
    EXPECT_EQ(ZPQuickStatusScreen::screen()->statusText, "Creating Sticker");
    for (int i = 0; i < 10 && stickers.empty(); ++i)
        frame();
    settle();
    // "Pistols" is the plural of the gunType that ownDemoPistol wrote.
    ASSERT_EQ(stickers, std::vector<std::string>{"Demo pistol / Pistols"});
    EXPECT_FALSE(statusShown());
    EXPECT_EQ(zptest::easyPopupTitle(), "STICKERS ADDED!");
    const zptest::PngImage sticker = zptest::readPng(stickerPath);
    EXPECT_EQ(sticker.width, 618);
    EXPECT_EQ(sticker.height, 618);
    // Removed so that the next title read belongs to the next attempt.
    ZPEasyPopupScreen::screen()->removeCurrentPopup();
    settle();

    // A store that could not save the picture is not reported as success.
    GunCardScreen::links().addUserSticker = [&](const std::string&, const std::string& name, const std::string&) {
        // Recorded before reporting failure, so the size check below proves that the link was
        // called, and only once.
        stickers.push_back(name);
        return false;
    };
    // The entry of the first sticker would otherwise end the wait loop before a single frame had
    // run.
    stickers.clear();
    EXPECT_FALSE(card->handleNodeActivity("stickerButtonTapped", nullptr, NodeActivityData()));
    for (int i = 0; i < 10 && stickers.empty(); ++i)
        frame();
    settle();
    ASSERT_EQ(stickers.size(), 1u);
    EXPECT_EQ(zptest::easyPopupTitle(), gun_card_design::kStickerNotAddedTitle);
    ZPEasyPopupScreen::screen()->removeCurrentPopup();
    settle();

    EXPECT_TRUE(card->handleNodeActivity("shareButtonTapped", nullptr, NodeActivityData()));
    EXPECT_TRUE(statusShown());
    EXPECT_EQ(ZPQuickStatusScreen::screen()->statusText, "Loading");
    // Sharing goes through the host's journal and not through a link, so the loop waits for a
    // journal entry.
    for (int i = 0; i < 10 && services.journal->events("share").empty(); ++i)
        frame();
    settle();
    const auto shares = services.journal->events("share");
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0]["text"], gun_card_design::kShareText);
    EXPECT_TRUE(shares[0]["url"].is_null()) << "no link item";
    // The journal holds the path of the picture. Unlike the square sticker it is 4:3, 1024 by 768.
    const zptest::PngImage picture = zptest::readPng(shares[0]["image"].get<std::string>());
    EXPECT_EQ(picture.width, 1024);
    EXPECT_EQ(picture.height, 768);
    EXPECT_FALSE(statusShown());
}

} // namespace design_pictures_test
