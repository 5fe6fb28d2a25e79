#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Geometry.h"

// One text block of a tutorial step; places are percent of the screen from the left / top.
class TutorialText {
public:
    explicit TutorialText(const nlohmann::json& block);

    std::string text;
    float size = 50.0f;
    float maxLength = 1800.0f;
    int alignment = 1;
    float x = 50.0f;
    float y = 50.0f;
};

// What the tutorial screen shows for one tutorial, built once from the tutorial's data.
// Trigger data is configuration from outside: a value of the wrong type keeps the default
// and is logged.
class ZPTutorialStep {
public:
    ZPTutorialStep(const nlohmann::json& data, std::vector<zcore::Rect> touchRects, std::string tutorialKey,
                   std::string triggerName, std::string screenName);

    std::vector<std::shared_ptr<TutorialText>> texts;
    std::vector<zcore::Rect> touchRects;
    std::string triggerName;
    std::string tutorialKey;
    std::string screenName;
    bool allowClickThrough = false;
    float lockTime = 0.0f;
    float maxClicks = 1.0f;
    std::string buttonText;
    float buttonX = 50.0f;
    float buttonY = 90.0f;
};

namespace tutorial_json {
// Typed reads of configuration values: the value when it has the type, else the fallback
// (a present value of another type is logged with who and key).
float readFloat(const nlohmann::json& object, const char* key, float fallback, const std::string& who);
int readInt(const nlohmann::json& object, const char* key, int fallback, const std::string& who);
bool readBool(const nlohmann::json& object, const char* key, bool fallback, const std::string& who);
std::string readString(const nlohmann::json& object, const char* key, const std::string& fallback,
                       const std::string& who);
}  // namespace tutorial_json
