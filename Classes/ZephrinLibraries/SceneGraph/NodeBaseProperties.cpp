// Properties of NodeBase by their description key: the writer, the JSON reader, direct
// storage for property animations, and the vector, colour and size converters.

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "Foundation/ZPMessages.h"
#include "Foundation/ZPNarrow.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/ZPUnitExpression.h"

using nlohmann::json;
using zcore::Size;
using zcore::Vec3;
using zcore::Vec4;

namespace {

// Maps the text keys of a node description to an enumeration and moves values between JSON and the
// members of NodeBase. The writer, the JSON reader and the two type look-ups find the key with
// keyNamed and then switch on the result. Written values pass through ZPUnitExpression where a
// property takes expressions, and a value of the wrong kind is reported. Transformation values
// that depend on a sprite size still pending are kept in valuesAwaitingSpriteSize and set again by
// readValuesAwaitingSpriteSizeNow. Animations instead ask getPointerForKey for an address and
// type, then copy through getPointerValue and setPointerValue.
enum class Key {
    Tags, Position, Scale, Anchor, Rotation, Offset, TileOffset, LayerField, GlowPercent, ColorHighlight,
    Transformation, SpriteMapBaseResourceID, Sprite, Color, BlendMode, AnimationSprites, AnimationType,
    AnimationInterpolates, RenderEnabled, IgnoredForScrollBounds, RenderBackgroundBoxEnabled, BackgroundColor,
    RenderAnchorEnabled, IncludeInMaxBoundingRect, PokeReactors, Dimensions, Tile, TileScale,
    CameraDepthOverride, RecordModificationState, CurrentFrame, UseParentAlpha, Type, ScaleForPPM, Unknown,
};

namespace nodebase_property_keys {

// The table stays in the order of the enumeration.
struct Named {
    // The exact spelling in a description; the comparison is case-sensitive.
    std::string_view text;
    Key key;
};
// Unknown has no row, so keyNamed returns it by hand. A new key needs an enumerator, a row here
// and a case in setNodeValue, which otherwise returns false for it as for an unknown key.
constexpr Named kKeys[] = {
    {"Tags", Key::Tags},
    {"Position", Key::Position},
    {"Scale", Key::Scale},
    {"Anchor", Key::Anchor},
    {"Rotation", Key::Rotation},
    {"Offset", Key::Offset},
    {"TileOffset", Key::TileOffset},
    {"LayerField", Key::LayerField},
    {"GlowPercent", Key::GlowPercent},
    {"ColorHighlight", Key::ColorHighlight},
    {"Transformation", Key::Transformation},
    {"SpriteMapBaseResourceID", Key::SpriteMapBaseResourceID},
    {"Sprite", Key::Sprite},
    {"Color", Key::Color},
    {"BlendMode", Key::BlendMode},
    {"AnimationSprites", Key::AnimationSprites},
    {"AnimationType", Key::AnimationType},
    {"AnimationInterpolates", Key::AnimationInterpolates},
    {"RenderEnabled", Key::RenderEnabled},
    {"IgnoredForScrollBounds", Key::IgnoredForScrollBounds},
    {"RenderBackgroundBoxEnabled", Key::RenderBackgroundBoxEnabled},
    {"BackgroundColor", Key::BackgroundColor},
    {"RenderAnchorEnabled", Key::RenderAnchorEnabled},
    {"IncludeInMaxBoundingRect", Key::IncludeInMaxBoundingRect},
    {"PokeReactors", Key::PokeReactors},
    {"Dimensions", Key::Dimensions},
    {"Tile", Key::Tile},
    {"TileScale", Key::TileScale},
    {"CameraDepthOverride", Key::CameraDepthOverride},
    {"RecordModificationState", Key::RecordModificationState},
    {"CurrentFrame", Key::CurrentFrame},
    {"UseParentAlpha", Key::UseParentAlpha},
    {"Type", Key::Type},
    {"ScaleForPPM", Key::ScaleForPPM},
};

// The keys grouped by length, so a lookup compares text only with keys of its own length.
constexpr std::size_t kLongestKey = 26;
struct KeysByLength {
    // first[n] is where the keys of length n start in order, and first[n + 1] is where they end.
    // Lengths 0 to kLongestKey plus that last end make kLongestKey + 2 entries.
    std::uint8_t first[kLongestKey + 2] = {};
    // Row numbers of kKeys, sorted by key length. A byte per entry holds as long as the table has
    // no more than 256 rows.
    std::uint8_t order[std::size(kKeys)] = {};
};

// Goes over the whole table once per length, which costs nothing at run time because the result is
// a compile-time constant. No key is shorter than four letters, so first[4] is 0 and order starts
// with rows 0, 26 and 32 (Tags, Tile, Type). Length 5 then starts at 3 with Scale and Color, and
// length 6 at 5.
constexpr KeysByLength groupKeysByLength()
{
    KeysByLength grouped;
    std::size_t next = 0;
    for (std::size_t length = 0; length <= kLongestKey; ++length) {
        grouped.first[length] = static_cast<std::uint8_t>(next);
        for (std::size_t i = 0; i < std::size(kKeys); ++i)
            if (kKeys[i].text.size() == length)
                grouped.order[next++] = static_cast<std::uint8_t>(i);
    }
    // Closes the last group, so the keys of the greatest length have an end like the others.
    grouped.first[kLongestKey + 1] = static_cast<std::uint8_t>(next);
    return grouped;
}

constexpr KeysByLength kKeysByLength = groupKeysByLength();
// A key longer than kLongestKey is picked up by no pass, so the total falls short. The build then
// stops, where the key would otherwise be in the table and still not be found.
static_assert(kKeysByLength.first[kLongestKey + 1] == std::size(kKeys), "a key is longer than kLongestKey");

} // namespace nodebase_property_keys

// Finds the enumerator whose text equals the key exactly, or Unknown. For "Tile" the length 4
// gives order[0] to order[2]; Tags passes the first-letter test but not the full compare, and the
// next row matches.
Key keyNamed(const std::string& key)
{
    // Every key of every description passes here: a few compares beat hashing the key.
    using namespace nodebase_property_keys;
    const std::string_view wanted = key;
    // Must come before the table is indexed: first ends at kLongestKey + 1, and a longer key would
    // read past it.
    if (wanted.size() > kLongestKey)
        return Key::Unknown;
    // An empty key gives an empty range, since first[0] and first[1] are both 0. The body, which
    // reads the first letter of wanted, is therefore not reached for it.
    for (std::size_t i = kKeysByLength.first[wanted.size()]; i < kKeysByLength.first[wanted.size() + 1]; ++i)
        if (const Named& named = kKeys[kKeysByLength.order[i]]; named.text[0] == wanted[0] && named.text == wanted)
            return named.key;
    return Key::Unknown;
}


// Builds the message and leaves reporting to the caller. The kind completes the phrase "is not",
// so it is passed with its article, as in "a number".
std::string wrongKind(const std::string& key, const std::string& name, const std::string& kind, const json& value)
{
    return "NodeBase setNodeValue: Value for key " + key + " of node named " + name + " is not " + kind + ": "
        + ZPUnitExpression::compactText(value) + ". The property keeps its value.";
}

bool finiteNumber(const json& value)
{
    // The type test comes first because get<double> throws on a value that is not a number or
    // boolean.
    return value.is_number() && std::isfinite(value.get<double>());
}

// A whole number in int range, truncated towards zero.
bool wholeNumber(const json& value, int& out)
{
    if (!finiteNumber(value))
        return false;
    // 3.9 gives 3 and -3.9 gives -3.
    const double number = std::trunc(value.get<double>());
    // Compared as double, which holds both int limits exactly, before the cast: converting a
    // double outside int range is undefined. On failure out is left untouched.
    if (number < static_cast<double>(std::numeric_limits<int>::min())
        || number > static_cast<double>(std::numeric_limits<int>::max()))
        return false;
    out = static_cast<int>(number);
    return true;
}

} // namespace

