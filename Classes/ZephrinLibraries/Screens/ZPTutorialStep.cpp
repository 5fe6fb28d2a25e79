/*
 * Turns tutorial configuration in JSON into typed step and text objects. The constructors fetch
 * their scalar settings through the read functions, which share one lookup and one way of
 * reporting. A missing or null value quietly takes the fallback, while a value of the wrong type
 * is logged first and then takes it too. One bad setting therefore costs only itself, and the rest
 * of the step is still built.
 */
#include "Screens/ZPTutorialStep.h"

#include "Foundation/ZPMessages.h"

namespace tutorial_json {

namespace {
// The result points into object, so it is valid only while object lives unchanged. An explicit
// null counts as absent, which keeps it out of the wrong-type log.
const nlohmann::json* presentValue(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

void reportType(const nlohmann::json& value, const char* key, const std::string& who)
{
    ZPLogMessage(who + ": key " + key + " has the wrong type (" + value.dump() + "); using the default");
}
}  // namespace

float readFloat(const nlohmann::json& object, const char* key, float fallback, const std::string& who)
{
    const nlohmann::json* value = presentValue(object, key);
    if (!value)
        return fallback;
    if (value->is_number())
        return value->get<float>();
    reportType(*value, key, who);
    return fallback;
}

int readInt(const nlohmann::json& object, const char* key, int fallback, const std::string& who)
{
    const nlohmann::json* value = presentValue(object, key);
    if (!value)
        return fallback;
    // Reading through double accepts fractions and drops them toward zero, so 2.9 gives 2 and -2.9
    // gives -2.
    if (value->is_number())
        return static_cast<int>(value->get<double>());
    reportType(*value, key, who);
    return fallback;
}

bool readBool(const nlohmann::json& object, const char* key, bool fallback, const std::string& who)
{
    const nlohmann::json* value = presentValue(object, key);
    if (!value)
        return fallback;
    if (value->is_boolean())
        return value->get<bool>();
    // Numbers serve as flags too: 0 is false, while 1 or 0.5 is true. A string such as "true" is
    // not converted; it is reported and the fallback is used.
    if (value->is_number())
        return value->get<double>() != 0.0;
    reportType(*value, key, who);
    return fallback;
}

std::string readString(const nlohmann::json& object, const char* key, const std::string& fallback,
                       const std::string& who)
{
    const nlohmann::json* value = presentValue(object, key);
    if (!value)
        return fallback;
    if (value->is_string())
        return value->get<std::string>();
    reportType(*value, key, who);
    return fallback;
}

}  // namespace tutorial_json

TutorialText::TutorialText(const nlohmann::json& block)
{
    using namespace tutorial_json;
    const std::string who = "TutorialText";
    // The block's members are laid over these defaults. A null in the block overwrites its default
    // here, and the fallback in the read below then restores it, so the two sets of defaults must
    // stay equal.
    nlohmann::json merged = nlohmann::json::parse(
        R"({"Text": "EmptyText", "Size": 50, "MaxLength": 1800, "Alignment": 1, "X": 50, "Y": 50})");
    if (block.is_object())
        for (auto it = block.begin(); it != block.end(); ++it)
            merged[it.key()] = it.value();
    text = readString(merged, "Text", "EmptyText", who);
    size = readFloat(merged, "Size", 50.0f, who);
    maxLength = readFloat(merged, "MaxLength", 1800.0f, who);
    alignment = readInt(merged, "Alignment", 1, who);
    x = readFloat(merged, "X", 50.0f, who);
    y = readFloat(merged, "Y", 50.0f, who);
}

ZPTutorialStep::ZPTutorialStep(const nlohmann::json& data, std::vector<zcore::Rect> touchRects_,
                               std::string tutorialKey_, std::string triggerName_, std::string screenName_)
    : touchRects(std::move(touchRects_)),
      triggerName(std::move(triggerName_)),
      tutorialKey(std::move(tutorialKey_)),
      screenName(std::move(screenName_))
{
    using namespace tutorial_json;
    // Uses the member, because the parameter tutorialKey_ has already been moved from.
    const std::string who = "ZPTutorialStep " + tutorialKey;
    // The key must be known to exist before the const operator[] below is used on it. A null list
    // leaves texts empty without a log line.
    if (data.is_object() && data.contains("Text")) {
        const nlohmann::json& blocks = data["Text"];
        if (blocks.is_array()) {
            for (const nlohmann::json& block : blocks) {
                if (block.is_object())
                    texts.push_back(std::make_shared<TutorialText>(block));
                else
                    ZPLogMessage(who + ": a text block is not an object (" + block.dump() + "); skipped");
            }
        } else if (!blocks.is_null()) {
            ZPLogMessage(who + ": Text is not a list (" + blocks.dump() + "); no texts");
        }
    }
    // From here on each member's initializer from the class serves as its own fallback.
    lockTime = readFloat(data, "LockTime", lockTime, who);
    // Read as a whole number although stored as float, so 2.7 becomes 2.
    maxClicks = static_cast<float>(readInt(data, "MaxClicks", static_cast<int>(maxClicks), who));
    buttonText = readString(data, "ButtonText", buttonText, who);
    allowClickThrough = readBool(data, "AllowClickThrough", allowClickThrough, who);
    // The position is read only when both keys exist; ButtonX alone leaves the button at 50, 90. A
    // null still counts as existing here, so a null ButtonX with ButtonY 20 gives 50, 20.
    if (data.is_object() && data.contains("ButtonX") && data.contains("ButtonY")) {
        buttonX = readFloat(data, "ButtonX", 50.0f, who);
        buttonY = readFloat(data, "ButtonY", 90.0f, who);
    }
}
