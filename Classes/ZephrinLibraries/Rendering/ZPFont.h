#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Foundation/Core/Vec3.h"
#include "Foundation/Core/Vec4.h"
#include "Rendering/ZPSprite.h"

namespace zcore {
class Mat4;
}
class ZPNodeController;
class ZPResourcePackage;

// Glyph tables of one bitmap font, read from the font package's "FontData.json". Per-character
// tables are indexed by the character byte; corner tables by the entry's position in the file's
// list. Corners are stored right-bottom, right-top, left-bottom, left-top as (x, y) pairs.
class ZPFontData {
public:
    static constexpr int MaxGlyphs = 256;
    using Corners = std::array<float, 8>;

    // Tables with room for count entries (the font code always asks for 256).
    explicit ZPFontData(int count);

    // The cached tables of the font; read from its package on first use. A font whose data is
    // missing or unusable gets empty tables (nothing is drawn, lengths are 0) after a report;
    // those are not cached, so a package installed later is picked up.
    static std::shared_ptr<ZPFontData> getFontDataForFontName(const std::string& name);
    // The parsed "FontData.json" of the font's package; null json when missing or unparsable.
    static nlohmann::json loadMapDataForFontName(const std::string& name);
    // Tables from parsed font data. Values that are not decimal numbers (as text or numbers)
    // make the whole file unusable: null with a report. At most 256 entries are read.
    static std::shared_ptr<ZPFontData> createFromMapData(const nlohmann::json& mapData, const std::string& name);
    // Drops every cached table (fonts already built keep theirs).
    static void clearCache();

    std::vector<float> xAdvance;
    std::vector<float> yOffset;
    std::vector<float> xOffset;
    std::vector<int> glyphIndex;
    std::vector<Corners> glyphTextureCoordinates;
    std::vector<Corners> glyphPositions;
    float lastGlyphHeight = 0;
    float maxGlyphBottom = 0;
    float minGlyphTop = 100000;
    // Entries actually read; 0 for a font that draws nothing.
    int glyphCount = 0;
};

// Draws single lines of 8-bit text with a bitmap font: measuring, placing by alignment,
// shrinking to a maximum length, splitting into lines and drawing glyph quads. Fonts are
// built and drawn on one thread (the main thread).
class ZPFont {
public:
    // Glyphs drawn per line at most; the shared glyph buffer holds this many quads.
    static constexpr int MaxGlyphsPerLine = 300;

    ZPFont(std::string name, float fontHeight, std::weak_ptr<ZPNodeController> controller);

    // Draws from the font package of this controller from now on; with none, the font holds
    // no package (nor its texture) until given one. Nothing when it is the font's own already.
    void useController(std::weak_ptr<ZPNodeController> owner);

    // Fills the font table and the shared glyph buffer and indices once per process.
    static void initializeZPFontData();
    // Multiplies the alpha of every text drawn afterwards.
    static void setGlobalTextAlpha(float alpha);
    static float getGlobalTextAlpha();
    // Pixels per millimetre of a known font; 0 for an unknown name.
    static float getPixelsPerMillimeterForFont(const std::string& name);

    // Binds the glyph texture (the package's loaded sprite resource, shader "Basic"). False
    // when the font has no loaded texture. While text is queued it binds nothing: the queue
    // binds each run's texture as it draws it (flush the sprite batch before raw GL draws).
    bool bind();

    // One line, placed around position, or around the origin of matrix. Bytes past the 300th
    // are not drawn. The sprite batch is drawn first; lines are queued and drawn together, a
    // call per glyph texture run, when anything else is drawn or any GL state changes (so
    // flushing the sprite batch draws them too). The pixels are those of drawing each line at
    // once: a line goes ahead of lines of the other face only where it overlaps none of them.
    // A line wholly outside the viewport or the scissor box is measured but not drawn.
    void drawText(const std::string& text, const zcore::Vec3& position);
    void drawText(const std::string& text, const zcore::Mat4& matrix);
    // Draws the lines queued by drawText on this thread kind's GL state; nothing when none
    // are. The sprite manager calls it before it draws or queues anything.
    static void drawPendingText();
    // glDrawElements calls made for text, and the glyph quads they drew.
    static long getDrawCallCount();
    static long getDrawnGlyphCount();
    // Lines left out because they lay wholly outside the viewport or the scissor box.
    static long getCulledLineCount();

    // Measures text, stores its start point and drawn length; returns the effective scale.
    float calculateStartPointAndSizeWithText(const std::string& text, const zcore::Vec3& position);
    zcore::Vec3 getDrawStartPointWithLength(const zcore::Vec3& position, float length, float scale) const;
    // Sum of advances times baseScale (userScale and maxLength not applied).
    float getRenderedTextLength(const std::string& text) const;
    float getCStringRenderLength(const char* bytes) const;
    // Longest prefix whose length does not exceed width.
    std::string getRenderedStringFrom(const std::string& text, float width) const;
    float getScaleFromUserAndMaxLengthWithBaseLength(float length) const;
    zcore::Vec3 getRenderedTextStartPoint() const;
    // (drawn length, glyph box height) of the last measured text.
    zcore::Vec3 getRenderedTextDrawSize() const;
    // Seeds the random spread from randomSeed and the text, so a text shakes the same way
    // every frame.
    void seedRandomNumberWithCString(const char* bytes) const;
    // Lines of text no longer than maxLength; an over-long word is cut and the cut piece ends
    // with "-".
    std::vector<std::string> splitTextByMaxLength(const std::string& text) const;

    const std::string& getFontName() const { return fontName; }
    float getFontHeight() const { return fontHeight; }
    // False when the font's glyph data could not be read: such a font measures 0 and draws
    // nothing.
    bool hasFontData() const { return fontData && fontData->glyphCount > 0; }
    const std::shared_ptr<ZPResourcePackage>& getPackage() const { return package; }

    // White space of the C locale.
    static bool my_isspace(int code);

    // Written by the font's owner before drawing.
    zcore::Vec4 color{1, 1, 1, 1};
    int alignment = 1;
    float randomSpread = 0;
    zcore::Vec3 randomSpreadAxes{1, 1, 1};
    int randomSeed = 1328238;
    float userScale = 1;
    float maxLength = -1;

    // Read by the owner after measuring.
    float baseScale = 0;
    zcore::Vec3 renderedTextStartPoint{0, 0, 0};
    float renderedTextLength = 0;
    float lastGlyphHeight = 0;
    float maxGlyphBottom = 0;
    float minGlyphTop = 0;

    // Measures text and writes the quads of up to 300 of its bytes into the shared glyph
    // buffer (corner points moved by matrix when given); returns the count. drawText writes the
    // same quads into the buffer of its run.
    int fillGlyphs(const std::string& text, const zcore::Vec3& position, const zcore::Mat4* matrix);
    // The glyph buffer shared by every font: 300 quads of 4 vertices.
    static const ZPSpriteVertex* getGlyphBuffer();

private:
    int fillGlyphsInto(ZPSpriteVertex* out, const std::string& text, const zcore::Vec3& position,
                       const zcore::Mat4* matrix);
    void drawTextWithMatrix(const std::string& text, const zcore::Vec3& position, const zcore::Mat4* matrix);
    float advanceOf(unsigned char byte) const;
    void loadPackage(ZPNodeController& owner);

    std::shared_ptr<ZPResourcePackage> package;
    std::weak_ptr<ZPNodeController> controller;
    std::string packageResourceID;
    std::string fontName;
    float fontHeight = 0;
    std::shared_ptr<ZPFontData> fontData;
};
