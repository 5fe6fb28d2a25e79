/*
 * Fills a popup with the details of one badge. showForBadge stores the key and the player's JSON
 * on the shared instance and then shows it; once the layout has loaded, didLoadAll looks the badge
 * up, sets the texts, works out the count and has populateImage add the medal. Both fields must be
 * set before the showing starts, because didLoadAll reads nothing else about the player. The image
 * scale is the one value shared between showings.
 */
#include "Profile/BadgeInfoScreen.h"

#include <cstdint>

#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"
#include "Widgets/NodeWebImage.h"

using nlohmann::json;

namespace badge_info_detail {

// The holder's count of the badge: a number, truncated; anything else counts as none.
std::int64_t countOf(const json& badges, const std::string& key)
{
    if (!badges.is_object())
        return 0;
    const auto found = badges.find(key);
    if (found == badges.end())
        return 0;
    // A whole number is taken as it is. A fraction goes to the next branch and loses its decimals:
    // 2.9 counts as 2, and 0.5 counts as 0, which didLoadAll treats as not held.
    if (found->is_number_integer())
        return found->get<std::int64_t>();
    if (found->is_number_float())
        return static_cast<std::int64_t>(found->get<double>());
    return 0;
}

}  // namespace badge_info_detail

float BadgeInfoScreen::imageScale = 0.0f;

BadgeInfoScreen::BadgeInfoScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(kLayoutName);
    screenLayer = 102.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
}

BadgeInfoScreen::~BadgeInfoScreen() = default;

BadgeInfoScreen* BadgeInfoScreen::screen() { return sharedScreen<BadgeInfoScreen>("BadgeInfoScreen"); }

void BadgeInfoScreen::showForBadge(const std::string& badgeKey, const json& userData)
{
    BadgeInfoScreen* shown = screen();
    shown->badgeKey = badgeKey;
    shown->userData = userData;
    shown->showWithTransition(ZPTransitionType::LayDown);
}

bool BadgeInfoScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
        return true;
    }
    if (activity == "removeSelf") {
        hide();
        return true;
    }
    return false;
}

void BadgeInfoScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloBadge", badgeKey);
    if (!row.exists) {
        report("Unable to find badge in DB");
        // The screen is still in the middle of its load here, so the hide is put off to the next
        // frame.
        runBlockNextFrame([] { BadgeInfoScreen::screen()->hide(); });
    }
    if (auto title = std::dynamic_pointer_cast<NodeTextLabel>(nodeNamed("DetailsBadgeTitle", false, nullptr)))
        title->setText(row["name"]);
    if (auto text = std::dynamic_pointer_cast<NodeTextMultiLine>(nodeNamed("DetailsBadgeText", false, nullptr)))
        text->setText(row["description"]);
    auto number = std::dynamic_pointer_cast<NodeTextLabel>(nodeNamed("DetailsBadgeCountNumber", false, nullptr));
    if (!number)
        return;
    std::int64_t count = 0;
    // The contains test has to come first: userData is not const, so indexing a missing "badges"
    // would insert a null member. Without that member the count stays 0 and the medal is faded.
    if (userData.is_object() && userData.contains("badges"))
        count = badge_info_detail::countOf(userData["badges"], badgeKey);
    else
        report("Malformatted user data");
    // Any count but 0 is held, a negative one too.
    populateImage(row, count != 0);
    // By now the medal is in place for both kinds of badge; from here on only the count differs.
    if (row["isMultiClaim"] == "1") {
        number->setText(std::to_string(count));
        return;
    }
    // A badge that can be earned once shows no number, so the label and its caption are detached
    // from the layout by giving them an empty parent.
    number->setParent(std::weak_ptr<NodeBase>());
    if (std::shared_ptr<NodeBase> caption = nodeNamed("DetailsBadgeCountText", false, nullptr))
        caption->setParent(std::weak_ptr<NodeBase>());
}

void BadgeInfoScreen::populateImage(const ZPRow& row, bool owned)
{
    std::shared_ptr<NodeBase> wrapper = nodeNamed("CoreWrapper", true, nullptr);
    if (!wrapper)
        return;
    // Worked out once per process, and only from a real height: a zero one would give an
    // endless scale for every later medal.
    if (imageScale == 0.0f) {
        const float height = wrapper->getRenderBoundingRect().size.height;
        // The constants come to about 80 / height: a wrapper 100 high gives 0.8, one 200 high
        // gives 0.4.
        if (height > 0.0f)
            imageScale = 666.6667f / (height * 0.8f) * 0.096f;
    }
    json description = json::parse(R"({"Transformation": {"Position": ["22%PL", "50%PT", 0]}, "Shader": "Basic"})");
    description["URL"] = ZPZephrinObjectConfig::getWebImageResourcePath() + row["imageName"] + "-Medal.png";
    description["PPM"] = imageScale;
    // The fourth number is the alpha, so a medal not held is drawn at a quarter of full opacity.
    if (!owned)
        description["Color"] = json::parse("[1, 1, 1, 0.25]");
    NodeWebImage::createWebImageWithName(row["key"], wrapper, description, [] {}, [](const std::string&) {});
}