// Works out an expression against this node and the two given sizes. The evaluator is made for the
// one call and gets report for its messages. setNodeValue passes zero for both sizes.
json NodeBase::getValueFromInput(const json& input, Size nodeSize, Size parentSize) const
{
    return ZPUnitExpression(*this, &NodeBase::report).evaluate(input, nodeSize, parentSize);
}

// On entry out holds the present value of the property, since setNodeValue passes the member
// itself.
void NodeBase::vectorXYZFromJSON(const json& value, Vec3& out) const
{
    ZPUnitExpression(*this, &NodeBase::report).readVector(value, out);
}

// Used the same way for colours, except that the Color key passes a copy so the result can go
// through setColor.
void NodeBase::vectorRGBAFromJSON(const json& value, Vec4& out) const
{
    ZPUnitExpression(*this, &NodeBase::report).readColor(value, out);
}

void NodeBase::sizeFromJSON(const json& value, Size& out) const
{
    ZPUnitExpression(*this, &NodeBase::report).readSize(value, out);
}

// The key names must stay those that vectorXYZFromJSON reads: awaitSpriteSizeFor stores this form,
// and it is later fed back through setNodeValue.
json NodeBase::vectorXYZToJSON(const Vec3& value)
{
    return json{{"X", static_cast<double>(value.x)}, {"Y", static_cast<double>(value.y)},
                {"Z", static_cast<double>(value.z)}};
}

