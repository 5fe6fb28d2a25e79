/*
 * Reads crate rows and the contest configuration, and turns them into reward definitions, names,
 * previews and a list of labels. The list is built in stages: createCrateConfigData parses the
 * row's reward, getCrateRewardLines turns its non-zero counts into three parallel lists, and
 * createCrateRewardList lays those out as nodes. Lookups that fail give null, an empty result or a
 * placeholder name rather than an exception, so callers have to check what they get.
 */
#include "Crates/KaloCrateDataHelper.h"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "Product/ZPProductConfigManager.h"
#include "Common/KaloConstants.h"
#include "Common/KaloRarityHelpers.h"
#include "Crates/KaloRewardDefinition.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

using nlohmann::json;

namespace crate_data_helper_detail {

// One row of the contents table. The pointer to member names the count to read, so a single loop
// handles every kind and a new kind needs only a new row.
struct CrateKind {
    std::int32_t KaloRewardDefinition::*count;
    const char* baseName;
    // -1: the fixed colour below; otherwise the rarity whose colour the line takes.
    int rarity;
    // Read only when rarity is -1; the sticker rows leave it zeroed.
    KaloCrateDataHelper::LineColour colour;
};

// The order the player reads the contents in, whatever the JSON order.
const CrateKind kKinds[] = {
    {&KaloRewardDefinition::gunCount, "Gun", -1, {1.0f, 1.0f, 1.0f, 1.0f}},
    {&KaloRewardDefinition::attachmentCount, "Attachment", -1, {1.0f, 1.0f, 1.0f, 1.0f}},
    {&KaloRewardDefinition::patternCount, "Pattern", -1, {1.0f, 1.0f, 1.0f, 1.0f}},
    {&KaloRewardDefinition::rubies, "Rubie", -1, {1.0f, 0.2f, 0.2f, 1.0f}},
    {&KaloRewardDefinition::goldCoins, "Coin", -1, {1.0f, 0.902f, 0.475f, 1.0f}},
    {&KaloRewardDefinition::legendaryStickers, "Legendary Sticker", 4, {}},
    {&KaloRewardDefinition::epicStickers, "Epic Sticker", 3, {}},
    {&KaloRewardDefinition::rareStickers, "Rare Sticker", 2, {}},
    {&KaloRewardDefinition::uncommonStickers, "Uncommon Sticker", 1, {}},
    {&KaloRewardDefinition::commonStickers, "Common Sticker", 0, {}},
};

// Alerts are silent on this host; the log keeps them.
void report(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

// Formats with "%f", so 4.0 becomes "4.000000". The buffer holds even the largest float, which
// takes 39 digits before the point.
std::string sixDecimals(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

}  // namespace crate_data_helper_detail

std::shared_ptr<KaloRewardDefinition> KaloCrateDataHelper::createCrateConfigData(const std::string& crateKey)
{
    using crate_data_helper_detail::report;
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloCrate, crateKey);
    const std::string invalid =
        "KaloCrateDataHelper createCrateConfigData: Tried to create crate config data with invalid data key " +
        crateKey + ".";
    if (!row.exists) {
        report(invalid);
        return nullptr;
    }
    // A reward that does not parse reads like a missing row: the callers expect a definition or null.
    const json reward = ZPJSON::parseOutside(row["reward"]);
    // Also catches text that is not JSON at all. The extra log line tells this case from a missing
    // row, as both report the same message.
    if (!reward.is_object()) {
        ZPLogMessage("KaloCrateDataHelper createCrateConfigData: the reward of crate " + crateKey +
                     " is not a JSON object");
        report(invalid);
        return nullptr;
    }
    auto definition = std::make_shared<KaloRewardDefinition>(reward);
    // Only the exact text "1" marks a sticker pack; any other value reads as false.
    definition->isStickerPack = row["isStickerPack"] == "1";
    return definition;
}

std::string KaloCrateDataHelper::getCrateName(const std::string& crateKey)
{
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType(KaloTables::KaloCrate, crateKey);
    return row.exists ? row["name"] : std::string("NotFound");
}

std::string KaloCrateDataHelper::getRewardCrateForAwardIndex(int awardIndex)
{
    // Kept as a local copy because crates points into it until the function returns.
    const json config = ZPProductConfigManager::sharedManager()->getConfiguration(ContestConfigGlobal);
    const json* crates = nullptr;
    if (config.is_object()) {
        const auto percentile = config.find("Percentile");
        if (percentile != config.end() && percentile->is_object()) {
            const auto list = percentile->find("RewardCrate");
            if (list != percentile->end() && list->is_array())
                crates = &*list;
        }
    }
    // Unsigned, so -1 is out of range too.
    if (crates && static_cast<std::size_t>(static_cast<unsigned>(awardIndex)) < crates->size()) {
        const json& entry = (*crates)[static_cast<std::size_t>(awardIndex)];
        // An entry that is not a string is returned as its JSON text, so the number 12 gives "12".
        return entry.is_string() ? entry.get<std::string>() : entry.dump();
    }
    // Reached for a configuration without a usable RewardCrate list as well as for a bad index.
    crate_data_helper_detail::report("Attempted to get an out of range award index");
    return "";
}

std::shared_ptr<NodeWebImage> KaloCrateDataHelper::createCratePreview(const std::string& crateKey,
                                                                     const std::shared_ptr<NodeBase>& parent,
                                                                     std::string& nodeName)
{
    // Checked before nodeName is filled in, so a call without a parent leaves the caller's name
    // unchanged.
    if (!parent)
        return nullptr;
    json description = json::object();
    description["ItemPreview"] = "KaloCrate+" + crateKey;
    description["UseItemSize"] = true;
    description["Transformation"]["Scale"] = json::array({"100BY100%RPS", "100BY100%RPS", 1});
    // A name passed in is kept; only an empty one is replaced, and the caller can use it to find
    // the node later.
    if (nodeName.empty())
        nodeName = "CratePreview" + crateKey;
    return ZPNodeFactory::createAndLoad<NodeWebImage>(nodeName, parent, description);
}

void KaloCrateDataHelper::getCrateRewardLines(const std::string& crateKey, std::vector<std::string>& names,
                                              std::vector<std::string>& quantities, std::vector<LineColour>& colours)
{
    using namespace crate_data_helper_detail;
    // Reports its own failures, so the lists are simply left as they were.
    const std::shared_ptr<KaloRewardDefinition> definition = createCrateConfigData(crateKey);
    if (!definition)
        return;
    for (const CrateKind& kind : kKinds) {
        const std::int32_t count = (*definition).*kind.count;
        // Kinds the crate lacks get no line. A count of 1 gives "Gun" and "1x", a count of 3 gives
        // "Guns" and "3x".
        if (count == 0)
            continue;
        std::string name = kind.baseName;
        if (count > 1)
            name += "s";
        // The three lists must grow together, one entry each per kind, because the caller pairs
        // them by index.
        names.push_back(std::move(name));
        quantities.push_back(std::to_string(count) + "x");
        if (kind.rarity < 0) {
            colours.push_back(kind.colour);
        } else {
            const zcore::Vec4 colour = getRarityColor(kind.rarity);
            colours.push_back({colour.x, colour.y, colour.z, colour.w});
        }
    }
}

void KaloCrateDataHelper::createCrateRewardList(const std::string& crateKey, const std::shared_ptr<NodeBase>& parent)
{
    using namespace crate_data_helper_detail;
    std::vector<std::string> names;
    std::vector<std::string> quantities;
    std::vector<LineColour> colours;
    getCrateRewardLines(crateKey, names, quantities, colours);
    // Keeps the heading from standing alone, and guarantees a count of at least one for the
    // division below.
    if (names.empty())
        return;
    // Up to five lines sit 16% apart; more share 80% of the height. Three lines land at 22%, 38%
    // and 54%, while all ten are 8% apart and the last lands at 94%.
    const float step = std::min(0.8f / static_cast<float>(names.size()), 0.16f);

    json label = json::object();
    label["FontSize"] = "6.5%PSH";
    label["TextAlignment"] = 1;
    label["MaxLength"] = "150%PSW";
    json& position = label["Transformation"]["Position"];
    position["X"] = "47.5%PL";
    position["Y"] = sixDecimals(4.0f) + "%PT";
    label["Text"] = "You Receive:";
    ZPNodeFactory::createAndLoad<NodeTextLabel>("TopLabel", parent, label);

    float y = 0.22f;
    // One description is rewritten for every label. Font size and maximum length carry over from
    // the heading, so whatever differs between quantity and name must be set in both halves.
    for (std::size_t i = 0; i < names.size(); ++i) {
        label["Transformation"]["Position"]["Y"] = sixDecimals(y * 100.0f) + "%PT";
        label["Transformation"]["Position"]["X"] = "10%PL";
        label["TextAlignment"] = 2;
        // Sets white again, since the previous pass left its name's colour in the shared
        // description.
        label["Color"] = json::array({1, 1, 1, 1});
        label["Text"] = quantities[i];
        ZPNodeFactory::createAndLoad<NodeTextLabel>("Quantity", parent, label);

        label["Transformation"]["Position"]["X"] = "15%PL";
        label["TextAlignment"] = 0;
        label["Text"] = names[i];
        label["Color"] = json::array({colours[i][0], colours[i][1], colours[i][2], colours[i][3]});
        ZPNodeFactory::createAndLoad<NodeTextLabel>("Name", parent, label);
        y += step;
    }
}
