#include "Rendering/ZPSpriteManager.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Core/ScreenChange.h"
#include "Foundation/ZPJSON.h"
#include "Foundation/ZPNarrow.h"
#include "Foundation/ZPRegularFile.h"
#include "Foundation/Core/FileUtils.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Foundation/ZPThreading.h"
#include "ObjectStore/ZPFileManager.h"
#include "Rendering/ZPFont.h"
#include "Rendering/ZPFontTextureCache.h"
#include "Rendering/ZPOpenGLManager.h"
#include "SceneGraph/NodeBase.h"
#include "Rendering/ZPQuadLayout.h"

using nlohmann::json;

const std::string ZPSpriteManager::TexturelessMapID = "1x1_Textureless";
const std::string ZPSpriteManager::BlankSpriteKey = "1x1";

namespace {

using zpquad::kIndicesPerQuad;
using zpquad::kQuadIndices;
using zpquad::kVerticesPerQuad;

// A full batch of sprites: drawn before the next quad is queued.
constexpr int kSpriteBatchVertexLimit = ZPSpriteManager::MaxQuadsPerBatch * kVerticesPerQuad;

// A number member of a JSON object, or false when it is absent or not a number.
bool readFrameNumber(const json& object, const char* key, float& value)
{
    if (!object.is_object())
        return false;
    auto found = object.find(key);
    return found != object.end() && zpfloat::narrow(*found, value);
}

// The sheet JSON's frames, or false when any key it needs is missing or of the wrong type:
// a downloaded sheet must not half-load.
struct SheetFrame {
    std::string key;
    zcore::Rect rect;
};

bool readSheet(const json& document, zcore::Size& textureSize, std::vector<SheetFrame>& frames)
{
    if (!document.is_object())
        return false;
    auto meta = document.find("meta");
    if (meta == document.end() || !meta->is_object())
        return false;
    auto size = meta->find("size");
    if (size == meta->end() || !readFrameNumber(*size, "w", textureSize.width) || !readFrameNumber(*size, "h", textureSize.height))
        return false;
    // Texture coordinates are divided by the sheet size.
    if (textureSize.width <= 0.0f || textureSize.height <= 0.0f)
        return false;
    auto list = document.find("frames");
    if (list == document.end() || !list->is_array())
        return false;
    frames.reserve(list->size());
    for (const json& entry : *list) {
        if (!entry.is_object())
            return false;
        auto name = entry.find("filename");
        auto frame = entry.find("frame");
        if (name == entry.end() || !name->is_string() || frame == entry.end())
            return false;
        SheetFrame parsed;
        parsed.key = ZPString::removeFileExtention(name->get<std::string>());
        if (!readFrameNumber(*frame, "x", parsed.rect.origin.x) || !readFrameNumber(*frame, "y", parsed.rect.origin.y)
            || !readFrameNumber(*frame, "w", parsed.rect.size.width) || !readFrameNumber(*frame, "h", parsed.rect.size.height))
            return false;
        frames.push_back(std::move(parsed));
    }
    return true;
}

// The frames of sheet files read lately, so that a sheet released when a screen unloads is
// not read and parsed again at the next load. An entry is used only while its file keeps the
// size and modification time it was read with (a downloaded package replaces its files).
struct ReadSheet {
    zpfile::FileStamp stamp;
    zcore::Size textureSize;
    std::vector<SheetFrame> frames;
};

struct ReadSheets {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<const ReadSheet>> byPath;
};

// Far more than the packages a session uses; past it the sheets are simply read again.
constexpr std::size_t kReadSheetsKept = 256;

ReadSheets& readSheets()
{
    static ReadSheets sheets;
    return sheets;
}

std::shared_ptr<const ReadSheet> readSheetFile(const std::string& path)
{
    zpfile::FileStamp stamp;
    const bool stamped = zpfile::readFileStamp(path, stamp);
    ReadSheets& sheets = readSheets();
    if (stamped) {
        std::lock_guard<std::mutex> lock(sheets.mutex);
        const auto kept = sheets.byPath.find(path);
        if (kept != sheets.byPath.end() && kept->second->stamp == stamp)
            return kept->second;
    }
    const std::string text = ZPString::readFromFile(path);
    if (text.empty())
        return nullptr;
    const json document = ZPJSON::parseOutside(text);
    if (document.is_discarded())
        return nullptr;
    auto read = std::make_shared<ReadSheet>();
    if (!readSheet(document, read->textureSize, read->frames))
        return nullptr;
    if (stamped) {
        read->stamp = stamp;
        std::lock_guard<std::mutex> lock(sheets.mutex);
        if (sheets.byPath.size() >= kReadSheetsKept)
            sheets.byPath.clear();
        sheets.byPath[path] = read;
    }
    return read;
}

void setBlendFunction(uint16_t blendMode)
{
    switch (static_cast<BlendModeType>(blendMode)) {
    case BlendModeType::Add:
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        break;
    case BlendModeType::Emboss:
    case BlendModeType::Multiply:
        glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case BlendModeType::Screen:
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    default:
        break;
    }
}

} // namespace