// Red, green, blue and alpha sit in x, y, z and w, in that order.
json NodeBase::vectorRGBAToJSON(const Vec4& value)
{
    return json{{"R", static_cast<double>(value.x)}, {"G", static_cast<double>(value.y)},
                {"B", static_cast<double>(value.z)}, {"A", static_cast<double>(value.w)}};
}

json NodeBase::sizeToJSON(const Size& value)
{
    return json{{"Width", static_cast<double>(value.width)}, {"Height", static_cast<double>(value.height)}};
}

// Has to be called before the property is written, because it may read the present value through
// getJSONValueForKey. It keeps one pair per key: the value before waiting began and the newest
// expression. If two expressions arrive in turn over position P, the entry goes from [P, first] to
// [P, second], so P survives.
void NodeBase::awaitSpriteSizeFor(const std::string& key, const json& value)
{
    // The key's value before the first waiting one: the expressions read the node's scale, so
    // they are read again from where they first started, not from the zeros they gave.
    json before;
    if (!valuesAwaitingSpriteSize.is_null()) {
        if (const auto it = valuesAwaitingSpriteSize.find(key); it != valuesAwaitingSpriteSize.end()) {
            before = std::move((*it)[0]);
            // The old entry goes even when the new value need not wait. Left in place, it would
            // later be set again over the newer value.
            valuesAwaitingSpriteSize.erase(it);
        }
    }
    // Numbers (what animations and most layouts give) measure nothing.
    if (value.is_number() || !isSpriteSizePending() || !ZPUnitExpression::readsNodeSize(value))
        return;
    // Null here means that no earlier entry existed, so the property still holds the value from
    // before the wait.
    if (before.is_null())
        before = getJSONValueForKey(key);
    if (valuesAwaitingSpriteSize.is_null())
        valuesAwaitingSpriteSize = json::object();
    // The order matters to readValuesAwaitingSpriteSizeNow: index 0 is the value to restore and
    // index 1 the expression to read again.
    valuesAwaitingSpriteSize[key] = json::array({std::move(before), value});
}

// Sets the waiting values again once the sprite size is known. It does nothing while the size is
// still pending, and nothing when no value waits, since items() of a null value is empty.
void NodeBase::readValuesAwaitingSpriteSizeNow()
{
    if (isSpriteSizePending())
        return;
    // The loop runs over a local value because setNodeValue calls awaitSpriteSizeFor, which edits
    // the member.
    json values = std::move(valuesAwaitingSpriteSize);
    valuesAwaitingSpriteSize = nullptr;
    for (const auto& [key, entry] : values.items()) {
        // Restores the earlier value first, so an expression that reads the node's scale starts
        // from it and not from the result of the first attempt.
        setNodeValue(entry[0], key);
        setNodeValue(entry[1], key);
    }
}

