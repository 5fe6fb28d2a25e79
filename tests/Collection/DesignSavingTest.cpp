// Saving designs to the loopback game server through the game's own queue: renaming a loadout
// on the loadouts screen, and the gun card's paint flow (the customise hub is the test's
// stand-in in the hub's link slot) with its sticker questions, its save and its discard. The
// quick spinner is counted back to where it started on every outcome.

#include "DesignServerKit.h"

#include <vector>

#include "Collection/GunCardDesignFlows.h"
#include "Collection/GunCardScreen.h"
#include "Collection/KaloCard.h"
#include "Collection/LoadoutsScreen.h"
#include "Items/ZPItem.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/NodeBase.h"
#include "Screens/ZPDoNotAskAgainPopupScreen.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPInputScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "TestFiles.h"
#include "Widgets/NodeTextLabel.h"

namespace design_saving_test {

using nlohmann::json;

// Follows a design from a screen's callback through the command queue to the loopback server and
// back. After a save the tests wait until the queue is idle, then compare the SetCardLoadout2
// request, the stored KaloLoadouts row and what the screens show. The paint tests fill the hub's
// links with lambdas that keep the save and cancel callbacks, so the test answers in the hub's
// place by calling them. The gun's rows must be written before its screen opens. The spinner count
// is read before each save and compared afterwards, since only its balance matters.
class DesignSavingTest : public design_server_kit::DesignWithGameServer {
protected:
    void TearDown() override
    {
        // The hub lambdas capture locals of the test by reference, so they are dropped before the
        // rest of the scene is taken down.
        GunCardScreen::links() = GunCardLinks();
        DesignWithGameServer::TearDown();
    }
    static bool activity(ZPScreen* screen, const std::string& name)
    {
        return screen->handleNodeActivity(name, nullptr, NodeActivityData());
    }
    void runFrames(int count)
    {
        // A fixed number of frames, for steps that wait behind a fade; the tests use 90 for the
        // hub to open or close.
        for (int i = 0; i < count; ++i)
            frame();
    }
    // A sticker of the given rarity in the store, as its catalogue row.
    static void putSticker(const std::string& key, int rarity)
    {
        // In these tests rarity 2 leads to the "Rare" question and 4 to the "Legendary" one.
        put("KaloSticker", {{"key", key}, {"name", key}, {"isActive", "1"}, {"productTarget", "128"},
                            {"dateModified", "1"}, {"rarity", std::to_string(rarity)}});
    }
    // The gun's design with these stickers on its first zone.
    static std::shared_ptr<ZPItem> designWith(const std::string& gun, const std::vector<std::string>& stickers)
    {
        json placed = json::array();
        for (const std::string& key : stickers)
            placed.push_back({{"K", key}, {"X", 1}, {"Y", 1}, {"R", 0}});
        json design = {{"T", "KaloGun"}, {"K", gun}, {"M", json::array()}};
        // Without stickers the S entry is left out altogether, so designWith("Kar98k", {}) holds
        // just T, K and M.
        if (!stickers.empty())
            design["S"] = {{"Z", json::object()}, {"S", {{"0", placed}}}};
        return std::make_shared<ZPItem>(design, nullptr);
    }
};

TEST_F(DesignSavingTest, RenamingSendsTheNameAndOnlyTheServersAnswerChangesTheLabel)
{
    // The active loadout is 0 while the name edited below is number 1, so a save that used the
    // active one by mistake would show up in loadoutIndex.
    ownGunWithCard("AK-47", 0);
    LoadoutsScreen* loadouts = LoadoutsScreen::screen();
    loadouts->showToSelectLoadout("AK-47");
    settle();
    const auto name = std::dynamic_pointer_cast<NodeTextLabel>(loadouts->nodeNamed("Name1", true, nullptr));
    ASSERT_TRUE(name);
    ASSERT_EQ(name->getText(), "CLICK HERE TO EDIT NAME");
    const int spinnerBefore = spinnerCount();

    EXPECT_FALSE(activity(loadouts, "NameTouch1"));
    settle();
    ZPInputScreen* input = ZPInputScreen::screen();
    ASSERT_TRUE(shown("ZPInputScreen"));
    EXPECT_EQ(input->title, "Enter Gun Name");
    EXPECT_EQ(input->fieldTitles, std::vector<std::string>{"Name"});
    EXPECT_EQ(input->buttonTexts, (std::vector<std::string>{"CANCEL", "SAVE"}));
    // The test calls this callback itself, with an index into the CANCEL and SAVE buttons and the
    // texts of the fields. The returned bool tells whether the form may close.
    ASSERT_TRUE(input->inputCallback);

    // A name the rule refuses keeps the form open; "CANCEL" closes it; neither sends anything.
    EXPECT_FALSE(input->inputCallback(1, {"No!"}));
    EXPECT_EQ(messageTitles(), std::vector<std::string>{"Invalid Loadout Name"});
    // SAVE can also arrive with no field text at all, and is refused like a bad name.
    EXPECT_FALSE(input->inputCallback(1, {}));
    EXPECT_TRUE(input->inputCallback(0, {"Desert Dawn"}));
    // Waiting first matters: a command still in the queue would otherwise pass for one that was
    // never made.
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_TRUE(sent("SetCardLoadout2").empty());

    EXPECT_TRUE(input->inputCallback(1, {"Desert Dawn"}));
    // The spinner goes up inside the callback, before the server has answered.
    EXPECT_EQ(spinnerCount(), spinnerBefore + 1);
    EXPECT_EQ(name->getText(), "CLICK HERE TO EDIT NAME") << "not before the answer";
    EXPECT_FALSE(row("KaloLoadouts", "AK-47--1").exists) << "the device writes no row itself";
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(spinnerCount(), spinnerBefore);
    EXPECT_EQ(name->getText(), "Desert Dawn");
    EXPECT_FLOAT_EQ(name->getColor().w, 1.0f);
    const std::vector<json> requests = sent("SetCardLoadout2");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["card"], "AK-47");
    EXPECT_EQ(requests[0]["loadoutIndex"], 1);
    // The design travels as JSON text inside the JSON command, so it is parsed a second time; N
    // holds the name.
    EXPECT_EQ(json::parse(requests[0]["loadout"].get<std::string>())["N"], "Desert Dawn");
    // The row's key is the gun's key, two dashes and the loadout index.
    EXPECT_EQ(json::parse(row("KaloLoadouts", "AK-47--1")["loadout"])["N"], "Desert Dawn") << "the server's row";

