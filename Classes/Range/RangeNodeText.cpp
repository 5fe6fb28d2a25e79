/*
 * Sets a label's text through a checked cast, which also absorbs null.
 */
#include "Range/RangeNodeText.h"

#include "Widgets/NodeTextLabel.h"

void RangeNodeText::setText(const std::shared_ptr<NodeBase>& node, const std::string& text)
{
    if (const auto label = std::dynamic_pointer_cast<NodeTextLabel>(node))
        label->setText(text);
}