// The result says whether the key belongs to NodeBase, not whether the value was stored: a known
// key with a value of the wrong kind is reported and still gives true.
bool NodeBase::setNodeValue(const json& value, const std::string& key)
{
    const Key which = keyNamed(key);

    // Evaluation waits until a case asks for it, so keys that take plain values don't pay for it.
    auto evaluated = [&] { return getValueFromInput(value, Size::ZERO, Size::ZERO); };
    // Text that evaluates to itself is read where it is, not copied through the evaluator.
    auto evaluatedInPlace = [&](const json& input, json& storage) -> const json& {
        // The returned reference points either at the input or at the caller's storage, so both
        // must outlive its use. That is why the callers declare storage beside the reference.
        if (ZPUnitExpression(*this).keepsItsValue(input))
            return input;
        storage = getValueFromInput(input, Size::ZERO, Size::ZERO);
        return storage;
    };
    // GlowPercent and TileScale pass an evaluated value here. CameraDepthOverride and CurrentFrame
    // pass the raw one, so expressions are not worked out for those two.
    auto readNumber = [&](const json& number, float& out) {
        if (!zpfloat::narrow(number, out))
            report(wrongKind(key, name, "a number", number));
    };
    // A JSON boolean is required: the number 1 or the text "true" is reported and out stays as it
    // is.
    auto readBool = [&](bool& out) {
        if (value.is_boolean())
            out = value.get<bool>();
        else
            report(wrongKind(key, name, "a boolean", value));
    };

    // There is no default label, so a compiler that checks enumeration switches can warn about a
    // key left without a case.
    switch (which) {
    case Key::Tags: {
        // Tags are added to those the node already has. An element that is not text is reported,
        // and the elements after it are still added.
        auto addOne = [&](const json& element) {
            json storage;
            const json& tag = evaluatedInPlace(element, storage);
            if (tag.is_string())
                addTag(tag.get<std::string>());
            else
                report(wrongKind(key, name, "text", tag));
        };
        if (value.is_array() || value.is_object()) {
            // For an object this visits the values; its member names are ignored.
            for (const json& element : value)
                addOne(element);
        } else {
            addOne(value);
        }
        return true;
    }
    // In this case and the others that wait for the sprite size, awaitSpriteSizeFor comes first so
    // that it can save the value about to be overwritten.
    case Key::Position: awaitSpriteSizeFor(key, value); vectorXYZFromJSON(value, transformation.position); return true;
    case Key::Scale: awaitSpriteSizeFor(key, value); vectorXYZFromJSON(value, transformation.scale); return true;
    case Key::Anchor: awaitSpriteSizeFor(key, value); vectorXYZFromJSON(value, transformation.anchor); return true;
    // Rotation and TileOffset are read at once and take no part in the waiting.
    case Key::Rotation: vectorXYZFromJSON(value, transformation.rotation); return true;
    case Key::Offset: awaitSpriteSizeFor(key, value); vectorXYZFromJSON(value, transformation.offset); return true;
    case Key::TileOffset: vectorXYZFromJSON(value, tileOffset); return true;
    case Key::LayerField: {
        const json number = evaluated();
        float layer = 0.0f;
        if (zpfloat::narrow(number, layer))
            setLayerField(layer);
        else
            report(wrongKind(key, name, "a number", number));
        return true;
    }
    case Key::GlowPercent: readNumber(evaluated(), glowPercent); return true;
    case Key::ColorHighlight: vectorRGBAFromJSON(value, colorHighlight); return true;
    case Key::Transformation: iterativeSetNodeDataFrom(value); return true;
    case Key::SpriteMapBaseResourceID:
    case Key::Type:
    case Key::ScaleForPPM:
        // Read where they matter: setupWithParent and the node factory.
        return true;
    case Key::Sprite: {
        json storage;
        const json& text = evaluatedInPlace(value, storage);
        // Goes through setSprite so that the size cached for the former sprite is dropped.
        if (text.is_string())
            setSprite(text.get<std::string>());
        else
            report(wrongKind(key, name, "text", text));
        return true;
    }
    case Key::Color: {
        // Starts from the present colour and hands the finished one to setColor, so the setter
        // runs once with all four components.
        Vec4 newColor = color;
        vectorRGBAFromJSON(value, newColor);
        setColor(newColor);
        return true;
    }
    case Key::BlendMode: {
        const json mode = evaluated();
        int number = 0;
        // A name is translated by setBlendMode, where an unrecognized one gives 0 after an alert.
        // A number is stored as it is after truncation: "Add" gives 1, and so does 1.7.
        if (mode.is_string())
            setBlendMode(mode.get<std::string>());
        else if (wholeNumber(mode, number))
            blendMode = number;
        else
            report(wrongKind(key, name, "a blend mode name or number", mode));
        return true;
    }
    case Key::AnimationSprites: {
        // All or nothing: a half-replaced frame list would animate the wrong sprites.
        std::vector<std::string> frames;
        // An empty array is accepted and clears the list.
        bool usable = value.is_array();
        if (usable) {
            for (const json& element : value) {
                if (!element.is_string()) {
                    usable = false;
                    break;
                }
                frames.push_back(element.get<std::string>());
            }
        }
        if (usable)
            animationSprites = std::move(frames);
        else
            report(wrongKind(key, name, "an array of text", value));
        return true;
    }
    case Key::AnimationType: {
        const json type = evaluated();
        int number = 0;
        if (wholeNumber(type, number))
            animationType = static_cast<AnimationTypes>(number);
        else
            report(wrongKind(key, name, "a whole number", type));
        return true;
    }
    case Key::AnimationInterpolates: readBool(animationInterpolates); return true;
    // Doesn't use readBool, because the value has to go through setRenderEnabled.
    case Key::RenderEnabled:
        if (value.is_boolean())
            setRenderEnabled(value.get<bool>());
        else
            report(wrongKind(key, name, "a boolean", value));
        return true;
    case Key::IgnoredForScrollBounds: readBool(ignoredForScrollBounds); return true;
    case Key::RenderBackgroundBoxEnabled: readBool(renderBackgroundBoxEnabled); return true;
    case Key::BackgroundColor: vectorRGBAFromJSON(value, backgroundColor); return true;
    case Key::RenderAnchorEnabled: readBool(renderAnchorEnabled); return true;
    case Key::IncludeInMaxBoundingRect: readBool(includeInMaxBoundingRect); return true;
    case Key::PokeReactors: {
        // Filled aside and moved in when every action is text, so one bad entry leaves the present
        // reactors whole. An empty object clears them.
        std::unordered_map<std::string, std::string> reactors;
        reactors.max_load_factor(1.0f);
        bool usable = value.is_object();
        if (usable) {
            for (const auto& [message, action] : value.items()) {
                if (!action.is_string()) {
                    usable = false;
                    break;
                }
                reactors.emplace(message, action.get<std::string>());
            }
        }
        if (usable)
            pokeReactors = std::move(reactors);
        else
            report(wrongKind(key, name, "an object of text", value));
        return true;
    }
    case Key::Dimensions: sizeFromJSON(value, overrideDimensions); return true;
    case Key::Tile: readBool(tile); return true;
    case Key::TileScale: readNumber(evaluated(), tileScale); return true;
    case Key::CameraDepthOverride: readNumber(value, cameraDepthOverride); return true;
    case Key::RecordModificationState: readBool(recordModificationState); return true;
    case Key::CurrentFrame: readNumber(value, currentFrame); return true;
    case Key::UseParentAlpha: readBool(useParentAlpha); return true;
    case Key::Unknown: break;
    }
    // Reached for Unknown alone, as every other case returns true.
    return false;
}