    // A gun the server does not know the player owns: the failure text, the old label.
    loadouts->hide();
    settle();
    // This writes the device's rows only, so the device treats the gun as owned while the server
    // still refuses it.
    ownGunWithCard("Kar98k", 0);
    loadouts->showToSelectLoadout("Kar98k");
    settle();
    // The "Invalid Loadout Name" box from above is still recorded and would be listed before the
    // new error.
    services.messageBox->shown.clear();
    activity(loadouts, "NameTouch2");
    settle();
    EXPECT_TRUE(ZPInputScreen::screen()->inputCallback(1, {"Long Shot"}));
    ASSERT_TRUE(waitUntilIdle());
    // A refused command has to give its spinner request back too.
    EXPECT_EQ(spinnerCount(), spinnerBefore);
    EXPECT_EQ(messageTitles(), std::vector<std::string>{"Error"});
    EXPECT_EQ(services.messageBox->shown[0].message.value_or(""), "Error: Invalid loadout");
    const auto other = std::dynamic_pointer_cast<NodeTextLabel>(loadouts->nodeNamed("Name2", true, nullptr));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->getText(), "CLICK HERE TO EDIT NAME");
}

TEST_F(DesignSavingTest, TheQuestionFollowsTheRarestStickerAddedOrRemoved)
{
    struct Case {
        int added;
        int removed;
        std::string key;
        std::string title;
    };
    // Rarities match exactly, not from a threshold up: 2 and 4 have questions, while 3 added with
    // 5 removed asks nothing.
    const std::vector<Case> cases = {
        {4, 0, "SaveLegendary", "Use Your Legendary Sticker?"},
        {2, 0, "SaveRare", "Use Your Rare Sticker"},
        {0, 4, "RemoveLegendary", "Remove a Legendary Sticker?"},
        {0, 2, "RemoveRare", "Remove a Rare Sticker?"},
        // A removal's question replaces an addition's.
        {4, 2, "RemoveRare", "Remove a Rare Sticker?"},
        {2, 4, "RemoveLegendary", "Remove a Legendary Sticker?"},
        {3, 5, "", ""},
        {1, 0, "", ""},
        {0, 0, "", ""},
    };
    for (const Case& c : cases) {
        const gun_card_design::SaveQuestion question = gun_card_design::saveQuestionFor(c.added, c.removed);
        EXPECT_EQ(question.key, c.key) << c.added << " " << c.removed;
        EXPECT_EQ(question.title, c.title) << c.added << " " << c.removed;
        // The message is empty exactly when the key is, so an empty key means that there is
        // nothing to ask.
        EXPECT_EQ(question.message.empty(), c.key.empty()) << c.added << " " << c.removed;
    }
}

