/*
 * Draws text blocks over a carousel's focus entry and fades or slides them with the offset.
 * Initialising stores the parent and then builds a registry of closures, each sharing ownership of
 * the label it drives and, for the clickable block, of a touch area. An update with an entry runs
 * the closures named by the keys of its data and then sends the rest the hidden offset, so a block
 * left over from the previous entry goes dark. The two static offset functions supply the amounts
 * and direction for fade and slide.
 */
#include "Widgets/ComplicationRenderer.h"

#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "Actions/ZPInterpolate.h"
#include "Foundation/ZPMessages.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Widgets/CarouselItem.h"
#include "Widgets/NodeTextLabel.h"

using json = nlohmann::json;

namespace complication_renderer_detail {

// The layout of one block. The closure keeps a copy of it, so the pointers must refer to text that
// outlives the closure, as string literals do.
struct BlockLook {
    const char* y;
    const char* maxLength;
    const char* fontSize;
    const char* font;     // null: the label's default
    float slideThreshold; // below 0: no slide
};

// The clickable title's red: a light red, as carousels stand on dark grounds, where the
// darker style red (0.69, 0.137, 0.137) reaches only about 2.6:1.
constexpr float kRedFont[3] = {0.93f, 0.33f, 0.33f};

std::shared_ptr<NodeTextLabel> makeLabel(const std::weak_ptr<NodeBase>& parent, const BlockLook& look)
{
    json data = {{"Transformation", {{"Position", {{"X", 0}, {"Y", look.y}}}}},
                 {"Text", ""},
                 {"MaxLength", look.maxLength},
                 {"FontSize", look.fontSize},
                 {"LayerField", 2},
                 {"TextAlignment", 1}};
    if (look.font)
        data["Font"] = look.font;
    return ZPNodeFactory::createAndLoad<NodeTextLabel>("Complication_ItemName", parent, data);
}

// The entry's text for the block; a block without a string "Text" shows nothing.
std::string blockText(const CarouselItem& entry, const std::string& block)
{
    // Each level's type is checked before it is read, because get<std::string> throws on a value
    // of another type; odd data thus gives an empty label, not an exception.
    const json& data = entry.data;
    if (!data.is_object())
        return std::string();
    const auto value = data.find(block);
    if (value == data.end() || !value->is_object())
        return std::string();
    const auto text = value->find("Text");
    return text != value->end() && text->is_string() ? text->get<std::string>() : std::string();
}

// The "Color" of "TopTitle1" when it holds all four channels as numbers.
bool topTitleColour(const CarouselItem& entry, zcore::Vec4& out)
{
    // The checks must come before the reads, as operator[] on a const json must not be given a
    // missing key. out is written only when true is returned.
    const json& data = entry.data;
    if (!data.is_object() || !data.contains("TopTitle1") || !data["TopTitle1"].is_object())
        return false;
    const json& title = data["TopTitle1"];
    if (!title.contains("Color") || !title["Color"].is_object())
        return false;
    const json& colour = title["Color"];
    for (const char* channel : {"R", "G", "B", "A"})
        if (!colour.contains(channel) || !colour[channel].is_number())
            return false;
    out = zcore::Vec4(colour["R"].get<float>(), colour["G"].get<float>(), colour["B"].get<float>(),
                      colour["A"].get<float>());
    return true;
}

// Creates the nodes once and returns the closure that updates them on each call. The closure holds
// shared pointers to both nodes, so they live at least as long as the block stays in the registry.
ComplicationRenderer::Block makeBlock(const std::weak_ptr<NodeBase>& parent, std::string name, BlockLook look,
                                      int hiddenOffset, bool clickable)
{
    std::shared_ptr<NodeTextLabel> label = makeLabel(parent, look);
    std::shared_ptr<NodeTouch> touch;
    if (clickable) {
        touch = ZPNodeFactory::createAndLoad<NodeTouch>(
            "Touch", parent,
            json::parse(R"json({"Height": "7%PSH", "Width": "55%PSW", "TouchEnabled": true,
                            "Transformation": {"Position": {"X": 0, "Y": "5.5%PB"}}, "LayerField": 50,
                            "TouchHandler": "Delegate('UserTouched')"})json"));
    }
    return [label, touch, name = std::move(name), look, hiddenOffset, clickable](
               std::shared_ptr<CarouselItem> entry, float offset, float, float) {
        if (!label)
            return;
        // The exact float comparison works because updateComplicationsForItem makes the hidden
        // offset by the same cast from int. Touch goes off with the label, so a hidden title takes
        // no taps.
        if (offset == static_cast<float>(hiddenOffset) || !entry) {
            label->setRenderEnabled(false);
            if (touch)
                touch->setTouchEnabled(false);
            return;
        }
        label->setRenderEnabled(true);
        if (touch)
            touch->setTouchEnabled(true);
        // With both bounds at 0.3 the fade is 0 below an offset of 0.15 and 1 above 0.35. Offset
        // 0.25 gives d = 0.5 and a fade of (0.5 - 0.3) / 0.4 = 0.5.
        const float fade = ComplicationRenderer::GetNormalizedOffsetWithInput(offset, 0.3f, 0.3f);
        label->setText(blockText(*entry, name));
        zcore::Vec4 colour(1.0f, 1.0f, 1.0f, 1.0f - fade);
        if (clickable) {
            colour = zcore::Vec4(kRedFont[0], kRedFont[1], kRedFont[2], 1.0f - fade);
        } else if (name == "TopTitle1") {
            zcore::Vec4 chosen;
            colour = topTitleColour(*entry, chosen) ? zcore::Vec4(chosen.x, chosen.y, chosen.z, (1.0f - fade) * chosen.w)
                                                    : zcore::Vec4(1.0f, 1.0f, 1.0f, 1.0f);
        }
        label->setColor(colour);
        // A threshold of 0.4 starts the slide at an offset of 0.2 and brings the curve's input to
        // 1 at 0.5; offset 0.35 gives (0.7 - 0.4) / 0.6 = 0.5. The sign sends the label opposite
        // ways for positive and negative offsets.
        if (look.slideThreshold >= 0.0f) {
            const float s = ComplicationRenderer::GetSignForOffset(offset) *
                            ZPInterpolate::GetInterpolatedValue(
                                ComplicationRenderer::GetNormalizedOffsetWithInput(offset, look.slideThreshold, 0.0f),
                                IN_SFUp);
            label->getTransformation().offset = zcore::Vec3(-250.0f * s, -125.0f * s, 225.0f * s);
        }
    };
}

} // namespace complication_renderer_detail

