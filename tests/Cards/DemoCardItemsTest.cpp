// Every active card of the shipped demo content, as the game receives it from the local game
// server through its own command queue's table sync: the item the card names has a usable row of its type
// and a package in the built bundle, and the pictures that show the card and its item are
// served where the game's web images ask for them (the card's own picture, a gun's or an
// attachment's factory picture, a pattern's preview, a sticker's sheet preview).

#include "CardScreensKit.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/ZPSystem.h"
#include "GameContent.h"
#include "MainThreadPump.h"
#include "Networking/ZPDownloadManager.h"
#include "Networking/ZPServerCommand.h"
#include "ObjectStore/ZPFileManager.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "TestFiles.h"
#include "TestPaths.h"
#include "Widgets/NodeWebImage.h"

namespace demo_card_items_test {

using nlohmann::json;

// A sticker's sheet: its key up to the first "-".
std::string sheetOf(const std::string& stickerKey) { return stickerKey.substr(0, stickerKey.find('-')); }

class DemoCardItemsTest : public card_screens_kit::CardScreensScene {
protected:
    void SetUp() override
    {
        CardScreensScene::SetUp();
        if (HasFatalFailure())
            return;
        // The start-up's table sync, which brings the content's rows into the store.
        bool synced = false;
        std::string failure = "timed out";
        ZPServerCommand::syncAllTableTimesWithSuccess(
            [&](const json&) {
                synced = true;
                failure.clear();
            },
            [&](const json&, const std::string& message) {
                synced = true;
                failure = message;
            });
        ASSERT_TRUE(zptest::pumpMainThreadUntil([&] { return synced; }, std::chrono::seconds(20)));
        ASSERT_EQ(failure, "");
    }

    // The active cards the server sent, by key.
    std::map<std::string, ZPRow> receivedCards()
    {
        std::map<std::string, ZPRow> cards;
        for (const ZPRow& card : store()->getPackagesForType("KaloCollectableCards"))
            if (card.isUsable())
                cards.emplace(card.primaryKey(), card);
        return cards;
    }

    // The address the game's web image builds for a picture of the item ID ("type+key"): its
    // factory picture or its preview.
    std::string pictureAddress(const std::string& id, bool factory)
    {
        auto probe = ZPNodeFactory::createAndLoad<NodeWebImage>("Probe", std::weak_ptr<NodeBase>(), json::object());
        if (!probe)
            return "";
        if (factory)
            probe->setNodeValue(json(id), "FactoryPreview");
        else
            probe->setItemPreview(id);
        return probe->getImageURL();
    }

