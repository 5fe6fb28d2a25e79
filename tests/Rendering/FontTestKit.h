#pragma once

// A font package written into the test's own bundle and recorded in the store's file table,
// with the store configuration of the app (which has the "ZPFont" table).

#include <memory>
#include <string>

#include "ObjectStore/ZPFileManager.h"
#include "ObjectStoreFixture.h"
#include "SceneGraph/ZPNodeController.h"
#include "TestPaths.h"

namespace zptest::fonttest {

// Glyphs of the fixture font (64 x 32 texture). List position 0 is the space, so a character
// without an entry draws an empty glyph. Letters a..h and "-" advance 1, "W" advances 3.
// Extremes: top -1 ("W"), bottom 11 ("W"); the glyph box is centred 5 below its top.
inline std::string fixtureFontData()
{
    std::string chars = R"({"_id":"32","_x":"0","_y":"0","_width":"0","_height":"0","_xoffset":"0","_yoffset":"0","_xadvance":"1"})";
    const std::string letters = "abcdefgh-";
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const int code = static_cast<unsigned char>(letters[i]);
        chars += R"(,{"_id":")" + std::to_string(code) + R"(","_x":")" + std::to_string(2 + 7 * static_cast<int>(i)) +
                 R"(","_y":"4","_width":"6","_height":"8","_xoffset":"1","_yoffset":"2","_xadvance":"1"})";
    }
    chars += R"(,{"_id":"87","_x":"0","_y":"16","_width":"10","_height":"12","_xoffset":"0","_yoffset":"-1","_xadvance":"3"})";
    return R"({"font":{"common":{"_scaleW":"64","_scaleH":"32"},"chars":{"char":[)" + chars + "]}}}";
}

// The bundle with the app's store configuration; set up before the store is first used.
inline ObjectStoreFixture makeFontBundle()
{
    return ObjectStoreFixture::withConfigText(readFile(sourceDir() + "/Resources/ZephrinObjectConfig.yaml"));
}

// Writes "ZPFont+<name>+FontData.json" into the bundle's packages and records it.
inline void addFontData(const ObjectStoreFixture& bundle, const std::string& name, const std::string& content)
{
    bundle.addBundleFile("Packages/ZPFont+" + name + "+FontData.json", content);
    ZPFileManager::recordFile("ZPFont", name, "FontData.json", "B");
}

}  // namespace zptest::fonttest
