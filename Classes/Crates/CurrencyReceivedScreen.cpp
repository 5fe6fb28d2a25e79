/*
 * Counts a reward's coins and then its rubies up on a modal screen, and leaves once neither is
 * left. Showing it stores the reward; loading sets the labels to the balances before the reward
 * and signals the first step. From there handleNodeActivity drives the sequence: processNextReward
 * takes one currency and animates it, rewardAnimationFinished lets a tap run leaveAction, and that
 * signals processNextReward again. The reward object itself records the progress, as its amounts
 * are zeroed when taken.
 */
#include "Crates/CurrencyReceivedScreen.h"

#include <charconv>

#include "Actions/ActionGenerateActivity.h"
#include "Actions/ZPActionController.h"
#include "Product/ZPProductUserManager.h"
#include "Crates/KaloReward.h"
#include "Crates/KaloRewardManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/ZPNodeController.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"

using nlohmann::json;

namespace currency_received_detail {

const char* const kScreenName = "CurrencyReceivedScreen";

json activityAfter(const std::string& activity, float duration)
{
    json action = ActionGenerateActivity::constructActionTemplate(activity, json::object());
    // A duration of 0 is not written, so the action stays as the template built it.
    if (duration > 0.0f)
        action["Duration"] = duration;
    return action;
}

// The label's text as a whole number; 0 when it is not one.
int valueOf(const std::shared_ptr<NodeBase>& node)
{
    const auto label = std::dynamic_pointer_cast<NodeTextLabel>(node);
    if (!label)
        return 0;
    const std::string& text = label->getText();
    int value = 0;
    // Leaves value at 0 when the text does not start with a number, and stops at the first
    // character that does not fit: "380" gives 380, "1,250" gives 1. The labels must hold plain
    // digits, as setLabel writes them.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

void setLabel(const std::shared_ptr<NodeBase>& node, int value)
{
    if (const auto label = std::dynamic_pointer_cast<NodeTextLabel>(node))
        label->setText(std::to_string(value));
}

}  // namespace currency_received_detail

// The names of one currency's animation in the layout.
struct CurrencyReceivedScreen::Currency {
    // A pointer to member rather than a node: the tables in handleNodeActivity are static, while
    // the label is looked up anew at each load.
    std::shared_ptr<NodeBase> CurrencyReceivedScreen::*value;
    const char* addCluster;
    const char* animate;
    const char* leave;
    const char* sound;
    json (*text)(int);
};

CurrencyReceivedScreen::CurrencyReceivedScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+CurrencyReceivedScreen");
    screenLayer = 55.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
}

CurrencyReceivedScreen::~CurrencyReceivedScreen() = default;

CurrencyReceivedScreen* CurrencyReceivedScreen::screen()
{
    return sharedScreen<CurrencyReceivedScreen>(currency_received_detail::kScreenName);
}

void CurrencyReceivedScreen::showScreenForReward(std::shared_ptr<KaloReward> reward)
{
    // Lowered again in leave(); the two calls must stay paired, or reward display remains blocked.
    KaloRewardManager::sharedManager()->incrementBlockRewardHandling("CurrencyStart");
    CurrencyReceivedScreen* shared = screen();
    // Must be set before the transition, because didLoadAll reads the reward and signals the first
    // step only if there is one.
    shared->reward = std::move(reward);
    shared->showWithTransition(ZPTransitionType::QuickSlideInBottom);
}

void CurrencyReceivedScreen::runOnBackground(const json& action)
{
    if (!nodeController)
        return;
    if (const std::shared_ptr<ZPActionController> actions = nodeController->getActionController())
        actions->runAction(action, backgroundBox, "", 0.0f, false);
}