// Gives the stored results, not the expressions they came from: a position set by an expression
// reads back as three numbers.
json NodeBase::getJSONValueForKey(const std::string& key) const
{
    switch (keyNamed(key)) {
    case Key::Tags: return json(tags);
    case Key::Position: return vectorXYZToJSON(transformation.position);
    case Key::Scale: return vectorXYZToJSON(transformation.scale);
    case Key::Anchor: return vectorXYZToJSON(transformation.anchor);
    case Key::Rotation: return vectorXYZToJSON(transformation.rotation);
    case Key::Offset: return vectorXYZToJSON(transformation.offset);
    case Key::TileOffset: return vectorXYZToJSON(tileOffset);
    case Key::LayerField: return static_cast<double>(layerField);
    case Key::GlowPercent: return static_cast<double>(glowPercent);
    case Key::ColorHighlight: return vectorRGBAToJSON(colorHighlight);
    case Key::Transformation: return transformation.toJSON();
    case Key::SpriteMapBaseResourceID: return spriteMapResourceID;
    case Key::Sprite: return sprite;
    case Key::Color: return vectorRGBAToJSON(color);
    // Reads back as a number even when it was set by name, which setNodeValue accepts in turn.
    case Key::BlendMode: return static_cast<unsigned int>(blendMode);
    case Key::AnimationSprites: return json(animationSprites);
    case Key::AnimationType: return static_cast<int>(animationType);
    case Key::AnimationInterpolates: return animationInterpolates;
    case Key::RenderEnabled: return renderEnabled;
    case Key::RenderBackgroundBoxEnabled: return renderBackgroundBoxEnabled;
    case Key::BackgroundColor: return vectorRGBAToJSON(backgroundColor);
    case Key::RenderAnchorEnabled: return renderAnchorEnabled;
    case Key::IncludeInMaxBoundingRect: return includeInMaxBoundingRect;
    case Key::PokeReactors: {
        // Made an object up front so that no reactors read as an empty object. A null would be
        // refused if it were written back.
        json reactors = json::object();
        for (const auto& [message, action] : pokeReactors)
            reactors[message] = action;
        return reactors;
    }
    case Key::Dimensions: return sizeToJSON(overrideDimensions);
    case Key::Tile: return tile;
    case Key::TileScale: return static_cast<double>(tileScale);
    case Key::CameraDepthOverride: return static_cast<double>(cameraDepthOverride);
    case Key::RecordModificationState: return recordModificationState;
    case Key::CurrentFrame: return static_cast<double>(currentFrame);
    // Write-only keys and unknown keys read as null.
    case Key::IgnoredForScrollBounds:
    case Key::UseParentAlpha:
    case Key::Type:
    case Key::ScaleForPPM:
    case Key::Unknown:
        break;
    }
    return nullptr;
}

