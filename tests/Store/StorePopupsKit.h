#pragma once

// The store's small popups on the store screens' scene (bundled layouts on the headless
// surface, the game's queue against the loopback game server, a new player there): a
// development store that knows the starter pack's "everything1" and "goldpass", the served store configuration
// in the player's store, and the served reticle and popup ad rows, as the server's sync
// would write them.

#include "StoreScreensKit.h"

#include "Product/ZPProductUserManager.h"
#include "Foundation/HostRunLoop.h"
#include "Networking/ZPServerCommand.h"
#include "Platform/Host/HostStore.h"
#include "Platform/ZPPlatform.h"
#include "Screens/ZPEasyPopupScreen.h"

namespace store_popups_kit {

using store_screens_kit::Columns;
using store_screens_kit::json;

class StorePopupsScene : public store_screens_kit::StoreScreensScene {
protected:
    std::string configuration() override { return configurationWith(economy(), ""); }
    // The "/EconomyConfig" members a test starts with.
    virtual std::string economy() { return R"("StarterOffer": true)"; }
    // The development store's file; every product is bought unless the test says otherwise.
    virtual json storeFile()
    {
        return json::parse(R"({"products": {
            "everything1": {"price": "2.99", "currency": "USD"}, "goldpass": {"price": "4.99", "currency": "USD"},
            "rubies80": {"price": "0.99", "currency": "USD"}},
            "results": {"everything1": "purchased", "goldpass": "purchased", "rubies80": "purchased"},
            "latencyFrames": 2})");
    }

    void SetUp() override
    {
        StoreScreensScene::SetUp();
        if (HasFatalFailure())
            return;
        // The player's record as the start-up batch fetches it.
        bool fetched = false;
        ZPServerCommand::getUserDataWithSuccess([&fetched](const json&) { fetched = true; },
                                                [](const json&, const std::string&) {});
        ASSERT_TRUE(waitUntilIdle());
        ASSERT_TRUE(fetched);
        putStore(shippedStore());
        const json served = json::parse(zptest::readFile(serverContent + "/storepopups.json"));
        for (const auto& [table, rows] : served["tables"].items())
            for (const json& row : rows) {
                Columns columns;
                for (const auto& [column, value] : row.items())
                    columns[column] = value.is_string() ? value.get<std::string>() : value.dump();
                put(table, columns);
            }
        installStore(storeFile());
    }

    // A store of this file, with the product details it gives (asked for once the app is ready).
    void installStore(const json& file)
    {
        zhost::installForTest({.store = std::make_shared<zhost::HostStore>(file, "popup test store")});
        ZPPlatform::OSNotifyAppReady();
        for (int i = 0; i < 4; ++i)
            zhost::HostRunLoop::main().runOnce();
    }

    // Frames and run loop passes, for replies and store answers to arrive.
    void pump(int count)
    {
        for (int i = 0; i < count; ++i) {
            frame();
            zhost::HostRunLoop::main().runOnce();
        }
    }
    // The message boxes shown so far, "title: message".
    std::vector<std::string> messages() const
    {
        std::vector<std::string> shown;
        for (const auto& box : services.messageBox->shown)
            shown.push_back(box.title.value_or("") + ": " + box.message.value_or(""));
        return shown;
    }
    std::vector<json> journal(const std::string& event) const { return services.journal->events(event); }
    // Presses the easy popup's button of that index once it takes input.
    void pressEasyButton(int index)
    {
        ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
        frames(20);
        ASSERT_TRUE(popup->readyForInput);
        const std::shared_ptr<NodeBase> button =
            popup->nodeNamed("PopupButton" + std::to_string(index), false, popup->currentWindow);
        ASSERT_NE(button, nullptr);
        popup->handleNodeActivity("ButtonPressed", button, NodeActivityData());
        settle();
    }
    // The easy popup's title while it is up; "" otherwise.
    std::string easyPopupTitle()
    {
        if (!shown("ZPEasyPopupScreen"))
            return "";
        ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
        const std::shared_ptr<NodeBase> title = popup->nodeNamed("TitleLabel", false, popup->currentWindow);
        const auto label = std::dynamic_pointer_cast<NodeTextLabel>(title);
        return label ? label->getText() : "<no title>";
    }
};

}  // namespace store_popups_kit
