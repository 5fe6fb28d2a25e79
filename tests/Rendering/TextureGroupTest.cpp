/*
 * Exercises the texture groups of ZPOpenGLManager: which files a shader's mapping pulls in, how
 * reference counts move, and which texture a sampler ends up showing. Most tests write
 * solid-colour PNGs, retain a group on them, bind it, draw a full-screen quad and compare the
 * centre pixel with the expected colour. The shader configuration in the test kit decides which
 * sampler each program shows, so the colour names the file that was bound. Groups, cached files,
 * redirects and the bind memo all live in the one shared manager, so the order of retains, binds
 * and releases within a test matters.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Rendering/ZPFrameBuffer.h"
#include "Rendering/ZPTextureFile.h"
#include "Rendering/ZPTextureGroup.h"
#include "TextCount.h"
#include "TextureTestKit.h"

using nlohmann::json;
using texturekit::RGBA;

namespace {

// Channels are only 0 or 255, which map exactly to 0.0 and 1.0 in a shader, so the tests can
// compare pixels for equality without a tolerance.
constexpr RGBA kRed = {255, 0, 0, 255};
constexpr RGBA kGreen = {0, 255, 0, 255};
constexpr RGBA kBlue = {0, 0, 255, 255};
constexpr RGBA kYellow = {255, 255, 0, 255};

// Adds file and pixel helpers to the kit's GL fixture, whose SetUp provides the manager and loads
// the shaders before any helper runs.
class TextureGroupTest : public texturekit::TextureGLTest {
protected:
    // gun.png (red 4 x 4) and gun-Normal.png (blue 8 x 2) in the download storage; the
    // resource ID is the colour map's full path.
    std::string writeGun()
    {
        // The two sizes differ on both axes on purpose: a group that counts both files measures 8
        // x 4, the larger width from one and the larger height from the other, while the colour
        // map alone gives 4 x 4.
        const std::string id = texturekit::storagePath("gun.png");
        texturekit::writeSolidPNG(id, 4, 4, kRed);
        texturekit::writeSolidPNG(texturekit::storagePath("gun-Normal.png"), 8, 2, kBlue);
        return id;
    }

    // A cached texture of one colour; the caller's count is given back at once unless kept.
    std::string cachedSolid(const std::string& name, RGBA color)
    {
        const std::string path = texturekit::writeSolidPNG(texturekit::storagePath(name), 2, 2, color);
        // Nothing here releases this retain, so the caller owns one count on the file; later
        // checks for a retainCount of 1 or 2 include it. EXPECT is used because a fatal ASSERT
        // cannot stand in a function that returns a value.
        EXPECT_TRUE(manager->retainTextureAtPath(path));
        return path;
    }

    // Binds nothing itself: it draws with whatever program and textures the preceding calls left
    // current. The quad helper clears to transparent black first, so a draw that produced nothing
    // reads as 0, 0, 0, 0 and matches none of the four colours.
    RGBA drawBound()
    {
        texturekit::drawFullScreenQuad();
        return centre();
    }

    // Asks GL directly which texture a unit holds, for samplers that the current program does not
    // show. The unit stays active afterwards, so a later glBindTexture without its own
    // glActiveTexture lands there.
    unsigned slotTexture(int unit)
    {
        // GL_TEXTURE_BINDING_2D reports on the active unit only, so the unit has to be selected
        // before the query.
        glActiveTexture(GL_TEXTURE0 + unit);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        return static_cast<unsigned>(bound);
    }
};

}  // namespace

// Only static name functions are called, so a plain TEST without a GL context is enough.
TEST(TextureGroupNames, PostfixGoesBeforeTheResolutionTagAndExtension)
{
    struct Case {
        const char* postfix;
        const char* resourceID;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"-Normal", "Type+Key+gun.png", "Type+Key+gun-Normal.png"},
        {"-Normal", "Type+Key+gun@ZP2X.png", "Type+Key+gun-Normal@ZP2X.png"},
        {"", "Type+Key+gun.png", "Type+Key+gun.png"},
        {"-SkinInfo", "/a.b/gun.tar.png", "/a.b/gun.tar-SkinInfo.png"},
        {"-Normal", "", ""},
        {"-Normal", "gun@home.png", ""},
        {"-Normal", "noextension", ""},
        {"-Normal", "Type+Key+gun.tar@ZP4X.png", "Type+Key+gun.tar-Normal@ZP4X.png"},
        {"-Normal", "gun.b@c", "gun-Normal.b@c"},
        {"-Normal", "gun@ZP123X.png", ""},
        {"-Normal", "@ZP2X.png", ""},
        {"-Normal", "gun.", ""},
        {"-Normal", "gun.png\n", ""},
        {"-Normal", "line\nbreak.png", "line\nbreak-Normal.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZPOpenGLManager::addTexturePostfix(c.postfix, c.resourceID), c.expected) << c.resourceID;

    // The reverse direction: the last dash part before the tag is the postfix, so
    // gun-Normal-Offset gives -Offset. A part made of a digit, as in gun-2, is no postfix, and the
    // .jpeg name yields none either.
    const std::vector<std::pair<const char*, const char*>> postfixes = {
        {"Type+Key+gun-SkinInfo.png", "-SkinInfo"},
        {"Type+Key+gun-SkinInfo@ZP12X.png", "-SkinInfo"},
        {"Type+Key+gun-Normal-Offset.png", "-Offset"},
        {"Type+Key+gun.png", ""},
        {"Type+Key+gun-2.png", ""},
        {"Type+Key+gun-Normal.jpeg", ""},
    };
    for (const auto& [name, expected] : postfixes)
        EXPECT_EQ(ZPOpenGLManager::getTexturePostfix(name), expected) << name;
}

// The files of a group come from the shader's mapping; its size is the largest texture's,
// except for samplers that ignore their size.
TEST_F(TextureGroupTest, GroupLoadsEveryMappedFileAndTakesItsSize)
{
    const std::string id = writeGun();
    struct Case {
        const char* shader;
        zcore::Size size;
    };
    // Both shaders map the same two files, but Standard marks NormalMap with IgnoreSize. It
    // therefore measures 4 x 4 from the colour map alone, while Sized takes the larger value on
    // each axis of 4 x 4 and 8 x 2, which is 8 x 4.
    for (const Case& c : {Case{"Standard", zcore::Size(4, 4)}, Case{"Sized", zcore::Size(8, 4)}}) {
        SCOPED_TRACE(c.shader);
        ASSERT_TRUE(manager->retainTextureGroupWithResourceID(id, c.shader));
        const auto color = manager->getTextureForGroupResourceID(id, "ColorMap");
        const auto normal = manager->getTextureForGroupResourceID(id, "NormalMap");
        // Fatal, because the next lines dereference both pointers.
        ASSERT_TRUE(color && normal);
        EXPECT_EQ(color->path, id);
        EXPECT_EQ(normal->path, texturekit::storagePath("gun-Normal.png"));
        EXPECT_EQ(manager->getRawTextureForGroup(id, "NormalMap"), normal->textureName);
        EXPECT_EQ(manager->getSizeForTextureGroup(id).width, c.size.width);
        EXPECT_EQ(manager->getSizeForTextureGroup(id).height, c.size.height);
        EXPECT_EQ(manager->getPrimaryShaderForGroup(id), c.shader);
        EXPECT_EQ(manager->getFilePathsToLoadForResourceID(id, c.shader),
                  (std::vector<std::string>{id, normal->path}));
        // The group held the only count on each file, so this empties the cache as well and the
        // next shader starts with the same ID unused.
        manager->releaseTextureGroupWithResourceID(id);
        EXPECT_FALSE(manager->textureGroupExists(id));
        EXPECT_FALSE(manager->getCachedTextureWithPath(id));
    }
}

// Two retains and one release keep the group and its textures; the last release gives back
// the group's count of each file, and a count held elsewhere keeps the file cached.
TEST_F(TextureGroupTest, RetainsAndReleasesAreCounted)
{
    const std::string id = writeGun();
    ASSERT_TRUE(manager->retainTextureGroupWithResourceID(id, "Flat"));
    ASSERT_TRUE(manager->retainTextureGroupWithResourceID(id, "Flat"));
    manager->releaseTextureGroupWithResourceID(id);
    ASSERT_TRUE(manager->textureGroupExists(id));
    ASSERT_TRUE(manager->getCachedTextureWithPath(id));
    // The group holds one count on its file at this point, even though it was retained twice and
    // released once.
    EXPECT_EQ(manager->getCachedTextureWithPath(id)->retainCount, 1);

    // Raises the file's count to 2, one for the group and one for the test. The group's last
    // release then brings it to 1, and the release after that to 0.
    ASSERT_TRUE(manager->retainTextureAtPath(id));
    manager->releaseTextureGroupWithResourceID(id);
    EXPECT_FALSE(manager->textureGroupExists(id));
    ASSERT_TRUE(manager->getCachedTextureWithPath(id)) << "still held by the extra retain";
    // The result tells whether the file left the cache: true here on the last count, false while
    // another holder remains.
    EXPECT_TRUE(manager->releaseTextureAtPath(id));
    EXPECT_FALSE(manager->getCachedTextureWithPath(id));

    // A path that is not cached also returns false, so the logged message is what separates an
    // unbalanced release from an ordinary one.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(manager->releaseTextureAtPath(id));
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  "Attempted to release non-existant texture. This is not leaking but should be tracked down - " + id),
              std::string::npos);

    manager->createEmptyTexturGroupWithResourceID("Shared+Sheet", "Flat", 2, 2);
    manager->createEmptyTexturGroupWithResourceID("Other+Sheet", "Flat", 2, 2);
    // Creating an existing group adds a count and ignores the new size, so the width stays 2. The
    // single release below then leaves the group alive for the listing.
    manager->createEmptyTexturGroupWithResourceID("Other+Sheet", "Flat", 9, 9);  // one more count
    // An unknown shader creates no group, which the listing below confirms by the absence of Bad.
    manager->createEmptyTexturGroupWithResourceID("Bad", "NoSuchShader", 2, 2);
    EXPECT_EQ(manager->getSizeForTextureGroup("Other+Sheet").width, 2);
    manager->releaseTextureGroupWithResourceID("Other+Sheet");
    // Sorting keeps the comparison independent of the order in which the manager lists its groups.
    auto sorted = [](std::vector<std::string> ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    EXPECT_EQ(sorted(manager->textureGroupsContainingString("")),
              (std::vector<std::string>{"Other+Sheet", "Shared+Sheet"}));
    EXPECT_EQ(manager->textureGroupsContainingString("Sha"), (std::vector<std::string>{"Shared+Sheet"}));
    EXPECT_TRUE(manager->textureGroupsContainingString("gun").empty());
}

// A missing file makes no group and no file list; a file that fails to load leaves no group
// behind either, so the next retain does not report a success for nothing.
TEST_F(TextureGroupTest, GroupThatCannotLoadIsNotRegistered)
{
    const std::string id = writeGun();
    const std::string normal = texturekit::storagePath("gun-Normal.png");

    std::filesystem::rename(normal, normal + ".away");
    EXPECT_FALSE(manager->retainTextureGroupWithResourceID(id, "Standard"));
    EXPECT_FALSE(manager->textureGroupExists(id));
    // The file list is all or nothing: gun.png still exists, yet one missing mapped file empties
    // the list. Flat does not map -Normal, so the same ID still resolves for it.
    EXPECT_TRUE(manager->getFilePathsToLoadForResourceID(id, "Standard").empty());
    EXPECT_EQ(manager->getFilePathsToLoadForResourceID(id, "Flat"), (std::vector<std::string>{id}));

    // Present but not an image: the colour map loads first, then the normal map fails.
    texturekit::writeText(normal, "not a png at all");
    EXPECT_FALSE(manager->retainTextureGroupWithResourceID(id, "Standard"));
    EXPECT_FALSE(manager->textureGroupExists(id));
    EXPECT_FALSE(manager->getCachedTextureWithPath(id)) << "the colour map's count was given back";
    EXPECT_FALSE(manager->retainTextureGroupWithResourceID(id, "Standard"));
    EXPECT_FALSE(manager->textureGroupExists(id));

    EXPECT_FALSE(manager->retainTextureGroupWithResourceID(id, "NoSuchShader"));
}

// Skin textures replace the colour map for the nodes with their tag, and only for them.
TEST_F(TextureGroupTest, SkinTagPicksTheSkinTextureForTheColourMap)
{
    const std::string id = writeGun();
    ASSERT_TRUE(manager->retainTextureGroupWithResourceID(id, "Standard"));
    const std::string skin = cachedSolid("skin12.png", kGreen);
    manager->addSkinTextureToGroupResourceID(id, "12", skin);
    // The count goes from 2 to 1: the test gives up its own, and from here the skin lives only
    // through the group.
    EXPECT_FALSE(manager->releaseTextureAtPath(skin)) << "the group's slot keeps a count";

    struct Case {
        const char* tag;
        RGBA shown;
    };
    // Tag 99 has no skin and falls back to the colour map. Returning to 12 at the end shows that
    // the tag is part of what the bind memo compares; otherwise the red of the previous bind would
    // remain.
    for (const Case& c : {Case{"12", kGreen}, Case{"", kRed}, Case{"99", kRed}, Case{"12", kGreen}}) {
        SCOPED_TRACE(c.tag);
        manager->bindTextureGroupWithResourceID(id, c.tag);
        EXPECT_EQ(drawBound(), c.shown);
    }
    // The skin never stands in for other samplers.
    manager->bindTextureGroupWithResourceID(id, "12", "ShowNormal");
    // ShowNormal samples NormalMap, so a skin put into every slot would turn this green.
    EXPECT_EQ(drawBound(), kBlue);

    // The group held the last count, so removing the skin also drops the file from the cache.
    manager->removeSkinTextureInGroupResourceID(id, "12");
    EXPECT_FALSE(manager->getCachedTextureWithPath(skin));
    manager->bindTextureGroupWithResourceID(id, "12", "Standard");
    EXPECT_EQ(drawBound(), kRed);
}

// A repeated bind of the same group, tag and shader is skipped, even when something else was
// bound behind the memo's back, until the memo is forgotten.
TEST_F(TextureGroupTest, RepeatedBindIsSkippedUntilTheMemoIsForgotten)
{
    const std::string id = writeGun();
    ASSERT_TRUE(manager->retainTextureGroupWithResourceID(id, "Standard"));
    const std::string blue = cachedSolid("blue.png", kBlue);
    const unsigned blueName = manager->getCachedTextureWithPath(blue)->textureName;

    // The return value reports a change of shader, not whether textures were bound. The rebind
    // after invalidateTextureBinding also returns false although it does put the red texture back.
    EXPECT_TRUE(manager->bindTextureGroupWithResourceID(id, "", "Standard")) << "switched the shader";
    EXPECT_EQ(drawBound(), kRed);
    // Replaces the colour map through GL directly, which the manager cannot notice. A blue pixel
    // after the next group bind therefore proves that the bind was skipped.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, blueName);
    EXPECT_FALSE(manager->bindTextureGroupWithResourceID(id, ""));
    EXPECT_EQ(drawBound(), kBlue);

    manager->invalidateTextureBinding();
    EXPECT_FALSE(manager->bindTextureGroupWithResourceID(id, ""));
    EXPECT_EQ(drawBound(), kRed);

    // Other operations that forget the memo.
    glBindTexture(GL_TEXTURE_2D, blueName);
    // The redirect map is empty and redirects nothing; what counts is that setting it makes the
    // next bind do its work again.
    manager->setRedirectMapForGroup(id, json::object());
    manager->bindTextureGroupWithResourceID(id, "");
    EXPECT_EQ(drawBound(), kRed);
    glBindTexture(GL_TEXTURE_2D, blueName);
    // This change goes through the cached file object rather than through the group, and it has to
    // reach the manager's memo all the same.
    manager->getCachedTextureWithPath(id)->setAntialize(false);
    manager->bindTextureGroupWithResourceID(id, "");
    EXPECT_EQ(drawBound(), kRed);

    // A group released and made again under the same ID binds its new textures.
    manager->releaseTextureGroupWithResourceID(id);
    texturekit::writeSolidPNG(id, 4, 4, kYellow);
    // ID, tag and shader equal those of the last bind, so a memo that outlived the old group would
    // skip this one. Yellow also shows that the rewritten file was read rather than the old red
    // pixels reused.
    ASSERT_TRUE(manager->retainTextureGroupWithResourceID(id, "Standard"));
    manager->bindTextureGroupWithResourceID(id, "");
    EXPECT_EQ(drawBound(), kYellow);
}

// A sampler with a permanent bind of -1 keeps whatever its unit holds; the others are bound.
TEST_F(TextureGroupTest, PermaBindBelowZeroLeavesItsUnitAlone)
{
    const std::string id = writeGun();
    texturekit::writeSolidPNG(texturekit::storagePath("gun-Alpha.png"), 4, 4, kYellow);
    ASSERT_TRUE(manager->retainTextureGroupWithResourceID(id, "Perma"));
    const std::string green = cachedSolid("green.png", kGreen);
    const unsigned greenName = manager->getCachedTextureWithPath(green)->textureName;

    // The configuration text names no units; TextureSlot is present once the manager has loaded
    // the shaders. Reading it here avoids assuming an order of samplers.
    const json& samplers = manager->getShaderConfig().at("Perma").at("TexturesUsed");
    const int alphaUnit = samplers.at("AlphaMap").at("TextureSlot").get<int>();
    const int colorUnit = samplers.at("ColorMap").at("TextureSlot").get<int>();
    // Puts green into the alpha unit by hand. The group's own alpha map is yellow, so the pixel
    // tells an untouched unit from a bound one.
    glActiveTexture(GL_TEXTURE0 + alphaUnit);
    glBindTexture(GL_TEXTURE_2D, greenName);

    manager->bindTextureGroupWithResourceID(id, "");
    EXPECT_EQ(drawBound(), kGreen) << "not the group's yellow alpha map";
    // The Perma program shows only AlphaMap, so the colour map's bind cannot be seen in a pixel
    // and is read from GL instead.
    EXPECT_EQ(slotTexture(colorUnit), manager->getRawTextureForGroup(id, "ColorMap"));

    // A permanent bind of a real texture wins over the group's texture from then on.
    manager->permanentlyBindRawTexture(manager->getRawTextureForGroup(id, "ColorMap"), "AlphaMap");
    manager->bindTextureGroupWithResourceID(id, "");
    EXPECT_EQ(drawBound(), kRed);
}

// A redirect makes a sampler take its texture from a raw GL name, another slot of the group or a
// frame buffer. One that cannot be resolved must leave the colour map showing.
TEST_F(TextureGroupTest, RedirectsBindAnotherTextureInTheSlot)
{
    const std::string id = writeGun();
    ASSERT_TRUE(manager->retainTextureGroupWithResourceID(id, "Standard"));
    const std::string green = cachedSolid("green.png", kGreen);
    const unsigned greenName = manager->getCachedTextureWithPath(green)->textureName;
    manager->retainFrameBuffer("Shot", 4, 4, false);
    // Clearing the frame buffer to yellow gives its texture a colour that neither the group nor
    // the green file has.
    glBindFramebuffer(GL_FRAMEBUFFER, manager->getFrameBuffer("Shot")->framebufferName);
    glClearColor(1, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Returns drawing to the test surface at full size, since the centre pixel is read from there.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, gl().width(), gl().height());

    struct Case {
        const char* name;
        json redirect;
        RGBA shown;
        const char* log;
    };
    // An expected red means the redirect did not take effect. OffsetMap is no slot of this group,
    // Nowhere was never retained, and the last entry names a texture but no Type.
    const std::vector<Case> cases = {
        {"raw texture", {{"Type", "Texture"}, {"Texture", greenName}}, kGreen, ""},
        {"another slot", {{"Type", "ShaderVariable"}, {"ShaderVariable", "NormalMap"}}, kBlue, ""},
        {"missing slot", {{"Type", "ShaderVariable"}, {"ShaderVariable", "OffsetMap"}}, kRed,
         "Attempted ShaderVariable redirect with a missing texture!"},
        {"frame buffer", {{"Type", "FrameBuffer"}, {"FrameBuffer", "Shot"}}, kYellow, ""},
        {"missing frame buffer", {{"Type", "FrameBuffer"}, {"FrameBuffer", "Nowhere"}}, kRed, ""},
        {"no type", {{"Texture", greenName}}, kRed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Dropping the old redirect and the memo before the first bind resets the unit to red.
        // Without this, a redirect that binds nothing would still show the texture of the case
        // before it, such as blue for the missing slot.
        manager->removeRedirectMapForGroup(id);
        manager->invalidateTextureBinding();
        manager->bindTextureGroupWithResourceID(id, "");  // the colour map in its unit
        // Setting the map also forgets the memo, so the second bind runs although group, tag and
        // shader are unchanged.
        manager->setRedirectMapForGroup(id, {{"ColorMap", c.redirect}});
        testing::internal::CaptureStdout();
        manager->bindTextureGroupWithResourceID(id, "");
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(drawBound(), c.shown);
        EXPECT_NE(log.find(c.log), std::string::npos) << log;
    }
    manager->removeRedirectMapForGroup(id);
    manager->invalidateTextureBinding();
    manager->bindTextureGroupWithResourceID(id, "");
    EXPECT_EQ(drawBound(), kRed);
}

// Skin removal keeps the samplers; clearing for the primary shader keeps the skins.
TEST_F(TextureGroupTest, SkinsAndUnneededSamplersAreRemovedSeparately)
{
    const std::string id = writeGun();
    ASSERT_TRUE(manager->retainTextureGroupWithResourceID(id, "Flat"));
    const std::string seven = cachedSolid("skin7.png", kGreen);
    const std::string twelve = cachedSolid("skin12.png", kBlue);
    manager->addSkinTextureToGroupResourceID(id, "7", seven);
    manager->addSkinTextureToGroupResourceID(id, "12", twelve);
    manager->addSkinTextureToGroupResourceID(id, "", twelve);  // refused

    // The preview path: borrow another shader's textures, then go back.
    ASSERT_TRUE(manager->loadAdditionalTexturesForGroup(id, "Standard"));
    ASSERT_TRUE(manager->setPrimaryShaderForGroup(id, "Standard"));
    // Flat loads no normal map, so blue can only come from the textures borrowed for Standard.
    manager->bindTextureGroupWithResourceID(id, "", "ShowNormal");
    EXPECT_EQ(drawBound(), kBlue);
    const std::string normal = texturekit::storagePath("gun-Normal.png");
    ASSERT_TRUE(manager->getCachedTextureWithPath(normal));
    EXPECT_EQ(manager->getSizeForTextureGroup(id).width, 4) << "additional textures leave the size alone";

    // The primary shader must go back first, because the clearing keeps what that shader uses;
    // under Standard the normal map would stay.
    ASSERT_TRUE(manager->setPrimaryShaderForGroup(id, "Flat"));
    manager->clearUnneededTexturesForGroup(id);
    auto slots = [&] {
        std::vector<std::string> names;
        for (const auto& slot : manager->getTextureGroup(id)->textures)
            names.push_back(slot.first);
        std::sort(names.begin(), names.end());
        return names;
    };
    // Skins sit in the same map as the samplers, keyed by their tag, so the clearing has to tell
    // the two kinds of key apart. String order puts 12 before 7.
    EXPECT_EQ(slots(), (std::vector<std::string>{"12", "7", "ColorMap"}));
    // The group held the only count on the normal map, so clearing its slot also removes it from
    // the cache.
    EXPECT_FALSE(manager->getCachedTextureWithPath(normal));

    manager->removeAllSkinTexturesInGroupResourceID(id);
    EXPECT_EQ(slots(), (std::vector<std::string>{"ColorMap"}));
    EXPECT_EQ(manager->getCachedTextureWithPath(seven)->retainCount, 1) << "only the test's own count is left";
    // This file was also passed to the refused call, so a count taken there by mistake would show
    // up as 2.
    EXPECT_EQ(manager->getCachedTextureWithPath(twelve)->retainCount, 1);
}

// Swaps and reloads move counts between files; a reload that fails keeps the slot's texture
// and its count, so releasing the group later balances.
TEST_F(TextureGroupTest, SwapAndReloadKeepTheCountsBalanced)
{
    const std::string id = writeGun();
    ASSERT_TRUE(manager->retainTextureGroupWithResourceID(id, "Flat"));
    const std::string green = cachedSolid("green.png", kGreen);

    manager->swapTextureInGroupResourceID(id, "ColorMap", green);
    EXPECT_FALSE(manager->getCachedTextureWithPath(id));
    // One count is the test's from cachedSolid, the other the slot's. The swap also gave back the
    // slot's count on gun.png, which was its last.
    EXPECT_EQ(manager->getCachedTextureWithPath(green)->retainCount, 2);
    manager->bindTextureGroupWithResourceID(id, "");
    EXPECT_EQ(drawBound(), kGreen);

    testing::internal::CaptureStdout();
    // The path does not exist. The slot must keep green and its count, since giving the count back
    // here would leave the final release one short.
    manager->reloadTextureForGroup(id, "ColorMap", texturekit::storagePath("missing.png"));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(manager->getTextureForGroupResourceID(id, "ColorMap")->path, green);
    EXPECT_EQ(manager->getCachedTextureWithPath(green)->retainCount, 2);

    manager->reloadTextureForGroup(id, "ColorMap", id);
    // A successful reload moves the slot's count to gun.png, taking green from 2 to 1.
    EXPECT_EQ(manager->getCachedTextureWithPath(green)->retainCount, 1);
    manager->bindTextureGroupWithResourceID(id, "");
    EXPECT_EQ(drawBound(), kRed);

    testing::internal::CaptureStdout();
    manager->releaseTextureGroupWithResourceID(id);
    const std::string log = testing::internal::GetCapturedStdout();
    // A release beyond the count logs this message, so zero matches shows that the swap, the
    // failed reload and the good reload left the group owning exactly what it gives back.
    EXPECT_EQ(zptest::countOf(log, "non-existant texture"), 0u) << log;
    EXPECT_FALSE(manager->getCachedTextureWithPath(id));
    EXPECT_EQ(manager->getCachedTextureWithPath(green)->retainCount, 1);
}

// Textures uploaded elsewhere form a group by their keys' postfixes.
TEST_F(TextureGroupTest, GroupFromCachedTexturesPlacesThemByPostfix)
{
    const std::string color = cachedSolid("drawn.png", kGreen);
    const std::string normal = cachedSolid("drawn-Normal.png", kBlue);
    const std::string skinInfo = cachedSolid("drawn-SkinInfo.png", kRed);

    // A second object for a key that is already cached: the cache must keep its first one, which
    // the pointer comparison below checks.
    auto external = std::make_shared<ZPTextureFile>(color);
    testing::internal::CaptureStdout();
    manager->addExternalTextureToCache(external, color);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  "Attempted to add file externally to cache that already existed. Ignoring." + color),
              std::string::npos);
    EXPECT_NE(manager->getCachedTextureWithPath(color), external);

    // One unknown key refuses the whole group, even though the colour map is cached.
    EXPECT_FALSE(manager->createTextureGroupFromExistingTextureKeys({color, "nothing.png"}, "Drawn", "Standard"));
    EXPECT_FALSE(manager->textureGroupExists("Drawn"));
    // The colour map comes last in the list, so the right slots can only come from the postfixes
    // and not from the position of the keys.
    ASSERT_TRUE(manager->createTextureGroupFromExistingTextureKeys({normal, skinInfo, color}, "Drawn", "Standard"));
    EXPECT_EQ(manager->getTextureForGroupResourceID("Drawn", "ColorMap"), manager->getCachedTextureWithPath(color));
    EXPECT_EQ(manager->getTextureForGroupResourceID("Drawn", "NormalMap"), manager->getCachedTextureWithPath(normal));
    // Standard maps no sampler to -SkinInfo, yet the texture is still switched to unsmoothed
    // sampling while the group is built.
    EXPECT_FALSE(manager->getCachedTextureWithPath(skinInfo)->isAntialize());
    // Unlike a retain by resource ID, this takes no counts: the files stay cached through those
    // that cachedSolid took.
    EXPECT_EQ(manager->getCachedTextureWithPath(color)->retainCount, 1) << "counts are not changed";
    manager->bindTextureGroupWithResourceID("Drawn", "", "ShowNormal");
    EXPECT_EQ(drawBound(), kBlue);
}

// The configuration is outside data: values of the wrong type are skipped, never fatal.
TEST_F(TextureGroupTest, WrongTypedConfigurationValuesAreSkipped)
{
    const std::string id = writeGun();
    // The list holds the mapping's postfix keys whatever their values, so the key whose value is 5
    // is included, while REDIRECT is left out.
    EXPECT_EQ(manager->getTexturePostfixesForShaderName("Odd"), (std::vector<std::string>{"", "-Normal"}));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(manager->retainTextureGroupWithResourceID(id, "Odd"));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("maps to no sampler name"), std::string::npos);
    // The value 5 names no sampler, so its file gets no slot and only NormalMap remains.
    EXPECT_EQ(manager->getTextureGroup(id)->textures.size(), 1u);
    EXPECT_EQ(manager->getSizeForTextureGroup(id).width, 8) << "a non-boolean IgnoreSize is false";
    glActiveTexture(GL_TEXTURE0);
    // Empties the unit first, so blue must come from the group bind and not from a texture left
    // there earlier.
    glBindTexture(GL_TEXTURE_2D, 0);
    manager->bindTextureGroupWithResourceID(id, "");
    EXPECT_EQ(drawBound(), kBlue) << "a PermaBind that is not a number is no permanent bind";

    // Here the redirect map itself has the wrong shape; further down the map is an object but its
    // entry is a string. Both must leave the normal map showing.
    manager->setRedirectMapForGroup(id, json::array({1, 2}));
    manager->bindTextureGroupWithResourceID(id, "");
    EXPECT_EQ(drawBound(), kBlue);
    manager->setRedirectMapForGroup(id, {{"NormalMap", "Texture"}});
    manager->bindTextureGroupWithResourceID(id, "");
    EXPECT_EQ(drawBound(), kBlue) << "a redirect that is not an object binds nothing";
}
