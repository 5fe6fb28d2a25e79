#include "Rendering/ZPFont.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>
#include <nlohmann/json.hpp>

#include "Foundation/ZPJSON.h"
#include "Foundation/ZPNarrow.h"
#include "Foundation/Core/Mat4.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "ObjectStore/ZPFileManager.h"
#include "SceneGraph/ZPResourcePackage.h"
#include "Rendering/ZPFontTextureCache.h"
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

// Lines of text wait here and are drawn a run at a time: every state change of the GL manager
// and every sprite queued draws them first, so they keep their place among other draws. A run
// holds lines of one glyph texture. A line may join an earlier run of its texture only where
// it overlaps nothing queued after that run, so the pixels are those of drawing every line on
// its own, in order; the two faces then need not take turns a line at a time. Lines that lie
// wholly outside the viewport or the scissor box never reach GL.
constexpr int kRunQuads = 2048;
constexpr int kOpenRuns = 4;
static_assert(kRunQuads * 4 <= 65536, "run indices are 16-bit");
ZPSpriteVertex* RunVertices = nullptr;  // kOpenRuns runs of kRunQuads quads
ZPSpriteVertex* LineVertices = nullptr;  // one line, before it is placed in a run

// A rectangle in normalised device coordinates (the viewport is -1..1 on both axes).
struct DeviceBox {
    float left = 0, bottom = 0, right = 0, top = 0;

    bool meets(const DeviceBox& other) const
    {
        return left < other.right && other.left < right && bottom < other.top && other.bottom < top;
    }
};

struct TextRun {
    std::string groupID;
    int quads = 0;
    DeviceBox bounds;                // every line of the run
    std::vector<DeviceBox> lines;
};

// The part of the viewport that can be drawn (the scissor box's, while scissoring), and a
// pixel's size.
struct VisibleArea {
    DeviceBox box;
    float pixelWidth = 0, pixelHeight = 0;
};

struct TextQueue {
    // The GL manager whose state the queued lines were made under; null when none are queued.
    ZPOpenGLManager* gl = nullptr;
    // Read when the queue was opened: the state does not change while lines are queued.
    VisibleArea area;
    int runs = 0;
    TextRun run[kOpenRuns];
};

TextQueue& pendingText()
{
    static auto* queue = new TextQueue();
    return *queue;
}

// The drawable part of the viewport from GL's own state (raw glViewport and glScissor calls
// count too). An empty viewport culls nothing: nothing is drawn anyway.
VisibleArea readVisibleArea()
{
    constexpr float kEverywhere = 1e30f;
    VisibleArea area;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (viewport[2] <= 0 || viewport[3] <= 0) {
        area.box = {-kEverywhere, -kEverywhere, kEverywhere, kEverywhere};
        return area;
    }
    area.box = {-1, -1, 1, 1};
    area.pixelWidth = 2.0f / static_cast<float>(viewport[2]);
    area.pixelHeight = 2.0f / static_cast<float>(viewport[3]);
    if (glIsEnabled(GL_SCISSOR_TEST)) {
        GLint box[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_SCISSOR_BOX, box);
        const auto deviceX = [&](GLint x) { return static_cast<float>(x - viewport[0]) * area.pixelWidth - 1.0f; };
        const auto deviceY = [&](GLint y) { return static_cast<float>(y - viewport[1]) * area.pixelHeight - 1.0f; };
        area.box.left = std::max(area.box.left, deviceX(box[0]));
        area.box.right = std::min(area.box.right, deviceX(box[0] + box[2]));
        area.box.bottom = std::max(area.box.bottom, deviceY(box[1]));
        area.box.top = std::min(area.box.top, deviceY(box[1] + box[3]));
    }
    return area;
}

// The device rectangle of quads (as the "Basic" program places them: projection times
// position), widened by a pixel on every side against rounding. A line reaching behind the
// camera gets a rectangle that covers everything.
DeviceBox deviceBoxOf(const ZPSpriteVertex* vertices, int quads, const zcore::Mat4& projection,
                      const VisibleArea& area)
{
    constexpr float kEverywhere = 1e30f;
    float low[3] = {vertices[0].x, vertices[0].y, vertices[0].z};
    float high[3] = {low[0], low[1], low[2]};
    for (int i = 1; i < 4 * quads; ++i) {
        const ZPSpriteVertex& v = vertices[i];
        low[0] = std::min(low[0], v.x), high[0] = std::max(high[0], v.x);
        low[1] = std::min(low[1], v.y), high[1] = std::max(high[1], v.y);
        low[2] = std::min(low[2], v.z), high[2] = std::max(high[2], v.z);
    }
    DeviceBox box{kEverywhere, kEverywhere, -kEverywhere, -kEverywhere};
    for (int corner = 0; corner < 8; ++corner) {
        const zcore::Vec4 point((corner & 1) ? high[0] : low[0], (corner & 2) ? high[1] : low[1],
                                (corner & 4) ? high[2] : low[2], 1.0f);
        const zcore::Vec4 clip = projection * point;
        if (!(clip.w > 1e-6f) || !std::isfinite(clip.x) || !std::isfinite(clip.y))
            return {-kEverywhere, -kEverywhere, kEverywhere, kEverywhere};
        const float x = clip.x / clip.w, y = clip.y / clip.w;
        box.left = std::min(box.left, x), box.right = std::max(box.right, x);
        box.bottom = std::min(box.bottom, y), box.top = std::max(box.top, y);
    }
    box.left -= area.pixelWidth, box.right += area.pixelWidth;
    box.bottom -= area.pixelHeight, box.top += area.pixelHeight;
    return box;
}

