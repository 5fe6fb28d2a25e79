#include "Rendering/ZPFont.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "Foundation/ZPNarrow.h"
#include "Foundation/Core/Mat4.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "ObjectStore/ZPFileManager.h"
#include "SceneGraph/ZPResourcePackage.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPSprite.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/ZPNodeController.h"

namespace {

// Shared by every font, created once and never freed (fonts are used until the process ends).
std::map<std::string, float>* FontToPPM = nullptr;
ZPSpriteVertex* LetterData = nullptr;
uint16_t* VBIndicies = nullptr;
float GlobalAlpha = 1.0f;
std::map<std::string, std::shared_ptr<ZPFontData>>& MapDataCache()
{
    static auto* cache = new std::map<std::string, std::shared_ptr<ZPFontData>>();
    return *cache;
}

// Font data comes with downloaded packages: a larger file is refused rather than read.
constexpr std::uintmax_t kMaxFontDataBytes = 8u << 20;

// A decimal number written as JSON text (or, leniently, as a JSON number); false otherwise.
bool readFontNumber(const nlohmann::json& object, const char* key, double& out)
{
    if (!object.is_object()) return false;
    auto it = object.find(key);
    if (it == object.end()) return false;
    if (it->is_number()) {
        out = it->get<double>();
        return zpfloat::fits(out);
    }
    if (!it->is_string()) return false;
    const std::string& text = it->get_ref<const std::string&>();
    std::string trimmed = ZPString::trim(text, ZPString::WHITESPACE);
    if (trimmed.empty()) return false;
    char* end = nullptr;
    out = std::strtod(trimmed.c_str(), &end);
    return end == trimmed.c_str() + trimmed.size() && zpfloat::fits(out);
}

const nlohmann::json* child(const nlohmann::json* object, const char* key)
{
    if (!object || !object->is_object()) return nullptr;
    auto it = object->find(key);
    return it == object->end() ? nullptr : &*it;
}

// A colour channel already scaled to 0..255: truncated toward zero; out-of-range values
// clamp instead of wrapping.
unsigned char fontColorByte(float scaled)
{
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<unsigned char>(scaled);
}

// Font data problems come from package content: alerted as the engine does, and logged so
// that they show where alerts are silent.
void reportFontData(const std::string& text)
{
    ZPAlertMessage(text);
    ZPLogMessage(text);
}

}  // namespace

namespace zpfont_run_detail {

// Consecutive lines drawn with one glyph texture share one draw call: their quads wait here
// until something else is drawn or any GL state changes (every state change of the GL
// manager, and every sprite queued, draws them first). Each line draws at most 300 quads.
constexpr int kRunQuads = 2048;
static_assert(kRunQuads * 4 <= 65536, "run indices are 16-bit");
ZPSpriteVertex* RunVertices = nullptr;

struct TextRun {
    // The GL manager whose state the run was bound with; null when no run is open.
    ZPOpenGLManager* gl = nullptr;
    std::string groupID;
    int quads = 0;
};

TextRun& pendingRun()
{
    static auto* run = new TextRun();
    return *run;
}

// The white space of the C locale, inlined into the line walk (the exported my_isspace is
// called through the symbol table from inside the library).
inline bool isWrapSpace(unsigned char code)
{
    return code == ' ' || (code >= '\t' && code <= '\r');
}

long TextDrawCalls = 0;
long TextGlyphsDrawn = 0;

}  // namespace zpfont_run_detail

using namespace zpfont_run_detail;

// ---- glyph tables ----

ZPFontData::ZPFontData(int count)
    : xAdvance(count, 0.0f),
      yOffset(count, 100000.0f),
      xOffset(count, 100000.0f),
      glyphIndex(count, 0),
      glyphTextureCoordinates(count, Corners{}),
      glyphPositions(count, Corners{})
{
}

nlohmann::json ZPFontData::loadMapDataForFontName(const std::string& name)
{
    std::string path = ZPFileManager::getPathForFile("FontData.json", "ZPFont", name);
    if (path.empty()) {
        reportFontData("Unable to find FontData.json for font " + name);
        return nullptr;
    }
    std::error_code error;
    auto status = std::filesystem::status(path, error);
    auto size = std::filesystem::file_size(path, error);
    if (error || !std::filesystem::is_regular_file(status) || size == 0 || size > kMaxFontDataBytes) {
        reportFontData("WARNING - Unable to load font data file " + name);
        return nullptr;
    }
    std::string text = ZPString::readFromFile(path);
    nlohmann::json data = nlohmann::json::parse(text, nullptr, false);
    if (text.empty() || data.is_discarded()) {
        reportFontData("WARNING - Unable to load font data file " + name);
        return nullptr;
    }
    return data;
}

