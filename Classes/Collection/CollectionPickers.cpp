/*
 * Colours a list row by its index and selection, and starts a named action on a controller's root
 * node; both functions check for missing objects and then do less or nothing.
 */
#include "Collection/CollectionPickers.h"

#include "Actions/ZPActionController.h"
#include "Foundation/ZPString.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "Widgets/NodeTextLabel.h"

namespace collection_pickers {

void paintRow(const std::shared_ptr<NodeBase>& cell, int index, bool selected, const std::string& text)
{
    if (!cell)
        return;
    // Rows alternate faintly so that long lists stay readable.
    const float alpha = selected ? 0.5f : (index % 2 == 0 ? 0.02f : 0.06f);
    cell->setColor(zcore::Vec4(1.0f, 1.0f, 1.0f, alpha));
    auto label = std::dynamic_pointer_cast<NodeTextLabel>(cell->getFirstDescendantMatching("", "", "", "Name", "", ""));
    if (!label)
        return;
    // toUppercase changes its argument in place, so the caller's text is copied first.
    std::string upper = text;
    ZPString::toUppercase(upper);
    label->setText(upper);
    label->setColor(selected ? zcore::Vec4(1.0f, 0.6f, 0.6f, 1.0f) : zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
}

std::shared_ptr<ZPAction> runRootAction(const std::shared_ptr<ZPNodeController>& controller, const char* action)
{
    if (!controller)
        return nullptr;
    std::shared_ptr<ZPActionController> actions = controller->getActionController();
    std::shared_ptr<NodeRoot> root = controller->getRootNode();
    if (!actions || !root)
        return nullptr;
    return actions->runAction(nlohmann::json(action), std::weak_ptr<NodeBase>(root), "", 0.0f, false);
}

} // namespace collection_pickers
