/*
 * Builds a store card preview from a contest entry's design, and turns a failure along the way
 * into one alert and log line.
 */
#include "Crates/KaloContestEntryPreview.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMessages.h"
#include "Items/NodePreview.h"
#include "Items/ZPItem.h"

void createContestEntryPreview(const ZPRow& entry, const std::shared_ptr<NodeBase>& mount, const std::string& alert)
{
    const nlohmann::json design = ZPJSON::parseOutside(entry["design"]);
    try {
        // Thrown only to reach the handler below, so an unreadable design and one that ZPItem or
        // the preview rejects with an exception end the same way.
        if (design.is_discarded())
            throw std::invalid_argument("design");
        const auto item = std::make_shared<ZPItem>(design, nullptr);
        NodePreview::createPreviewWithName(
            "CrateGunPreview", mount, item, "CratePreviewTag-" + entry["contestStartDate"], "StoreCard",
            ZPPreviewDeliveryMemory, nlohmann::json(), [] {}, [](const std::string&) {});
    } catch (const std::exception&) {
        ZPAlertMessage(alert);
        ZPLogMessage(alert);
    }
}