// ---- instances ----

ZPSpriteManager* ZPSpriteManager::sharedManager()
{
    // Never destroyed: the GL manager of the same kind outlives every frame.
    if (ZPThreading::isMainThread()) {
        static ZPSpriteManager* const mainManager = new ZPSpriteManager(true);
        return mainManager;
    }
    static ZPSpriteManager* const otherManager = new ZPSpriteManager(true);
    return otherManager;
}

std::unique_ptr<ZPSpriteManager> ZPSpriteManager::createUnshared()
{
    return std::unique_ptr<ZPSpriteManager>(new ZPSpriteManager(false));
}

ZPSpriteManager::ZPSpriteManager(bool shared)
{
    openGLManager = ZPOpenGLManager::sharedManager();
    if (shared) {
        openGLManager->setSpriteBatchFlush([this] { executeDraw(); });
        // Nodes ask the manager of the thread kind they are used on.
        NodeBase::setSpriteSizeLookup([](const std::string& sprite, const std::string& mapID) {
            return ZPSpriteManager::sharedManager()->getSpriteSizeWithKey(sprite, mapID);
        });
    }
    createTexturelessSheet();
    createBufferForArrayDraw();
}

// A sheet made from a table file as it was read: the table it came from and how many sprites
// that gave. A released sheet that still holds exactly those is kept, so that the next load
// of its ID from the same read of the same unchanged file takes it back instead of making
// every sprite again. Sprites added to a live sheet later (cut from a decoded texture) make
// it another sheet, which is not kept.
struct ZPSpriteManager::KeptSheets {
    struct Made {
        std::string path;
        // The read's identity only (its type is local to this file).
        std::shared_ptr<const void> read;
        std::size_t sprites = 0;
    };
    struct Kept {
        Made made;
        ZPSpriteSheet sheet;
    };
    static constexpr std::size_t kMost = 64;
    std::unordered_map<std::string, Made> live;  // by resource ID
    std::unordered_map<std::string, Kept> released;
};

ZPSpriteManager::~ZPSpriteManager()
{
    removeAllSprites();
}

void ZPSpriteManager::createTexturelessSheet()
{
    spriteSheets.erase(TexturelessMapID);
    createVertexDataWithSize(zcore::Size(1.0f, 1.0f), TexturelessMapID, BlankSpriteKey);
    blankSprite = spriteSheets[TexturelessMapID][BlankSpriteKey];
}

// ---- sheets ----

ZPSpriteSheet* ZPSpriteManager::addSpritesWithResourceID(const std::string& resourceID, const std::string& shaderName)
{
    if (auto counted = retainCounts.find(resourceID); counted != retainCounts.end()) {
        ++counted->second;
        return &spriteSheets[resourceID];
    }
    // A texture that did not load leaves nothing retained, so a later load tries again.
    if (!openGLManager->retainTextureGroupWithResourceID(resourceID, shaderName))
        return nullptr;
    retainCounts[resourceID] = 1;

    const std::string sheetName
        = addNewFileExtention("json", ZPFileManager::removeResolutionSpecifyerForResourceID(resourceID));
    const std::string path = ZPFileManager::getPathForResourceID(sheetName);
    // Without its table the texture stays retained with no sprites: font packages ship a
    // glyph texture that is bound whole.
    if (path.empty() || !zcore::FileUtils::getInstance()->isFileExist(path))
        return nullptr;
    if (!importVertexDataAtPath(path, resourceID)) {
        removeSpritesWithResourceID(resourceID);
        ZPAlertMessage("Warning - Unable to load sprite data file");
        return nullptr;
    }
    return &spriteSheets[resourceID];
}

