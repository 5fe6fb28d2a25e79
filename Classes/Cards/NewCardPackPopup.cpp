/*
 * Decides whether a card pack is worth announcing, records that in the settings and then shows the
 * popup for it. showPopupIfNeeded compares the store's newest and soonest-ending items with the
 * two remembered set keys and hands at most one of them to announce, which fills the shared screen
 * before showing it. didLoadAll then takes the texts and pictures from that item, and the open
 * button uses its set to reach the store. The card store is reached through the slots in links(),
 * each tested before it is called.
 */
#include "Cards/NewCardPackPopup.h"

#include <exception>

#include "Common/KaloConstants.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Product/KaloHub.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPScreenManager.h"
#include "Widgets/NodeWebImage.h"

using nlohmann::json;

namespace new_card_pack_popup_detail {

const char* const kScreenName = "NewCardPackPopup";
const char* const kChoiceFailed = "Exception when looking for new set";

void report(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

// The set kept under the key; "" when none was kept. A value that is no text is a damaged
// setting: reported, and nothing is announced this time.
std::optional<std::string> keptSet(const char* key)
{
    const json value = ZPEnvironmentManager::sharedManager()->getDataForKey(key);
    // The caller treats the two results differently: nullopt stops the announcement, while an
    // empty string is simply compared with the item's set key.
    if (!value.is_string())
        return std::nullopt;
    return value.get<std::string>();
}

}  // namespace new_card_pack_popup_detail

NewCardPackPopup::NewCardPackPopup()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    unloadOnStop = true;
    screenLayer = 100.0f;
    passesTouchesThrough = false;
    baseResourceInfo = new ZPBaseResourceInfo(kLayout);
}

NewCardPackPopup::~NewCardPackPopup() = default;

NewCardPackPopup* NewCardPackPopup::screen()
{
    return sharedScreen<NewCardPackPopup>(new_card_pack_popup_detail::kScreenName);
}

// The slots live in a function static, so they exist from the first use on, and the reference lets
// the store's setup assign them in place.
NewCardPackLinks& NewCardPackPopup::links()
{
    static NewCardPackLinks slots;
    return slots;
}

bool NewCardPackPopup::showPopupIfNeeded()
{
    using namespace new_card_pack_popup_detail;
    if (!links().firstActiveStoreItems) {
        ZPLogMessage("NewCardPackPopup: no link is installed for the card store; no pack is announced.");
        return false;
    }
    try {
        const std::optional<ActiveCardStoreItems> items = links().firstActiveStoreItems();
        // Without an active item there is no pack to announce, and nothing to remember.
        if (!items)
            return false;
        const std::optional<std::string> newShown = keptSet(kNewSetShownKey);
        if (!newShown) {
            report(kChoiceFailed);
            return false;
        }
        // A newest set not yet remembered takes precedence, so the final-chance check is reached
        // only when the newest set is the one last announced.
        if (*newShown != items->newest.setKey)
            return announce(items->newest, true, kNewSetShownKey);

        const double now = ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds();
        // endDate is in milliseconds and now in seconds, hence the division by 1000; 86400 seconds
        // make a day. With 388800 seconds left the result is 4.5 and the check goes on, while
        // exactly 5.0 is still too early.
        if ((items->endingSoonest.endDate / 1000.0 - now) / 86400.0 >= kFinalChanceDays)
            return false;
        const std::optional<std::string> oldShown = keptSet(kOldSetShownKey);
        if (!oldShown) {
            report(kChoiceFailed);
            return false;
        }
        if (*oldShown == items->endingSoonest.setKey)
            return false;
        return announce(items->endingSoonest, false, kOldSetShownKey);
    } catch (const std::exception&) {
        // Covers the links, the settings and announce alike. As announce saves first, a failure
        // while showing leaves the set remembered, and that announcement is not repeated.
        report(kChoiceFailed);
        return false;
    }
}

bool NewCardPackPopup::announce(const CardStoreItem& item, bool newSet, const char* key)
{
    ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
    environment->setData(item.setKey, key, Persistent);
    environment->saveEnvironment();
    NewCardPackPopup* popup = screen();
    // The item and the flag must be in place before the transition starts, because didLoadAll
    // reads both.
    popup->storeItem = item;
    popup->isNewSet = newSet;
    popup->showWithTransition(ZPTransitionType::LayDown);
    return true;
}

void NewCardPackPopup::didLoadAll()
{
    ZPScreen::didLoadAll();
    // Only the final-chance notice changes this label; for a new set the layout's own text stands.
    if (!isNewSet) {
        std::string left = ZPSynchedTimeManager::getDeltaDaysAndTimeStringForServerTime(storeItem.endDate / 1000.0);
        ZPString::toUppercase(left);
        setTextNode("NewCardPackLabel", "FINAL CHANCE: " + left + " REMAINING", true);
    }
    setTextNode("PackLabel", storeItem.name, true);

    if (!links().previewCardsForStoreItem) {
        ZPLogMessage(
            "NewCardPackPopup: no link is installed for the store's preview cards; the pictures stay as they are.");
        return;
    }
    const std::vector<std::string> cards = links().previewCardsForStoreItem(storeItem);
    // There are three places to fill; any other number of cards leaves all pictures as they are.
    if (cards.size() != 3)
        return;
    // The first preview stands in the middle.
    const char* const places[] = {"Card2", "Card1", "Card3"};
    // A place whose node is missing or is no web image is skipped, and the others are still
    // filled.
    for (std::size_t i = 0; i < 3; ++i)
        if (auto image = std::dynamic_pointer_cast<NodeWebImage>(nodeNamed(places[i], true, nullptr)))
            image->swapToImage(KaloTables::KaloCollectableCards, cards[i]);
}

bool NewCardPackPopup::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                          const NodeActivityData& data)
{
    if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
        return true;
    }
    if (activity == "openButtonTapped") {
        if (!links().storeScreenAtSet) {
            ZPLogMessage("NewCardPackPopup: no link is installed for the store; nothing happens.");
            return true;
        }
        // Without a store screen there is no transition, yet the tap still counts as handled.
        if (ZPScreen* store = links().storeScreenAtSet(storeItem.setKey))
            ZPScreenManager::sharedManager()->transitionScreens(ZPTransitionType::SlideLeftReplace, {store},
                                                                {KaloHub::screen(), this});
        return true;
    }
    return ZPScreen::handleNodeActivity(std::move(activity), std::move(node), data);
}
