/*
 * Shows a titled list of options whose rows a collection viewer pulls from this object. showPopup
 * stores the data and populateWithData makes the screen the viewer's delegate; the viewer then
 * gets the row count from getCollectionDetails and each label from populateCellWithItem. A tap
 * goes to selectCallback with its index and leaves the list open, and "backTouched" hides it.
 */
#include "Screens/ZPMultiSelectScreen.h"

#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"

ZPMultiSelectScreen::ZPMultiSelectScreen()
{
    // A fixed ID: the debug list is the same whatever the product's menu package.
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+ZPMultiSelectScreen");
    screenLayer = 57.0f;
    passesTouchesThrough = false;
    unloadOnStop = false;
    forgetOnReset = true;
    unloadHeavyResourcesOnly = true;
}

ZPMultiSelectScreen* ZPMultiSelectScreen::screen()
{
    return sharedScreen<ZPMultiSelectScreen>("ZPMultiSelectScreen");
}

void ZPMultiSelectScreen::showPopup(std::string title, std::vector<std::string> options,
                                    std::function<void(int)> selectCallback)
{
    ZPMultiSelectScreen* list = screen();
    // The members are replaced before the list is shown or filled, because the delegate methods
    // read the rows from them and not from arguments.
    list->title = std::move(title);
    list->options = std::move(options);
    list->selectCallback = std::move(selectCallback);
    if (!list->isScreenActive())
        list->showWithTransition(ZPTransitionType::LayDown);
    list->populateWithData();
}

void ZPMultiSelectScreen::populateWithData()
{
    setTextNode("HeaderText", title, true);
    std::shared_ptr<NodeCollectionViewer> viewer =
        typedNodeNamed<NodeCollectionViewer>("CollectionViewer", "ZPMultiSelectScreen populateWithData", true);
    // The delegate pointer shares ownership with the screen's own shared_ptr but points at its
    // delegate base. The screen must therefore already be owned by a shared_ptr, or
    // shared_from_this throws.
    if (viewer)
        viewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
}

void ZPMultiSelectScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections,
                                               NodeNameLists& cellNodeNames, NodeNameLists&, NodeCollectionViewer*)
{
    // One section holds all rows, so a flat index is also the position in options; an empty list
    // gives a section of zero rows.
    sections.push_back({"OptionItem", "", static_cast<int>(options.size())});
    cellNodeNames["OptionItem"] = {"OptionLabel"};
}

void ZPMultiSelectScreen::populateCellWithItem(int flatIndex, int, int, std::string, NodeVector& nodes,
                                               NodeCollectionViewer*)
{
    // A cell must bring exactly two nodes, of which the second is the label named in
    // getCollectionDetails. An index outside options leaves the cell as it is.
    if (nodes.size() != 2 || !nodes[1] || flatIndex < 0 || static_cast<size_t>(flatIndex) >= options.size())
        return;
    if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(nodes[1]))
        label->setText(options[static_cast<size_t>(flatIndex)]);
    else
        reportWrongNodeType("OptionLabel", "ZPMultiSelectScreen populateCellWithItem");
}

void ZPMultiSelectScreen::itemWasTapped(int flatIndex, int, int, NodeCollectionViewer*)
{
    if (selectCallback)
        selectCallback(flatIndex);
}

bool ZPMultiSelectScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity != "backTouched")
        return false;
    hideWithTransition(ZPTransitionType::PickUp);
    return true;
}