void ZPSpriteManager::removeSpritesWithResourceID(const std::string& resourceID)
{
    auto counted = retainCounts.find(resourceID);
    if (counted == retainCounts.end()) {
        ZPAlertMessage("Warning - Attempted to release non-existing sprite texture!");
        return;
    }
    if (counted->second > 1) {
        --counted->second;
        return;
    }
    forgetResource(resourceID);
}

void ZPSpriteManager::forgetResource(const std::string& resourceID)
{
    // Queued quads may point at this group (an unshared manager is not flushed by the GL manager).
    executeDraw();
    openGLManager->releaseTextureGroupWithResourceID(resourceID);
    retainCounts.erase(resourceID);
    auto sheet = spriteSheets.find(resourceID);
    if (keptSheets && sheet != spriteSheets.end()) {
        auto made = keptSheets->live.find(resourceID);
        if (made != keptSheets->live.end() && made->second.sprites == sheet->second.size()) {
            if (keptSheets->released.size() >= KeptSheets::kMost)
                keptSheets->released.clear();
            keptSheets->released[resourceID] = KeptSheets::Kept{std::move(made->second), std::move(sheet->second)};
        }
        if (made != keptSheets->live.end())
            keptSheets->live.erase(made);
    }
    if (sheet != spriteSheets.end())
        spriteSheets.erase(sheet);
}

void ZPSpriteManager::removeAllSprites()
{
    executeDraw();
    for (const auto& counted : retainCounts)
        openGLManager->releaseTextureGroupWithResourceID(counted.first);
    retainCounts.clear();
    spriteSheets.clear();
    keptSheets.reset();
    // The font cache's loads were among those released.
    ZPFontTextureCache::spriteManagerReleasedAll(this);
    createTexturelessSheet();
}

bool ZPSpriteManager::addCachedSpriteWithResourceID(const std::string& resourceID, const std::string& spriteKey,
                                                    const std::string& shaderName, float scale, const zcore::Rect& rect)
{
    if (auto counted = retainCounts.find(resourceID); counted != retainCounts.end()) {
        ++counted->second;
        return true;
    }
    if (!openGLManager->retainTextureGroupWithResourceID(resourceID, shaderName))
        return false;
    retainCounts[resourceID] = 1;
    const zcore::Size textureSize = openGLManager->getSizeForTextureGroup(resourceID);
    createVertexDataWithSize(textureSize * scale, textureSize, rect, resourceID, spriteKey);
    return true;
}

bool ZPSpriteManager::addCachedSpriteResolutionWithResourceID(const std::string& resourceID,
                                                              const std::string& spriteKey, float scale,
                                                              const zcore::Rect& rect)
{
    if (retainCounts.find(resourceID) == retainCounts.end()) {
        ZPAlertMessage("There is no " + resourceID + " to add a sprite resolution to");
        return false;
    }
    const zcore::Size textureSize = openGLManager->getSizeForTextureGroup(resourceID);
    createVertexDataWithSize(textureSize * scale, textureSize, rect, resourceID, spriteKey);
    return true;
}

void ZPSpriteManager::createVertexDataWithSize(const zcore::Size& displaySize, const zcore::Size& textureSize,
                                               const zcore::Rect& rect, const std::string& resourceID,
                                               const std::string& spriteKey)
{
    // A group without a size would give infinite texture coordinates.
    if (textureSize.width <= 0.0f || textureSize.height <= 0.0f) {
        ZPLogMessage("ZPSpriteManager: no texture size for " + resourceID + ", sprite " + spriteKey + " not made.");
        return;
    }
    ZPSpriteSheet& sheet = spriteSheets[resourceID];
    if (sheet.count(spriteKey) != 0)
        return;
    const float width = displaySize.width * (rect.size.width / textureSize.width);
    const float height = displaySize.height * (rect.size.height / textureSize.height);
    sheet.emplace(spriteKey, ZPSprite::createWithRect(resourceID, width, height, rect, textureSize));
}