TEST_F(DesignSavingTest, PaintAsksAboutARareStickerThenSavesAndClosesTheHub)
{
    ownGunWithCard("AK-47", 2);
    // A design carries only sticker keys, so these rows have to exist for a rarity to be found.
    putSticker("RareStar", 2);
    putSticker("LegendSkull", 4);
    // Remembered for rare stickers only.
    ZPDoNotAskAgainPopupScreen::setShouldNotAskAgain("SaveRare");

    GunCardScreen* card = GunCardScreen::showScreenForGunKey("AK-47", true);
    settle();
    std::vector<std::string> calls;
    std::shared_ptr<ZPItem> handed;
    // Kept beyond the link's call, so that the test can answer later and more than once.
    std::function<void(std::shared_ptr<ZPItem>)> save, cancel;
    GunCardLinks& links = GunCardScreen::links();
    links.startCustomizeWithItem = [&](std::shared_ptr<ZPItem> design, const std::string& accept,
                                       std::function<void(std::shared_ptr<ZPItem>)> onSave,
                                       std::function<void(std::shared_ptr<ZPItem>)> onCancel) {
        calls.push_back("customise " + design->itemKey + " " + accept);
        handed = design;
        save = std::move(onSave);
        cancel = std::move(onCancel);
    };
    links.hideCustomize = [&](ZPTransitionType transition) {
        // The transition is recorded as a number to tell the close after a save (0) from the one
        // after a discard (1).
        calls.push_back("hide " + std::to_string(static_cast<int>(transition)));
    };
    links.triggerOffer = [&](const std::string& trigger) { calls.push_back("offer " + trigger); };

    EXPECT_TRUE(activity(card, "paintButtonTapped"));
    EXPECT_TRUE(calls.empty()) << "behind the fade";
    runFrames(90);
    ASSERT_EQ(calls, std::vector<std::string>{"customise AK-47 SAVE"});
    ASSERT_TRUE(save && cancel);
    EXPECT_EQ(handed->itemKey, "AK-47");

    // A legendary sticker is still asked about; "Cancel" leaves the hub open and sends nothing.
    const int spinnerBefore = spinnerCount();
    save(designWith("AK-47", {"LegendSkull"}));
    settle();
    ZPDoNotAskAgainPopupScreen* ask = ZPDoNotAskAgainPopupScreen::screen();
    ASSERT_TRUE(shown("ZPDoNotAskAgainPopupScreen"));
    EXPECT_EQ(ask->askKey, "SaveLegendary");
    EXPECT_EQ(ask->title, "Use Your Legendary Sticker?");
    ask->handleNodeActivity("cancelButtonTapped", nullptr, NodeActivityData());
    settle();
    // The queue must be idle before an empty list proves that nothing was sent.
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_TRUE(sent("SetCardLoadout2").empty());

    // The remembered rare sticker saves at once, into the active loadout.
    save(designWith("AK-47", {"RareStar"}));
    // No frames run between the save and these checks: the command is under way when the callback
    // returns, without a popup in between.
    EXPECT_FALSE(shown("ZPDoNotAskAgainPopupScreen"));
    EXPECT_EQ(spinnerCount(), spinnerBefore + 1);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(spinnerCount(), spinnerBefore);
    const std::vector<json> requests = sent("SetCardLoadout2");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["card"], "AK-47");
    // Loadout 2 is the active one set at the top, and it also ends the row key AK-47--2 read
    // below.
    EXPECT_EQ(requests[0]["loadoutIndex"], 2);
    const std::string text = requests[0]["loadout"].get<std::string>();
    // Parsing and dumping again must give the same text. dump() without an indent writes no spaces
    // and this json type sorts object keys, so the check fixes both the spacing and the key order.
    EXPECT_EQ(json::parse(text).dump(), text) << "compact JSON";
    EXPECT_NE(text.find("RareStar"), std::string::npos);
    runFrames(90);
    settle();
    // The offer is triggered before the hub is hidden, and each happens once.
    EXPECT_EQ(calls, (std::vector<std::string>{"customise AK-47 SAVE", "offer GunCustomized", "hide 0"}));
    EXPECT_NE(row("KaloLoadouts", "AK-47--2")["loadout"].find("RareStar"), std::string::npos);

    // Cancelling asks to discard: "CANCEL" keeps the hub, "OK" fades it out.
    calls.clear();
    cancel(handed);
    settle();
    EXPECT_EQ(popupTitle(), "DISCARD CHANGES?");
    ZPEasyPopupScreen::screen()->buttonCallback(0);
    EXPECT_TRUE(calls.empty());
    // Choosing "CANCEL" does not use up the callback, so the hub can ask to discard again.
    cancel(handed);
    settle();
    ZPEasyPopupScreen::screen()->buttonCallback(1);
    EXPECT_EQ(calls, std::vector<std::string>{"hide 1"});
}

