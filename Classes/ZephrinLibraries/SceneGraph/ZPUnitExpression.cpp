/*
 * Turns layout values such as "50%PW" or "10-Units-L" into numbers measured against the camera's
 * view, the parent, the node's own sprite or a random draw. A text is first sorted by its shape
 * alone into expression, kept or plain; evaluate then checks that the controller and the parent
 * are alive, fills in sizes given as zero and hands expressions on to the arithmetic. The vector,
 * color and size readers run evaluate on each component and write the results only after the last
 * one is measured. Failures go to the reporter and yield either the input unchanged or 0, so a
 * caller that needs a number still has to check the type it gets back.
 */
#include "SceneGraph/ZPUnitExpression.h"
#include "Foundation/HostRandom.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <string_view>

#include "Foundation/ZPNarrow.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/ZPNodeController.h"

using nlohmann::json;
using zcore::Size;

namespace {

const std::string kPrefix = "NodeBase getValueFromInput: ";
const std::string kUnitsMarker = "-Units-";

// B, T, O and Y are let through for the joiners TO and BY, so "0TO10" passes. The order of the
// characters is not checked: "1-2" passes too and is left to leadingNumber, which reads 1.
bool isNumberPartChar(char c)
{
    return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'B' || c == 'T' || c == 'O' || c == 'Y';
}

// Lower case is left out, so "50%pw" is no expression and comes back from evaluate as ordinary
// text.
bool isCommandChar(char c)
{
    return (c >= 'A' && c <= 'Z') || c == '_';
}

// Tests the half-open range [begin, end). An empty range passes, so "%W" still parses as an
// expression with an empty number part; leadingNumber then reports it and uses 0.
template <typename Pred>
bool allOf(const std::string& text, std::size_t begin, std::size_t end, Pred pred)
{
    for (std::size_t i = begin; i < end; ++i)
        if (!pred(text[i]))
            return false;
    return true;
}

// Both sides must be zero: a size of 0 by 10 counts as given and is not replaced by a sprite size.
bool isZeroSize(Size size)
{
    return size.width == 0.0f && size.height == 0.0f;
}

std::uint32_t randomWord()
{
    return zhost::HostRandom::next();
}

// Commands that read the camera's view (its size or its edges).
bool measuresTheView(bool percent, const std::string& command)
{
    // The edges are listed apart because they read the camera in the units form as well as in the
    // percentage form. evaluateExpression uses the camera pointer without a further check, so a
    // command that reads the view has to be added here too, or it would go through a null pointer
    // when there is no camera.
    static const std::string kEdges[] = {"L", "R", "T", "B"};
    static const std::string kPercent[] = {"W", "CW", "H", "CH", "LUH", "RUH", "TUW", "BUW", "SWH",
                                           "SW", "SH", "MAO", "NW", "NSW", "NNSW", "RSS"};
    for (const std::string& edge : kEdges)
        if (command == edge)
            return true;
    if (percent)
        for (const std::string& name : kPercent)
            if (command == name)
                return true;
    return false;
}

// Percentage commands that divide by the node's own sprite size.
bool measuresNodeSize(const std::string& command)
{
    // Must match the divisions by the node's width or height in evaluateExpression. A command
    // missing here would be measured on a picture still loading, and readsNodeSize would not tell
    // that its value depends on the sprite.
    static const std::string kCommands[] = {"SWH", "SW", "SH", "PSW", "PSH", "NSW", "NNSW", "PSHFMW", "RPS", "RSS"};
    for (const std::string& name : kCommands)
        if (command == name)
            return true;
    return false;
}

} // namespace