void ZPSpriteManager::createVertexDataWithSize(const zcore::Size& size, const std::string& mapID,
                                               const std::string& spriteKey)
{
    if (spriteSheets.count(mapID) != 0)
        return;
    spriteSheets[mapID].emplace(spriteKey, ZPSprite::createWholeTexture(mapID, size.width, size.height));
}

bool ZPSpriteManager::importVertexDataAtPath(const std::string& path, const std::string& resourceID)
{
    const std::shared_ptr<const ReadSheet> read = readSheetFile(path);
    if (!read)
        return false;
    if (spriteSheets.count(resourceID) != 0)
        return true;  // an existing sheet stays as it is
    if (!keptSheets)
        keptSheets = std::make_unique<KeptSheets>();
    KeptSheets::Made made{path, read, 0};
    ZPSpriteSheet sheet;
    if (auto kept = keptSheets->released.find(resourceID); kept != keptSheets->released.end()) {
        // Made from this very read of this file: the same sprites as making them again.
        if (kept->second.made.path == path && kept->second.made.read == read)
            sheet = std::move(kept->second.sheet);
        keptSheets->released.erase(kept);
    }
    if (sheet.empty()) {
        const zcore::Size& textureSize = read->textureSize;
        sheet.reserve(read->frames.size());
        for (const SheetFrame& frame : read->frames) {
            if (sheet.count(frame.key) != 0)
                continue; // the first entry of a name wins
            sheet.emplace(frame.key, ZPSprite::createWithRect(resourceID, frame.rect.size.width,
                                                              frame.rect.size.height, frame.rect, textureSize));
        }
    }
    made.sprites = sheet.size();
    keptSheets->live[resourceID] = std::move(made);
    spriteSheets.emplace(resourceID, std::move(sheet));
    return true;
}

// The name matches "^(.+)\\..+$" (no line break anywhere, a stem and an extension of at least
// one character each), read by hand: every sheet load names its table through this.
std::string ZPSpriteManager::addNewFileExtention(const std::string& extension, const std::string& fileName)
{
    if (fileName.size() < 3 || fileName.find_first_of("\n\r") != std::string::npos)
        return std::string();
    // The last dot with something after it; the stem before it is not empty.
    const std::size_t dot = fileName.rfind('.', fileName.size() - 2);
    if (dot == std::string::npos || dot == 0)
        return std::string();
    std::string named;
    named.reserve(dot + 1 + extension.size());
    named.append(fileName, 0, dot).append(".").append(extension);
    return named;
}

bool ZPSpriteManager::textureKeyLoaded(const std::string& resourceID) const
{
    return spriteSheets.count(resourceID) != 0;
}

bool ZPSpriteManager::textureAndSpriteLoaded(const std::string& resourceID, const std::string& spriteKey) const
{
    auto sheet = spriteSheets.find(resourceID);
    return sheet != spriteSheets.end() && sheet->second.count(spriteKey) != 0;
}

ZPSpriteSheet* ZPSpriteManager::spritesForResourceID(const std::string& resourceID)
{
    auto sheet = spriteSheets.find(resourceID);
    return sheet == spriteSheets.end() ? nullptr : &sheet->second;
}

std::shared_ptr<ZPSprite> ZPSpriteManager::getSpriteForSpriteNameAndResourceID(const std::string& spriteKey,
                                                                                const std::string& resourceID) const
{
    auto sheet = spriteSheets.find(resourceID);
    if (sheet == spriteSheets.end())
        return nullptr;
    auto sprite = sheet->second.find(spriteKey);
    return sprite == sheet->second.end() ? nullptr : sprite->second;
}

