#pragma once

#include <nlohmann/json.hpp>

#include "Foundation/Core/Vec4.h"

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
inline const zcore::Vec4 GreenFont(20.0f / 255.0f, 105.0f / 255.0f, 20.0f / 255.0f, 1.0f);
inline const zcore::Vec4 RedFont(0.69f, 0.137f, 0.137f, 1.0f);
inline const zcore::Vec4 DarkGrayFont(0.35f, 0.35f, 0.35f, 1.0f);
} // namespace KaloStyleHelper
