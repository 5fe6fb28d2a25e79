/*
 * Drives one shared picker from stored arguments to a single answer. ShowWithTitles writes the
 * arguments into the shared screen and shows it; didLoadAll then puts the title into the layout
 * and makes the screen the table's delegate, so the table asks back for its row count, cells and
 * texts. A tapped row or an allowed back touch reaches the callback first, and leave then slides
 * the picker away. The callback and options stay stored until the next ShowWithTitles replaces
 * them.
 */
#include "Screens/ZPOptionSelectScreen.h"

#include "Actions/ZPActionController.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/ZPProductManager.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Widgets/NodeTextLabel.h"

ZPOptionSelectScreen::ZPOptionSelectScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(ZPProductManager::sharedManager()->menuPackageType + "+ZPOptionSelectScreen");
    screenLayer = 55.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
    forgetOnReset = true;
    unloadHeavyResourcesOnly = false;
}

ZPOptionSelectScreen* ZPOptionSelectScreen::screen()
{
    return sharedScreen<ZPOptionSelectScreen>("ZPOptionSelectScreen");
}

void ZPOptionSelectScreen::ShowWithTitles(std::string title, std::vector<std::string> options,
                                          std::set<int> markedIndices, bool backAllowed,
                                          std::function<void(std::string, int)> optionCallback)
{
    // The arguments must be in place before the show, because didLoadAll reads title, options and
    // backAllowed while the layout loads.
    ZPOptionSelectScreen* picker = screen();
    picker->title = std::move(title);
    picker->options = std::move(options);
    picker->markedIndices = std::move(markedIndices);
    picker->backAllowed = backAllowed;
    picker->optionCallback = std::move(optionCallback);
    picker->showWithTransition(ZPTransitionType::QuickSlideInBottom);
}

void ZPOptionSelectScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    std::shared_ptr<NodeCustomTableView> table =
        typedNodeNamed<NodeCustomTableView>("PickerTable", "ZPOptionSelectScreen didLoadAll", true);
    if (!table)
        return;
    // The table holds its delegate weakly; this share keeps the screen's own count.
    table->setDelegate(std::shared_ptr<NodeCustomTableViewDelegate>(shared_from_this(), this));
    // Hiding the arrow is only the visible half; handleNodeActivity also refuses "backTouched"
    // while backAllowed is false.
    if (!backAllowed)
        if (std::shared_ptr<NodeBase> arrow = nodeNamed("BackArrow", true, nullptr))
            arrow->setRenderEnabled(false);
    setTextNode("HeaderText", title, true);
}

int ZPOptionSelectScreen::itemCount(std::shared_ptr<NodeCustomTableView>)
{
    return static_cast<int>(options.size());
}

void ZPOptionSelectScreen::createCell(std::shared_ptr<NodeBase> cell, std::shared_ptr<NodeCustomTableView>)
{
    createRowLabel(cell);
}

void ZPOptionSelectScreen::createRowLabel(const std::shared_ptr<NodeBase>& cell)
{
    // Parsed once, on the first call, and reused for every later row. The node name "Name" passed
    // below must match the lookup in populateCellWithItem, which replaces the sample text.
    static const nlohmann::json description = nlohmann::json::parse(R"({
        "FontSize": "35%PSH",
        "Font": "StandardNoShadow",
        "Transformation": {"Position": {"X": "50.0%PL", "Y": 0}},
        "Text": "User Name",
        "MaxLength": "90%PSW",
        "TextAlignment": 1})");
    ZPNodeFactory::createAndLoad<NodeTextLabel>("Name", cell, description);
}

void ZPOptionSelectScreen::populateCellWithItem(int index, std::shared_ptr<NodeBase> cell,
                                                std::shared_ptr<NodeCustomTableView>)
{
    if (!cell)
        return;
    // Rows alternate faintly so that long lists stay readable.
    cell->setColor(zcore::Vec4(1.0f, 1.0f, 1.0f, index % 2 == 0 ? 0.02f : 0.06f));
    auto label = std::dynamic_pointer_cast<NodeTextLabel>(cell->getFirstDescendantMatching("", "", "", "Name", "", ""));
    // The negative test comes before the cast, since -1 as size_t would become a huge number.
    if (!label || index < 0 || static_cast<size_t>(index) >= options.size())
        return;
    // Uppercasing works on a copy, so a row for "Red" reads "RED" while the callback still
    // receives "Red".
    std::string text = options[static_cast<size_t>(index)];
    ZPString::toUppercase(text);
    label->setText(text);
    label->setColor(zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
}

void ZPOptionSelectScreen::itemWasTapped(int index, std::shared_ptr<NodeCustomTableView>)
{
    // An index outside the options is reported and leaves the picker open, with no callback.
    if (index < 0 || static_cast<size_t>(index) >= options.size()) {
        report("ZPOptionSelectScreen itemWasTapped: no option (" + std::to_string(index) + ")");
        return;
    }
    if (optionCallback)
        optionCallback(options[static_cast<size_t>(index)], index);
    leave();
}

bool ZPOptionSelectScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity == "backTouched") {
        if (!backAllowed)
            return false;
        // Rows are numbered from 0, so -1 can't be mistaken for a chosen option.
        if (optionCallback)
            optionCallback(backText, -1);
        leave();
        return true;
    }
    // Closes at once, without the callback or the way out that leave takes.
    if (activity == "removeSelf") {
        hide();
        return true;
    }
    return false;
}

void ZPOptionSelectScreen::leave()
{
    // The stored action needs both an action controller and a root node; without them it is
    // skipped, but the picker is still hidden below.
    if (nodeController) {
        std::shared_ptr<ZPActionController> actions = nodeController->getActionController();
        std::shared_ptr<NodeRoot> root = nodeController->getRootNode();
        if (actions && root)
            actions->runAction(nlohmann::json(ZPProductManager::sharedManager()->menuPackageType +
                                              "+ZPOptionSelectScreen+TransitionOut"),
                               std::shared_ptr<NodeBase>(root), "", 0.0f, false);
    }
    hideWithTransition(ZPTransitionType::QuickSlideOutTop);
}