zcore::Size ZPSpriteManager::getSpriteSizeWithKey(const std::string& spriteKey, const std::string& mapID) const
{
    if (spriteKey == BlankSpriteKey)
        return zcore::Size(1.0f, 1.0f);
    auto sheet = spriteSheets.find(mapID);
    if (sheet == spriteSheets.end()) {
        ZPLogMessage("ZPSpriteManager getSpriteSizeWithKey ERROR: the map ID " + mapID + " does not exist.");
        return zcore::Size::ZERO;
    }
    auto sprite = sheet->second.find(spriteKey);
    return sprite == sheet->second.end() ? zcore::Size::ZERO : sprite->second->getSize();
}

int ZPSpriteManager::getRetainCount(const std::string& resourceID) const
{
    auto counted = retainCounts.find(resourceID);
    return counted == retainCounts.end() ? 0 : counted->second;
}

void ZPSpriteManager::debugPrintTexturesLoaded() const
{
    for (const auto& counted : retainCounts)
        ZPLogMessage("Texture: " + counted.first + ", Retain Count: " + std::to_string(counted.second));
}

// ---- batch ----

void ZPSpriteManager::createBufferForArrayDraw()
{
    vertexBuffer.assign(VertexCapacity, ZPSpriteVertex{});
    indexBuffer.assign(IndexCapacity, 0);
    textureAttributeSize = 8;
    positionAttributeSize = 12;
    colorAttributeSize = 4;
    rotationAttributeSize = 4;
    vertexStride = textureAttributeSize + positionAttributeSize + colorAttributeSize + rotationAttributeSize;
}

unsigned char ZPSpriteManager::colorByte(float component)
{
    // Below 0 would wrap to a bright byte; NaN counts as 0.
    const double clamped = component >= 1.0f ? 1.0 : (component > 0.0f ? static_cast<double>(component) : 0.0);
    return static_cast<unsigned char>(static_cast<int>(clamped * 255.0) & 0xFF);
}

float ZPSpriteManager::rotationValue(float degrees)
{
    return static_cast<float>(static_cast<double>(degrees) * 6.28318530718 / -360.0);
}

void ZPSpriteManager::drawSpriteNamed(const std::string& spriteKey, const std::string& mapID,
                                      const std::string& skinTag, uint16_t blendMode, float rotation,
                                      const zcore::Mat4& modelMatrix, const zcore::Vec4& color,
                                      const zcore::Mat4* textureMatrix, const zcore::Rect& clipRect)
{
    if (vertexCount >= kSpriteBatchVertexLimit)
        executeDraw();
    const std::string& map = spriteKey == BlankSpriteKey ? TexturelessMapID : mapID;
    auto sheet = spriteSheets.find(map);
    if (sheet == spriteSheets.end()) {
        ZPLogMessage("ZPSpriteManager drawSpriteNamed ERROR: the map ID " + map + " does not exist.");
        return;
    }
    auto found = sheet->second.find(spriteKey);
    if (found == sheet->second.end()) {
        ZPLogMessage("ZPSpriteManager drawSpriteNamed ERROR: the map ID " + map + " and key " + spriteKey
                     + " does not exist.");
        return;
    }
    const ZPSprite& sprite = *found->second;

    const unsigned char r = colorByte(color.x);
    const unsigned char g = colorByte(color.y);
    const unsigned char b = colorByte(color.z);
    const unsigned char a = colorByte(color.w);
    const float rotationRadians = rotationValue(rotation);

    ZPSpriteVertex quad[kVerticesPerQuad];
    for (int corner = 0; corner < kVerticesPerQuad; ++corner) {
        const zcore::Vec4 position = modelMatrix * zcore::Vec4(sprite.positions[corner]);
        const float* uv = sprite.textureCoordinates[corner];
        ZPSpriteVertex& vertex = quad[corner];
        if (textureMatrix != nullptr) {
            const zcore::Vec4 moved = *textureMatrix * zcore::Vec4(uv[0], uv[1], uv[2], 1.0f);
            vertex.u = moved.x;
            vertex.v = moved.y;
        } else {
            vertex.u = uv[0];
            vertex.v = uv[1];
        }
        vertex.x = position.x / position.w;
        vertex.y = position.y / position.w;
        vertex.z = position.z / position.w;
        vertex.r = r;
        vertex.g = g;
        vertex.b = b;
        vertex.a = a;
        vertex.rotation = rotationRadians;
    }
    queueVertices(quad, kVerticesPerQuad, kQuadIndices, kIndicesPerQuad, map, skinTag, blendMode, clipRect);
}

