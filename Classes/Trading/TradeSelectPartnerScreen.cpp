/*
 * Shows the owners of a card as rows of a collection viewer, from which the player picks a trade
 * partner. showScreenForCard stores the caller's callbacks and asks the server; takeOwners filters
 * the reply into owners, and the viewer draws its rows from that list through the delegate
 * methods. A row's flat index is its position in owners, which ties a tap to a player.
 */
#include "Trading/TradeSelectPartnerScreen.h"

#include <cmath>

#include "Product/KaloServerCommand.h"
#include "Common/KaloConstants.h"
#include "Common/KaloStyleHelper.h"
#include "Foundation/ZPJSONValue.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPUserObject.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

using nlohmann::json;

namespace select_partner_detail {
const char* const kScreen = "TradeSelectPartnerScreen";
const char* const kCell = "Partner";

// The cell's nodes after its root, in the order the cell type names them.
enum PartnerCell : size_t {
    // 0 is the cell's root. Counting on puts the fairness stars at 7 to 11 and the politeness
    // stars at 12 to 16.
    kUsername = 1,
    kAvatar,
    kCardCount,
    kTrades,
    kIdle,
    kPoints,
    kFairStar1,
    kPoliteStar1 = kFairStar1 + 5,
    kCellSize = kPoliteStar1 + 5
};

// An owner entry read with checked access: another player's record, through the server.
struct Owner {
    std::string name;
    std::string avatar;
    int points = 0;
    int count = 0;
    int tradeCount = 0;
    double dateModified = 0;
    double tradeFairScore = 0;
    double tradePoliteScore = 0;
};

// Gives fallback for a missing field and for one that cannot be converted, but notes just the
// latter in wrong, so absent data is not reported.
template <typename T>
T readField(const json& entry, const char* key, T fallback, std::vector<std::string>& wrong)
{
    const auto found = entry.find(key);
    if (found == entry.end())
        return fallback;
    const std::optional<T> value = ZPJSONValue::as<T>(*found);
    if (!value) {
        wrong.push_back(key);
        return fallback;
    }
    return *value;
}

Owner readOwner(const json& entry)
{
    Owner owner;
    if (!entry.is_object()) {
        ZPLogMessage("TradeSelectPartnerScreen: an owner entry that is no object is shown empty");
        return owner;
    }
    std::vector<std::string> wrong;
    owner.name = readField<std::string>(entry, "name", "", wrong);
    owner.avatar = readField<std::string>(entry, "avatar", "", wrong);
    owner.points = readField<int>(entry, "points", 0, wrong);
    owner.count = readField<int>(entry, "count", 0, wrong);
    owner.tradeCount = readField<int>(entry, "tradeCount", 0, wrong);
    owner.dateModified = readField<double>(entry, "dateModified", 0, wrong);
    owner.tradeFairScore = readField<double>(entry, "tradeFairScore", 0, wrong);
    owner.tradePoliteScore = readField<double>(entry, "tradePoliteScore", 0, wrong);
    if (!wrong.empty()) {
        // One line per entry, whatever number of its fields are of the wrong type.
        std::string fields;
        for (const std::string& key : wrong)
            fields += (fields.empty() ? "" : ", ") + key;
        ZPLogMessage("TradeSelectPartnerScreen: an owner entry has fields of the wrong type (" + fields +
                     "); they read as 0");
    }
    return owner;
}

// Null past the end lets a cell with fewer nodes be filled as far as it goes.
std::shared_ptr<NodeBase> cellAt(const NodeVector& nodes, size_t i) { return i < nodes.size() ? nodes[i] : nullptr; }

void labelAt(const NodeVector& nodes, size_t i, const std::string& text)
{
    if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(cellAt(nodes, i)))
        label->setText(text);
}

// stars has five entries in any case, null where the cell lacks a node. Adding 0.5 and cutting the
// fraction does the rounding: 3.49 becomes 3.99, then 3.
void starsAt(const NodeVector& nodes, size_t first, double score)
{
    std::vector<std::shared_ptr<NodeBase>> stars;
    for (size_t k = 0; k < 5; ++k)
        stars.push_back(cellAt(nodes, first + k));
    // Half stars, rounded to the nearest: 3.5 fills two stars, 3.49 one and a half.
    setStarsToRating(stars, static_cast<int>(score + 0.5));
}

std::string currentUserID()
{
    const std::shared_ptr<ZPUserObject> user = ZPIdentityManager::sharedManager()->currentUser;
    return user ? user->UserID : std::string();
}
} // namespace select_partner_detail

TradeSelectPartnerScreen::TradeSelectPartnerScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(kLayout);
    screenLayer = 50.0f;
    passesTouchesThrough = false;
    coversScreensBelow = true;
    unloadOnStop = true;
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
}

TradeSelectPartnerScreen* TradeSelectPartnerScreen::screen()
{
    return sharedScreen<TradeSelectPartnerScreen>(select_partner_detail::kScreen);
}

// Callbacks sit on the one shared screen, so a second call replaces those of the first, and a
// reply uses whichever are stored when it arrives. They are stored before the request, so they are
// in place however soon it answers.
void TradeSelectPartnerScreen::showScreenForCard(const std::string& cardKey, std::function<void(KaloOtherUser)> chosen,
                                                 std::function<void()> cancelled, std::function<void()> ready)
{
    TradeSelectPartnerScreen* picker = screen();
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    picker->chosen = std::move(chosen);
    picker->cancelled = std::move(cancelled);
    picker->ready = std::move(ready);
    KaloServerCommand::findUsersWithCard(
        cardKey,
        [picker](const json& reply) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            picker->takeOwners(reply);
        },
        [](const json&, const std::string& error) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPShowMessage(error, "Error");
        });
}

