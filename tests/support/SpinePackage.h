#pragma once

// The skeleton test package "Spine+Test" written into the test's storage: its sprite sheet image
// (256 x 128: "arrow" at (16, 0) with four coloured quadrants, "white" at (48, 0)) and any other
// file of the package, each recorded in the file table. Needs a fresh home (TempHome) and, to
// load the sheet, a GL context.

#include <array>
#include <cstdint>
#include <string>

namespace zptest::spine_package {

inline const std::string kType = "Spine";
inline const std::string kKey = "Test";
inline const std::string kSheetID = "Spine+Test+sheet.png";

// Colours of the four quadrants of "arrow", as the image shows them.
inline constexpr std::array<std::uint8_t, 4> kTopLeft{255, 0, 0, 255};
inline constexpr std::array<std::uint8_t, 4> kTopRight{0, 255, 0, 255};
inline constexpr std::array<std::uint8_t, 4> kBottomLeft{0, 0, 255, 255};
inline constexpr std::array<std::uint8_t, 4> kBottomRight{255, 255, 0, 255};

// A file of tests/fixtures/spine-node/.
std::string fixture(const std::string& name);
// Writes a file of the package into storage and records it; false on failure.
bool addPackageFile(const std::string& fileName, const std::string& content);
// Writes the sheet image under fileName and records it; false on failure.
bool addSheetImage(const std::string& fileName);

}  // namespace zptest::spine_package
