#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Screens/ZPScreen.h"
#include "Cards/CardStoreSchedule.h"

// The two store items the popup looks at among the active ones.
struct ActiveCardStoreItems {
    CardStoreItem endingSoonest;
    CardStoreItem newest;
};

// The card store, whose setup fills the slots at launch; in a process that installs none the
// popup announces nothing, with one log line.
struct NewCardPackLinks {
    // The active store item ending soonest and the one started last; nothing when none is active.
    std::function<std::optional<ActiveCardStoreItems>()> firstActiveStoreItems;
    // The preview card keys of a store item.
    std::function<std::vector<std::string>(const CardStoreItem& item)> previewCardsForStoreItem;
    // Selects the set in the store screen and returns that screen, to slide in.
    std::function<ZPScreen*(const std::string& setKey)> storeScreenAtSet;
};

// Announces card packs on the home screen: the set of the newest active store item once per
// set that differs from the last announced, else a final-chance notice once for the item that
// ends soonest when under five days are left. Shows the pack's name, three preview cards and a
// button that opens the store at the pack. Both announced sets are kept at the persistent
// level, saved before the popup shows. With no active store item nothing is announced or kept.
//
// Registered as "NewCardPackPopup" and kept for the process; modal, reloaded at each showing
// and unloaded when hidden. Main thread only.
class NewCardPackPopup : public ZPScreen {
public:
    static constexpr const char* kLayout = "KaloMenu+NewCardPackPopup";
    static constexpr const char* kNewSetShownKey = "CARD_POPUP_NEW_SET_SHOWN";
    static constexpr const char* kOldSetShownKey = "CARD_POPUP_OLD_SET_SHOWN";
    // Under this many days left an item gets its final-chance notice.
    static constexpr double kFinalChanceDays = 5.0;

    NewCardPackPopup();
    ~NewCardPackPopup() override;

    static NewCardPackPopup* screen();
    static NewCardPackLinks& links();
    // True when it showed the popup; false otherwise, also on any failure.
    static bool showPopupIfNeeded();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    CardStoreItem storeItem;
    bool isNewSet = false;

private:
    // Keeps the set under the key (saved at once), takes the item and lays the popup down.
    static bool announce(const CardStoreItem& item, bool newSet, const char* key);
};