// Tries the percentage form, then the units form, then the kept form; what fits none keeps the
// form a new Parsed starts with. Only the shape is checked: an unknown command such as "5%XYZ"
// still parses as an expression and is reported during evaluation.
ZPUnitExpression::Parsed ZPUnitExpression::parse(const std::string& text)
{
    Parsed parsed;

    // Expression: ^([BTOY0-9.-]*)(%|-Units-)([A-Z_]+)$. The command holds neither "%" nor "-",
    // so only the last marker can split a match.
    const std::size_t percentAt = text.rfind('%');
    // "0TO10%RAND" splits at index 5 into number "0TO10" and command "RAND". "50%PW%S" fails here,
    // because the text before its last percent sign holds another one, and so reaches the kept
    // form below.
    if (percentAt != std::string::npos && percentAt + 1 < text.size()
        && allOf(text, 0, percentAt, isNumberPartChar) && allOf(text, percentAt + 1, text.size(), isCommandChar)) {
        parsed.form = Form::Expression;
        parsed.number = text.substr(0, percentAt);
        parsed.percent = true;
        parsed.command = text.substr(percentAt + 1);
        return parsed;
    }
    // The number part may itself hold a minus sign: "-10-Units-L" has its marker at index 3 and
    // gives number "-10" and command "L".
    const std::size_t unitsAt = text.rfind(kUnitsMarker);
    if (unitsAt != std::string::npos) {
        const std::size_t commandAt = unitsAt + kUnitsMarker.size();
        if (commandAt < text.size() && allOf(text, 0, unitsAt, isNumberPartChar)
            && allOf(text, commandAt, text.size(), isCommandChar)) {
            parsed.form = Form::Expression;
            parsed.number = text.substr(0, unitsAt);
            parsed.command = text.substr(commandAt);
            return parsed;
        }
    }

    // Kept expression: ^([0-9.-]*%[A-Z]{0,3})%S$.
    if (text.size() >= 3 && text.compare(text.size() - 2, 2, "%S") == 0) {
        // Cuts off the closing "%S", so "50%PW%S" leaves "50%PW". The rest must still hold a
        // percent sign; "5%S" has only one and was already taken above as an expression with
        // command S.
        const std::string inner = text.substr(0, text.size() - 2);
        const std::size_t innerPercent = inner.find('%');
        const bool numberOk = innerPercent != std::string::npos
            && allOf(inner, 0, innerPercent, [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; });
        if (numberOk && inner.size() - innerPercent - 1 <= 3
            && allOf(inner, innerPercent + 1, inner.size(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
            parsed.form = Form::Kept;
            parsed.kept = inner;
        }
    }
    return parsed;
}

ZPUnitExpression::ZPUnitExpression(const NodeBase& node, Reporter reporter)
    : node(node), reporter(std::move(reporter))
{
}

// An empty reporter is allowed: the message is then shown through ZPAlertMessage.
void ZPUnitExpression::report(const std::string& text) const
{
    if (reporter)
        reporter(text);
    else
        ZPAlertMessage(text);
}

std::string ZPUnitExpression::compactText(const json& value)
{
    // Indent -1 keeps the dump on one line. The replace handler swaps invalid UTF-8 for a
    // replacement character, where the default handler would throw while a message is being built.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

void ZPUnitExpression::seedRandom(std::uint32_t seed)
{
    // RAND and FRAND draw from this same generator, in the order in which expressions are
    // evaluated, so evaluating one more random expression shifts the draws after it.
    zhost::HostRandom::seed(seed);
}

// A size of zero by zero means "not given" and is replaced by the sprite size of the node or the
// parent. The result is not always a number: plain texts and inputs that fail the early checks
// come back unchanged, and a kept expression comes back as text.
json ZPUnitExpression::evaluate(const json& input, Size nodeSize, Size parentSize) const
{
    // Numbers leave before the controller check, so they also work on a node without a live
    // controller.
    if (input.is_number())
        return input;
    if (!input.is_string()) {
        report(kPrefix + "Attempted to parse a structured object for node named " + node.getName()
               + ". Check for bad or poorly structured data.");
        return input;
    }

    // This comes before the parse, so even plain text is reported when the controller is gone;
    // keepsItsValue asks for a live controller for that reason.
    if (!node.getController().lock()) {
        report(kPrefix + "Invalid node controller.");
        return input;
    }

    const Parsed parsed = parse(input.get_ref<const std::string&>());
    switch (parsed.form) {
    case Form::Expression: {
        const std::shared_ptr<NodeBase> parent = node.getParent().lock();
        if (!parent) {
            report(kPrefix + "Invalid parent node named " + node.getName()
                   + ". Parent has likely been deallocated and is either expired or empty.");
            return input;
        }
        // Only the percentage commands that divide by the sprite wait for the picture. Others,
        // such as "50%PW", are worked out at once even while the sprite has no size.
        if (isZeroSize(nodeSize)) {
            // A picture that has not arrived has no size to measure yet: the node reads the
            // value again once it has one, so nothing is wrong and nothing is reported.
            if (parsed.percent && measuresNodeSize(parsed.command) && node.isSpriteSizePending())
                return 0.0;
            nodeSize = node.getSpriteSize();
        }
        if (isZeroSize(parentSize))
            parentSize = parent->getSpriteSize();
        return evaluateExpression(parsed, nodeSize, parentSize);
    }
    case Form::Kept:
        // The text without its "%S" is handed back unevaluated: "50%PW%S" yields the string
        // "50%PW", which gives a number only when it is evaluated again.
        return parsed.kept;
    case Form::Plain:
        break;
    }
    return input;
}

// Tells whether a value has to be read again once the sprite's size is known. It looks one level
// into an object or array, so {"X": "50%SW", "Y": 1} gives true, while texts nested deeper are not
// seen.
bool ZPUnitExpression::readsNodeSize(const json& value)
{
    const auto one = [](const json& text) {
        if (!text.is_string())
            return false;
        const Parsed parsed = parse(text.get_ref<const std::string&>());
        return parsed.form == Form::Expression && parsed.percent && measuresNodeSize(parsed.command);
    };
    if (value.is_object() || value.is_array()) {
        for (const json& component : value)
            if (one(component))
                return true;
        return false;
    }
    return one(value);
}

// True when evaluate would return the input as it is and report nothing. It has to follow the
// early exits there: a plain text with an expired controller is reported, so it gives false.
bool ZPUnitExpression::keepsItsValue(const json& input) const
{
    if (input.is_number())
        return true;
    return input.is_string() && parse(input.get_ref<const std::string&>()).form == Form::Plain
        && !node.getController().expired();
}

// Reads as far as the text forms a number and ignores the rest without a report: "5BY3" gives 5.
// Empty text, text that does not start with a number and values out of float range are reported
// and count as 0.
float ZPUnitExpression::leadingNumber(const std::string& text) const
{
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || !std::isfinite(value)) {
        report(kPrefix + "Number expected at the start of \"" + text + "\" for node named " + node.getName()
               + ". Using 0.");
        return 0.0f;
    }
    (void)end;
    return value;
}

// The outputs are written only when there are exactly two parts; otherwise they stay as they were
// and the caller gives up with 0.
bool ZPUnitExpression::splitPair(const std::string& number, const std::string& joiner, const std::string& command,
                                 std::string& first, std::string& second) const
{
    const std::vector<std::string> parts = ZPString::splitString(number, joiner);
    if (parts.size() == 2) {
        first = parts[0];
        second = parts[1];
        return true;
    }
    // The FRAND text has carried a stray leading apostrophe for as long as layouts have used it.
    const std::string lead = command == "FRAND" ? "'" : "";
    report(lead + kPrefix + "Invalid " + command + " syntax for node named " + node.getName()
           + ". Requires two groups separated by \"" + joiner + "\".");
    return false;
}

// The lower bound is included and the upper one is not: "5TO10" takes the random word modulo 5, so
// 0 to 4 is added to 5 and the result lies in 5 to 9. Equal or reversed bounds are reported and
// give 0.
json ZPUnitExpression::randomInteger(const std::string& number) const
{
    std::string low;
    std::string high;
    if (!splitPair(number, "TO", "RAND", low, high))
        return 0;

    // Reads the leading whole number only, so "1.5" counts as 1 without a report. The wider return
    // type lets the subtraction of the bounds below run in 64 bits.
    auto readWhole = [&](const std::string& text) -> std::int64_t {
        int value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        (void)end;
        if (error != std::errc()) {
            report(kPrefix + "Whole number expected at the start of \"" + text + "\" for node named "
                   + node.getName() + ". Using 0.");
            return 0;
        }
        return value;
    };
    const std::int64_t a = readWhole(low);
    const std::int64_t b = readWhole(high);
    if (!(a < b)) {
        report(kPrefix + "Invalid RAND syntax for node named " + node.getName()
               + ". Lower bound must be less than upper bound.");
        return 0;
    }
    // 64-bit so that the widest int range cannot overflow; a + r < b always fits an int.
    const std::int64_t r = static_cast<std::int64_t>(randomWord()) % (b - a);
    return static_cast<int>(a + r);
}

json ZPUnitExpression::randomDecimal(const std::string& number) const
{
    std::string low;
    std::string high;
    if (!splitPair(number, "TO", "FRAND", low, high))
        return 0;
    const double a = leadingNumber(low);
    const double b = leadingNumber(high);
    if (!(a < b)) {
        report(kPrefix + "Invalid FRAND syntax for node named " + node.getName()
               + ". Lower bound must be less than upper bound.");
        return 0;
    }
    // A fraction of the range, not the remainder of a whole random number: that form only
    // ever gave whole steps (0TO1 was always 0).
    const double fraction = static_cast<double>(randomWord()) / 4294967296.0;
    // The fraction is at least 0 and below 1. For "2TO4" a random word of 2147483648 gives 0.5 and
    // the result 3.
    return a + (b - a) * fraction;
}

// Takes sizes already filled in by evaluate. Each failure here is reported and yields 0 rather
// than the input, so the caller always gets a number.
json ZPUnitExpression::evaluateExpression(const Parsed& parsed, Size nodeSize, Size parentSize) const
{
    const std::string& command = parsed.command;
    const std::shared_ptr<ZPNodeController> controller = node.getController().lock();
    const std::shared_ptr<ZPOpenGLTransformation> camera = controller ? controller->getTransform() : nullptr;
    const std::shared_ptr<NodeBase> parent = node.getParent().lock();

    // Must stand before any use of the camera. Commands that need only the parent, the sprite or a
    // random draw go on without one.
    if (!camera && measuresTheView(parsed.percent, command)) {
        report(kPrefix + "The node controller has no camera to measure " + command + " for node named "
               + node.getName() + ". Using 0.");
        return 0;
    }

    // The pair and random commands read their number part themselves.
    if (parsed.percent && (command == "RAND" || command == "FRAND"))
        return command == "RAND" ? randomInteger(parsed.number) : randomDecimal(parsed.number);
    if (parsed.percent && (command == "RPS" || command == "RSS")) {
        std::string first;
        std::string second;
        if (!splitPair(parsed.number, "BY", command, first, second))
            return 0;
        // Two percentages each give a scale, one for the width and one for the height, and the
        // smaller wins so that neither limit is passed. "50BY80%RSS" with a view of 1000 by 500
        // and a sprite of 100 by 100 gives min(5, 4) = 4. RPS measures the parent in place of the
        // view and multiplies by the node's current scale.
        const float a = leadingNumber(first) / 100.0f;
        const float b = leadingNumber(second) / 100.0f;
        float value;
        if (command == "RPS") {
            const zcore::Vec3 scale = node.getTransformation().scale;
            value = std::min(a * scale.x * parentSize.width / nodeSize.width,
                             b * scale.y * parentSize.height / nodeSize.height);
        } else {
            value = std::min(a * camera->getWidth() / nodeSize.width, b * camera->getHeight() / nodeSize.height);
        }
        // A sprite with no width and no height turns both quotients into infinity or NaN, and the
        // minimum cannot hide that.
        if (!std::isfinite(value)) {
            report(kPrefix + "Expression " + parsed.number + "%" + command + " has no finite value for node named "
                   + node.getName() + ". Using 0.");
            return 0;
        }
        return value;
    }

    // Read before the command is looked up, so a bad number under an unknown command is reported
    // twice.
    const float n = leadingNumber(parsed.number);
    // The zeros stand in only for commands that do not read the view; the others have returned
    // above when the camera is missing.
    const float W = camera ? camera->getWidth() : 0.0f;
    const float H = camera ? camera->getHeight() : 0.0f;
    const float Sw = nodeSize.width;
    const float Sh = nodeSize.height;
    const float Pw = parentSize.width;
    const float Ph = parentSize.height;
    // The edge commands L, R, T and B subtract this world position, which turns a point in the
    // view into an offset from the parent. It comes from the parent's last matrix computation, so
    // the parent's matrix has to be up to date first.
    const zcore::Vec3 parentWorld = parent ? parent->getTransformation().getRawPosition() : zcore::Vec3(0, 0, 0);
    const float px = parentWorld.x;
    const float py = parentWorld.y;
    const zcore::Vec3 scale = node.getTransformation().scale;
    const float sx = scale.x;
    const float sy = scale.y;

    bool known = true;
    double value = 0.0;
    if (parsed.percent) {
        // The parent commands measure from the parent's middle: with a parent 200 wide, "10%PL"
        // gives (0.1 - 0.5) * 200 = -80 and "10%PR" gives 80. SWH picks the scale that covers the
        // view: for a view of 200 by 100 and a square sprite of 100, "100%SWH" compares 2 with 1
        // and takes the width, 200 / 100 = 2. MAO uses n itself, not the fraction.
        const float p = n / 100.0f;
        if (command == "W" || command == "CW") value = p * W;
        else if (command == "H" || command == "CH") value = p * H;
        else if (command == "L") value = camera->positionForPercentFromLeftSide(p) - px;
        else if (command == "R") value = camera->positionForPercentFromRightSide(p) - px;
        else if (command == "T") value = camera->positionForPercentFromTopSide(p) - py;
        else if (command == "B") value = camera->positionForPercentFromBottomSide(p) - py;
        else if (command == "LUH") value = camera->positionForUnitsFromLeftSide(p * H);
        else if (command == "RUH") value = camera->positionForUnitsFromRightSide(p * H);
        else if (command == "TUW") value = camera->positionForUnitsFromTopSide(p * W);
        else if (command == "BUW") value = camera->positionForUnitsFromBottomSide(p * W);
        else if (command == "SWH") value = (W / H > Sw / Sh) ? p * W / Sw : p * H / Sh;
        else if (command == "SW") value = p * W / Sw;
        else if (command == "SH") value = p * H / Sh;
        else if (command == "MAO") value = n * (2.1642f - W / H);
        else if (command == "PW") value = p * Pw;
        else if (command == "PH") value = p * Ph;
        else if (command == "PL") value = (p - 0.5f) * Pw;
        else if (command == "PR") value = (0.5f - p) * Pw;
        else if (command == "PB") value = (p - 0.5f) * Ph;
        else if (command == "PT") value = (0.5f - p) * Ph;
        else if (command == "PLUH") value = p * Ph - 0.5f * Pw;
        else if (command == "PRUH") value = 0.5f * Pw - p * Ph;
        else if (command == "PBUW") value = p * Pw - 0.5f * Ph;
        else if (command == "PTUW") value = 0.5f * Ph - p * Pw;
        else if (command == "PSW") value = sx * (p * Pw / Sw);
        else if (command == "PSH") value = sy * (p * Ph / Sh);
        else if (command == "NW") value = p * (ZPPlatform::notchSizeInPercent() * W);
        else if (command == "NSW")
            value = (1.0 - static_cast<double>(ZPPlatform::notchSizeInPercent())) * W * static_cast<double>(p) / Sw;
        else if (command == "NNSW")
            value = (1.0 - 2.0 * static_cast<double>(ZPPlatform::notchSizeInPercent())) * W * static_cast<double>(p) / Sw;
        else if (command == "PSHFMW") {
            // The share of the parent's height left after taking p of its width. With a parent of
            // 400 by 200 and p = 0.25 it is (200 - 100) / 200 = 0.5; a sprite 50 high at scale 1
            // then gets 200 * 0.5 / 50 = 2. PCTUW below takes the same strip and gives 200 * (0.25
            // - 0.5) = -50.
            float r = (Ph - Pw * p) / Ph;
            // When the strip takes up the whole height or more, the floor keeps the scale from
            // becoming zero or negative, which would make the node vanish or flip.
            if (r < 0.01f)
                r = 0.01f;
            value = sy * (Ph * r / Sh);
        } else if (command == "PCTUW")
            value = Ph * (std::max(Ph - p * Pw, 1.0f) / Ph * 0.5f - 0.5f);
        else {
            known = false;
            report(kPrefix + "Unknown percentage command " + command + " given for node named " + node.getName() + ".");
        }
    } else {
        // The same directions with n as a plain length: "20-Units-PL" in a parent 200 wide gives
        // 20 - 100 = -80. Commands of the percentage form that are not repeated here, RAND among
        // them, count as unknown.
        if (command == "L") value = camera->positionForUnitsFromLeftSide(n) - px;
        else if (command == "R") value = camera->positionForUnitsFromRightSide(n) - px;
        else if (command == "T") value = camera->positionForUnitsFromTopSide(n) - py;
        else if (command == "B") value = camera->positionForUnitsFromBottomSide(n) - py;
        else if (command == "PL") value = n - 0.5f * Pw;
        else if (command == "PR") value = 0.5f * Pw - n;
        else if (command == "PB") value = n - 0.5f * Ph;
        else if (command == "PT") value = 0.5f * Ph - n;
        else {
            known = false;
            report(kPrefix + "Unknown units command " + command + " given for node named " + node.getName() + ".");
        }
    }
    if (!known)
        return 0;
    // A zero sprite or view size divides to infinity; that would poison the world matrices.
    if (!std::isfinite(value)) {
        report(kPrefix + "Expression " + parsed.number + (parsed.percent ? "%" : kUnitsMarker) + command
               + " has no finite value for node named " + node.getName() + ". Using 0.");
        return 0.0;
    }
    return value;
}

// Accepts an object, where missing keys leave their components alone, or an array of exactly count
// entries. False means that the shape fits neither and nothing was changed; a component that fails
// is reported, yet the result is still true.
bool ZPUnitExpression::readComponents(const json& value, float* const* components, const char* const* keys,
                                      std::size_t count, const char* message) const
{
    // Every component is measured against the node as it was before the read: the components
    // often point into the node's own scale, and a Y in "%SW" must take the X's factor, not one
    // measured on a sprite the X has already scaled. So the values are kept and stored at the end.
    constexpr std::size_t kMostStored = 4;
    float values[kMostStored] = {};
    bool given[kMostStored] = {};
    // Writes only the components that were present in the input. It has to run after the last set,
    // on each path that returns true.
    auto store = [&] {
        for (std::size_t i = 0; i < count && i < kMostStored; ++i)
            if (given[i])
                *components[i] = values[i];
    };
    // The message is text only when a component is reported: no string per vector read.
    auto set = [&](std::size_t i, const json& input) {
        float* const out = i < kMostStored ? &values[i] : components[i];
        if (i < kMostStored) {
            // Starts from the current component, so storing writes the old value back wherever the
            // conversion leaves its output untouched.
            values[i] = *components[i];
            given[i] = true;
        }
        // A number evaluates to itself: no copy of it.
        if (input.is_number()) {
            if (!zpfloat::narrow(input, *out))
                report(std::string(message) + keys[i] + " Value: " + compactText(input));
            return;
        }
        // Zero sizes make evaluate measure the sprites of the node and its parent itself.
        const json evaluated = evaluate(input, Size(0, 0), Size(0, 0));
        if (!zpfloat::narrow(evaluated, *out))
            report(std::string(message) + keys[i] + " Value: " + compactText(evaluated));
    };
    if (value.is_object()) {
        // A vector's few entries are walked once rather than searched for each key (every
        // search counts the key's length); the components are still set in the keys' order.
        constexpr std::size_t kMostComponents = 4;
        constexpr std::size_t kMostWalked = 8;
        const json::object_t& object = value.get_ref<const json::object_t&>();
        if (count <= kMostComponents && object.size() <= kMostWalked) {
            const json* found[kMostComponents] = {};
            std::string_view names[kMostComponents];
            for (std::size_t i = 0; i < count; ++i)
                names[i] = keys[i];
            for (const auto& [name, input] : object)
                for (std::size_t i = 0; i < count; ++i)
                    if (!found[i] && name.size() == names[i].size() && name[0] == names[i][0] && name == names[i]) {
                        found[i] = &input;
                        break;
                    }
            // The object iterates in its own sorted order, A before R for a color. Going by the
            // keys here keeps the order of reports and random draws the same as in the search
            // further down.
            for (std::size_t i = 0; i < count; ++i)
                if (found[i])
                    set(i, *found[i]);
            store();
            return true;
        }
        for (std::size_t i = 0; i < count; ++i)
            if (const auto it = value.find(keys[i]); it != value.end())
                set(i, *it);
        store();
        return true;
    }
    if (value.is_array() && value.size() == count) {
        for (std::size_t i = 0; i < count; ++i)
            set(i, value[i]);
        store();
        return true;
    }
    return false;
}

// Unlike the color and size readers, this one reports a wrong shape, for example an array of two
// entries; the vector then keeps its values.
void ZPUnitExpression::readVector(const json& value, zcore::Vec3& vector) const
{
    float* const components[] = {&vector.x, &vector.y, &vector.z};
    static const char* const kKeys[] = {"X", "Y", "Z"};
    if (!readComponents(value, components, kKeys, 3,
                        "NodeBase vectorXYZFromJSON: Attempted to insert a non-number into a vector. "))
        report("Invalid data type or array length in XYZ Vector: " + compactText(value));
}

void ZPUnitExpression::readColor(const json& value, zcore::Vec4& color) const
{
    float* const components[] = {&color.x, &color.y, &color.z, &color.w};
    static const char* const kKeys[] = {"R", "G", "B", "A"};
    // Other shapes change nothing and go unreported, as layouts have always relied on.
    readComponents(value, components, kKeys, 4,
                   "NodeBase vectorRGBAFromJSON: Attempted to insert a non-number into a vector. ");
}

// The result is dropped here as well: a value that is neither an object nor an array of two leaves
// the size as it was, without a report.
void ZPUnitExpression::readSize(const json& value, Size& size) const
{
    float* const components[] = {&size.width, &size.height};
    static const char* const kKeys[] = {"Width", "Height"};
    readComponents(value, components, kKeys, 2, "NodeBase sizeFromJSON: Attempted to insert a non-number into a size. ");
}
