#include "Common/KaloStyleHelper.h"

#include "Networking/ZPSynchedTimeManager.h"
#include "SceneGraph/NodeBase.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeNineSprite.h"

namespace kalo_style_detail {
// Replaces the first `word` of the node's sprite name; false when the name has none.
bool renameSpriteWord(NodeBase& piece, const std::string& word, const std::string& replacement)
{
    std::string sprite = piece.getSprite();
    const std::size_t at = sprite.find(word);
    if (at == std::string::npos)
        return false;
    sprite.replace(at, word.size(), replacement);
    piece.setSprite(sprite);
    return true;
}

bool isCurrencyIcon(const NodeBase& icon)
{
    const std::string sprite = icon.getSprite();
    return sprite == "coin" || sprite == "ruby";
}

std::vector<std::shared_ptr<NodeBase>> backgroundPieces(const NodeButton& button)
{
    if (std::shared_ptr<NodeNineSprite> background = button.getBackgroundNode())
        return background->getNineSpriteNodes();
    return {};
}
} // namespace kalo_style_detail

void setStarsToRating(std::vector<std::shared_ptr<NodeBase>>& stars, int rating)
{
    if (stars.size() != 5) {
        NodeBase::report("Put in stars array without 5 items in setStarsToRating");
        return;
    }
    for (int k = 0; k < 5; ++k) {
        NodeBase* star = stars[static_cast<std::size_t>(k)].get();
        if (!star)
            continue;
        if (2 * k + 1 < rating)
            star->setSprite("star");
        else if (2 * k < rating)
            star->setSprite("starHalf");
        else
            star->setSprite("starOutline");
    }
}

std::string getActivityStringForTime(double lastActiveMs)
{
    const double hours =
        (ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() * 1000.0 - lastActiveMs) / 3600000.0;
    if (hours < 12.0)
        return "Active";
    if (hours < 24.0)
        return "Idle " + std::to_string(static_cast<int>(hours)) + " Hours";
    const double days = hours / 24.0;
    if (days < 5.0)
        return "Idle " + std::to_string(static_cast<int>(days)) + " Days";
    return "Idle 4+ Days";
}

void setButtonStyle(std::shared_ptr<NodeButton> button, int style)
{
    using namespace kalo_style_detail;
    if (!button)
        return;
    const std::vector<std::shared_ptr<NodeBase>> texts = button->getAllDescendantsMatching("NodeTextLabel", "", "", "", "", "");
    const std::shared_ptr<NodeBase> icon = button->getIconNode();
    const std::vector<std::shared_ptr<NodeBase>> pieces = backgroundPieces(*button);
    const bool greyed = style == 2 || style == 4;

    zcore::Vec4 textColor = KaloStyleHelper::ButtonTextColor;
    if (greyed)
        textColor = KaloStyleHelper::ButtonDisabledColor;
    else if (style == 1)
        textColor = KaloStyleHelper::RedFont;
    for (const std::shared_ptr<NodeBase>& text : texts)
        text->setColor(textColor);

    if (icon) {
        if (greyed)
            icon->setColor(isCurrencyIcon(*icon) ? zcore::Vec4(1.0f, 1.0f, 1.0f, 0.5f) : KaloStyleHelper::ButtonDisabledColor);
        else
            icon->setColor(isCurrencyIcon(*icon) ? KaloStyleHelper::ButtonTextColor : KaloStyleHelper::ButtonIconColor);
    }

    for (const std::shared_ptr<NodeBase>& piece : pieces) {
        if (!piece)
            continue;
        if (style == 4) {
            // One word per piece and call: "black" first, "button_" only once it is gone.
            if (!renameSpriteWord(*piece, "black", "white"))
                renameSpriteWord(*piece, "button_", "buttonInactive_");
        } else if (style == 2) {
            renameSpriteWord(*piece, "button_", "buttonInactive_");
        } else {
            renameSpriteWord(*piece, "buttonInactive_", "button_");
        }
    }
    if (style == 2) {
        for (const std::shared_ptr<NodeBase>& piece : pieces) {
            if (piece && piece->getSprite().find("buttonWhite_") != std::string::npos) {
                piece->setColor(zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
                renameSpriteWord(*piece, "buttonWhite_", "buttonInactive_");
            }
        }
    }
}
