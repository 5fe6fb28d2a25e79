/*
 * Lists the sticker sheets as a grid of previews, built anew when the layout has loaded.
 * didLoadAll collects the sheet rows, sorts them and creates a picture with a label and a touch
 * node under ScrollContainer. The touch node carries the sheet's key in its activity name, and
 * handleNodeActivity cuts the key out again to open that sheet, so the class needs no list of its
 * own between the two.
 */
#include "Stickers/SelectStickerSheetScreen.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Common/KaloRarityHelpers.h"
#include "Foundation/ZPString.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Stickers/StickerSheetScreen.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

using nlohmann::json;

SelectStickerSheetScreen::SelectStickerSheetScreen()
{
    StickerSheetScreen::useSheetLayout(*this);
}

SelectStickerSheetScreen* SelectStickerSheetScreen::screen()
{
    return sharedScreen<SelectStickerSheetScreen>("SelectStickerSheetScreen");
}

void SelectStickerSheetScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    const std::shared_ptr<NodeBase> container = nodeNamed("ScrollContainer", true, nullptr);
    if (!container)
        return;
    std::vector<std::pair<bool, ZPRow>> sheets;
    for (ZPRow& row : ZPZephrinObjectManager::sharedManager()->getPackagesForType("KaloStickerSheet")) {
        // The key is read while the row is still whole; the next statement moves the row into the
        // list, after which its content can't be relied on.
        const bool owned = doesUserOwnStickerFromPack(row.primaryKey());
        sheets.emplace_back(owned, std::move(row));
    }
    // An owned sheet counts as the smaller one and so comes first. Two sheets with equal names may
    // land in either order, since std::sort is not stable.
    std::sort(sheets.begin(), sheets.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first;
        return a.second["name"] < b.second["name"];
    });
    const zcore::Size size = container->getSpriteSize();
    // A container without height would give infinite positions.
    if (size.width <= 0.0f || size.height <= 0.0f) {
        ZPLogMessage("SelectStickerSheetScreen: ScrollContainer has no size; no sheets are listed");
        return;
    }
    // Vertical positions are shares of the height, so a tile of 18% of the width is converted: a
    // container of 1000 by 500 gives 0.36, and a row step of 0.486.
    const float tile = 0.18f * size.width / size.height;
    const float rowStep = tile * 1.35f;
    // The two constants multiply to 32, so side becomes 18% of the width: at a width of 1000, ppm
    // is about 0.178 and side is 180.
    const float ppm = (333.33334f / (0.18f * size.width)) * 0.096f;
    const float side = 32.0f / ppm;
    int column = 0;
    float y = tile;
    const std::string cdn = ZPZephrinObjectConfig::getCDNPath();
    for (const auto& [owned, row] : sheets) {
        const std::string key = row.primaryKey();
        // Skipping happens before column moves on, so a row left out leaves no gap in the grid.
        if (!row.isUsable() || key == "Default")
            continue;
        // Five tiles of 0.18 and six gaps of a sixtieth fill the width, and 0.09 reaches the
        // tile's centre: column 0 lies at about 0.107, column 4 at about 0.893.
        const float x = 0.18f * static_cast<float>(column) + ((static_cast<float>(column) + 1.0f) * 0.01666666f + 0.09f);
        json image = {
            {"Transformation", {{"Position", json::array({std::to_string(x * 100.0f) + "%PL",
                                                          std::to_string(y * 100.0f) + "%PT", 0})}}},
            {"LayerField", 1},
            {"URL", cdn + "KaloStickerSheet+" + key + "+PreviewV" + row["versionAvailable"] + ".png"},
            {"Shader", "Basic"},
            {"PPM", ppm},
            {"Dimensions", json::array({side, side})},
        };
        if (!owned)
            image["Color"] = json::array({1, 1, 1, 0.4});
        const auto pattern = ZPNodeFactory::createAndLoad<NodeWebImage>("Pattern", container, image);
        if (pattern) {
            ZPNodeFactory::createAndLoad<NodeTextLabel>(
                "label", pattern,
                json{{"Text", row["name"]}, {"TextAlignment", 1}, {"MaxLength", "90%PW"}, {"FontSize", "5%PSH"},
                     {"Font", "Bold"}, {"Transformation", {{"Position", json::array({"50%PL", "-10%PB", 0})}}}});
            ZPNodeFactory::createAndLoad<NodeTouch>("touch", pattern,
                                                    json{{"TouchHandler", "Delegate('sheet_" + key + "')"}});
        }
        if (column == 4) {
            column = 0;
            y += rowStep;
        } else {
            ++column;
        }
    }
}

bool SelectStickerSheetScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>,
                                                  const NodeActivityData&)
{
    if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
        return true;
    }
    if (ZPString::hasPrefix("sheet_", activity)) {
        ZPString::findAndReplaceInString(activity, "sheet_", "");
        StickerSheetScreen::showStickerSheetScreenForSheetKey(activity);
    }
    return false;
}
