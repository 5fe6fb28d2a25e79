// The customise hub over its bundled layout with the real screen manager, the real skin editor
// as editor 1 and, in the attachment and sticker editors' link slots, editors of this test that
// record what the hub asks of them: opening and its refusals, the history over all three
// editors, accept, cancel, the non-functional gun, stop, the tabs of editors not built and the
// openers' slots.

#include "../Screens/BundledScreensKit.h"

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Collection/GunCardScreen.h"
#include "Customisation/CustomisationSetup.h"
#include "Customisation/CustomizeGunScreen.h"
#include "Customisation/SkinEditorScreen.h"
#include "Guns/GunFiringScreen.h"
#include "Items/ZPItem.h"
#include "SceneGraph/NodeActivityData.h"
#include "Screens/ZPOverlayScreen.h"
#include "SignedRows.h"
#include "TestFiles.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeNineSprite.h"
#include "Widgets/NodeTextLabel.h"

namespace customize_gun_test {

using nlohmann::json;

std::shared_ptr<ZPItem> gun(const std::string& key)
{
    return std::make_shared<ZPItem>("KaloGun", key);
}

std::string keyOf(const std::shared_ptr<ZPItem>& item)
{
    return item ? item->itemKey : "<null>";
}

// Stand-ins for editors 2 and 3: each holds the item it was last given and logs every call.
struct TestEditors {
    std::vector<std::string> calls;
    std::shared_ptr<ZPItem> attachmentItem;
    std::shared_ptr<ZPItem> stickerItem;
    bool gunWorks = true;

    void install(CustomizeGunLinks& links)
    {
        CustomizeGunLinks::AttachmentEditor& a = links.attachmentEditor;
        a.showForItem = [this](std::shared_ptr<ZPItem> item, std::shared_ptr<KaloContest>, const json& options) {
            calls.push_back("attach show " + keyOf(item) + " " + options.dump());
            attachmentItem = std::move(item);
        };
        a.getValidatedItem = [this] {
            calls.push_back("attach validated");
            return gunWorks ? attachmentItem : nullptr;
        };
        a.getCurrentItem = [this] {
            calls.push_back("attach current");
            return attachmentItem;
        };
        a.finishActiveMove = [this] { calls.push_back("attach finish move"); };
        a.showZPItem = [this](std::shared_ptr<ZPItem> item, std::function<void()>) {
            calls.push_back("attach showZPItem " + keyOf(item));
            attachmentItem = std::move(item);
        };
        a.hide = [this] { calls.push_back("attach hide"); };
        a.unloadAll = [this] { calls.push_back("attach unload"); };
        CustomizeGunLinks::StickerEditor& s = links.stickerEditor;
        s.showForSkin = [this](std::shared_ptr<ZPItem> item, std::shared_ptr<KaloContest>) {
            calls.push_back("sticker show " + keyOf(item));
            stickerItem = std::move(item);
        };
        s.buildSkinWithStickers = [this] {
            calls.push_back("sticker build");
            return stickerItem;
        };
        s.replaceSkinValue = [this](std::shared_ptr<ItemSkinValue>) { calls.push_back("sticker replace"); };
        s.hide = [this] { calls.push_back("sticker hide"); };
        s.unloadAll = [this] { calls.push_back("sticker unload"); };
    }
};

class PreviewListener : public ZPScreen {
public:
    void gotScreenNotification(const std::string& notificationName, json& data) override
    {
        heard.push_back(notificationName + " " + data.dump());
    }
    std::vector<std::string> heard;
};

class CustomizeGunScreenTest : public zptest::screens::EnginePopupsFixture {
protected:
    void SetUp() override
    {
        EnginePopupsFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The catalogue row as the server sends it, signed.
        ASSERT_TRUE(zptest::signStoredRow("KaloGun", "DemoPistol"));
        hub = CustomizeGunScreen::screen();
        listener = std::make_shared<PreviewListener>();
        listener->subscribeGroup({"PreviewChanged"}, {});
    }