// The run a line of groupID may join: the last run of that texture with room, when the line
// overlaps no line queued in a later run; -1 when there is none.
int runToJoin(const TextQueue& queue, const std::string& groupID, int quads, const DeviceBox& box)
{
    for (int r = queue.runs - 1; r >= 0; --r) {
        const TextRun& run = queue.run[r];
        if (run.groupID == groupID)
            return run.quads + quads <= kRunQuads ? r : -1;
        if (!run.bounds.meets(box))
            continue;
        for (const DeviceBox& line : run.lines)
            if (line.meets(box))
                return -1;
    }
    return -1;
}

// The white space of the C locale, inlined into the line walk (the exported my_isspace is
// called through the symbol table from inside the library).
inline bool isWrapSpace(unsigned char code)
{
    return code == ' ' || (code >= '\t' && code <= '\r');
}

long TextDrawCalls = 0;
long TextGlyphsDrawn = 0;
long TextLinesCulled = 0;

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
    nlohmann::json data = ZPJSON::parseOutside(text);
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

namespace zpfont_metrics_detail {

// Bumped whenever the glyph tables are forgotten: metrics kept before hold the old tables.
std::uint64_t tablesGeneration = 0;

// What every font of one face and size works out alike, kept for the next label of that face
// and size: a screen builds dozens of labels of two or three.
struct FaceMetrics {
    std::string name;
    float height = 0;
    float baseScale = 0;
    std::shared_ptr<ZPFontData> data;
    std::uint64_t generation = 0;
};

constexpr std::size_t kFacesKept = 16;

std::vector<FaceMetrics>& keptFaces()
{
    thread_local std::vector<FaceMetrics> faces;
    return faces;
}

const FaceMetrics* keptFace(const std::string& name, float height)
{
    for (const FaceMetrics& face : keptFaces())
        if (face.height == height && face.generation == tablesGeneration && face.name == name)
            return &face;
    return nullptr;
}

void keepFace(const std::string& name, float height, float baseScale, const std::shared_ptr<ZPFontData>& data)
{
    std::vector<FaceMetrics>& faces = keptFaces();
    std::erase_if(faces, [](const FaceMetrics& face) { return face.generation != tablesGeneration; });
    if (faces.size() >= kFacesKept)
        faces.erase(faces.begin());
    faces.push_back(FaceMetrics{name, height, baseScale, data, tablesGeneration});
}

}  // namespace zpfont_metrics_detail

void ZPFontData::clearCache()
{
    MapDataCache().clear();
    ++zpfont_metrics_detail::tablesGeneration;
}

// ---- the font ----

void ZPFont::initializeZPFontData()
{
    if (LetterData) return;
    FontToPPM = new std::map<std::string, float>{{"Standard", 11.25f}, {"StandardNoShadow", 11.25f}, {"Bold", 11.25f}};
    LetterData = new ZPSpriteVertex[MaxGlyphsPerLine * 4]();
    RunVertices = new ZPSpriteVertex[kOpenRuns * kRunQuads * 4]();
    LineVertices = new ZPSpriteVertex[MaxGlyphsPerLine * 4]();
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
        loadPackage(*owner);
    else
        ZPLogMessage("ZPFont: no node controller for font " + name + "; its texture is not loaded");

    if (const zpfont_metrics_detail::FaceMetrics* kept = zpfont_metrics_detail::keptFace(fontName, fontHeight)) {
        baseScale = kept->baseScale;
        fontData = kept->data;
    } else {
        float ppm = getPixelsPerMillimeterForFont(name);
        const bool known = ppm != 0.0f;
        if (!known) {
            ZPAlertMessage("Illegal Font " + name);
            ppm = getPixelsPerMillimeterForFont("Standard");
        }
        baseScale = fontHeight / (ppm * 16.0f);
        fontData = ZPFontData::getFontDataForFontName(fontName);
        // An unknown name alerts on every font; tables that failed to read are read again.
        if (known && fontData->glyphCount > 0)
            zpfont_metrics_detail::keepFace(fontName, fontHeight, baseScale, fontData);
    }
    lastGlyphHeight = fontData->lastGlyphHeight;
    maxGlyphBottom = fontData->maxGlyphBottom;
    minGlyphTop = fontData->minGlyphTop;
}

void ZPFont::loadPackage(ZPNodeController& owner)
{
    package = owner.loadOrGetResourcePackageInCacheForBaseResourceID(packageResourceID, fontHeight);
    // Kept past this tree, so the next tree's labels of the font and size read no image.
    if (package)
        ZPFontTextureCache::sharedCache().keep(package->getLoadedSpriteResourceID());
}

