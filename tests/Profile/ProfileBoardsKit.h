#pragma once

// The avatar selection, the badge details, the boards, the top players and the blocked users
// over their bundled layouts on a headless surface, with the real screen manager, object store
// and command queue: the player registers with the loopback game server the test starts, which
// answers the profile commands from its demo content.

#include "../Clans/ClanScreensKit.h"

#include <map>
#include <string>
#include <vector>

#include "GameConfiguration.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"

namespace profile_boards_kit {

using nlohmann::json;
using Columns = std::unordered_map<std::string, std::string>;

class ProfileScreensScene : public zptest::clans::ClanScreensFixture {
protected:
    static ZPZephrinObjectManager* store() { return ZPZephrinObjectManager::sharedManager(); }

    static void put(const std::string& table, Columns columns)
    {
        columns.emplace("isActive", "1");
        columns.emplace("productTarget", "128");
        columns.emplace("dateModified", "1");
        ASSERT_TRUE(store()->setRowValue(ZPRow(table, std::move(columns)))) << table;
    }

    // The configuration as the server sends it, with the social values of the demo content: the
    // referral page and text, the trade rewards 5, 5, 10 and the clan rewards from 500 CP.
    static void loadSocialConfiguration()
    {
        json document = json::parse(zptest::gameConfigurationDocument());
        document["ReferralConfig"] = {{"SharePath", "invite"}, {"ShareText", "Join me in Kalovex"}};
        document["TrainingConfig"]["TradingRubyReward"] = {5, 5, 10};
        document["ClanConfig"]["JoinRewards"] = {{"MinCP", 500}, {"Rewards", json::array({{{"Rubies", 10}}, {{"Rubies", 10}}, {{"Rubies", 20}}})}};
        ASSERT_TRUE(zptest::loadGameConfiguration(document.dump()));
    }

    // Empties a table of the store, so a test's rows are the only ones.
    static void clearTable(const std::string& table)
    {
        for (const ZPRow& row : store()->getPackagesForType(table))
            store()->deleteRow(table, row.primaryKey());
        ASSERT_TRUE(store()->getPackagesForType(table).empty()) << table;
    }

    // The texts of the labels of a viewer's cell as a delegate fills it: the first drawn cell
    // of that type is filled for the row, name by name.
    static std::map<std::string, std::string> rowTexts(NodeCollectionViewerDelegate& delegate,
                                                       const std::shared_ptr<NodeCollectionViewer>& viewer,
                                                       const std::string& cellType, int index)
    {
        std::map<std::string, std::string> texts;
        if (!viewer)
            return texts;
        for (auto& [flat, cell] : viewer->activeCells) {
            if (cell.cellType != cellType)
                continue;
            NodeVector nodes = cell.nodes;
            delegate.populateCellWithItem(index, 0, index, cellType, nodes, viewer.get());
            const std::vector<std::string>& names = viewer->cellNodeNames[cellType];
            for (size_t i = 0; i < names.size() && i + 1 < nodes.size(); ++i)
                if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(nodes[i + 1]))
                    texts[names[i]] = label->getText();
            break;
        }
        return texts;
    }
};

}  // namespace profile_boards_kit