// The viewer is reloaded before ready runs, so the rows are current when the caller shows the
// screen, and before the empty check, so old rows do not remain. A reply that is no array counts
// as an empty list.
void TradeSelectPartnerScreen::takeOwners(const json& reply)
{
    owners = reply.is_array() ? reply : json::array();
    if (!reply.is_array())
        ZPLogMessage("TradeSelectPartnerScreen: the owners are not a list; none is shown");
    const std::string me = select_partner_detail::currentUserID();
    // erase invalidates the iterator, so the loop must stop right after it.
    for (auto it = owners.begin(); it != owners.end(); ++it)
        if (ZPJSONValue::memberOr<std::string>(*it, "userID", "", select_partner_detail::kScreen) == me) {
            owners.erase(it);
            break;
        }
    // A screen that has not loaded needs no refresh here; didLoadAll connects the viewer later and
    // the rows come from owners then.
    if (isScreenLoaded())
        if (auto viewer = typedNodeNamed<NodeCollectionViewer>("CollectionViewer", select_partner_detail::kScreen))
            viewer->reloadItems(true, false, true);
    if (owners.empty()) {
        ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
            "Trade Partner Not Found", "No user has collected this card and has it unlocked to trade.", {"OK"},
            [](int) {});
        return;
    }
    // A copy: ready may start another load that replaces the callbacks.
    const std::function<void()> showNow = ready;
    if (showNow)
        showNow();
}

// The back button counts as handled even without a callback. Calling a copy lets the callback
// store a new cancelled while it runs.
bool TradeSelectPartnerScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>,
                                                  const NodeActivityData&)
{
    if (activity != "backButtonTapped")
        return false;
    const std::function<void()> back = cancelled;
    if (back)
        back();
    return true;
}

void TradeSelectPartnerScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    auto viewer = typedNodeNamed<NodeCollectionViewer>("CollectionViewer", select_partner_detail::kScreen, true);
    // The aliasing constructor gives a pointer to the delegate part that shares ownership with the
    // screen. A fresh shared_ptr built from this would be a second owner and delete the screen
    // twice.
    if (viewer)
        viewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
}

// A single section makes the flat index equal to the position in owners. The sixteen names become
// nodes 1 to 16 in the order of PartnerCell; moving one here without the enum puts values into the
// wrong nodes.
void TradeSelectPartnerScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections,
                                                    NodeNameLists& cellNodeNames, NodeNameLists&, NodeCollectionViewer*)
{
    cellNodeNames[select_partner_detail::kCell] = {
        "UsernameLabel", "Avatar", "CardCountLabel", "TradesNumber", "IdleLabel", "CPLabel",
        "FStar1",        "FStar2", "FStar3",         "FStar4",       "FStar5",    "PStar1",
        "PStar2",        "PStar3", "PStar4",         "PStar5"};
    NodeCollectionSection section;
    section.cellType = select_partner_detail::kCell;
    section.title = "";
    section.itemCount = static_cast<int>(owners.size());
    sections.push_back(section);
}

// Reads the record anew at each call and writes defaults too, so a cell that showed another owner
// keeps none of its values. An index outside owners, or a cell with nothing beyond its root, is
// left alone.
void TradeSelectPartnerScreen::populateCellWithItem(int flatIndex, int, int, std::string, NodeVector& nodes,
                                                    NodeCollectionViewer*)
{
    using namespace select_partner_detail;
    if (nodes.size() < 2 || flatIndex < 0 || static_cast<size_t>(flatIndex) >= owners.size())
        return;
    const Owner owner = readOwner(owners[static_cast<size_t>(flatIndex)]);
    labelAt(nodes, kTrades, std::to_string(owner.tradeCount));
    if (auto idle = std::dynamic_pointer_cast<NodeTextLabel>(cellAt(nodes, kIdle))) {
        const std::string activity = getActivityStringForTime(owner.dateModified);
        idle->setText(activity);
        // The colour depends on the exact text: another wording from getActivityStringForTime
        // turns the label gray.
        idle->setColor(activity == "Active" ? KaloStyleHelper::GreenFont : KaloStyleHelper::GrayFont);
    }
    starsAt(nodes, kFairStar1, owner.tradeFairScore);
    starsAt(nodes, kPoliteStar1, owner.tradePoliteScore);
    labelAt(nodes, kUsername, owner.name);
    labelAt(nodes, kPoints, ZPMath::numberTo5Digits(owner.points));
    labelAt(nodes, kCardCount, std::to_string(owner.count));
    if (auto avatar = std::dynamic_pointer_cast<NodeWebImage>(cellAt(nodes, kAvatar)))
        avatar->swapToImage("KaloCollectableAvatars", owner.avatar);
}

// Checks the index again, since owners may have been replaced after the row was filled. The tap
// hands over a KaloOtherUser built from the record, and taking the screen away is left to the
// callback.
void TradeSelectPartnerScreen::itemWasTapped(int flatIndex, int, int, NodeCollectionViewer*)
{
    if (flatIndex < 0 || static_cast<size_t>(flatIndex) >= owners.size())
        return;
    const KaloOtherUser user =
        KaloOtherUser::fromJson(owners[static_cast<size_t>(flatIndex)], select_partner_detail::kScreen);
    // A copy, as the callback may start a new search that replaces chosen during the call.
    const std::function<void(KaloOtherUser)> pick = chosen;
    if (pick)
        pick(user);
}