std::shared_ptr<ZPFontData> ZPFontData::createFromMapData(const nlohmann::json& mapData, const std::string& name)
{
    const nlohmann::json* font = child(&mapData, "font");
    double textureWidth = 0, textureHeight = 0;
    const nlohmann::json* common = child(font, "common");
    const nlohmann::json* list = child(child(font, "chars"), "char");
    if (!common || !readFontNumber(*common, "_scaleW", textureWidth) || !readFontNumber(*common, "_scaleH", textureHeight) ||
        textureWidth <= 0 || textureHeight <= 0 || !list || !list->is_array()) {
        reportFontData("WARNING - Unable to load font data file " + name + ": no texture size or glyph list");
        return nullptr;
    }

    auto data = std::make_shared<ZPFontData>(MaxGlyphs);
    data->maxGlyphBottom = 0;
    data->minGlyphTop = 100000;
    int skipped = 0;
    for (const auto& entry : *list) {
        double id, x, y, w, h, xo, yo, xa;
        if (!readFontNumber(entry, "_id", id) || !readFontNumber(entry, "_x", x) || !readFontNumber(entry, "_y", y) ||
            !readFontNumber(entry, "_width", w) || !readFontNumber(entry, "_height", h) ||
            !readFontNumber(entry, "_xoffset", xo) || !readFontNumber(entry, "_yoffset", yo) ||
            !readFontNumber(entry, "_xadvance", xa)) {
            reportFontData("WARNING - Unable to load font data file " + name + ": a glyph entry lacks a number");
            return nullptr;
        }
        // Only 8-bit codes are drawn; larger codes would alias through their low bits.
        if (id < 0 || id > 255 || id != std::floor(id)) {
            ++skipped;
            continue;
        }
        if (data->glyphCount == MaxGlyphs) {
            reportFontData("ZPFontData: font " + name + " has more than 256 glyphs; the rest are ignored");
            break;
        }
        const int k = data->glyphCount++;
        const int code = static_cast<int>(id);
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        const float fw = static_cast<float>(w), fh = static_cast<float>(h);
        const float fxo = static_cast<float>(xo), fyo = static_cast<float>(yo);
        const float tw = static_cast<float>(textureWidth), th = static_cast<float>(textureHeight);
        data->xAdvance[code] = static_cast<float>(xa);
        data->yOffset[code] = fyo;
        data->xOffset[code] = fxo;
        data->glyphIndex[code] = k;
        data->glyphPositions[k] = {fxo + fw, -fh - fyo, fxo + fw, -fyo, fxo, -fh - fyo, fxo, -fyo};
        data->glyphTextureCoordinates[k] = {(fw + fx) / tw, (fh + fy) / th, (fw + fx) / tw, fy / th,
                                            fx / tw,        (fh + fy) / th, fx / tw,        fy / th};
        data->lastGlyphHeight = fh;
        data->maxGlyphBottom = std::max(data->maxGlyphBottom, fyo + fh);
        data->minGlyphTop = std::min(data->minGlyphTop, fyo);
    }
    if (skipped > 0)
        ZPLogMessage("ZPFontData: font " + name + " skipped " + std::to_string(skipped) +
                     " glyphs whose code is not 0..255");
    if (data->glyphCount == 0) data->minGlyphTop = 0;
    return data;
}

std::shared_ptr<ZPFontData> ZPFontData::getFontDataForFontName(const std::string& name)
{
    auto& cache = MapDataCache();
    auto found = cache.find(name);
    if (found != cache.end()) return found->second;
    nlohmann::json mapData = loadMapDataForFontName(name);
    std::shared_ptr<ZPFontData> data;
    if (!mapData.is_null()) data = createFromMapData(mapData, name);
    if (!data) {
        // A font without data draws nothing; it is not cached so that a package that
        // arrives later is read.
        auto empty = std::make_shared<ZPFontData>(MaxGlyphs);
        empty->minGlyphTop = 0;
        return empty;
    }
    cache[name] = data;
    return data;
}

void ZPFontData::clearCache()
{
    MapDataCache().clear();
}

// ---- the font ----

