#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Screens/ZPScreen.h"

class ZPItem;

// The game screens and managers of other areas that the gun card screen reaches. Each area's
// setup fills its slots at launch; in a process that installs none an empty slot logs one line
// and does nothing.
struct GunCardLinks {
    // The cards of the gun still to collect.
    std::function<void(const std::string& gunKey)> showCardsToCollect;
    // The customise hub opened on a design with its accept-button text: onSave hears the
    // edited design, onCancel the design as it stands; the hub stays open until hidden.
    std::function<void(std::shared_ptr<ZPItem> design, const std::string& acceptText,
                       std::function<void(std::shared_ptr<ZPItem>)> onSave,
                       std::function<void(std::shared_ptr<ZPItem>)> onCancel)>
        startCustomizeWithItem;
    std::function<void(ZPTransitionType transition)> hideCustomize;
    // A picture added to the user stickers the messaging extension shares; false when it was not.
    std::function<bool(const std::string& path, const std::string& name, const std::string& type)> addUserSticker;
    // The special-offer trigger ("GunCustomized" after a saved design).
    std::function<void(const std::string& trigger)> triggerOffer;
    // The range lobby: its active collectable card, its event mode, the download of the ranges
    // (success or failure) and the lobby replacing the card screen.
    std::function<void(const std::string& cardKey)> setRangeActiveCard;
    std::function<void(bool eventMode)> setRangeEventMode;
    std::function<void(std::function<void()> onSuccess, std::function<void()> onFailure)> downloadAllRanges;
    std::function<void(ZPScreen* card)> replaceWithRangeLobby;
    // The no-rewards screen replacing the card screen when no range use is left.
    std::function<void(ZPScreen* card)> replaceWithRangeNoRewards;
    // Advances a season pass action task ("Request", "Wiki").
    std::function<void(const std::string& task)> progressActionTask;
};

// One gun in detail: the large card, the rarity icon of the best collectable card owned for
// it, the scrolling details column and the gun's buttons (fire, range, paint, stickers,
// loadouts, share, request, cards to collect, wiki, info, close). A released gun loads the
// layout with or without stickers (as the platform can make them), an announced one the
// unreleased layout. Registered as "GunCardScreen"; modal, and unloaded when stopped, when a
// covering screen lies on top and on "PreviewChanged". Main thread only.
class GunCardScreen : public ZPScreen {
public:
    static constexpr const char* kLayout = "KaloMenu+V9_GunCardScreen";
    static constexpr const char* kLayoutStickerless = "KaloMenu+V9_GunCardScreen_Stickerless";
    static constexpr const char* kLayoutUnreleased = "KaloMenu+V3_GunCardScreen_Unreleased";

    GunCardScreen();
    ~GunCardScreen() override;

    static GunCardScreen* screen();
    static GunCardLinks& links();
    // Sets the screen up for the gun (and shows it with LayDown when show is true); an owned
    // gun without its card row has the card manager ask the server for it.
    static GunCardScreen* showScreenForGunKey(const std::string& gunKey, bool show);
    // The layout a gun key loads with.
    static std::string layoutForGunKey(const std::string& gunKey);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void start() override;
    void loadAll() override;
    void didLoadAll() override;
    void unloadAll() override;
    void gotScreenNotification(const std::string& notificationName, nlohmann::json& data) override;

    void addLargeCard();
    void addSpecifications();
    void updateRarityIcon();
    void infoButtonTapped();
    void fireButtonTapped();
    void closeButtonTapped();
    void rangeButtonTapped();
    void requestButtonTapped();
    void seeCardsButtonTapped();
    void paintButtonTapped();
    void stickerButtonTapped();
    void loadoutsButtonTapped();
    void wikiButtonTapped();
    void shareButtonTapped();

    std::string gunKey;
    std::shared_ptr<NodeBase> scrollBox;
};
