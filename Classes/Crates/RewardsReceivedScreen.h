#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Cards/KaloCollectableCardManager.h"
#include "Cards/StickerSheetScreenDelegate.h"
#include "Screens/ZPScreen.h"

class KaloReward;
class NodeTextLabel;
class ZPPackageDependency;
enum class RewardAwardType : int;

// Screens of other areas shown after the reveals; their setup fills the slots at launch.
struct RewardsReceivedLinks {
    // The card-set progress screen, given the groups whose owned count rose.
    std::function<void(std::map<std::string, CollectionProgressUpgrade> changes)> showProgressScreen;
    // While it answers true the reveal waits before leaving.
    std::function<bool()> isProgressScreenActive;
};

// The modal screen that reveals one reward piece by piece: it installs the packages of the
// reward's crate and stickers behind the quick spinner, opens the crate and shows the coins,
// clan coins, rubies, event currency, items, stickers and collectable cards (new ones first,
// rarest first) one at a time, each waiting for a tap; then the sheets with new stickers and
// the card-set progress, and leaves. It holds one reward display block from the start of the
// installation until it leaves ("RewardsStart", then "RewardsLeave" or "RewardsFail"), so the
// reward manager shows the next reward only after it. Registered as "RewardsReceivedScreen";
// unloads when hidden. Main thread only.
class RewardsReceivedScreen : public ZPScreen, public StickerSheetScreenDelegate {
public:
    RewardsReceivedScreen();
    ~RewardsReceivedScreen() override;

    static RewardsReceivedScreen* screen();
    static RewardsReceivedLinks& links();
    // The reward manager's entry: the crate's and the stickers' packages, then the reveal.
    static void showScreenForQueuedReward(std::shared_ptr<KaloReward> reward);
    // The debug entry: the stickers' packages only; data is kept as extraData.
    static void showScreenForReward(std::shared_ptr<KaloReward> reward, nlohmann::json data);
    static void startScreenWithDependencies(std::shared_ptr<KaloReward> reward,
                                            std::vector<ZPPackageDependency>& dependencies);
    // The card's "rarity" column; 0, with an alert, without its row.
    static int getCardRarity(const std::string& cardKey);
    // The card order: a before b when a's rarity number is greater (rarest first).
    static bool cardGoesBefore(const std::string& a, const std::string& b);
    // The installer's answers for a reveal's packages. Installed: the screen shows at the start
    // of a later frame. Failed: the reveal is given up with a message and its display block
    // released; the reward is not queued again.
    static void dependenciesInstalled(const nlohmann::json& result);
    static void dependenciesFailed(const nlohmann::json& result, const std::string& message);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void unloadAll() override;
    void advanceByTime(float seconds) override;

    int getOwnedStickerCount(const std::string& stickerKey) override;
    void stickerWasTapped(const std::string& stickerKey) override;

    void preDownloadNeededStickerSheets();

    // ---- reveal steps ----
    void revealCoins(int amount, bool pack);
    void revealClanCoins(int amount, bool pack);
    void revealRubies(int amount, bool pack);
    void revealEventCurrency(int amount, bool pack);
    void revealItem(RewardAwardType type, const std::pair<std::string, int>& item, bool pack);
    void revealSticker(const std::string& stickerKey, bool pack);
    // The card is already out of the reward's list; the skip button's count adds it back.
    void revealCollectableCard(const std::string& cardKey, int receivedCount, bool pack);
    void revealSkippedDuplicateCards(bool pack, int count);

    nlohmann::json constructItemTextActionSpawn(RewardAwardType type, const std::string& key, int value);
    nlohmann::json constructItemPreviewNode(RewardAwardType type, const std::string& key);
    nlohmann::json constructStickerSetTextActionSpawn(const std::string& stickerKey);
    nlohmann::json constructStickerPreviewNode(const std::string& stickerKey);
    nlohmann::json constructCollectableCardTextActionSpawn(const std::string& cardKey);
    static nlohmann::json constructCardPreviewNode(const std::string& cardKey);
    void buildEventCurrencyCluster(const std::shared_ptr<NodeBase>& spawnNode, int amount);

    static constexpr const char* kItemBacking = "ItemBacking";
    static constexpr const char* kItemPreviewTag = "ItemPreview";
    static constexpr const char* kProcessNextReward = "processNextReward";
    static constexpr const char* kRewardAnimationFinished = "rewardAnimationFinished";
    static constexpr const char* kSkipDuplicateCardsTapped = "skipDuplicateCardsTapped";
    // Taps before this many seconds after loading are ignored.
    static constexpr float kTapDelay = 1.8f;

    std::shared_ptr<KaloReward> reward;
    nlohmann::json extraData;
    // Moves on from the current reveal: its leave series.
    nlohmann::json pendingAction = nlohmann::json{{"ActionType", "Pause"}};
    float elapsedTime = 0.0f;
    int hideRewardDetailsBelowCP = -1;
    // From the start of the installation until the screen shows or the installation failed.
    bool isStarting = false;
    bool revealAnimating = false;
    bool waitingForStickerSheet = false;
    bool waitingForProgressScreen = false;
    bool leaveWhenAnimationEnds = false;
    bool waitForTapAfterReveal = true;
    bool skipDuplicatesRequested = false;
    bool skipDuplicatesShown = false;
    std::shared_ptr<NodeBase> backgroundBox;
    std::shared_ptr<NodeTextLabel> coinsValue;
    std::shared_ptr<NodeTextLabel> rubiesValue;
    // Sheets holding stickers that are new in this reward; emptied by the end sequence.
    std::set<std::string> neededStickerSheets;
    std::set<std::string> newStickerKeys;
    std::set<std::string> cardsShownAsNew;
    std::unordered_map<std::string, int> rewardCardCounts;
    std::map<std::string, CollectionProgressUpgrade> groupProgressChanges;

private:
    static void addCrateDependencies(const std::shared_ptr<KaloReward>& reward, float scale,
                                     std::vector<ZPPackageDependency>& dependencies);
    static void addStickerDependencies(const std::shared_ptr<KaloReward>& reward, float scale,
                                       std::vector<ZPPackageDependency>& dependencies);
    void preloadCollectableCards();
    void setupCurrencyHeader();
    void showCustomMessage();
    void addCrate();
    void openCrate();
    void processNextReward();
    void backgroundTapped();
    void runPendingAction();
    void skipDuplicateCardsTapped();
    void hideSkipDuplicatesButton();
    void continueAfterReveals();
    std::vector<std::string> newStickersOnSheet(const std::string& sheetKey) const;
    void leaveRewards();

    // Helpers of the steps.
    // A header balance's step: its label, cluster, animation and leave heads, sound and text.
    struct Balance {
        std::shared_ptr<NodeTextLabel> RewardsReceivedScreen::*label;
        const char* addCluster;
        const char* animate;
        const char* leave;
        const char* sound;
        nlohmann::json (*text)(int);
    };
    void revealBalance(const Balance& balance, int amount, bool pack);
    bool isStickerPack() const;
    std::string spawnPointName() const;
    nlohmann::json spawnOverride() const;
    void runOnBackground(const nlohmann::json& action, const std::string& specifier = std::string());
    void runReveal(const nlohmann::json& sound, const nlohmann::json& reveal, nlohmann::json leave);
    // A step that cannot show its part still sends both signals, so the reveal goes on.
    void runSignalsOnly(const std::string& why);
    std::shared_ptr<NodeBase> itemBackingInCluster(const std::string& cluster) const;
    std::string crateResourceID() const;
};
