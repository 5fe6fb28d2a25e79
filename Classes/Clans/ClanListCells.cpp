#include "Clans/ClanListCells.h"

#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "SceneGraph/NodeTouch.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeTextLabel.h"

void ClanListCells::setLabel(const NodeVector& nodes, size_t i, const std::string& text)
{
    if (auto label = at<NodeTextLabel>(nodes, i))
        label->setText(text);
}

void ClanListCells::setActivity(const NodeVector& nodes, size_t i, const std::string& activity)
{
    if (auto button = at<NodeButton>(nodes, i))
        button->setGenerateActivity(activity);
    else if (auto touch = at<NodeTouch>(nodes, i))
        touch->setGenerateActivity(activity);
}

void ClanListCells::reportFault(const std::string& text)
{
    ZPLogMessage(text);
    ZPAlertMessage(text);
}

std::string ClanListCells::upperCased(std::string text)
{
    ZPString::toUppercase(text);
    return text;
}