void ComplicationRenderer::initializeWithParent(std::shared_ptr<NodeBase> newParent)
{
    // Must be set first, since the blocks create their nodes under it.
    parent = newParent;
    createComplicationBlocks();
}

void ComplicationRenderer::createComplicationBlocks()
{
    // Dropping the old closures releases their hold on the old nodes. An override that adds blocks
    // to these must call this version first, or its additions are cleared here.
    blocks.clear();
    blocks["TopTitleMid"] = createTopTitleMidBlock();
    blocks["TopTitle1"] = createTopTitle1Block();
    blocks["TopTitle2"] = createTopTitle2Block();
    blocks["BottomTitle1"] = createBottomTitle1Block();
    blocks["BottomSubTitle1"] = createBottomSubTitle1Block();
    blocks["BottomTitle2"] = createBottomTitle2Block();
    blocks["ClickableBottomTitle2"] = createClickableBottomTitle2Block();
}

ComplicationRenderer::Block ComplicationRenderer::createTopTitleMidBlock()
{
    return complication_renderer_detail::makeBlock(parent, "TopTitleMid", {"8%PT", "70%PSW", "4.5%PSH", nullptr, -1.0f},
                                                   hiddenOffset, false);
}

ComplicationRenderer::Block ComplicationRenderer::createTopTitle1Block()
{
    return complication_renderer_detail::makeBlock(parent, "TopTitle1", {"7%PT", "70%PSW", "4%PSH", nullptr, -1.0f},
                                                   hiddenOffset, false);
}

ComplicationRenderer::Block ComplicationRenderer::createTopTitle2Block()
{
    return complication_renderer_detail::makeBlock(parent, "TopTitle2", {"15.4%PT", "70%PSW", "4%PSH", nullptr, -1.0f},
                                                   hiddenOffset, false);
}

ComplicationRenderer::Block ComplicationRenderer::createBottomTitle1Block()
{
    return complication_renderer_detail::makeBlock(parent, "BottomTitle1", {"16.5%PB", "85%PSW", "3.5%PSH", "Bold", 0.4f},
                                                   hiddenOffset, false);
}

ComplicationRenderer::Block ComplicationRenderer::createBottomSubTitle1Block()
{
    return complication_renderer_detail::makeBlock(parent, "BottomSubTitle1", {"10.5%PB", "85%PSW", "3%PSH", "Bold", 0.4f},
                                                   hiddenOffset, false);
}

ComplicationRenderer::Block ComplicationRenderer::createBottomTitle2Block()
{
    return complication_renderer_detail::makeBlock(parent, "BottomTitle2", {"4.8%PB", "70%PSW", "2.1%PSH", nullptr, 0.2f},
                                                   hiddenOffset, false);
}

ComplicationRenderer::Block ComplicationRenderer::createClickableBottomTitle2Block()
{
    return complication_renderer_detail::makeBlock(parent, "ClickableBottomTitle2",
                                                   {"5.5%PB", "70%PSW", "2.1%PSH", nullptr, 0.2f}, hiddenOffset, true);
}

void ComplicationRenderer::updateComplicationsForItem(std::shared_ptr<CarouselItem> entry, float offset, float velocity,
                                                      float extra)
{
    if (!entry)
        return;
    const json& data = entry->data;
    if (data.is_object()) {
        // A key without a registered block only logs a warning, again on each call, and the other
        // keys still run.
        for (auto it = data.begin(); it != data.end(); ++it) {
            const auto block = blocks.find(it.key());
            if (block != blocks.end() && block->second)
                block->second(entry, offset, velocity, extra);
            else
                ZPLogMessage("WARNING: Requested complication that is not implemented: " + it.key());
        }
    }
    // An entry whose data is no object hides all blocks. The null entry and the hidden offset both
    // lead a closure into its hiding branch.
    for (const auto& [name, block] : blocks) {
        if (data.is_object() && data.contains(name))
            continue;
        if (block)
            block(nullptr, static_cast<float>(hiddenOffset), 0.0f, 0.0f);
    }
}

float ComplicationRenderer::GetSignForOffset(float offset)
{
    return offset > 0.0f ? 1.0f : -1.0f;
}

// lower + upper must stay below 1 to keep the divisor positive; the sums used in this renderer are
// 0.6, 0.4 and 0.2.
float ComplicationRenderer::GetNormalizedOffsetWithInput(float offset, float lower, float upper)
{
    const float d = 2.0f * std::fabs(offset);
    if (d < lower)
        return 0.0f;
    if (static_cast<double>(d) > 1.0 - static_cast<double>(upper))
        return 1.0f;
    return static_cast<float>((static_cast<double>(d) - lower) / (1.0 - lower - upper));
}
