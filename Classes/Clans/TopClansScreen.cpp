/*
 * Fetches the clan ranking and shows it as a list whose rows open the clan's page. The reply is
 * read into clans before the screen is shown, and the collection viewer draws from that list
 * through the delegate methods, by flat index. A row's place is its position in the list, so
 * nothing here may sort or filter it. Unloading empties the list, and showScreen fetches a new one
 * each time it is called.
 */
#include "Clans/TopClansScreen.h"

#include "Product/KaloServerCommand.h"
#include "Clans/ClanEmblemLinks.h"
#include "Clans/KaloClan.h"
#include "Clans/KaloClanManager.h"
#include "Clans/MyClanScreen.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

using nlohmann::json;

namespace top_clans_detail {
const char* const kScreen = "TopClansScreen";
const char* const kCell = "Clan";

// Positions of a cell's nodes, starting at 1. They follow the order of the names in
// getCollectionDetails, from ClanLevelIcon at 1 to OpennessLabel at 7, so both must change
// together.
enum ClanCell : size_t { kLevelIcon = 1, kEmblem, kName, kMembers, kXP, kRank, kOpenness };

std::shared_ptr<NodeBase> cellAt(const NodeVector& nodes, size_t i) { return i < nodes.size() ? nodes[i] : nullptr; }

// A cast of a null pointer gives null, so a missing node and one that is not a text label are both
// skipped without an error.
void labelAt(const NodeVector& nodes, size_t i, const std::string& text)
{
    if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(cellAt(nodes, i)))
        label->setText(text);
}
}  // namespace top_clans_detail

TopClansScreen::TopClansScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+TopClansScreen");
    screenLayer = 12.0f;
    passesTouchesThrough = true;
    unloadOnStop = true;
}

TopClansScreen* TopClansScreen::screen()
{
    return sharedScreen<TopClansScreen>(top_clans_detail::kScreen);
}

void TopClansScreen::showScreen()
{
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    KaloServerCommand::getTopClans(
        [](const json& reply) {
            // Both callbacks take the spinner down first, so it is gone whichever way the request
            // ends, even when the reply cannot be read.
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            // The ranking is taken before the showing because the viewer's row count comes from
            // clans. When takeRanking refuses the reply, the screen is neither shown nor reloaded.
            TopClansScreen* ranking = screen();
            if (!ranking->takeRanking(reply))
                return;
            if (ranking->isScreenActive()) {
                // Shown already (the chart popup below takes touches): the rows follow the new list.
                if (auto viewer = ranking->typedNodeNamed<NodeCollectionViewer>("CollectionViewer",
                                                                                top_clans_detail::kScreen, false))
                    viewer->reloadItems(true, false, true);
                return;
            }
            ranking->showWithTransition(ZPTransitionType::LayDown);
        },
        [](const json&, const std::string& failure) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPShowMessage(failure, "ERROR");
        });
}

bool TopClansScreen::takeRanking(const json& reply)
{
    // Checked up front because iterating other JSON values need not throw: null yields no elements
    // and would pass as an empty ranking, and an object would yield its member values.
    if (!reply.is_array()) {
        report("TopClansScreen: the ranking is not a list; the one shown stays");
        return false;
    }
    // Read whole first: a bad record shows nothing half-replaced.
    std::vector<std::shared_ptr<KaloClan>> read;
    read.reserve(reply.size());
    try {
        for (const json& clan : reply)
            read.push_back(std::make_shared<KaloClan>(clan));
    } catch (const json::exception& error) {
        // Reached when a KaloClan cannot be built from its record. The clans read so far are
        // dropped with the local list, so one bad record among fifty rejects the whole reply.
        report(std::string("TopClansScreen: the ranking cannot be read (") + error.what() + ")");
        return false;
    }
    // Replaces rather than appends: a second showing while shown would double every clan.
    clans = std::move(read);
    // An empty array also ends here: the list becomes empty and the screen still opens, without
    // rows.
    return true;
}

bool TopClansScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity != "backButtonTapped")
        return false;
    hideWithTransition(ZPTransitionType::PickUp);
    return true;
}

void TopClansScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    auto viewer = typedNodeNamed<NodeCollectionViewer>("CollectionViewer", top_clans_detail::kScreen, false);
    if (!viewer) {
        report("Failed to find collection viewer");
        hide();
        return;
    }
    // The pointer shares ownership with the screen's existing shared_ptr, so no second count is
    // started for the same object.
    viewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
}

void TopClansScreen::unloadAll()
{
    ZPScreen::unloadAll();
    clans.clear();
}

void TopClansScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                                          NodeNameLists&, NodeCollectionViewer*)
{
    // One name for each ClanCell value, in the same order. A name moved here without its enum
    // value would send texts and images to the wrong nodes.
    cellNodeNames[top_clans_detail::kCell] = {"ClanLevelIcon", "ClanEmblem",   "ClanNameLabel", "MembersLabel",
                                              "ClanXPLabel",   "RankLabel",    "OpennessLabel"};
    NodeCollectionSection section;
    section.cellType = top_clans_detail::kCell;
    section.itemCount = static_cast<int>(clans.size());
    sections.push_back(section);
}

void TopClansScreen::populateCellWithItem(int flatIndex, int, int, std::string, NodeVector& nodes,
                                          NodeCollectionViewer*)
{
    using namespace top_clans_detail;
    if (flatIndex < 0 || static_cast<size_t>(flatIndex) >= clans.size())
        return;
    const KaloClan& clan = *clans[static_cast<size_t>(flatIndex)];
    // The level is worked out from the clan's XP, and the image key is built from it: level 7 asks
    // for "Level7".
    if (auto icon = std::dynamic_pointer_cast<NodeWebImage>(cellAt(nodes, kLevelIcon)))
        icon->swapToImage("KaloClanLevel", "Level" + std::to_string(KaloClanManager::getLevelForXP(clan.XP).level));
    if (auto emblem = cellAt(nodes, kEmblem))
        ClanEmblemCalls::setEmblemLayers(emblem, clan.getEmblemLayers());
    labelAt(nodes, kName, clan.name + " [" + clan.tag + "]");
    labelAt(nodes, kMembers, std::to_string(clan.members) + "/" + std::to_string(kMaxMembers));
    labelAt(nodes, kXP, ZPMath::numberToCommaSeperated(static_cast<long>(clan.XP)));
    // Flat indices start at 0 and places at 1, so the first row, index 0, shows the ordinal of 1.
    labelAt(nodes, kRank, ZPMath::numberToOrdinal(flatIndex + 1));
    labelAt(nodes, kOpenness, KaloClanManager::getOpennessText(clan.openness));
}

void TopClansScreen::itemWasTapped(int flatIndex, int, int, NodeCollectionViewer*)
{
    if (flatIndex < 0 || static_cast<size_t>(flatIndex) >= clans.size())
        return;
    // Only the clan's ID is handed on; the page fetches the clan itself and does not depend on
    // this list, which unloading may clear.
    MyClanScreen::startForOtherClan(clans[static_cast<size_t>(flatIndex)]->ID);
}
