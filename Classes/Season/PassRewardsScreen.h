#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Screens/ZPScreen.h"

class KaloRewardDefinition;
class ZPResourcePackage;

// What a reward tile pictures; the first rule that fits a reward wins (see
// PassRewardsScreen::getRewardDisplayType for the order).
enum class PassRewardDisplayType {
    Coins = 0,
    Rubies = 1,
    Crate = 2,
    Card = 3,
    Avatar = 4,
    Gun = 5,
    MysteryGun = 6,
    Attachment = 7,
    MysteryAttachment = 8,
    Pattern = 9,
    MysteryPattern = 10,
    Sticker = 11,
    None = 12,
};

// The season pass's rewards tab: the month's gold track (a reward per level) above the free
// track (a reward every second level, placeholders between), each tile showing its reward and
// whether it is locked, claimable or claimed. Taps claim from the server, explain why a
// reward is not claimable or open a crate's details; it offers last season's unclaimed
// rewards. Unloads when hidden, so every showing rebuilds it. Registered as
// "PassRewardsScreen". Main thread only.
class PassRewardsScreen : public ZPScreen {
public:
    PassRewardsScreen();
    ~PassRewardsScreen() override;

    static PassRewardsScreen* screen();

    // level: the gold tile's index, or twice the free tile's index (the server's numbering).
    void claimReward(bool gold, int level);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void advanceByTime(float seconds) override;

    // ---- tile content ----
    void displayReward(const std::shared_ptr<KaloRewardDefinition>& reward, const std::shared_ptr<NodeBase>& tile);
    static PassRewardDisplayType getRewardDisplayType(const KaloRewardDefinition& reward);
    // Runs the stored action aimed at the tile alone.
    void addClusterToTile(const std::shared_ptr<NodeBase>& tile, const std::string& actionName);
    void displayCoinReward(const std::shared_ptr<NodeBase>& tile, const KaloRewardDefinition& reward);
    void displayRubyReward(const std::shared_ptr<NodeBase>& tile, const KaloRewardDefinition& reward);
    void displayCrateReward(const std::shared_ptr<NodeBase>& tile, const KaloRewardDefinition& reward);
    void displayCardReward(const std::shared_ptr<NodeBase>& tile, const KaloRewardDefinition& reward);
    void displayAvatarReward(const std::shared_ptr<NodeBase>& tile, const KaloRewardDefinition& reward);
    // kind 0 gun, 1 attachment, 2 pattern.
    void displayItemReward(const std::shared_ptr<NodeBase>& tile, int kind,
                           const std::shared_ptr<KaloRewardDefinition>& reward);
    // The label a crate key gets on its tile.
    static std::string crateLabelText(const std::string& previewImageKey);

    const std::string claimedActionName = "RewardClaimedEnabled";
    bool hasGoldPass = false;
    std::shared_ptr<ZPResourcePackage> layoutPackage;
    std::vector<std::shared_ptr<KaloRewardDefinition>> goldRewards;
    std::vector<std::shared_ptr<KaloRewardDefinition>> freeRewards;

private:
    void buildTracks();
    void setUpGoldTile(const std::shared_ptr<NodeBase>& tile, const std::shared_ptr<KaloRewardDefinition>& reward,
                       int index);
    void setUpFreeTile(const std::shared_ptr<NodeBase>& tile, const std::shared_ptr<KaloRewardDefinition>& reward,
                       int index);
    void updateLevelBar();
    void offerLastSeasonRewards();
    void showPreviewMessage(bool gold, int index);
    void showCrateDetails(const nlohmann::json& definition);
    void runExclusiveLook(const std::shared_ptr<NodeBase>& tile);
};