void ZPSpriteManager::takeBatchKeys(const std::string& mapID, const std::string& skinTag, uint16_t blendMode,
                                    const zcore::Rect& clipRect)
{
    if (indexCount != 0
        && (blendMode != currentBlendMode || mapID != currentMapID || skinTag != currentSkinTag
            || !clipRect.equals(currentClipRect)))
        executeDraw();
    if (indexCount == 0) {
        currentBlendMode = blendMode;
        currentMapID = mapID;
        currentSkinTag = skinTag;
        currentClipRect = clipRect;
    }
}

bool ZPSpriteManager::queueVertices(const ZPSpriteVertex* vertices, int count, const uint16_t* indices,
                                    int indicesCount, const std::string& mapID, const std::string& skinTag,
                                    uint16_t blendMode, const zcore::Rect& clipRect)
{
    if (count <= 0 || indicesCount <= 0)
        return true;
    if (count > VertexCapacity || indicesCount > IndexCapacity) {
        ZPLogMessage("ZPSpriteManager: a mesh of " + std::to_string(count) + " vertices and "
                     + std::to_string(indicesCount) + " indices does not fit the sprite batch; not drawn.");
        return false;
    }
    for (int i = 0; i < indicesCount; ++i) {
        if (indices[i] >= count) {
            ZPLogMessage("ZPSpriteManager: a mesh index lies outside its vertices; not drawn.");
            return false;
        }
    }
    // Text drawn before this quad stays before it.
    ZPFont::drawPendingText();
    // Either buffer may fill first: meshes use more indices per vertex than quads.
    if (vertexCount + count > VertexCapacity || indexCount + indicesCount > IndexCapacity)
        executeDraw();
    takeBatchKeys(mapID, skinTag, blendMode, clipRect);

    const uint16_t first = static_cast<uint16_t>(vertexCount);
    for (int i = 0; i < indicesCount; ++i)
        indexBuffer[static_cast<size_t>(indexCount + i)] = static_cast<uint16_t>(first + indices[i]);
    std::copy(vertices, vertices + count, vertexBuffer.begin() + vertexCount);
    indexCount += indicesCount;
    vertexCount += count;
    return true;
}

void ZPSpriteManager::executeDraw()
{
    // Text lines still queued were drawn before anything in this batch.
    ZPFont::drawPendingText();
    if (indexCount == 0)
        return;
    const int indices = indexCount;
    const int vertices = vertexCount;
    // The GL manager flushes this batch before each state change below; it must find it empty.
    indexCount = 0;
    vertexCount = 0;
    if (currentMapID == TexturelessMapID) {
        openGLManager->useShader("Textureless");
    } else {
        // Drawing with whatever texture happens to be bound would show the wrong image.
        const bool groupExists = openGLManager->textureGroupExists(currentMapID);
        openGLManager->bindTextureGroupWithResourceID(currentMapID, currentSkinTag);
        if (!groupExists)
            return;
    }
    openGLManager->bindVertexArrayWithData(vertexBuffer.data());
    setBlendFunction(currentBlendMode);
    openGLManager->noteDraw(vertexBuffer.data(), sizeof(ZPSpriteVertex) * static_cast<size_t>(vertices),
                            indexBuffer.data(), sizeof(uint16_t) * static_cast<size_t>(indices));
    zcore::ScreenChange::noteDrawValue(currentBlendMode);
    if (!openGLManager->skipsScreenDraws())
        glDrawElements(GL_TRIANGLES, indices, GL_UNSIGNED_SHORT, indexBuffer.data());
    ++drawCalls;
    if (currentBlendMode != static_cast<uint16_t>(BlendModeType::Normal))
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}
