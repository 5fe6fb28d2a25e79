#pragma once

#include <string>

// What the shown screens put in front of the player, read from their node trees as the last
// frame drew them: for a capture's tree file, so a check can hold every text and button
// against the captured pixels.
namespace ZPScreenDescription {

// JSON text: {"width", "height", "screens": [...]} with the screens in drawing order (lowest
// first, from the one that covers those below). Each screen: "screen" (its registered name),
// "layer", "coversBelow", "labels" and "buttons". A label: "node", "text" (as drawn), "package",
// "color" [r, g, b, a] (0..1), "rect" [x, y, w, h] (drawable pixels from the top left, its glyphs'
// box cut to the view and its clipping), "pixelHeight" (its tallest glyph, in pixels) and
// "clipped" (part of it cut away). Only labels that draw something inside the view are listed;
// a multi-line text gives one label a drawn line, under its own node name.
// A button: "node", "package", "rect", "hasLabel", "hasIcon". width and height are the
// drawable's size in pixels.
std::string describeShownScreens(int width, int height);

// Makes the capture code write the description beside every saved frame.
void install();

}  // namespace ZPScreenDescription
