/*
 * Draws a ranked list of players from one server reply, with a Style choosing the cell nodes, the
 * number's key and format, and whether a tap hides the board. requestAndShow stores the reply in
 * players before showing the screen, because the viewer's callbacks take their row count and rows
 * from it. Array order is the ranking: nothing here sorts, and a row's place is its index plus
 * one. Rows are checked as they are drawn or tapped, not on arrival.
 */
#include "Profile/LeaderboardScreen.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "Profile/KaloPlayerListRows.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

using nlohmann::json;

namespace leaderboard_detail {

const char* const kCell = "Friend";

// A whole number that fits 32 bits, or false.
bool intMember(const json& element, const std::string& key, long& value)
{
    if (!element.is_object())
        return false;
    const auto found = element.find(key);
    if (found == element.end() || !found->is_number_integer())
        return false;
    // 2147483647 passes and 2147483648 is refused; a floating-point value, even 3.0, has already
    // failed the integer test. On false, value is left as it was.
    const std::int64_t number = found->get<std::int64_t>();
    if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max())
        return false;
    value = static_cast<long>(number);
    return true;
}

// Null past the end, and casting null gives null, so callers skip a node the cell lacks.
std::shared_ptr<NodeBase> cellNode(const NodeVector& nodes, size_t i) { return i < nodes.size() ? nodes[i] : nullptr; }

}  // namespace leaderboard_detail

LeaderboardScreen::LeaderboardScreen(Style rowStyle) : style(std::move(rowStyle))
{
    passesTouchesThrough = false;
    unloadOnStop = true;
}

LeaderboardScreen::~LeaderboardScreen() = default;

void LeaderboardScreen::requestAndShow(
    LeaderboardScreen* board,
    const std::function<void(std::function<void(const json&)>, std::function<void(const json&, const std::string&)>)>&
        send)
{
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    // The board is registered for the process, so the callbacks may hold it.
    send(
        [board](const json& response) {
            board->players = response;
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            board->showWithTransition(ZPTransitionType::LayDown);
        },
        [](const json&, const std::string& failure) {
            // On failure players keeps what it held before and the board isn't shown.
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPShowMessage(failure, "Error");
        });
}

bool LeaderboardScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity != "backButtonTapped")
        return false;
    hideWithTransition(ZPTransitionType::PickUp);
    return true;
}

void LeaderboardScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    // The aliasing pointer shares ownership with the screen but points at its delegate base, the
    // type the viewer takes.
    if (auto viewer = std::dynamic_pointer_cast<NodeCollectionViewer>(nodeNamed("CollectionViewer", true, nullptr)))
        viewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
}

void LeaderboardScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections,
                                             NodeNameLists& cellNodeNames, NodeNameLists&, NodeCollectionViewer*)
{
    cellNodeNames[leaderboard_detail::kCell] = style.cellNodes;
    NodeCollectionSection section;
    section.cellType = leaderboard_detail::kCell;
    section.itemCount = KaloPlayerListRows::sizeOf(players);
    sections.push_back(section);
}

void LeaderboardScreen::populateCellWithItem(int flatIndex, int, int, std::string, NodeVector& nodes,
                                             NodeCollectionViewer*)
{
    using namespace leaderboard_detail;
    // sizeOf also counts an object's members, so the array test is needed before indexing by
    // position.
    if (flatIndex < 0 || flatIndex >= KaloPlayerListRows::sizeOf(players) || !players.is_array()) {
        report("Index out of range");
        return;
    }
    if (nodes.size() < 2)
        return;
    // Name i sits at nodes[i + 1], so the list's size is the index of its last name: with four
    // names the place goes to nodes[4].
    const size_t placeAt = style.cellNodes.size();
    if (auto place = std::dynamic_pointer_cast<NodeTextLabel>(cellNode(nodes, placeAt)))
        place->setText(style.placePrefix + ZPMath::numberToOrdinal(flatIndex + 1));
    // Rows come from the server: a member missing or of another type leaves the row's texts.
    const json& player = players[static_cast<size_t>(flatIndex)];
    const std::string* name = KaloPlayerListRows::textMember(player, "name");
    const std::string* avatar = KaloPlayerListRows::textMember(player, "avatar");
    long number = 0;
    // All three are read before any is written, so a row is filled from one complete summary or,
    // apart from its place, left alone.
    if (!name || !avatar || !intMember(player, style.numberKey, number))
        return;
    if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(cellNode(nodes, 2)))
        label->setText(*name);
    if (auto image = std::dynamic_pointer_cast<NodeWebImage>(cellNode(nodes, 1)))
        image->swapToImage("KaloCollectableAvatars", *avatar);
    if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(cellNode(nodes, 3)))
        label->setText(style.commas ? ZPMath::numberToCommaSeperated(number) : std::to_string(number));
}

void LeaderboardScreen::itemWasTapped(int flatIndex, int, int, NodeCollectionViewer*)
{
    // Comes before the index check, so with tapHides set a tap closes the board even when there is
    // no profile to open.
    if (style.tapHides)
        hideWithTransition(ZPTransitionType::PickUp);
    if (flatIndex < 0 || flatIndex >= KaloPlayerListRows::sizeOf(players) || !players.is_array())
        return;
    const json& player = players[static_cast<size_t>(flatIndex)];
    if (const std::string* user = KaloPlayerListRows::textMember(player, style.userKey))
        KaloPlayerListRows::openProfile(*user);
}
