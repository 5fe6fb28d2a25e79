#pragma once

// Shared by the texture tests: a bundle with a small shader configuration whose programs
// show one sampler on a full-screen quad, PNG files of one colour, and the draw call.

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Foundation/Core/FileUtils.h"
#include "Foundation/ZPThreading.h"
#include "ObjectStore/ZPFileManager.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPOpenGLManager.h"
#include "HeadlessGL.h"
#include "TempHome.h"

namespace texturekit {

using RGBA = std::array<std::uint8_t, 4>;

// "Standard" shows ColorMap and ignores its normal map's size, "Sized" does not; "ShowNormal"
// shows NormalMap; "Perma" shows AlphaMap, whose unit a group bind never touches; "Odd" has
// values of the wrong types.
inline const char* kShaderConfig = R"(Flat:
  FileName: Show_ColorMap
  Attributes: [position, texCoord]
  TexturesUsed:
    ColorMap: {Unused: 0}
  TextureFileMapping:
    "": ColorMap
Standard:
  FileName: Show_ColorMap
  Attributes: [position, texCoord]
  TexturesUsed:
    ColorMap: {Unused: 0}
    NormalMap: {IgnoreSize: true}
  TextureFileMapping:
    "": ColorMap
    "-Normal": NormalMap
Sized:
  FileName: Show_ColorMap
  Attributes: [position, texCoord]
  TexturesUsed:
    ColorMap: {Unused: 0}
    NormalMap: {Unused: 0}
  TextureFileMapping:
    "": ColorMap
    "-Normal": NormalMap
ShowNormal:
  FileName: Show_NormalMap
  Attributes: [position, texCoord]
  TexturesUsed:
    ColorMap: {Unused: 0}
    NormalMap: {Unused: 0}
  TextureFileMapping:
    "": ColorMap
    "-Normal": NormalMap
Odd:
  FileName: Show_NormalMap
  Attributes: [position, texCoord]
  TexturesUsed:
    NormalMap: {IgnoreSize: 5, PermaBind: text}
  TextureFileMapping:
    "": 5
    "-Normal": NormalMap
    REDIRECT: ColorMap
Perma:
  FileName: Show_AlphaMap
  Attributes: [position, texCoord]
  TexturesUsed:
    AlphaMap: {PermaBind: -1}
    ColorMap: {Unused: 0}
  TextureFileMapping:
    "": ColorMap
    "-Alpha": AlphaMap
)";

inline void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Writes the configuration and its programs into folder and makes it this process's bundle.
inline void useTextureBundle(const std::string& folder)
{
    std::filesystem::create_directories(folder);
    writeText(folder + "/ZephrinEngineShaderConfig.yaml", kShaderConfig);
    for (const char* sampler : {"ColorMap", "NormalMap", "AlphaMap"}) {
        const std::string base = folder + "/Show_" + sampler;
        writeText(base + ".vsh", "attribute vec2 position;\nattribute vec2 texCoord;\nvarying vec2 v_tex;\n"
                                 "void main() { v_tex = texCoord; gl_Position = vec4(position, 0.0, 1.0); }\n");
        writeText(base + ".fsh", std::string("precision mediump float;\nuniform sampler2D ") + sampler +
                                     ";\nvarying vec2 v_tex;\nvoid main() { gl_FragColor = texture2D(" + sampler +
                                     ", v_tex); }\n");
    }
    setenv("KALOVEX_BUNDLE", folder.c_str(), 1);
    zcore::FileUtils::destroyInstance();
    ASSERT_EQ(ZPFileManager::getBundlePath(), std::filesystem::absolute(folder).string())
        << "the bundle was fixed earlier in this process: run this test in a process of its own (ctest)";
}

// A full-path name in the download storage (where packages put their files).
inline std::string storagePath(const std::string& name)
{
    std::filesystem::create_directories(ZPPlatform::getNoBackupPath());
    return ZPPlatform::getNoBackupPath() + "/" + name;
}

inline std::string writeSolidPNG(const std::string& path, int width, int height, RGBA color)
{
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), color.begin(), color.end());
    EXPECT_TRUE(ZPPlatform::saveBufferToPNG(pixels.data(), path, width, height)) << path;
    return path;
}

// Draws the current program over the whole viewport, the texture's top row at the top.
inline void drawFullScreenQuad()
{
    static const GLfloat positions[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    static const GLfloat texCoords[] = {0, 1, 1, 1, 0, 0, 1, 0};
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisable(GL_BLEND);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glFinish();
}

// A current GL context, this bundle, and the main thread's manager with its programs.
class TextureGLTest : public zptest::HeadlessGLTest {
protected:
    void SetUp() override
    {
        ZPThreading::setMainThreadToCurrentThread();
        HeadlessGLTest::SetUp();
        useTextureBundle(home.file("Bundle"));
        manager = ZPOpenGLManager::sharedManager();
        manager->loadShaders();
    }

    RGBA centre() { return gl().pixel(gl().width() / 2, gl().height() / 2); }

    const zptest::TempHome& home = zptest::processHome();
    ZPOpenGLManager* manager = nullptr;
};

}  // namespace texturekit