    // Downloads each address; the bytes by address ("" for a failure).
    std::map<std::string, std::string> download(const std::set<std::string>& urls)
    {
        std::map<std::string, std::string> bytes;
        std::size_t finished = 0;
        std::vector<std::pair<std::string, std::string>> paths;
        for (const std::string& url : urls) {
            paths.emplace_back(url, ZPFileManager::getStoragePathForFile("card-item-" + std::to_string(paths.size()) + ".png"));
            ZPDownloadManager::sharedManager()->downloadFilesAtURLToPaths(
                {url}, {paths.back().second}, 0, [&finished](const json&) { ++finished; },
                [&finished](const json&, const std::string&) { ++finished; });
        }
        EXPECT_TRUE(zptest::pumpMainThreadUntil([&] { return finished == urls.size(); }, std::chrono::seconds(60)));
        for (const auto& [url, path] : paths)
            bytes[url] = std::filesystem::exists(path) ? zptest::readFile(path) : std::string();
        return bytes;
    }
};

TEST_F(DemoCardItemsTest, EveryActiveCardNamesAUsableItemWhosePackageIsBuilt)
{
    // Every active card of the content reached the game.
    const json content = zpgameserver::GameContent::loadFolder(zptest::gameServerContentDir());
    std::set<std::string> shipped;
    for (const json& card : content["tables"]["KaloCollectableCards"])
        if (card.value("isActive", "") == "1")
            shipped.insert(card["key"].get<std::string>());
    const std::map<std::string, ZPRow> cards = receivedCards();
    std::set<std::string> received;
    for (const auto& [key, card] : cards)
        received.insert(key);
    ASSERT_EQ(received, shipped);

    const std::filesystem::path packages = std::filesystem::path(zptest::builtBundleDir()) / "Packages";
    const std::set<std::string> kinds = {"KaloGun", "KaloPattern", "KaloAttachment", "KaloSticker"};
    std::set<std::string> kindsSeen;
    for (const auto& [key, card] : cards) {
        SCOPED_TRACE(key + " -> " + card["itemType"] + "+" + card["itemKey"]);
        ASSERT_EQ(kinds.count(card["itemType"]), 1u);
        kindsSeen.insert(card["itemType"]);
        const ZPRow item = row(card["itemType"], card["itemKey"]);
        ASSERT_TRUE(item.exists);
        EXPECT_TRUE(item.isUsable());
        EXPECT_FALSE(item["name"].empty());
        const std::string package = card["itemType"] + "+" + card["itemKey"];
        EXPECT_TRUE(std::filesystem::exists(packages / (package + "+Package.yaml"))) << package;
        if (card["itemType"] == "KaloSticker") {
            // A sticker card's key is the sticker's; its sheet lists it and is built too.
            EXPECT_EQ(key, "Sticker_" + card["itemKey"]);
            const ZPRow sheet = row("KaloStickerSheet", sheetOf(card["itemKey"]));
            ASSERT_TRUE(sheet.exists) << sheetOf(card["itemKey"]);
            EXPECT_TRUE(sheet.isUsable());
            const json listed = json::parse(sheet["dependencies"], nullptr, false);
            ASSERT_TRUE(listed.is_array()) << sheet["dependencies"];
            EXPECT_NE(std::find(listed.begin(), listed.end(), json(package)), listed.end()) << sheet["dependencies"];
            EXPECT_TRUE(std::filesystem::exists(packages / ("KaloStickerSheet+" + sheet.primaryKey() + "+Package.yaml")));
        }
    }
    EXPECT_EQ(kindsSeen, kinds) << "the content has cards of every kind of item";
}

TEST_F(DemoCardItemsTest, ThePicturesOfEveryActiveCardAndItsItemAreServed)
{
    const std::map<std::string, ZPRow> cards = receivedCards();
    ASSERT_FALSE(cards.empty());
    // Per card: its picture's address, and the one of the picture of its item.
    std::map<std::string, std::pair<std::string, std::string>> addresses;
    std::set<std::string> urls;
    for (const auto& [key, card] : cards) {
        const std::string type = card["itemType"];
        const std::string itemKey = card["itemKey"];
        std::string item;
        if (type == "KaloGun" || type == "KaloAttachment")
            item = pictureAddress(type + "+" + itemKey, true);
        else if (type == "KaloPattern")
            item = pictureAddress(type + "+" + itemKey, false);
        else if (type == "KaloSticker")
            item = pictureAddress("KaloStickerSheet+" + sheetOf(itemKey), false);
        const std::string own = pictureAddress("KaloCollectableCards+" + key, false);
        EXPECT_FALSE(own.empty()) << key;
        EXPECT_FALSE(item.empty()) << key << " -> " << type << "+" << itemKey;
        addresses[key] = {own, item};
        for (const std::string& address : {own, item})
            if (!address.empty())
                for (int n : {1, 4})
                    urls.insert(ZPSystem::addResolutionToResourceID(address, n));
    }
    const std::map<std::string, std::string> served = download(urls);
    for (const auto& [key, pair] : addresses) {
        SCOPED_TRACE(key);
        const ZPRow& card = cards.at(key);
        // The card's own picture: at 4X the size its row gives (the screens that size a card
        // by its row show it unstretched).
        const std::pair<int, int> card1X = zptest::pngSize(served.at(ZPSystem::addResolutionToResourceID(pair.first, 1)));
        const std::pair<int, int> card4X = zptest::pngSize(served.at(ZPSystem::addResolutionToResourceID(pair.first, 4)));
        EXPECT_GT(card1X.first, 0) << pair.first;
        EXPECT_EQ(card4X, std::make_pair(std::atoi(card["imageWidth"].c_str()), std::atoi(card["imageHeight"].c_str())))
            << pair.first;
        if (pair.second.empty())
            continue;
        const std::pair<int, int> item1X = zptest::pngSize(served.at(ZPSystem::addResolutionToResourceID(pair.second, 1)));
        const std::pair<int, int> item4X = zptest::pngSize(served.at(ZPSystem::addResolutionToResourceID(pair.second, 4)));
        EXPECT_GT(item1X.first, 0) << pair.second;
        EXPECT_GT(item4X.first, 0) << pair.second;
    }
}

}  // namespace demo_card_items_test