void ZPFont::initializeZPFontData()
{
    if (LetterData) return;
    FontToPPM = new std::map<std::string, float>{{"Standard", 11.25f}, {"StandardNoShadow", 11.25f}, {"Bold", 11.25f}};
    LetterData = new ZPSpriteVertex[MaxGlyphsPerLine * 4]();
    RunVertices = new ZPSpriteVertex[kRunQuads * 4]();
    // Indices for a whole run; a single line uses the first 300 quads' worth.
    VBIndicies = new uint16_t[kRunQuads * 6];
    for (int i = 0; i < kRunQuads; ++i) {
        const uint16_t n = static_cast<uint16_t>(4 * i);
        const uint16_t quad[6] = {n, static_cast<uint16_t>(n + 1), static_cast<uint16_t>(n + 2),
                                  static_cast<uint16_t>(n + 2), static_cast<uint16_t>(n + 1),
                                  static_cast<uint16_t>(n + 3)};
        std::memcpy(VBIndicies + 6 * i, quad, sizeof(quad));
    }
}

void ZPFont::setGlobalTextAlpha(float alpha)
{
    GlobalAlpha = alpha;
}

const ZPSpriteVertex* ZPFont::getGlyphBuffer()
{
    initializeZPFontData();
    return LetterData;
}

float ZPFont::getGlobalTextAlpha()
{
    return GlobalAlpha;
}

float ZPFont::getPixelsPerMillimeterForFont(const std::string& name)
{
    initializeZPFontData();
    auto it = FontToPPM->find(name);
    return it == FontToPPM->end() ? 0.0f : it->second;
}

ZPFont::ZPFont(std::string name, float fontHeight, std::weak_ptr<ZPNodeController> controller)
    : controller(controller), fontHeight(fontHeight)
{
    initializeZPFontData();
    if (name == "StandardNoShadow") name = "Standard";
    fontName = name;
    packageResourceID = "ZPFont+" + name;
    if (auto owner = controller.lock())
        package = owner->loadOrGetResourcePackageInCacheForBaseResourceID(packageResourceID, fontHeight);
    else
        ZPLogMessage("ZPFont: no node controller for font " + name + "; its texture is not loaded");

    float ppm = getPixelsPerMillimeterForFont(name);
    if (ppm == 0.0f) {
        ZPAlertMessage("Illegal Font " + name);
        ppm = getPixelsPerMillimeterForFont("Standard");
    }
    baseScale = fontHeight / (ppm * 16.0f);

    fontData = ZPFontData::getFontDataForFontName(fontName);
    lastGlyphHeight = fontData->lastGlyphHeight;
    maxGlyphBottom = fontData->maxGlyphBottom;
    minGlyphTop = fontData->minGlyphTop;
}

bool ZPFont::bind()
{
    std::string spriteID = package ? package->getLoadedSpriteResourceID() : std::string();
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    if (spriteID.empty() || !gl->textureGroupExists(spriteID)) return false;
    // The GL manager's result tells whether the shader changed, not whether the bind worked.
    gl->bindTextureGroupWithResourceID(spriteID, "", "Basic");
    return true;
}

float ZPFont::advanceOf(unsigned char byte) const
{
    return fontData->xAdvance[byte] * baseScale;
}

float ZPFont::getCStringRenderLength(const char* bytes) const
{
    float length = 0;
    for (const char* p = bytes; p && *p; ++p) length += advanceOf(static_cast<unsigned char>(*p));
    return length;
}

float ZPFont::getRenderedTextLength(const std::string& text) const
{
    float length = 0;
    for (char byte : text) length += advanceOf(static_cast<unsigned char>(byte));
    return length;
}

std::string ZPFont::getRenderedStringFrom(const std::string& text, float width) const
{
    float length = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        length += advanceOf(static_cast<unsigned char>(text[i]));
        if (length > width) return text.substr(0, i);
    }
    return text;
}

float ZPFont::getScaleFromUserAndMaxLengthWithBaseLength(float length) const
{
    float scale = userScale;
    float drawn = length * scale;
    if (drawn > 0 && maxLength != -1 && drawn > maxLength) scale = scale * maxLength / drawn;
    return scale;
}

float ZPFont::calculateStartPointAndSizeWithText(const std::string& text, const zcore::Vec3& position)
{
    const float base = getRenderedTextLength(text);
    const float scale = getScaleFromUserAndMaxLengthWithBaseLength(base);
    renderedTextLength = base * scale;
    renderedTextStartPoint = getDrawStartPointWithLength(position, renderedTextLength, scale);
    return scale;
}

