// An untextured square ("1x1" without a sprite map of its own) takes the pixel-density scale of
// an untextured sprite, 1 / 0.096, unless its description says "ScaleForPPM: no". One sized in
// layout units (a window, a panel, a box, a clear mount whose picture fits its square) that keeps
// that scale is drawn, or makes its picture, more than ten times its size and hides the screen
// under it; sizes meant for that scale stay small (12.5 for a bar 130 units high). Every bundled
// layout's squares are checked.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/ZPYAML.h"
#include "TestPaths.h"

namespace bundled_untextured_squares_test {

namespace fs = std::filesystem;
using json = nlohmann::json;

// The smallest plain Scale that, times 1 / 0.096, would be wider than 800 layout units.
constexpr double kLayoutUnitSize = 80.0;

bool plainAtLeast(const json& scale, const char* axis)
{
    return scale.is_object() && scale.contains(axis) && scale[axis].is_number() &&
           scale[axis].get<double>() >= kLayoutUnitSize;
}

void collect(const json& value, const std::string& where, std::vector<std::string>& found)
{
    if (value.is_array()) {
        for (const json& element : value)
            collect(element, where, found);
        return;
    }
    if (!value.is_object())
        return;
    const bool untextured = value.value("Sprite", json()) == json("1x1") && !value.contains("SpriteMapBaseResourceID");
    const json noScale = value.value("ScaleForPPM", json());
    const bool keepsDensityScale = !(noScale == json(false) || noScale == json("no"));
    const json transformation = value.value("Transformation", json::object());
    const json scale = transformation.is_object() && transformation.contains("Scale") ? transformation["Scale"]
                                                                                      : value.value("Scale", json());
    if (untextured && keepsDensityScale && plainAtLeast(scale, "X") && plainAtLeast(scale, "Y"))
        found.push_back(where + " " + value.value("Name", std::string("(unnamed)")) + " " + scale.dump());
    for (const auto& [key, member] : value.items())
        collect(member, where, found);
}

}  // namespace bundled_untextured_squares_test

TEST(BundledUntexturedSquares, NoSquareSizedInLayoutUnitsTakesTheDensityScale)
{
    using namespace bundled_untextured_squares_test;
    std::vector<std::string> found;
    int layouts = 0;
    for (const auto& file : fs::directory_iterator(zptest::builtBundleDir() + "/Packages")) {
        const std::string name = file.path().filename().string();
        if (name.size() < 10 || name.compare(name.size() - 10, 10, "+Data.yaml") != 0)
            continue;
        ++layouts;
        collect(ZPYAML::readYAMLFileAtPath(file.path().string()), name, found);
    }
    EXPECT_GT(layouts, 100) << "the bundle's layouts were read";
    EXPECT_EQ(found, std::vector<std::string>{});
}
