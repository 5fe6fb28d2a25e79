/*
 * Splits the reticle rows of the object store into three lists and serves them to a collection
 * viewer as its delegate. didLoadAll rebuilds the lists and only then hands the screen to the
 * viewer, whose questions about sections, cells and taps arrive through the delegate methods.
 * These find their list through sectionList, so a section number has to mean the same list
 * throughout. The node name lists and populateCellWithItem likewise have to agree on the order of
 * a cell's widgets.
 */
#include "Range/ReticleSelectScreen.h"

#include <algorithm>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "Product/ZPProductUserManager.h"
#include "Common/KaloConstants.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPObjectStoreText.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Range/TargetRangePrepScreen.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPTutorialManager.h"
#include "Store/ReticleConfirmPurchaseScreen.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeWebImage.h"

namespace reticle_select_detail {

// populateCellWithItem reads these nodes by position, one place later than here because the cell's
// first node precedes them: the image is nodes[1], the title nodes[2]. Reordering or adding a name
// means changing the indexes and the expected count there.
const std::vector<std::string> kOwnedCellNodes = {"ReticleImage", "ReticleTitle"};
const std::vector<std::string> kUnownedCellNodes = {"ReticleStoreImage", "ReticleTitle", "BuyReticleButton"};

}  // namespace reticle_select_detail

ReticleSelectScreen::ReticleSelectScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(kLayoutName);
    screenLayer = 52.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
}

ReticleSelectScreen::~ReticleSelectScreen() = default;

ReticleSelectScreen* ReticleSelectScreen::screen() { return sharedScreen<ReticleSelectScreen>(kScreenName); }

long ReticleSelectScreen::priceOf(const ZPRow& reticle)
{
    // strtol gives 0 for a text without a number, where a throwing conversion would end the load.
    return std::strtol(reticle["price"].c_str(), nullptr, 10);
}

// Only appends, so the caller empties the lists first. A usable row lands in exactly one list, and
// the first test that holds decides.
void ReticleSelectScreen::buildReticleLists()
{
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    for (const ZPRow& row : store->getPackagesForType(KaloTables::KaloReticle)) {
        if (!row.isUsable())
            continue;
        // Free wins over any price: isFree "1" with price "250" counts as owned, without a lookup.
        // Otherwise key "Bullseye" is looked up as "KaloReticle+Bullseye" among the owned items.
        // An unowned row priced "0" or "abc" falls through to the others.
        if (row["isFree"] == "1" || store->getPackageForType(KaloTables::KaloOwnedItems, "KaloReticle+" + row["key"]).exists)
            ownedReticles.push_back(row);
        else if (priceOf(row) > 0)
            forSaleReticles.push_back(row);
        else
            otherReticles.push_back(row);
    }
    // Compares bytes, so case matters: "alpha" comes before "Zebra" in this descending order.
    std::sort(ownedReticles.begin(), ownedReticles.end(),
              [](const ZPRow& a, const ZPRow& b) { return a["name"] > b["name"]; });
    // Compares numbers, not text, which would put "90" ahead of "1000". Equal prices come in no
    // fixed order. The third list keeps the store's order.
    std::sort(forSaleReticles.begin(), forSaleReticles.end(),
              [](const ZPRow& a, const ZPRow& b) { return priceOf(a) > priceOf(b); });
}

void ReticleSelectScreen::didLoadAll()
{
    ZPTutorialManager::sharedManager()->reachedTrigger("ReticleOpened");
    // The screen outlives each opening, so without these clears a second load would show its
    // reticles twice.
    otherReticles.clear();
    ownedReticles.clear();
    forSaleReticles.clear();
    const ZPProductUserManager* user = ZPProductUserManager::sharedManager();
    setTextNode("CoinsValue", user->goldCoins, true);
    setTextNode("RubiesValue", user->rubies, true);
    buildReticleLists();
    // The pointer shares the screen's own reference count while pointing at its delegate base. A
    // shared_ptr made from this alone would start a second count and delete the screen twice.
    // Without a viewer the rest of the load still runs.
    if (const auto viewer = typedNodeNamed<NodeCollectionViewer>("CollectionViewer", kScreenName, true))
        viewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
    ZPScreen::didLoadAll();
}

void ReticleSelectScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections,
                                               NodeNameLists& cellNodeNames, NodeNameLists&, NodeCollectionViewer*)
{
    cellNodeNames["Owned"] = reticle_select_detail::kOwnedCellNodes;
    cellNodeNames["Unowned"] = reticle_select_detail::kUnownedCellNodes;
    sections.clear();
    // The index here is the section number that sectionList maps to a list. The third kind borrows
    // the "Owned" cell because it needs a picture and a title but no buy button.
    const std::pair<const char*, const char*> kinds[] = {{"Owned", "OWNED"}, {"Unowned", "FOR SALE"}, {"Owned", "OTHER RETICLES"}};
    for (int s = 0; s < 3; ++s) {
        NodeCollectionSection section;
        section.cellType = kinds[s].first;
        section.title = kinds[s].second;
        // The result is used unchecked, so each index of this loop needs its case in sectionList.
        // An empty list still gets its section, with a count of 0.
        section.itemCount = static_cast<int>(sectionList(s)->size());
        sections.push_back(section);
    }
}

// Points into the screen's own lists, whose rows are replaced by the next load. Callers that take
// a section number from the viewer check for null.
const std::vector<ZPRow>* ReticleSelectScreen::sectionList(int section) const
{
    switch (section) {
    case 0:
        return &ownedReticles;
    case 1:
        return &forSaleReticles;
    case 2:
        return &otherReticles;
    default:
        return nullptr;
    }
}

void ReticleSelectScreen::populateCellWithItem(int, int section, int indexInSection, std::string, NodeVector& nodes,
                                               NodeCollectionViewer*)
{
    const std::vector<ZPRow>* list = sectionList(section);
    // Unsigned, so a negative index is out of range too.
    if (!list || static_cast<std::size_t>(indexInSection) >= list->size())
        return;
    const ZPRow& row = (*list)[static_cast<std::size_t>(indexInSection)];
    // The first node plus the names listed for the cell: 1 + 3 for sale, 1 + 2 otherwise. A cell
    // of another size is left untouched, which also keeps the fixed indexes below in range.
    const std::size_t expected = section == 1 ? 4 : 3;
    if (nodes.size() != expected)
        return;
    if (const auto image = std::dynamic_pointer_cast<NodeWebImage>(nodes[1]))
        image->swapToImage(KaloTables::KaloReticle, row["key"]);
    if (const auto title = std::dynamic_pointer_cast<NodeTextLabel>(nodes[2]))
        title->setText(row["name"]);
    if (section == 1)
        if (const auto buy = std::dynamic_pointer_cast<NodeButton>(nodes[3]))
            buy->setText(row["price"]);
}

void ReticleSelectScreen::itemWasTapped(int, int section, int indexInSection, NodeCollectionViewer*)
{
    const std::vector<ZPRow>* list = sectionList(section);
    if (!list || static_cast<std::size_t>(indexInSection) >= list->size())
        return;
    const ZPRow& row = (*list)[static_cast<std::size_t>(indexInSection)];
    if (section == 0) {
        TargetRangePrepScreen::setActiveReticle(row["key"]);
        // Closes even when the lobby refused the key.
        hideWithTransition(ZPTransitionType::PickUp);
    } else if (section == 1) {
        ReticleConfirmPurchaseScreen::showScreenForReticleKey(row["key"]);
    } else {
        // A lone "." in the row stands for the general sentence; other text is shown as it is. The
        // picker stays open.
        const std::string& howToGet = ZPObjectStoreText::textOrEmpty(row, "howToGet");
        ZPFadingTextPopup::showText(howToGet == "." ? std::string("You have not collected this Reticle") : howToGet);
    }
}

void ReticleSelectScreen::createCell(NodeVector& nodes, std::string, NodeCollectionViewer*)
{
    if (nodes.empty() || !nodes.front())
        return;
    // The new picture takes its resource specification, sprite map and cluster from this node.
    const std::shared_ptr<NodeBase>& root = nodes.front();
    nlohmann::json description = {{"ItemPreview", "KaloReticle+Bullseye"},
                                  {"UseItemSize", true},
                                  {"PlaceHolderBaseResource", "AvatarBack.png"},
                                  {"PlaceHolderShader", "Basic"}};
    description["Transformation"]["Scale"]["X"] = "11.5%SW";
    description["Transformation"]["Scale"]["Y"] = "11.5%SW";
    const std::shared_ptr<NodeBase> image =
        ZPNodeFactory::sharedManager()->createNode("WebImage", description, "Image", root->getBaseResourceSpecification(),
                                                   root->getSpriteMapResourceID(), root->getClusterID(), root);
    // Nothing is appended when the factory makes no node, so the list gains no null entry.
    if (!image)
        return;
    image->onClusterLoaded();
    nodes.push_back(image);
}

// Returns true only for the back button; any other activity is reported as not handled and changes
// nothing.
bool ReticleSelectScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity != "backButtonTapped")
        return false;
    hideWithTransition(ZPTransitionType::PickUp);
    return true;
}
