#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Vec4.h"

class NodeBase;
class NodeButton;

// The interface colours shared by the game's screens.
namespace KaloStyleHelper {
inline const nlohmann::json WhiteJSON = nlohmann::json::parse("[1,1,1,1]");
// Paired with each button text of the two-button popups.
inline const nlohmann::json PopupButtonColorJSON = nlohmann::json::parse("[1,1,1,1]");
inline const nlohmann::json DarkGrayJSON = nlohmann::json::parse("[0.35, 0.35, 0.35, 1]");
inline const nlohmann::json PlainWhiteJSON = nlohmann::json::parse("[1,1,1,1]");
inline const nlohmann::json MidGrayJSON = nlohmann::json::parse("[0.5,0.5,0.5,1]");

inline const zcore::Vec4 ButtonIconColor(1.0f, 1.0f, 1.0f, 1.0f);
inline const zcore::Vec4 ButtonTextColor(1.0f, 1.0f, 1.0f, 1.0f);
inline const zcore::Vec4 ButtonDisabledColor(0.85f, 0.85f, 0.85f, 0.65f);
inline const zcore::Vec4 GrayFont(0.6f, 0.6f, 0.6f, 1.0f);
// Light enough to read on the dark rows and on a green profile banner.
inline const zcore::Vec4 GreenFont(120.0f / 255.0f, 230.0f / 255.0f, 120.0f / 255.0f, 1.0f);
inline const zcore::Vec4 RedFont(0.69f, 0.137f, 0.137f, 1.0f);
inline const zcore::Vec4 DarkGrayFont(0.35f, 0.35f, 0.35f, 1.0f);
} // namespace KaloStyleHelper

// Shows a rating counted in half stars (0 to 10) on exactly five star nodes: "star",
// "starHalf" or "starOutline". Another number of nodes is reported and nothing changes.
void setStarsToRating(std::vector<std::shared_ptr<NodeBase>>& stars, int rating);

// "Active" within 12 hours of the last-active time (server-clock milliseconds), then
// "Idle <h> Hours", "Idle <d> Days" and from 5 days on "Idle 4+ Days".
std::string getActivityStringForTime(double lastActiveMs);

// Restyles a button in place: 1 selected, 2 and 4 greyed out, anything else normal. Texts and
// icon are recoloured; the background's slices are renamed between "button_",
// "buttonInactive_", "buttonWhite_" and "black"/"white".
void setButtonStyle(std::shared_ptr<NodeButton> button, int style);