    void TearDown() override
    {
        listener->unsubscribeToAll();
        CustomizeGunScreen::links() = CustomizeGunLinks();
        hub->acceptCallback = nullptr;
        hub->cancelCallback = nullptr;
        EnginePopupsFixture::TearDown();
    }

    // Opens the hub on the demo pistol with callbacks that record what they are handed.
    void open(const json& options = json(), const std::shared_ptr<ZPItem>& item = gun("DemoPistol"))
    {
        opened = item;
        CustomizeGunScreen::startCustomizeWithItem(
            item, "SAVE", nullptr, [this](std::shared_ptr<ZPItem> done) { accepted.push_back(done); },
            [this](std::shared_ptr<ZPItem> back) { cancelled.push_back(back); }, options);
        settle();
    }

    bool activity(const std::string& name) { return hub->handleNodeActivity(name, nullptr, NodeActivityData()); }

    // Makes an edit in the open editor, as the editor reports it.
    void edit(const std::string& key)
    {
        std::shared_ptr<ZPItem> item = gun(key);
        switch (hub->currentEditor) {
        case 1:
            hub->pushEditWithItem(item, ZPItemEditStack::Skin);
            break;
        case 2:
            editors.attachmentItem = item;
            hub->pushEditWithItem(item, ZPItemEditStack::Attachment);
            break;
        default:
            editors.stickerItem = item;
            hub->pushEditWithItem(item, ZPItemEditStack::Sticker);
            break;
        }
    }

    bool inactiveLook(const std::string& button)
    {
        auto node = std::dynamic_pointer_cast<NodeButton>(hub->nodeNamed(button, false, nullptr));
        EXPECT_TRUE(node && node->getBackgroundNode()) << button;
        if (!node || !node->getBackgroundNode())
            return false;
        return node->getBackgroundNode()->getNineSpriteNodes().at(4)->getSprite().rfind("buttonInactive_", 0) == 0;
    }

    zcore::Vec4 tabColor(const std::string& label) const
    {
        std::shared_ptr<NodeBase> node = hub->nodeNamed(label, false, nullptr);
        return node ? node->getColor() : zcore::Vec4();
    }

    static std::string fadingText()
    {
        return ZPFadingTextPopup::node ? ZPFadingTextPopup::node->getText() : "";
    }

    CustomizeGunScreen* hub = nullptr;
    TestEditors editors;
    std::shared_ptr<PreviewListener> listener;
    std::shared_ptr<ZPItem> opened;
    std::vector<std::shared_ptr<ZPItem>> accepted;
    std::vector<std::shared_ptr<ZPItem>> cancelled;
};

const zcore::Vec4 kSelected(0.69f, 0.137f, 0.137f, 1.0f);
const zcore::Vec4 kOther(0.35f, 0.35f, 0.35f, 1.0f);

}  // namespace customize_gun_test

using namespace customize_gun_test;