zcore::Vec3 ZPFont::getDrawStartPointWithLength(const zcore::Vec3& position, float length, float scale) const
{
    zcore::Vec3 start = position;
    if (alignment == 2)
        start.x = position.x - length;
    else if (alignment != 0)
        start.x = static_cast<float>(static_cast<double>(position.x) - static_cast<double>(length) * 0.5);
    start.y = position.y + (minGlyphTop + (maxGlyphBottom - minGlyphTop) * 0.5f) * scale * baseScale;
    return start;
}

zcore::Vec3 ZPFont::getRenderedTextStartPoint() const
{
    return zcore::Vec3(renderedTextStartPoint.x, renderedTextStartPoint.y - minGlyphTop * baseScale,
                       renderedTextStartPoint.z);
}

zcore::Vec3 ZPFont::getRenderedTextDrawSize() const
{
    return zcore::Vec3(renderedTextLength, (maxGlyphBottom - minGlyphTop) * baseScale, 0);
}

void ZPFont::seedRandomNumberWithCString(const char* bytes) const
{
    // Unsigned arithmetic: a long text wraps instead of overflowing.
    uint32_t seed = static_cast<uint32_t>(randomSeed);
    for (uint32_t i = 0; bytes && bytes[i]; ++i) seed += static_cast<unsigned char>(bytes[i]) * i;
    ZPMath::randSeed(static_cast<int>(seed));
}

bool ZPFont::my_isspace(int code)
{
    return code >= 0 && code <= 255 && isWrapSpace(static_cast<unsigned char>(code));
}

std::vector<std::string> ZPFont::splitTextByMaxLength(const std::string& text) const
{
    if (text.empty()) return {""};
    if (maxLength == -1) return {text};

    // The advances are read straight from the table: this walk runs for every byte of every
    // wrapped paragraph. Each line is copied once, already trimmed.
    const float* advances = fontData->xAdvance.data();
    const float scale = baseScale;
    const char* bytes = text.data();
    std::vector<std::string> lines;
    lines.reserve(4);
    // A cut over nothing yields no line, nor does a broken word with nothing before its "-";
    // a cut over blanks only yields an empty line, as the text's gap asks.
    auto emit = [&](std::size_t from, std::size_t to, bool broken) {
        if (to <= from) return;
        while (from < to && isWrapSpace(static_cast<unsigned char>(bytes[from]))) ++from;
        while (to > from && isWrapSpace(static_cast<unsigned char>(bytes[to - 1]))) --to;
        if (!broken) {
            lines.emplace_back(bytes + from, to - from);
            return;
        }
        if (from == to) return;
        std::string& line = lines.emplace_back();
        line.reserve(to - from + 1);
        line.append(bytes + from, to - from);
        line += '-';
    };

    // f: line start; h: last white space (-1: none yet); c: white space of the last cut.
    long f = 0, h = -1, c = -1;
    float lineLength = 0, wordLength = 0;
    const long size = static_cast<long>(text.size());
    for (long i = 0; i < size; ++i) {
        const unsigned char byte = static_cast<unsigned char>(bytes[i]);
        const float a = advances[byte] * scale;
        lineLength += a;
        if (isWrapSpace(byte)) {
            wordLength = 0;
            h = i;
        } else {
            wordLength += a;
        }
        if (lineLength < maxLength) continue;
        if (c != h) {
            // Break at the last white space; the current word starts the next line.
            emit(f, h, false);
            f = h;
            c = h;
            lineLength = wordLength;
        } else if (i - 1 > f) {
            // A word longer than a line: hold its last fitting character back for the "-".
            emit(f, i - 1, true);
            f = i - 1;
            lineLength = advances[static_cast<unsigned char>(bytes[i - 1])] * scale + a;
        } else {
            // Not even one character and the "-" fit: the character gets a line of its own.
            emit(f, i + 1, false);
            f = i + 1;
            lineLength = 0;
            wordLength = 0;
        }
    }
    if (f < size) emit(f, size, false);
    if (lines.empty()) lines.emplace_back();
    return lines;
}

int ZPFont::fillGlyphs(const std::string& text, const zcore::Vec3& position, const zcore::Mat4* matrix)
{
    return fillGlyphsInto(LetterData, text, position, matrix);
}