// Gives the address and type of a property's own storage. The address is good only as long as the
// node lives. The method is const, yet the caller gets a writable pointer, hence the cast.
bool NodeBase::getPointerForKey(const std::string& key, void** out, ValueTypes* type) const
{
    // Animations write through these addresses every frame, past the setters.
    auto* self = const_cast<NodeBase*>(this);
    void* storage = nullptr;
    ValueTypes storageType = ValueTypeNone;
    switch (keyNamed(key)) {
    case Key::Position: storage = &self->transformation.position; storageType = ValueTypeVec3; break;
    case Key::Scale: storage = &self->transformation.scale; storageType = ValueTypeVec3; break;
    case Key::Anchor: storage = &self->transformation.anchor; storageType = ValueTypeVec3; break;
    case Key::Rotation: storage = &self->transformation.rotation; storageType = ValueTypeVec3; break;
    case Key::Offset: storage = &self->transformation.offset; storageType = ValueTypeVec3; break;
    case Key::TileOffset: storage = &self->tileOffset; storageType = ValueTypeVec3; break;
    // A write through this address does not itself invalidate the controller's render order, as
    // setLayerField does.
    case Key::LayerField: storage = &self->layerField; storageType = ValueTypeFloat; break;
    case Key::GlowPercent: storage = &self->glowPercent; storageType = ValueTypeFloat; break;
    case Key::ColorHighlight: storage = &self->colorHighlight; storageType = ValueTypeVec4; break;
    case Key::Transformation: storage = &self->transformation; storageType = ValueTypeTransformation; break;
    case Key::Color: storage = &self->color; storageType = ValueTypeVec4; break;
    case Key::BackgroundColor: storage = &self->backgroundColor; storageType = ValueTypeVec4; break;
    case Key::Dimensions: storage = &self->overrideDimensions; storageType = ValueTypeSize; break;
    case Key::TileScale: storage = &self->tileScale; storageType = ValueTypeFloat; break;
    case Key::CameraDepthOverride: storage = &self->cameraDepthOverride; storageType = ValueTypeFloat; break;
    case Key::CurrentFrame: storage = &self->currentFrame; storageType = ValueTypeFloat; break;
    // Text, lists, flags, the blend mode and the animation type have no direct storage to offer;
    // they give a null address and ValueTypeNone.
    default: break;
    }
    // Either output may be null when the caller doesn't need it. Both are written on failure too,
    // so no stale address remains.
    if (out)
        *out = storage;
    if (type)
        *type = storageType;
    return storage != nullptr;
}