// The hub opens on a copy in the skin editor: its own two copies, the accept text, the selected
// tab, nothing to undo or redo, and the editors without options.
TEST_F(CustomizeGunScreenTest, OpensTheSkinEditorOnACopyWithNothingToUndo)
{
    editors.install(CustomizeGunScreen::links());
    open();
    ASSERT_TRUE(shown("CustomizeGunScreen"));
    ASSERT_TRUE(shown("SkinEditorScreen"));
    EXPECT_EQ(hub->currentEditor, 1);
    ASSERT_TRUE(hub->currentItem && hub->startingItem);
    EXPECT_NE(hub->currentItem, opened);
    EXPECT_NE(hub->startingItem, opened);
    EXPECT_NE(hub->startingItem, hub->currentItem);
    EXPECT_EQ(hub->currentItem->flatten(true), opened->flatten(true));
    EXPECT_EQ(SkinEditorScreen::screen()->item, hub->currentItem) << "the editor works on the hub's copy";
    EXPECT_FALSE(SkinEditorScreen::screen()->screenData.contains("TestGun"));
    auto accept = std::dynamic_pointer_cast<NodeButton>(hub->nodeNamed("ButtonAccept", false, nullptr));
    ASSERT_TRUE(accept);
    auto acceptText = std::dynamic_pointer_cast<NodeTextLabel>(hub->nodeNamed("ButtonAccept_Text", false, nullptr));
    ASSERT_TRUE(acceptText);
    EXPECT_EQ(acceptText->getText(), "SAVE");
    EXPECT_EQ(tabColor("PaintButton_Text"), kSelected);
    EXPECT_EQ(tabColor("AttachButton_Text"), kOther);
    EXPECT_EQ(tabColor("StickerButton_Text"), kOther);
    EXPECT_TRUE(inactiveLook("ButtonUndo"));
    EXPECT_TRUE(inactiveLook("ButtonRedo"));
    EXPECT_TRUE(activity("undoTapped"));
    EXPECT_EQ(fadingText(), "Nothing to Undo");
    EXPECT_TRUE(activity("redoTapped"));
    EXPECT_EQ(fadingText(), "Nothing to Redo");
    EXPECT_TRUE(activity("paintButtonTapped"));
    EXPECT_TRUE(editors.calls.empty()) << "the open tab does nothing";
    EXPECT_FALSE(activity("somethingElse"));

    edit("P1");
    EXPECT_FALSE(inactiveLook("ButtonUndo"));
    EXPECT_TRUE(inactiveLook("ButtonRedo"));
}

