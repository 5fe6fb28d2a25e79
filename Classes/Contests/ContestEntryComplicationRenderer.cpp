/*
 * Adds the contest controls to a carousel overlay: medal, copy, report, icon, corner graphic,
 * favourite, voting and store button. install makes the contest carousel build this renderer, and
 * createComplicationBlocks then runs one create method per control. Each of these builds its nodes
 * once and returns a closure that is called with an entry and its offset. The closure hides the
 * nodes when the offset equals the hidden value; otherwise it reads the entry's data and sets
 * sprite, colour and movement. Closures own their nodes and a copy of the hidden offset, and do
 * not refer back to the renderer.
 */
#include "Contests/ContestEntryComplicationRenderer.h"

#include <nlohmann/json.hpp>

#include "Actions/ZPInterpolate.h"
#include "Product/ZPProductUserManager.h"
#include "Contests/NodeContestEntryCarousel.h"
#include "Platform/ZPProductManager.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Widgets/CarouselItem.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeTextLabel.h"

using nlohmann::json;

namespace contest_entry_renderer_detail {

const zcore::Vec4 kRed(0.69f, 0.137f, 0.137f, 1.0f);

// The block's member of the entry's data, or null when the entry does not name the block.
const json* blockData(const std::shared_ptr<CarouselItem>& entry, const char* block)
{
    if (!entry || !entry->data.is_object())
        return nullptr;
    // The returned pointer looks into the entry's own data, so it may be used only while the entry
    // lives and its data is unchanged. The closures use it within a single call.
    const auto found = entry->data.find(block);
    return found == entry->data.end() ? nullptr : &*found;
}

const json* memberOf(const json* data, const char* member)
{
    // Null passes through here and through integerOf and textOf, so the lookups can be nested
    // without a check at each step.
    if (!data || !data->is_object())
        return nullptr;
    const auto found = data->find(member);
    return found == data->end() ? nullptr : &*found;
}

// Numbers are cut to integers and booleans count 0 or 1; anything else is absent.
bool integerOf(const json* value, int& out)
{
    // On false out keeps the caller's value, which is how defaults work: set it first, then ignore
    // the result. 2.9 gives 2, -1.5 gives -1, true gives 1, and the text "3" is refused.
    if (!value)
        return false;
    if (value->is_boolean()) {
        out = value->get<bool>() ? 1 : 0;
        return true;
    }
    if (!value->is_number())
        return false;
    out = value->is_number_float() ? static_cast<int>(value->get<double>()) : value->get<int>();
    return true;
}

std::string textOf(const json* value)
{
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

float alphaFor(float offset)
{
    // Opacity runs against the normalized offset: 0 gives fully opaque, 1 gives fully transparent.
    return 1.0f - ComplicationRenderer::GetNormalizedOffsetWithInput(offset, 0.3f, 0.3f);
}

float motionFor(float offset, float low)
{
    // The size of the movement is eased first and the direction multiplied in afterwards, so the
    // easing works on the normalized value without its sign. low goes straight to the
    // normalization and is the one setting in which the controls' movements differ.
    return ZPInterpolate::GetInterpolatedValue(ComplicationRenderer::GetNormalizedOffsetWithInput(offset, low, 0.0f),
                                               IN_SFUp) *
           ComplicationRenderer::GetSignForOffset(offset);
}

void slide(NodeBase& node, float offset, float low)
{
    // The offset is assigned and not added up, so repeated calls do not drift and m = 0 puts the
    // node back in place. m = 0.5 gives (-125, -62.5, 112.5), and m = -0.5 the same with all signs
    // turned.
    const float m = motionFor(offset, low);
    node.getTransformation().offset = zcore::Vec3(-250.0f * m, -125.0f * m, 225.0f * m);
}

void lift(NodeBase& node, float offset, float low)
{
    // Moves along Z alone, by 100 at full motion, for the controls that stay put on the screen
    // plane: report button, icon and corner graphic.
    node.getTransformation().offset = zcore::Vec3(0.0f, 0.0f, 100.0f * motionFor(offset, low));
}

zcore::Vec4 withAlpha(zcore::Vec4 colour, float alpha)
{
    // colour is a copy, so the shared kRed keeps its own alpha.
    colour.w = alpha;
    return colour;
}

void invalidateOrder(NodeBase& node)
{
    // The node holds its controller weakly. If that is gone there is no order left to refresh, and
    // nothing happens.
    if (const std::shared_ptr<ZPNodeController> controller = node.getController().lock())
        controller->invalidateOrderAndPosition();
}

// A button that leaves the touch order while hidden (copy, store).
void showLayeredButton(NodeButton& button, bool visible)
{
    button.setRenderEnabled(visible);
    button.setTouchEnabled(visible);
    // This replaces the "LayerField" from the node's JSON, so the store button's 15 holds only
    // until the first call here.
    button.setLayerField(visible ? 100.0f : -100000.0f);
    if (!visible)
        invalidateOrder(button);
}

// The node's JSON with the carousel layout's own placement of that node laid over it.
json placed(const std::weak_ptr<NodeBase>& parent, const char* nodeName, json data)
{
    const auto carousel = std::dynamic_pointer_cast<NodeContestEntryCarousel>(parent.lock());
    if (!carousel)
        return data;
    const json& placements = carousel->getOverlayPlacements();
    // merge_patch works member by member: a placement holding only Transformation.Position.X
    // changes X and keeps Y, Scale and the sprite. A null in the placement removes the member.
    // With no placement for the name, or a parent that is not a contest carousel, the defaults
    // stand.
    if (const auto found = placements.find(nodeName); found != placements.end())
        data.merge_patch(*found);
    return data;
}

json touchArea(const char* handler)
{
    return json{{"Height", "140%PH"}, {"Width", "140%PW"}, {"TouchEnabled", true}, {"LayerField", 50},
                {"TouchHandler", handler}};
}

json arrowData(const char* y, bool turned)
{
    json data = {{"Sprite", "upArrowOutline"},
                 {"Transformation",
                  {{"Position", {{"X", "5%PL"}, {"Y", y}}}, {"Scale", {{"X", "4.1%SW"}, {"Y", "4.1%SW"}}}}},
                 {"LayerField", 2}};
    // There is no separate down sprite: the down arrow is the up arrow turned half round. The
    // voting block therefore sets "upArrow" names on both nodes.
    if (turned)
        data["Transformation"]["Rotation"] = {{"Z", 180}};
    return data;
}

}  // namespace contest_entry_renderer_detail

void ContestEntryComplicationRenderer::install()
{
    // Assigns to the factory that the carousel exposes by reference, so it has to run before a
    // carousel asks for its renderer. Calling it again changes nothing.
    NodeContestEntryCarousel::rendererFactory() = [] { return std::make_unique<ContestEntryComplicationRenderer>(); };
}

void ContestEntryComplicationRenderer::createComplicationBlocks()
{
    // The base blocks come first so that a block of the same name below replaces the base one. The
    // keys are also the names under which the entry's data holds each block's values.
    ComplicationRenderer::createComplicationBlocks();
    blocks["Placement"] = createPlacementBlock();
    blocks["CopyButton"] = createCopyButtonBlock();
    blocks["ReportButton"] = createReportButtonBlock();
    blocks["Icon"] = createIconBlock();
    blocks["TopLeftGraphic"] = createNewBadgeBlock();
    blocks["Favorite"] = createFavoriteBlock();
    blocks["Vote"] = createVotingBlock();
    blocks["StoreButton"] = createStoreButtonBlock();
}


ComplicationRenderer::Block ContestEntryComplicationRenderer::createPlacementBlock()
{
    using namespace contest_entry_renderer_detail;
    // The node is called "Complication_ItemName", but the layout's placement for it is looked up
    // under "Placement".
    const std::shared_ptr<NodeBase> medal = ZPNodeFactory::createAndLoad<NodeBase>(
        "Complication_ItemName", parent,
        placed(parent, "Placement", json{{"Transformation", {{"Position", {{"X", "15%PRUH"}, {"Y", "12%PT"}}}}},
             {"Sprite", "FirstMedal"},
             {"SpriteMapBaseResourceID", ZPProductManager::sharedManager()->menuPackageType + "+ContestVotingScreen"},
             {"LayerField", 2}}));
    // Converted to float once, because the closure compares it with the float offset by exact
    // equality. Only that very value means hidden; any other offset draws the control.
    const float hidden = static_cast<float>(hiddenOffset);
    return [medal, hidden](std::shared_ptr<CarouselItem> entry, float offset, float, float) {
        if (!medal)
            return;
        if (offset == hidden) {
            medal->setRenderEnabled(false);
            return;
        }
        // The default stands when "Place" is missing or not a number. Any place other than 2 or 3
        // shows the first medal, so the limit to places 1 to 3 rests with whoever fills the data.
        int place = 1;
        integerOf(memberOf(blockData(entry, "Placement"), "Place"), place);
        medal->setRenderEnabled(true);
        medal->setSprite(place == 3 ? "ThirdMedal" : place == 2 ? "SecondMedal" : "FirstMedal");
        medal->setColor(zcore::Vec4(1.0f, 1.0f, 1.0f, alphaFor(offset)));
        slide(*medal, offset, 0.1f);
    };
}

ComplicationRenderer::Block ContestEntryComplicationRenderer::createCopyButtonBlock()
{
    using namespace contest_entry_renderer_detail;
    std::shared_ptr<NodeButton> copy = ZPNodeFactory::createAndLoad<NodeButton>(
        "CopyButton", parent,
        placed(parent, "CopyButton", json{{"Sprite", "copy"},
             {"GenerateActivity", "saveItemTapped"},
             {"Color", {{"A", 0.25}}},
             {"Transformation",
              {{"Position", {{"X", "25%PLUH"}, {"Y", "10%PB"}}}, {"Scale", {{"X", 1.2}, {"Y", 1.2}}}}}}));
    const float hidden = static_cast<float>(hiddenOffset);
    // Once removed for a non-subscriber, gone for the life of the carousel.
    auto removed = std::make_shared<bool>(false);
    // The flag sits behind a shared pointer because the closure's own captures are constant, and
    // so that copies of the closure agree on it.
    return [copy, removed, hidden](std::shared_ptr<CarouselItem> entry, float offset, float, float) {
        const json* data = blockData(entry, "CopyButton");
        if (!copy || *removed || !data)
            return;
        // Only a real JSON true restricts the button; a missing member, 1 or "true" does not. The
        // contest item builders write an empty "CopyButton" object, which leaves it open to
        // non-subscribers too.
        const json* subscriptionOnly = memberOf(data, "SubscriptionOnly");
        if (subscriptionOnly && *subscriptionOnly == json(true) &&
            !ZPProductUserManager::sharedManager()->isSubscribed) {
            *removed = true;
            // The flag is already set, so later calls return early and never bring the button
            // back. Drawing and touch are also switched off below, which covers the case where the
            // controller is gone and the node cannot be removed.
            if (const std::shared_ptr<ZPNodeController> controller = copy->getController().lock())
                controller->removeNode(copy);
            copy->setRenderEnabled(false);
            copy->setTouchEnabled(false);
            return;
        }
        if (offset == hidden) {
            showLayeredButton(*copy, false);
            return;
        }
        showLayeredButton(*copy, true);
        // Replaces the colour from the node's JSON, so its alpha of 0.25 does not last beyond the
        // first visible call.
        copy->setColor(withAlpha(kRed, alphaFor(offset)));
        slide(*copy, offset, 0.4f);
    };
}

ComplicationRenderer::Block ContestEntryComplicationRenderer::createReportButtonBlock()
{
    using namespace contest_entry_renderer_detail;
    const std::shared_ptr<NodeButton> report = ZPNodeFactory::createAndLoad<NodeButton>(
        "ReportItemButton", parent,
        placed(parent, "ReportItemButton", json{{"Sprite", "report"},
             {"TouchHandler", "Delegate('reportButtonTapped')"},
             {"Color", {{"A", 0.25}}},
             {"Transformation",
              {{"Position", {{"X", "10%PR"}, {"Y", "12%PB"}}}, {"Scale", {{"X", 1.2}, {"Y", 1.2}}}}},
             {"TouchExpand", 1.7}}));
    const float hidden = static_cast<float>(hiddenOffset);
    // The entry is ignored: whether the button shows depends on the offset alone.
    return [report, hidden](std::shared_ptr<CarouselItem>, float offset, float, float) {
        if (!report)
            return;
        const bool visible = offset != hidden;
        report->setRenderEnabled(visible);
        report->setTouchEnabled(visible);
        if (!visible)
            return;
        report->setColor(withAlpha(kRed, alphaFor(offset)));
        lift(*report, offset, 0.17f);
    };
}

namespace contest_entry_renderer_detail {

// The icon and the corner graphic: a sprite named by a text member of the entry's block.
ComplicationRenderer::Block spriteBlock(const std::shared_ptr<NodeBase>& node, float hidden, const char* block,
                                        const char* member)
{
    // block and member are captured as bare pointers, so callers must pass text that outlives the
    // closure, such as the string literals used below.
    return [node, hidden, block, member](std::shared_ptr<CarouselItem> entry, float offset, float, float) {
        if (!node)
            return;
        if (offset == hidden) {
            node->setRenderEnabled(false);
            return;
        }
        node->setRenderEnabled(true);
        node->setColor(zcore::Vec4(1.0f, 1.0f, 1.0f, alphaFor(offset)));
        // Without a name the node keeps the sprite it has, which for the icon is "locked" to begin
        // with.
        const std::string sprite = textOf(memberOf(blockData(entry, block), member));
        if (!sprite.empty())
            node->setSprite(sprite);
        lift(*node, offset, 0.17f);
    };
}

}  // namespace contest_entry_renderer_detail

ComplicationRenderer::Block ContestEntryComplicationRenderer::createIconBlock()
{
    const std::shared_ptr<NodeBase> icon = ZPNodeFactory::createAndLoad<NodeBase>(
        "Complication_Icon", parent,
        contest_entry_renderer_detail::placed(parent, "Complication_Icon", json{{"Transformation", {{"Position", {{"X", "10%PL"}, {"Y", "12%PB"}}}}}, {"Sprite", "locked"}, {"LayerField", 2}}));
    return contest_entry_renderer_detail::spriteBlock(icon, static_cast<float>(hiddenOffset), "Icon", "Icon");
}

ComplicationRenderer::Block ContestEntryComplicationRenderer::createNewBadgeBlock()
{
    const std::shared_ptr<NodeBase> badge = ZPNodeFactory::createAndLoad<NodeBase>(
        "Complication_NewBadge", parent,
        contest_entry_renderer_detail::placed(parent, "Complication_NewBadge", json{{"Transformation", {{"Position", {{"X", "85%PL"}, {"Y", "10%PT"}}}}}, {"LayerField", 2}}));
    // The badge is created without a sprite and takes it from the "Sprite" member of the entry's
    // "TopLeftGraphic" block.
    return contest_entry_renderer_detail::spriteBlock(badge, static_cast<float>(hiddenOffset), "TopLeftGraphic",
                                                      "Sprite");
}

ComplicationRenderer::Block ContestEntryComplicationRenderer::createFavoriteBlock()
{
    using namespace contest_entry_renderer_detail;
    const std::shared_ptr<NodeBase> heart = ZPNodeFactory::createAndLoad<NodeBase>(
        "Favorite", parent,
        placed(parent, "Favorite", json{{"Sprite", "heartOutline"},
             {"Transformation",
              {{"Position", {{"X", "5%PL"}, {"Y", "10%PB"}}}, {"Scale", {{"X", "5%SW"}, {"Y", "5%SW"}}}}},
             {"LayerField", 2}}));
    // The touch area is a child of the heart with its own switch, so the closure turns it off
    // together with the drawing and a hidden heart takes no taps. If it could not be created, the
    // heart is still drawn.
    const std::shared_ptr<NodeTouch> touch =
        ZPNodeFactory::createAndLoad<NodeTouch>("Touch", heart, touchArea("Delegate('FavoriteTouched')"));
    const float hidden = static_cast<float>(hiddenOffset);
    return [heart, touch, hidden](std::shared_ptr<CarouselItem> entry, float offset, float, float) {
        if (!heart)
            return;
        const bool visible = offset != hidden;
        heart->setRenderEnabled(visible);
        if (touch)
            touch->setTouchEnabled(visible);
        if (!visible)
            return;
        const json* favorited = memberOf(blockData(entry, "Favorite"), "Favorited");
        // Only JSON true fills the heart. A missing block or any other value shows the outline.
        heart->setSprite(favorited && *favorited == json(true) ? "heart" : "heartOutline");
        heart->setColor(withAlpha(kRed, alphaFor(offset)));
        slide(*heart, offset, 0.4f);
    };
}

ComplicationRenderer::Block ContestEntryComplicationRenderer::createVotingBlock()
{
    using namespace contest_entry_renderer_detail;
    const std::shared_ptr<NodeBase> up = ZPNodeFactory::createAndLoad<NodeBase>(
        "UpArrow", parent, placed(parent, "UpArrow", arrowData("4%W", false)));
    const std::shared_ptr<NodeTouch> upTouch =
        ZPNodeFactory::createAndLoad<NodeTouch>("Touch", up, touchArea("Delegate('UpvoteTouched')"));
    const std::shared_ptr<NodeBase> down =
        ZPNodeFactory::createAndLoad<NodeBase>("DownArrow", parent, placed(parent, "DownArrow", arrowData("-4%W", true)));
    const std::shared_ptr<NodeTouch> downTouch =
        ZPNodeFactory::createAndLoad<NodeTouch>("Touch", down, touchArea("Delegate('DownvoteTouched')"));
    const std::shared_ptr<NodeTextLabel> votes = ZPNodeFactory::createAndLoad<NodeTextLabel>(
        "Text_Votes", parent,
        placed(parent, "Text_Votes", json{{"Transformation", {{"Position", {{"X", "5%PL"}, {"Y", "50%PT"}}}}},
             {"Text", "36"},
             {"Font", "StandardNoShadow"},
             {"MaxLength", "9%PW"},
             {"FontSize", "2.4%PSW"},
             {"LayerField", 2},
             {"TextAlignment", 1}}));
    const float hidden = static_cast<float>(hiddenOffset);
    return [up, upTouch, down, downTouch, votes, hidden](std::shared_ptr<CarouselItem> entry, float offset, float,
                                                         float) {
        // Arrows and label are needed together, and if one is missing the whole block does
        // nothing. The touch areas are optional and tested one by one.
        if (!up || !down || !votes)
            return;
        const bool visible = offset != hidden;
        for (const auto& arrow : {up, down})
            arrow->setRenderEnabled(visible);
        for (const auto& touch : {upTouch, downTouch})
            if (touch)
                touch->setTouchEnabled(visible);
        if (!visible) {
            votes->setRenderEnabled(false);
            return;
        }
        const json* data = blockData(entry, "Vote");
        int score = 0;
        const bool hasScore = integerOf(memberOf(data, "Score"), score);
        // Visibility follows the presence of a score and not its value: 0 is shown as "0", and
        // 12.7 as "12". Without a score only the label goes, the arrows stay.
        votes->setRenderEnabled(hasScore);
        if (hasScore)
            votes->setText(std::to_string(score));
        // 1 fills the up arrow and -1 the down arrow. Any other value, or none, leaves both as
        // outlines, so they are never filled together.
        int vote = 0;
        integerOf(memberOf(data, "Vote"), vote);
        up->setSprite(vote == 1 ? "upArrow" : "upArrowOutline");
        down->setSprite(vote == -1 ? "upArrow" : "upArrowOutline");
        const float alpha = alphaFor(offset);
        up->setColor(withAlpha(kRed, alpha));
        down->setColor(withAlpha(kRed, alpha));
        votes->setColor(zcore::Vec4(1.0f, 1.0f, 1.0f, alpha));
        // The arrows slide with the offset, while the label between them only fades.
        slide(*up, offset, 0.4f);
        slide(*down, offset, 0.4f);
    };
}

ComplicationRenderer::Block ContestEntryComplicationRenderer::createStoreButtonBlock()
{
    using namespace contest_entry_renderer_detail;
    const std::shared_ptr<NodeButton> store = ZPNodeFactory::createAndLoad<NodeButton>(
        "store", parent,
        placed(parent, "store", json{{"Text", "SEE IN STORE"},
             {"FontSize", "32%PSH%S"},
             {"GenerateActivity", "storeTappedInCarousel"},
             {"TouchExpand", 1.3},
             {"Transformation", {{"Position", {{"X", "50%PL"}, {"Y", "7.5%PB"}, {"Z", 0}}}}},
             {"NineSpriteWidth", "21%PSW"},
             {"NineSpriteHeight", "4%PSW"},
             {"LayerField", 15},
             {"NineSpriteName", "button"}}));
    const float hidden = static_cast<float>(hiddenOffset);
    return [store, hidden](std::shared_ptr<CarouselItem>, float offset, float, float) {
        if (!store)
            return;
        const bool visible = offset != hidden;
        showLayeredButton(*store, visible);
        if (!visible)
            return;
        const float alpha = alphaFor(offset);
        store->setColor(zcore::Vec4(1.0f, 1.0f, 1.0f, alpha));
        // The label has its own colour, so the same alpha is given to the button and its text to
        // make them fade together.
        store->setTextColor(json{{"R", 1.0}, {"G", 1.0}, {"B", 1.0}, {"A", alpha}});
        slide(*store, offset, 0.2f);
    };
}
