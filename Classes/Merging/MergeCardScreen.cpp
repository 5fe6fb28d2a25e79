/*
 * Loads the merge groups from the store into a sorted list and serves that list to a collection
 * viewer cell by cell. didLoadAll fills mergeGroups and then makes the screen the viewer's
 * delegate; from there the viewer asks for the number of cells, has each one filled and reports
 * taps. All three paths use the flat index as a position in mergeGroups, so the order must not
 * change between filling and tapping. A tap leaves through the slot in links(), which keeps this
 * code free of a direct call to the group screen.
 */
#include "Merging/MergeCardScreen.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "Common/KaloConstants.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/ZPMessages.h"
#include "Merging/KaloMergeRules.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"
#include "Widgets/NodeWebImage.h"

namespace merge_card_screen_detail {

const char* const kScreenName = "MergeCardScreen";
const char* const kCellType = "Set";
// Far enough right to take the badge out of view.
constexpr float kHiddenMergeBadgeX = 10000.0f;
constexpr std::size_t kPreviewCount = 3;

// Positions in the node list handed to populateCellWithItem. They start at 1 because entry 0 is
// not one of the names getCollectionDetails asks for; the rest must follow the order of those
// names.
enum SetCell : std::size_t { kSetName = 1, kSetDescription, kMergeBadge, kMergeBadgeText, kFirstPreview };

// A whole number of the store ("10", or "10.000000" as server numbers arrive); 0 otherwise.
float priorityOf(const std::string& text)
{
    try {
        // stol stops at the first character that is not a digit, so "10.000000" gives 10. Empty
        // text, text without a leading number and a value too large for long throw, and all end in
        // the 0 below.
        return static_cast<float>(std::stol(text));
    } catch (const std::exception&) {
        ZPLogMessage("MergeCardScreen didLoadAll: the priority is not a number (" + text + "); 0 is used");
        return 0.0f;
    }
}

}  // namespace merge_card_screen_detail

MergeCardScreen::MergeCardScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo(kLayout);
    screenLayer = 10.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
}

MergeCardScreen::~MergeCardScreen() = default;

MergeCardScreen* MergeCardScreen::screen()
{
    return sharedScreen<MergeCardScreen>(merge_card_screen_detail::kScreenName);
}

MergeCardLinks& MergeCardScreen::links()
{
    // One set of slots for the process, made at the first call. It is handed out by reference, so
    // what the setup assigns is what itemWasTapped reads.
    static MergeCardLinks slots;
    return slots;
}

bool MergeCardScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity != "backButtonTapped")
        return false;
    hideWithTransition(ZPTransitionType::PickUp);
    return true;
}

void MergeCardScreen::didLoadAll()
{
    using namespace merge_card_screen_detail;
    ZPScreen::didLoadAll();
    // The same screen object is loaded again at later showings; without the clear the groups would
    // be listed twice.
    mergeGroups.clear();
    for (const ZPRow& row : ZPZephrinObjectManager::sharedManager()->getPackagesForType(KaloTables::KaloMergeGroup)) {
        if (!row.isUsable() || row["key"] == "Default")
            continue;
        MergeGroupRecord group;
        group.key = row.primaryKey();
        group.name = row["name"];
        group.description = row["description"];
        group.priority = priorityOf(row["priority"]);
        const nlohmann::json cards = ZPJSON::parseOutside(row["cards"]);
        // The type of each entry is checked before any is read, since get<std::string>() throws on
        // a non-string. One wrong entry drops the whole group, while an empty array passes and
        // gives a group without previews.
        bool texts = cards.is_array();
        for (std::size_t i = 0; texts && i < cards.size(); ++i)
            texts = cards[i].is_string();
        if (!texts) {
            report("Failed to parse card images JSON");
            continue;
        }
        for (const nlohmann::json& card : cards)
            group.cards.push_back(card.get<std::string>());
        mergeGroups.push_back(std::move(group));
    }
    // Descending: priorities 5, 20, 10 are listed as 20, 10, 5. Groups of equal priority have no
    // guaranteed order among themselves.
    std::sort(mergeGroups.begin(), mergeGroups.end(),
              [](const MergeGroupRecord& a, const MergeGroupRecord& b) { return a.priority > b.priority; });
    // Done last, so that whatever the viewer asks through the delegate meets the finished, sorted
    // list. The pointer shares ownership with the screen but points at its delegate base.
    if (auto viewer = typedNodeNamed<NodeCollectionViewer>("CollectionViewer", kScreenName, true))
        viewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
}

void MergeCardScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                                           NodeNameLists&, NodeCollectionViewer*)
{
    using namespace merge_card_screen_detail;
    NodeCollectionSection section;
    section.cellType = kCellType;
    section.itemCount = static_cast<int>(mergeGroups.size());
    sections.push_back(section);
    // Seven names for the one cell type, in the order of SetCell from kSetName on.
    cellNodeNames[kCellType] = {"SetName",      "SetDescription", "MergeBadge",  "MergeBadgeText",
                                "CardPreview1", "CardPreview2",   "CardPreview3"};
}

void MergeCardScreen::populateCellWithItem(int flatIndex, int, int, std::string, NodeVector& nodes,
                                           NodeCollectionViewer*)
{
    using namespace merge_card_screen_detail;
    // The size must be 5 + 3 = 8, entry 0 and the seven named nodes, because the fixed positions
    // below are read without further range checks. A cell that does not fit is left as it is.
    if (flatIndex < 0 || static_cast<std::size_t>(flatIndex) >= mergeGroups.size() ||
        nodes.size() != kFirstPreview + kPreviewCount)
        return;
    const MergeGroupRecord& group = mergeGroups[static_cast<std::size_t>(flatIndex)];
    if (auto name = std::dynamic_pointer_cast<NodeTextLabel>(nodes[kSetName]))
        name->setText(group.name);
    if (auto description = std::dynamic_pointer_cast<NodeTextMultiLine>(nodes[kSetDescription]))
        description->setText(group.description);
    // Counted at fill time: a cell scrolled into view shows the merges possible then.
    const int merges = countMergesForGroup(group.key, true, true);
    // Written for both outcomes, so a cell that showed another group before does not keep that
    // group's badge position.
    if (nodes[kMergeBadge])
        nodes[kMergeBadge]->getTransformation().offset.x = merges != 0 ? 0.0f : kHiddenMergeBadgeX;
    if (merges != 0)
        if (auto text = std::dynamic_pointer_cast<NodeTextLabel>(nodes[kMergeBadgeText]))
            text->setText(std::to_string(merges));
    // A group with two cards fills k = 0 and 1 and turns rendering off for k = 2. The flag is set
    // either way, so a preview hidden earlier comes back when the cell is refilled.
    for (std::size_t k = 0; k < kPreviewCount; ++k) {
        auto preview = std::dynamic_pointer_cast<NodeWebImage>(nodes[kFirstPreview + k]);
        if (!preview)
            continue;
        const bool shown = k < group.cards.size();
        preview->setRenderEnabled(shown);
        if (shown)
            preview->swapToImage(KaloTables::KaloCollectableCards, group.cards[k]);
    }
}

void MergeCardScreen::itemWasTapped(int flatIndex, int, int, NodeCollectionViewer*)
{
    if (flatIndex < 0 || static_cast<std::size_t>(flatIndex) >= mergeGroups.size())
        return;
    const std::string& key = mergeGroups[static_cast<std::size_t>(flatIndex)].key;
    // Calling an empty std::function would throw, so a slot that was not filled ends here with a
    // log line.
    if (!links().downloadAndShowMergeGroup) {
        ZPLogMessage("MergeCardScreen: no link is installed for the merge group screen; group " + key +
                     " is not opened.");
        return;
    }
    // With false the group screen appears once its package is ready. The key is a reference into
    // mergeGroups; MergeGroupScreen::downloadAndShow copies it for its later callback.
    links().downloadAndShowMergeGroup(key, false);
}
