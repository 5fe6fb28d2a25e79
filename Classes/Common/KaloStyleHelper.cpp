#include "Common/KaloStyleHelper.h"

#include "Networking/ZPSynchedTimeManager.h"
#include "SceneGraph/NodeBase.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeNineSprite.h"

namespace kalo_style_detail {
// The sprite name with its first `word` replaced; false when the name has none.
bool replaceWord(std::string& sprite, const std::string& word, const std::string& replacement)
{
    const std::size_t at = sprite.find(word);
    if (at == std::string::npos)
        return false;
    sprite.replace(at, word.size(), replacement);
    return true;
}

// The sprite a background slice takes in the style, and whether the style also turns the
// slice white (a "buttonWhite_" slice greyed out).
std::string restyledSlice(std::string sprite, int style, bool& whitened)
{
    whitened = false;
    if (style == 4) {
        // One word per call: "black" first, "button_" only once it is gone.
        if (!replaceWord(sprite, "black", "white"))
            replaceWord(sprite, "button_", "buttonInactive_");
    } else if (style == 2) {
        replaceWord(sprite, "button_", "buttonInactive_");
        whitened = replaceWord(sprite, "buttonWhite_", "buttonInactive_");
    } else {
        replaceWord(sprite, "buttonInactive_", "button_");
    }
    return sprite;
}

bool isCurrencyIcon(const NodeBase& icon)
{
    const std::string sprite = icon.getSprite();
    return sprite == "coin" || sprite == "ruby";
}

// Whether the style changes no slice of a background that is still drawn by one node: then
// its slices need not become nodes of their own to be restyled.
bool drawnSlicesKeepStyle(const NodeNineSprite& background, int style)
{
    const std::shared_ptr<NodeNineSpriteMesh> mesh = background.getNineSpriteMesh();
    const std::vector<std::string>& sprites = background.getNineSprites();
    if (!mesh || sprites.size() != mesh->getParts().size())
        return false;
    bool whitened = false;
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        // The slice nodes would be made from the background's sprite names.
        if (mesh->getParts()[i].sprite != sprites[i] || restyledSlice(sprites[i], style, whitened) != sprites[i])
            return false;
    }
    return true;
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

    const std::shared_ptr<NodeNineSprite> background = button->getBackgroundNode();
    // Screens restyle every button on each load, most of them to the look they have already.
    if (!background || drawnSlicesKeepStyle(*background, style))
        return;
    for (const std::shared_ptr<NodeBase>& piece : background->getNineSpriteNodes()) {
        if (!piece)
            continue;
        bool whitened = false;
        const std::string sprite = piece->getSprite();
        std::string restyled = restyledSlice(sprite, style, whitened);
        if (whitened)
            piece->setColor(zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
        if (restyled != sprite)
            piece->setSprite(std::move(restyled));
    }
}