void ZPFont::useController(std::weak_ptr<ZPNodeController> owner)
{
    const std::shared_ptr<ZPNodeController> live = owner.lock();
    if (live && package && live == controller.lock())
        return;
    controller = std::move(owner);
    package.reset();
    if (live)
        loadPackage(*live);
}

bool ZPFont::bind()
{
    std::string spriteID = package ? package->getLoadedSpriteResourceID() : std::string();
    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    if (spriteID.empty() || !gl->textureGroupExists(spriteID)) return false;
    // While lines are queued each run binds its own texture when it is drawn; binding now
    // would draw the queue ahead of the lines still to come.
    if (pendingText().gl == gl) return true;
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
    TextQueue& queue = pendingText();
    const std::string groupID = package ? package->getLoadedSpriteResourceID() : std::string();
    const bool queued = queue.gl == gl;
    const bool textured = !groupID.empty() && gl->textureGroupExists(groupID);
    if (glyphs == 0) {
        // An empty line draws nothing; outside a queue it draws the batch and binds as a line would.
        if (!queued) {
            ZPSpriteManager::sharedManager()->executeDraw();
            bind();
        }
        return;
    }
    if (!textured) {
        // Without its glyph texture the text would be drawn with whatever texture is bound.
        ZPSpriteManager::sharedManager()->executeDraw();
        return;
    }
    // Measured and placed whether drawn or not: the owner reads the measures afterwards.
    fillGlyphsInto(LineVertices, text, position, matrix);
    const VisibleArea area = queued ? queue.area : readVisibleArea();
    const DeviceBox box = deviceBoxOf(LineVertices, glyphs, gl->getProjectionMatrix(), area);
    if (!box.meets(area.box)) {
        ++TextLinesCulled;
        return;
    }
    if (!queued) {
        // The sprite batch is drawn first (it changes no viewport, scissor or projection).
        ZPSpriteManager::sharedManager()->executeDraw();
        queue.gl = gl;
        queue.runs = 0;
        queue.area = area;
    }
    int r = runToJoin(queue, groupID, glyphs, box);
    if (r < 0) {
        if (queue.runs == kOpenRuns) {
            // Drawing the runs changes no viewport, scissor or projection: the area stays.
            drawPendingText();
            queue.gl = gl;
            queue.runs = 0;
            queue.area = area;
        }
        r = queue.runs++;
        TextRun& opened = queue.run[r];
        opened.groupID = groupID;
        opened.quads = 0;
        opened.bounds = box;
        opened.lines.clear();
    }
    TextRun& run = queue.run[r];
    std::memcpy(RunVertices + (static_cast<std::size_t>(r) * kRunQuads + run.quads) * 4, LineVertices,
                sizeof(ZPSpriteVertex) * 4 * static_cast<std::size_t>(glyphs));
    run.quads += glyphs;
    run.lines.push_back(box);
    run.bounds = {std::min(run.bounds.left, box.left), std::min(run.bounds.bottom, box.bottom),
                  std::max(run.bounds.right, box.right), std::max(run.bounds.top, box.top)};
}

void ZPFont::drawPendingText()
{
    TextQueue& queue = pendingText();
    ZPOpenGLManager* gl = queue.gl;
    if (gl == nullptr || gl != ZPOpenGLManager::sharedManager()) return;
    // Closed before drawing: binding a texture flushes the sprite batch, which comes back here.
    const int runs = queue.runs;
    queue.gl = nullptr;
    queue.runs = 0;
    for (int r = 0; r < runs; ++r) {
        const TextRun& run = queue.run[r];
        if (run.quads == 0 || !gl->textureGroupExists(run.groupID)) continue;
        gl->bindTextureGroupWithResourceID(run.groupID, "", "Basic");
        gl->bindVertexArrayWithData(RunVertices + static_cast<std::size_t>(r) * kRunQuads * 4);
        gl->noteDraw(RunVertices + static_cast<std::size_t>(r) * kRunQuads * 4,
                     sizeof(ZPSpriteVertex) * 4 * static_cast<std::size_t>(run.quads));
        if (!gl->skipsScreenDraws())
            glDrawElements(GL_TRIANGLES, 6 * run.quads, GL_UNSIGNED_SHORT, VBIndicies);
        ++TextDrawCalls;
        TextGlyphsDrawn += run.quads;
    }
}

long ZPFont::getDrawCallCount()
{
    return TextDrawCalls;
}

long ZPFont::getDrawnGlyphCount()
{
    return TextGlyphsDrawn;
}

long ZPFont::getCulledLineCount()
{
    return TextLinesCulled;
}

void ZPFont::drawText(const std::string& text, const zcore::Vec3& position)
{
    drawTextWithMatrix(text, position, nullptr);
}

void ZPFont::drawText(const std::string& text, const zcore::Mat4& matrix)
{
    drawTextWithMatrix(text, zcore::Vec3(0, 0, 0), &matrix);
}