// Refusals: without both callbacks (an alert), or for an item whose row fails its signature or
// that has no row (silently), the hub is not shown, the cancel callback gets the caller's own object and the
// hub keeps the callbacks of the opening before.
TEST_F(CustomizeGunScreenTest, RefusedOpeningsHandBackTheCallersObjectAndChangeNothing)
{
    zptest::ObjectStoreFixture::store()->setRowValue(
        ZPRow("KaloGun", {{"key", "Tampered"}, {"name", "Tampered"}, {"isActive", "1"}, {"productTarget", "128"},
                          {"dateModified", "1"}, {"signature", "0000"}}));
    int earlierAccepts = 0;
    hub->acceptCallback = [&](std::shared_ptr<ZPItem>) { ++earlierAccepts; };
    const std::shared_ptr<ZPItem> before = hub->currentItem;
    struct Case {
        const char* name;
        std::string key;
        bool withAccept;
        bool withCancel;
        bool alerted;
    };
    const Case cases[] = {
        {"no accept callback", "DemoPistol", false, true, true},
        {"no cancel callback", "DemoPistol", true, false, true},
        {"unsigned row", "Tampered", true, true, false},
        {"no row at all", "NoSuchGun", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<ZPItem> item = gun(c.key);
        std::vector<std::shared_ptr<ZPItem>> back;
        const std::string log = zptest::capturedStdout([&] {
            CustomizeGunScreen::startCustomizeWithItem(
                item, "SAVE", nullptr,
                c.withAccept ? CustomizeGunScreen::ItemCallback([](std::shared_ptr<ZPItem>) {}) : nullptr,
                c.withCancel ? CustomizeGunScreen::ItemCallback([&](std::shared_ptr<ZPItem> i) { back.push_back(i); })
                             : nullptr,
                json());
        });
        settle();
        EXPECT_FALSE(shown("CustomizeGunScreen"));
        EXPECT_FALSE(shown("SkinEditorScreen"));
        if (c.withCancel) {
            ASSERT_EQ(back.size(), 1u);
            EXPECT_EQ(back[0], item) << "the very object given";
        }
        EXPECT_EQ(log.find("callback are both needed") != std::string::npos, c.alerted) << log;
        EXPECT_EQ(hub->currentItem, before);
        ASSERT_TRUE(hub->acceptCallback);
        hub->acceptCallback(nullptr);
    }
    EXPECT_EQ(earlierAccepts, static_cast<int>(std::size(cases))) << "the earlier callback stayed";
}

// Edits made in the three editors, undone and redone: the player ends in the editor of the edit
// undone or redone, on the state the history holds, and the open editor's item is never taken.
// An edit only goes onto the history: currentItem follows at the next undo, redo or switch.
TEST_F(CustomizeGunScreenTest, UndoAndRedoGoToTheEditorOfTheEdit)
{
    struct Case {
        const char* name;
        std::vector<std::string> steps;  // tab:N, edit:KEY, undo, redo
        int editor;
        std::string current;
        std::string lastCall;  // of the test editors ("" for none)
        std::string fading;    // "" when none is expected
    };
    const Case cases[] = {
        {"a paint edit undone stays in the skin editor", {"edit:P1", "edit:P2", "undo"}, 1, "P1", "", ""},
        {"attach, paint, undo twice: the attachment editor before the attachment",
         {"tab:2", "edit:A1", "tab:1", "edit:P1", "undo", "undo"}, 2, "DemoPistol",
         "attach show DemoPistol null", ""},
        {"and redone twice: the attachment shown again, then the paint",
         {"tab:2", "edit:A1", "tab:1", "edit:P1", "undo", "undo", "redo", "redo"}, 1, "P1", "attach hide", ""},
        {"redo in the attachment editor refreshes it", {"tab:2", "edit:A1", "undo", "redo"}, 2, "A1",
         "attach showZPItem A1", ""},
        {"a sticker edit undone from the skin editor", {"tab:3", "edit:S1", "tab:1", "undo"}, 3, "DemoPistol",
         "sticker show DemoPistol", ""},
        {"redone in the sticker editor", {"tab:3", "edit:S1", "tab:1", "undo", "redo"}, 3, "S1", "sticker replace", ""},
        {"a new edit drops the redo entries", {"edit:P1", "undo", "edit:P2", "redo"}, 1, "DemoPistol", "",
         "Nothing to Redo"},
        {"the opening state cannot be undone", {"edit:P1", "undo", "undo"}, 1, "DemoPistol", "", "Nothing to Undo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editors = TestEditors();
        editors.install(CustomizeGunScreen::links());
        open();
        ASSERT_TRUE(shown("CustomizeGunScreen"));
        ZPFadingTextPopup::showText("");
        for (const std::string& step : c.steps) {
            if (step.rfind("tab:", 0) == 0) {
                const char* tabs[] = {"paintButtonTapped", "attachButtonTapped", "stickerButtonTapped"};
                EXPECT_TRUE(activity(tabs[std::stoi(step.substr(4)) - 1]));
            } else if (step.rfind("edit:", 0) == 0) {
                edit(step.substr(5));
            } else {
                const size_t before = editors.calls.size();
                EXPECT_TRUE(activity(step == "undo" ? "undoTapped" : "redoTapped"));
                for (size_t i = before; i < editors.calls.size(); ++i)
                    EXPECT_TRUE(editors.calls[i] != "attach validated" && editors.calls[i] != "attach current" &&
                                editors.calls[i] != "sticker build")
                        << step << " took the open editor's item: " << editors.calls[i];
            }
            settle();
        }
        EXPECT_EQ(hub->currentEditor, c.editor);
        EXPECT_EQ(keyOf(hub->currentItem), c.current);
        if (c.editor == 2) {
            EXPECT_EQ(keyOf(editors.attachmentItem), c.current) << "the attachment editor shows the state";
        }
        EXPECT_EQ(shown("SkinEditorScreen"), c.editor == 1);
        EXPECT_EQ(editors.calls.empty() ? std::string() : editors.calls.back(), c.lastCall)
            << testing::PrintToString(editors.calls);
        if (!c.fading.empty()) {
            EXPECT_EQ(fadingText(), c.fading);
        }
        hub->hide();
        settle();
    }
}

// At most 100 states: after 101 edits only 99 undos remain.
TEST_F(CustomizeGunScreenTest, TheHistoryKeepsTheNewestHundredStates)
{
    open();
    for (int i = 1; i <= 101; ++i)
        edit("P" + std::to_string(i));
    int undos = 0;
    while (hub->editStack.canUndo()) {
        EXPECT_TRUE(activity("undoTapped"));
        ++undos;
    }
    EXPECT_EQ(undos, 99);
    EXPECT_EQ(keyOf(hub->currentItem), "P2") << "the opening state and the first edit fell off";
}

// A gun that does not work in the attachment editor keeps it open on a tab switch and on accept
// (no report, no callback); once it works, accept posts "PreviewChanged" and hands the item out.
// Cancel always hands out the hub's copy, never the opener's object.
TEST_F(CustomizeGunScreenTest, AcceptAndCancelHandOutTheOpenEditorsItem)
{
    editors.install(CustomizeGunScreen::links());
    open(json::parse(R"({"TestGun": true})"));
    EXPECT_EQ(hub->currentEditor, 2) << "a test gun opens the attachment editor";
    EXPECT_EQ(tabColor("AttachButton_Text"), kSelected);
    EXPECT_EQ(tabColor("PaintButton_Text"), kOther);
    ASSERT_FALSE(editors.calls.empty());
    EXPECT_EQ(editors.calls.front(), "attach show DemoPistol {\"TestGun\":true}");
    edit("A1");

    editors.gunWorks = false;
    listener->heard.clear();
    EXPECT_TRUE(activity("paintButtonTapped"));
    EXPECT_EQ(hub->currentEditor, 2);
    EXPECT_FALSE(shown("SkinEditorScreen"));
    EXPECT_TRUE(activity("acceptEditsTapped"));
    EXPECT_TRUE(accepted.empty());
    EXPECT_TRUE(listener->heard.empty());

    editors.gunWorks = true;
    EXPECT_TRUE(activity("acceptEditsTapped"));
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_EQ(keyOf(accepted[0]), "A1");
    EXPECT_EQ(listener->heard, std::vector<std::string>{"PreviewChanged {\"gun\":\"A1\"}"});
    EXPECT_TRUE(shown("CustomizeGunScreen")) << "closing is the opener's job";

    EXPECT_TRUE(activity("paintButtonTapped"));
    settle();
    ASSERT_TRUE(shown("SkinEditorScreen"));
    EXPECT_EQ(SkinEditorScreen::screen()->screenData.value("TestGun", false), true);
    EXPECT_TRUE(activity("cancelEditsTapped"));
    ASSERT_EQ(cancelled.size(), 1u);
    EXPECT_NE(cancelled[0], opened);
    EXPECT_EQ(cancelled[0], SkinEditorScreen::screen()->item);

    // Stop: every editor hidden and unloaded, "PreviewChanged" again, the options forgotten.
    editors.calls.clear();
    listener->heard.clear();
    hub->hide();
    settle();
    EXPECT_FALSE(shown("CustomizeGunScreen"));
    EXPECT_FALSE(shown("SkinEditorScreen"));
    EXPECT_FALSE(SkinEditorScreen::screen()->isScreenLoaded());
    EXPECT_EQ(editors.calls, (std::vector<std::string>{"attach hide", "attach unload", "sticker hide", "sticker unload"}));
    EXPECT_EQ(listener->heard, std::vector<std::string>{"PreviewChanged {\"gun\":\"A1\"}"});
    EXPECT_TRUE(hub->screenData.empty());
}

// Until the attachment and sticker editors are built their tabs keep the open editor (a log
// line and the fading text), and a test gun opens in the skin editor.
TEST_F(CustomizeGunScreenTest, TabsOfEditorsNotBuiltKeepTheOpenEditor)
{
    const std::string opening = zptest::capturedStdout([&] { open(json::parse(R"({"TestGun": true})")); });
    EXPECT_NE(opening.find("CustomizeGunScreen: no link is installed for the attachment editor; the test gun opens in "
                           "the skin editor."),
              std::string::npos)
        << opening;
    EXPECT_EQ(hub->currentEditor, 1);
    ASSERT_TRUE(shown("SkinEditorScreen"));
    struct Case {
        const char* activity;
        const char* line;
    };
    for (const Case& c :
         {Case{"attachButtonTapped",
               "CustomizeGunScreen: no link is installed for the attachment editor; the open editor stays."},
          Case{"stickerButtonTapped",
               "CustomizeGunScreen: no link is installed for the sticker editor; the open editor stays."}}) {
        SCOPED_TRACE(c.activity);
        ZPFadingTextPopup::showText("");
        const std::string log = zptest::capturedStdout([&] { EXPECT_TRUE(activity(c.activity)); });
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_EQ(fadingText(), "not available");
        settle();
        EXPECT_EQ(hub->currentEditor, 1);
        EXPECT_TRUE(shown("SkinEditorScreen"));
    }
}

// The containers slide out while the skin editor's orb is open and back afterwards.
TEST_F(CustomizeGunScreenTest, ContainersHideAndShowThroughTheLayoutsActions)
{
    open();
    std::shared_ptr<NodeBase> top = hub->nodeNamed("TopContainer", false, nullptr);
    std::shared_ptr<NodeBase> bottom = hub->nodeNamed("BottomContainer", false, nullptr);
    ASSERT_TRUE(top && bottom);
    hub->hideContainers();
    frames(30);
    EXPECT_FLOAT_EQ(top->getTransformation().position.y, 400.0f);
    EXPECT_FLOAT_EQ(bottom->getTransformation().position.x, -700.0f);
    hub->showContainers();
    frames(30);
    EXPECT_FLOAT_EQ(top->getTransformation().position.y, 0.0f);
    EXPECT_FLOAT_EQ(bottom->getTransformation().position.x, 0.0f);
}

// The launch puts the hub into the gun card's paint slots and the firing screen's customise
// slots: each opens the hub, and the firing screen's cancel hears the cancel.
TEST_F(CustomizeGunScreenTest, TheOpenersSlotsOpenAndHideTheHub)
{
    CustomisationSetup::install();
    std::vector<std::string> heard;
    GunCardScreen::links().startCustomizeWithItem(
        gun("DemoPistol"), "SAVE", [&](std::shared_ptr<ZPItem>) { heard.push_back("card save"); },
        [&](std::shared_ptr<ZPItem>) { heard.push_back("card cancel"); });
    settle();
    EXPECT_TRUE(shown("CustomizeGunScreen"));
    EXPECT_TRUE(activity("acceptEditsTapped"));
    GunCardScreen::links().hideCustomize(ZPTransitionType::None);
    settle();
    EXPECT_FALSE(shown("CustomizeGunScreen"));

    GunFiringScreen::links().startCustomize(
        gun("DemoPistol"), "SAVE", json::parse(R"({"TestGun": true})"),
        [&](std::shared_ptr<ZPItem>) { heard.push_back("firing save"); }, [&] { heard.push_back("firing cancel"); });
    settle();
    EXPECT_TRUE(shown("CustomizeGunScreen"));
    EXPECT_TRUE(hub->screenData.value("TestGun", false));
    EXPECT_TRUE(activity("cancelEditsTapped"));
    GunFiringScreen::links().hideCustomize();
    for (int i = 0; i < 120 && shown("CustomizeGunScreen"); ++i)
        frame();
    EXPECT_FALSE(shown("CustomizeGunScreen"));
    EXPECT_EQ(heard, (std::vector<std::string>{"card save", "firing cancel"}));
    GunCardScreen::links() = GunCardLinks();
    GunFiringScreen::links() = GunFiringLinks();
}