void CurrencyReceivedScreen::didLoadAll()
{
    using namespace currency_received_detail;
    ZPScreen::didLoadAll();
    backgroundBox = nodeNamed("BackgroundBox", true, nullptr);
    coinsValue = nodeNamed("CoinsValue", true, nullptr);
    ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    // The balance is taken to include the reward already: with 500 coins, 120 of them new, the
    // label starts at 380.
    if (coinsValue && reward)
        setLabel(coinsValue, user->goldCoins - reward->totalGoldCoins);
    const std::shared_ptr<ZPActionController> actions =
        nodeController ? nodeController->getActionController() : nullptr;
    rubiesValue = nullptr;
    if (actions) {
        // The ruby box comes with every showing, rubies or not.
        runOnBackground(json("AddRubiesBoxCluster"));
        // Looked up only after the cluster action has run, since that brings the box. Without an
        // action controller the label stays null.
        rubiesValue = nodeNamed("RubiesValue", true, nullptr);
        if (rubiesValue)
            setLabel(rubiesValue, user->rubies - (reward ? reward->totalRubies : 0));
    }
    if (const auto message = std::dynamic_pointer_cast<NodeTextMultiLine>(nodeNamed("CustomMessage", true, nullptr)))
        if (reward && !reward->message.empty()) {
            message->setRenderEnabled(true);
            message->setText(reward->message);
        }
    // Set before the first step is signalled, so a tap in the opening half second does not run
    // leaveAction, which no animation of this showing has set yet.
    isAnimating = true;
    if (actions && reward)
        runOnBackground(activityAfter(kProcessNextReward, 0.5f));
}

bool CurrencyReceivedScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                                const NodeActivityData& data)
{
    const std::shared_ptr<ZPActionController> actions =
        nodeController ? nodeController->getActionController() : nullptr;
    if (activity == kBackgroundTapped) {
        if (!isAnimating) {
            // Set before the leave series runs, so a second tap speeds it up instead of starting
            // it twice.
            isAnimating = true;
            runOnBackground(leaveAction);
        } else if (actions) {
            // A tap during the count-up hurries it; it never skips it.
            actions->setTimeMultiplier(2.0f);
        }
        return true;
    }
    if (activity == kRewardAnimationFinished) {
        isAnimating = false;
        return true;
    }
    if (activity == kProcessNextReward) {
        static const Currency coins{&CurrencyReceivedScreen::coinsValue, "AddCoinRewardCluster", "AnimateCoinReward",
                                    "CoinRewardLeave", "PlayCoinsSound", &KaloReward::constructCoinTextAction};
        static const Currency rubies{&CurrencyReceivedScreen::rubiesValue, "AddRubyRewardCluster", "AnimateRubyReward",
                                     "RubyRewardLeave", "PlayRubiesSound", &KaloReward::constructRubyTextAction};
        // Undoes the speed-up a tap may have left, so each currency starts at normal speed.
        if (actions)
            actions->setTimeMultiplier(1.0f);
        isAnimating = true;
        if (!reward)
            return true;
        if (reward->goldCoins >= 1) {
            const int amount = reward->goldCoins;
            // Zeroed so that the next processNextReward moves on. With 120 coins and 5 rubies, the
            // first pass shows the coins, the second the rubies, and the third leaves.
            reward->goldCoins = 0;
            animateCurrency(coins, amount);
        } else if (reward->totalRubies >= 1) {
            const int amount = reward->totalRubies;
            reward->totalRubies = 0;
            animateCurrency(rubies, amount);
        } else {
            leave();
        }
        return true;
    }
    return ZPScreen::handleNodeActivity(std::move(activity), std::move(node), data);
}

void CurrencyReceivedScreen::animateCurrency(const Currency& currency, int amount)
{
    using namespace currency_received_detail;
    const std::shared_ptr<NodeBase>& label = this->*currency.value;
    json series = json::array({currency.addCluster, currency.text(amount), currency.animate, kHeaderPullDown});
    // Without its label the count-up has no target: it is left out, the signals stay.
    if (label)
        series.push_back(KaloReward::constructCountUpAction(valueOf(label), amount, label));
    // Added with or without a count-up: this signal clears isAnimating, and until then a tap
    // cannot move on.
    series.push_back(activityAfter(kRewardAnimationFinished, 0.0f));
    // Ends by signalling processNextReward, which picks the next currency or leaves the screen.
    leaveAction = json::array({kHeaderPullUp, currency.leave, activityAfter(kProcessNextReward, 0.0f)});
    runOnBackground(json(currency.sound));
    runOnBackground(series);
}

void CurrencyReceivedScreen::leave()
{
    if (const std::shared_ptr<NodeBase> image = nodeNamed("BackgroundImage", true, nullptr))
        image->setParent(std::weak_ptr<NodeBase>());
    hide();
    KaloRewardManager::sharedManager()->decrementBlockRewardHandling("CurrencyLeave");
}