int ZPFont::fillGlyphsInto(ZPSpriteVertex* out, const std::string& text, const zcore::Vec3& position,
                           const zcore::Mat4* matrix)
{
    const float scale = calculateStartPointAndSizeWithText(text, position);
    const float unit = scale * baseScale;
    const unsigned char r = fontColorByte(color.x * 255.0f), g = fontColorByte(color.y * 255.0f);
    const unsigned char b = fontColorByte(color.z * 255.0f), a = fontColorByte(color.w * 255.0f * GlobalAlpha);
    const bool spread = randomSpread > 0.001f;
    if (spread) seedRandomNumberWithCString(text.c_str());

    const int glyphs = static_cast<int>(std::min<std::size_t>(text.size(), MaxGlyphsPerLine));
    float pen = 0;
    for (int n = 0; n < glyphs; ++n) {
        const unsigned char byte = static_cast<unsigned char>(text[n]);
        zcore::Vec3 origin = renderedTextStartPoint;
        if (spread) {
            const float r1 = static_cast<float>(ZPMath::randFloat());
            const float r2 = static_cast<float>(ZPMath::randFloat());
            const float r3 = static_cast<float>(ZPMath::randFloat());
            origin.x += randomSpread * (r1 - 0.5f) * randomSpreadAxes.x;
            origin.y += randomSpread * (r2 - 0.5f) * randomSpreadAxes.y;
            origin.z += randomSpread * (r3 - 0.5f) * randomSpreadAxes.z;
        }
        const int k = fontData->glyphIndex[byte];
        const ZPFontData::Corners& positions = fontData->glyphPositions[k];
        const ZPFontData::Corners& coordinates = fontData->glyphTextureCoordinates[k];
        for (int corner = 0; corner < 4; ++corner) {
            ZPSpriteVertex& vertex = out[4 * n + corner];
            float x = pen + positions[2 * corner] * unit + origin.x;
            float y = positions[2 * corner + 1] * unit + origin.y;
            float z = origin.z;
            if (matrix) {
                zcore::Vec4 point(x, y, z, 1.0f);
                zcore::Vec4 moved = *matrix * point;
                x = moved.x / moved.w;
                y = moved.y / moved.w;
                z = moved.z / moved.w;
            }
            vertex.u = coordinates[2 * corner];
            vertex.v = coordinates[2 * corner + 1];
            vertex.x = x;
            vertex.y = y;
            vertex.z = z;
            vertex.r = r;
            vertex.g = g;
            vertex.b = b;
            vertex.a = a;
        }
        pen += fontData->xAdvance[byte] * unit;
    }
    return glyphs;
}

void ZPFont::drawTextWithMatrix(const std::string& text, const zcore::Vec3& position, const zcore::Mat4* matrix)
{
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    const int glyphs = text.empty() || !hasFontData() ? 0 : static_cast<int>(std::min<std::size_t>(text.size(), MaxGlyphsPerLine));
    TextRun& run = pendingRun();
    const std::string groupID = package ? package->getLoadedSpriteResourceID() : std::string();
    // An open run of the same texture still has its state bound: nothing was drawn and no
    // state changed since it was opened, or it would have been drawn and closed.
    const bool joins = run.gl == gl && !groupID.empty() && run.groupID == groupID && run.quads + glyphs <= kRunQuads;
    if (!joins) {
        // The sprite batch and any other run are drawn first.
        ZPSpriteManager::sharedManager()->executeDraw();
        // Without its glyph texture the text would be drawn with whatever texture is bound.
        if (!bind()) return;
        gl->bindVertexArrayWithData(RunVertices);
        run.gl = gl;
        run.groupID = groupID;
        run.quads = 0;
    }
    if (glyphs == 0) return;
    fillGlyphsInto(RunVertices + 4 * run.quads, text, position, matrix);
    run.quads += glyphs;
}

void ZPFont::drawPendingText()
{
    TextRun& run = pendingRun();
    if (run.gl == nullptr || run.gl != ZPOpenGLManager::sharedManager()) return;
    const int quads = run.quads;
    // Closed before drawing: nothing below may find it open.
    run.gl = nullptr;
    run.groupID.clear();
    run.quads = 0;
    if (quads == 0) return;
    glDrawElements(GL_TRIANGLES, 6 * quads, GL_UNSIGNED_SHORT, VBIndicies);
    ++TextDrawCalls;
    TextGlyphsDrawn += quads;
}

long ZPFont::getDrawCallCount()
{
    return TextDrawCalls;
}

long ZPFont::getDrawnGlyphCount()
{
    return TextGlyphsDrawn;
}

void ZPFont::drawText(const std::string& text, const zcore::Vec3& position)
{
    drawTextWithMatrix(text, position, nullptr);
}

void ZPFont::drawText(const std::string& text, const zcore::Mat4& matrix)
{
    drawTextWithMatrix(text, zcore::Vec3(0, 0, 0), &matrix);
}