// A coarser answer than the type from getPointerForKey: LayerField is ValueTypeFloat there and
// ValueTypeNumber here. The default also covers keys that hold no number, such as Tags, and
// unknown keys.
NodeBase::ValueTypes NodeBase::getValueTypeForKey(const std::string& key) const
{
    switch (keyNamed(key)) {
    case Key::Position:
    case Key::Scale:
    case Key::Anchor:
    case Key::Rotation:
    case Key::Offset:
    case Key::TileOffset:
        return ValueTypeVec3;
    case Key::ColorHighlight:
    case Key::Color:
    case Key::BackgroundColor:
        return ValueTypeVec4;
    case Key::Dimensions:
        return ValueTypeSize;
    default:
        return ValueTypeNumber;
    }
}

// Loads a property into the leading components of out and leaves the others alone: a size of 64 by
// 32 read into (0, 0, 5, 1) gives (64, 32, 5, 1). The type must be the one handed out with the
// address, since the casts from void pointers check nothing. A null address leaves out unchanged.
void NodeBase::getPointerValue(Vec4& out, void* storage, ValueTypes type)
{
    if (!storage) {
        report("Attempted to assign value with nullptr in NodeBase");
        return;
    }
    switch (type) {
    case ValueTypeFloat: out.x = *static_cast<float*>(storage); return;
    case ValueTypeDouble: out.x = static_cast<float>(*static_cast<double*>(storage)); return;
    case ValueTypeInt: out.x = static_cast<float>(*static_cast<int*>(storage)); return;
    case ValueTypeSize: {
        const Size& size = *static_cast<Size*>(storage);
        out.x = size.width;
        out.y = size.height;
        return;
    }
    case ValueTypeVec3: {
        const Vec3& vector = *static_cast<Vec3*>(storage);
        out.x = vector.x;
        out.y = vector.y;
        out.z = vector.z;
        return;
    }
    case ValueTypeVec4: out = *static_cast<Vec4*>(storage); return;
    default:
        // Unlike the null case, a type that is not handled clears out.
        out.set(0.0f, 0.0f, 0.0f, 0.0f);
        report("Attempted to assign value with illegal pointer type in NodeBase");
        return;
    }
}

// The counterpart of getPointerValue: it takes as many leading components as the type has and
// ignores the rest. It writes straight to memory, so no setter runs. With a null address or a type
// not handled, nothing is stored.
void NodeBase::setPointerValue(Vec4& value, void* storage, ValueTypes type)
{
    if (!storage) {
        report("Attempted to assign value with nullptr in NodeBase");
        return;
    }
    switch (type) {
    case ValueTypeFloat: *static_cast<float*>(storage) = value.x; return;
    case ValueTypeDouble: *static_cast<double*>(storage) = static_cast<double>(value.x); return;
    case ValueTypeInt: {
        // Truncated towards zero; a value outside int range (or NaN) leaves the int alone.
        const float whole = std::trunc(value.x);
        // The upper bound is exclusive because float cannot hold 2147483647; the nearest value is
        // 2147483648, already too large. The largest float that passes is 2147483520. The lower
        // bound is exact and allowed.
        if (whole >= -2147483648.0f && whole < 2147483648.0f)
            *static_cast<int*>(storage) = static_cast<int>(whole);
        return;
    }
    case ValueTypeSize: {
        Size& size = *static_cast<Size*>(storage);
        size.width = value.x;
        size.height = value.y;
        return;
    }
    case ValueTypeVec3: {
        Vec3& vector = *static_cast<Vec3*>(storage);
        vector.x = value.x;
        vector.y = value.y;
        vector.z = value.z;
        return;
    }
    case ValueTypeVec4: *static_cast<Vec4*>(storage) = value; return;
    default:
        report("Attempted to assign value with illegal pointer type in NodeBase");
        return;
    }
}
