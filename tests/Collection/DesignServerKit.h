#pragma once

// The gun card's scene (GunCardScreenKit.h) with the game's own command queue against the
// loopback game server the fixture starts and a player registered there; the player owns the
// content's guns, whose catalogue rows and card rows the test writes as the sync would.

#include "GunCardScreenKit.h"

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Product/ZPProductCommandQueue.h"
#include "Collection/KaloCardManager.h"
#include "GameQueueWaits.h"
#include "LoopbackGameServer.h"
#include "Networking/ZPLocalGameServer.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "ShownTexts.h"

namespace design_server_kit {

using json = nlohmann::json;

class DesignWithGameServer : public gun_card_screen_kit::GunCardScreenScene {
protected:
    void SetUp() override
    {
        GunCardScreenScene::SetUp();
        if (HasFatalFailure())
            return;
        std::string error;
        ASSERT_TRUE(ZPLocalGameServer::useDescriptorFile(server.descriptorPath(), error)) << error;
        queue = ZPProductCommandQueue::sharedManager();
        ASSERT_EQ(zptest::registerNewAccount(), "");
    }
    void TearDown() override
    {
        ZPZephrinObjectConfig::setCommandEndpointOverride("");
        GunCardScreenScene::TearDown();
    }

    bool waitUntilIdle() { return zptest::waitUntilQueueIdle(); }

    // A gun with its card row (six slots, the active loadout) and a started card manager.
    void ownGunWithCard(const std::string& key, int active)
    {
        putSignedGun(key, {{"versionAvailable", "1"}, {"gunType", "Assault Rifle"}});
        putOwned(key);
        put("KaloOwnedCards", {{"key", key}, {"card", key}, {"dateModified", "1"}, {"loadoutSlots", "6"},
                               {"xLocation", "0"}, {"yLocation", "0"}, {"activeLoadout", std::to_string(active)},
                               {"medal", "0"}, {"needsSynced", "0"}, {"syncRetriesRemaining", "2"}});
        ASSERT_TRUE(KaloCardManager::sharedManager()->startup());
    }

    static int spinnerCount() { return ZPQuickSpinnerScreen::screen()->requestCount; }

    // The commands of that name in every request body so far.
    std::vector<json> sent(const std::string& name)
    {
        return zptest::commandsNamed(server.logic().requestBodies(), name);
    }
    std::vector<std::string> messageTitles() const { return zptest::messageBoxTitles(*services.messageBox); }
    std::string popupTitle() { return zptest::easyPopupTitle(); }

    zptest::InProcessGameServer server;
    ZPProductCommandQueue* queue = nullptr;
};

} // namespace design_server_kit