TEST_F(DesignSavingTest, WithoutTheHubPaintSaysSoAndARefusedSaveKeepsTheHubOpen)
{
    ownGunWithCard("AK-47", 0);
    GunCardScreen* card = GunCardScreen::showScreenForGunKey("AK-47", true);
    settle();
    // Only the tap is captured, with no frames: the absent link is noticed at once, not after a
    // fade.
    const std::string log = zptest::capturedStdout([&] { EXPECT_TRUE(activity(card, "paintButtonTapped")); });
    EXPECT_NE(log.find("GunCardScreen: no link is installed for the customise hub; nothing happens."),
              std::string::npos)
        << log;
    ASSERT_NE(ZPFadingTextPopup::node, nullptr);
    EXPECT_EQ(ZPFadingTextPopup::node->getText(), "not available");

    // A design the server refuses (its item names a gun the player does not own).
    std::function<void(std::shared_ptr<ZPItem>)> save;
    std::vector<std::string> calls;
    // Installed while the same card stays open, which shows that the links are looked up at the
    // tap and not when the screen opens.
    GunCardScreen::links().startCustomizeWithItem = [&](std::shared_ptr<ZPItem>, const std::string&,
                                                        std::function<void(std::shared_ptr<ZPItem>)> onSave,
                                                        std::function<void(std::shared_ptr<ZPItem>)>) {
        save = std::move(onSave);
    };
    GunCardScreen::links().hideCustomize = [&](ZPTransitionType) { calls.push_back("hide"); };
    activity(card, "paintButtonTapped");
    runFrames(90);
    ASSERT_TRUE(save);
    const int spinnerBefore = spinnerCount();
    // The design names Kar98k although the card is open for AK-47. It has no stickers, so no
    // question comes before the request.
    save(designWith("Kar98k", {}));
    ASSERT_TRUE(waitUntilIdle());
    // As many frames as the successful save is given to hide the hub, so an empty list means that
    // the hub was kept, not that its close is still to come.
    runFrames(90);
    EXPECT_EQ(spinnerCount(), spinnerBefore);
    EXPECT_EQ(messageTitles(), std::vector<std::string>{"Error"});
    EXPECT_TRUE(calls.empty()) << "the hub stays open";
}

} // namespace design_saving_test
