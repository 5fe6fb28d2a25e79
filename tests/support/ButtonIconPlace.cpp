#include "ButtonIconPlace.h"

#include "Widgets/NodeButton.h"
#include "Widgets/NodeTextLabel.h"

namespace zptest {

namespace {
std::string boxText(const zcore::Rect& r)
{
    return std::to_string(r.origin.x) + "," + std::to_string(r.origin.y) + " " + std::to_string(r.size.width) + "x" +
           std::to_string(r.size.height);
}
}  // namespace

std::string iconBesideTextFault(const NodeButton& button, const NodeBase& drawnIcon)
{
    if (!button.getTextNode())
        return "the button has no text";
    const zcore::Size face = button.getSpriteSize();
    const zcore::Vec3 middle = button.getTransformation().getRawPosition();
    const zcore::Rect faceBox(middle.x - face.width / 2.0f, middle.y - face.height / 2.0f, face.width, face.height);
    const zcore::Rect icon = drawnIcon.getRenderBoundingRect();
    const zcore::Rect text = button.getTextNode()->getRenderBoundingRect();
    const std::string boxes = ": icon " + boxText(icon) + ", text " + boxText(text) + ", button " + boxText(faceBox);
    // Half a unit of rounding either way.
    const float slack = 0.5f;
    if (icon.size.height < 0.4f * face.height)
        return "the icon is too small" + boxes;
    if (icon.origin.x < faceBox.origin.x - slack || icon.origin.y < faceBox.origin.y - slack ||
        icon.origin.x + icon.size.width > faceBox.origin.x + face.width + slack ||
        icon.origin.y + icon.size.height > faceBox.origin.y + face.height + slack)
        return "the icon is not inside the button" + boxes;
    // The engine's alignment lets an icon touch the text box by a unit or two (its side
    // bearing, not ink); an icon over the digits reaches far into it.
    if (icon.origin.x + icon.size.width > text.origin.x + 2.0f)
        return "the icon is drawn over the text" + boxes;
    return "";
}

}  // namespace zptest
