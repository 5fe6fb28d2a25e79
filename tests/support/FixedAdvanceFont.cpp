/*
 * Builds font data in which only the advance varies, then places it in a test bundle and the
 * store's file table. The bundle has to come from makeFixedFontBundle() first, since its
 * configuration supplies the table that the font is recorded in.
 */
#include "FixedAdvanceFont.h"

#include "ObjectStore/ZPFileManager.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace zptest {

std::string fixedAdvanceFontData(int advance)
{
    const std::string step = std::to_string(advance);
    std::string chars;
    // Covers codes 32 to 126, space to tilde; 127 is a control character.
    for (int code = 32; code < 127; ++code) {
        if (!chars.empty())
            chars += ",";
        chars += R"({"_id":")" + std::to_string(code) + R"(","_x":"0","_y":"0","_width":"8","_height":"10",)" +
                 R"("_xoffset":"0","_yoffset":"0","_xadvance":")" + step + R"("})";
    }
    return R"({"font":{"common":{"_scaleW":"64","_scaleH":"32"},"chars":{"char":[)" + chars + "]}}}";
}

ObjectStoreFixture makeFixedFontBundle()
{
    return ObjectStoreFixture::withConfigText(readFile(sourceDir() + "/Resources/ZephrinObjectConfig.yaml"));
}

void addFixedAdvanceFont(const ObjectStoreFixture& bundle, const std::string& name, int advance)
{
    // The file's name joins the same three parts that recordFile() is given below, so the two must
    // change together.
    bundle.addBundleFile("Packages/ZPFont+" + name + "+FontData.json", fixedAdvanceFontData(advance));
    ZPFileManager::recordFile("ZPFont", name, "FontData.json", "B");
}

}  // namespace zptest
