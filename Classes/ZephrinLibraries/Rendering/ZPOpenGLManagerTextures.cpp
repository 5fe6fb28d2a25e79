/*
 * Keeps textures by path, gathers them into groups laid out by the shader configuration, and binds
 * a group to the units its shader expects. A shader's "TextureFileMapping" turns postfixes into
 * file names and slots, and its "TexturesUsed" later picks the unit for each sampler. A path is
 * served from the cache, then from the idle list, then from disk. Groups and textures have
 * separate retain counts, and a group gives back one count per slot when it goes. Repeating the
 * last bind is skipped, so a change to a bound group's textures has to clear lastBoundGroupID.
 */
#include "Rendering/ZPOpenGLManager.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cctype>
#include <list>
#include <mutex>
#include <regex>
#include <unordered_set>

#include "Foundation/Core/FileUtils.h"
#include "Foundation/Core/ScreenChange.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPRegularFile.h"
#include "ObjectStore/ZPFileManager.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPFrameBuffer.h"
#include "Rendering/ZPTextureFile.h"
#include "Rendering/ZPTextureGroup.h"

using nlohmann::json;

namespace {

// This mapping key stands for no file, so the code that builds file names from the mapping skips
// it.
const char* const kRedirectKey = "REDIRECT";

// Separates sampler slots, which have letters, from skin tags, which are digits, in a group's
// texture map. The lambda takes unsigned char because isalpha is undefined for negative values.
bool hasLetter(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isalpha(c) != 0; });
}

// Skin tags are instance IDs: digits only (the empty name counts as one).
bool isSkinTag(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

// Configuration numbers may arrive as floats (YAML typing) or integers (written at run time).
long long integerValue(const json& value, long long fallback)
{
    if (value.is_number_integer() || value.is_number_unsigned())
        return value.get<long long>();
    // The fraction is cut off: 2.0 gives 2, and so does 2.7.
    if (value.is_number_float())
        return static_cast<long long>(value.get<double>());
    return fallback;
}

// Only a real boolean true counts. A missing key, the number 1 or the text "true" all read as
// false.
bool flagValue(const json& entry, const char* key)
{
    auto found = entry.find(key);
    return found != entry.end() && found->is_boolean() && found->get<bool>();
}

// The entry's "TextureSlot", or -1 when the shader has not assigned one.
int textureSlotOf(const json& sampler)
{
    if (!sampler.is_object())
        return -1;
    auto slot = sampler.find("TextureSlot");
    return slot == sampler.end() ? -1 : static_cast<int>(integerValue(*slot, -1));
}

// The pointer leads into the configuration itself and is good only until that part of it is
// changed.
const json* objectMember(const json& entry, const char* key)
{
    auto found = entry.find(key);
    return found != entry.end() && found->is_object() ? &*found : nullptr;
}

// The "TexturesUsed" entry of a sampler of the shader entry, when it is a mapping.
const json* samplerEntry(const json* shaderEntry, const std::string& samplerName)
{
    // Accepting a null shader entry lets callers pass the result of shaderEntryNamed straight in.
    const json* samplers = shaderEntry != nullptr ? objectMember(*shaderEntry, "TexturesUsed") : nullptr;
    if (samplers == nullptr)
        return nullptr;
    auto sampler = samplers->find(samplerName);
    return sampler != samplers->end() && sampler->is_object() ? &*sampler : nullptr;
}

bool fileExists(const std::string& path)
{
    zcore::FileUtils* utils = zcore::FileUtils::getInstance();
    return !path.empty() && utils != nullptr && utils->isFileExist(path);
}

// GL numbers its units consecutively from GL_TEXTURE0. The slot must not be negative; the callers
// test that first.
void activateUnit(int slot)
{
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(slot));
}

}  // namespace

// ---- configuration and file names ----

const json* ZPOpenGLManager::shaderEntryNamed(const std::string& shaderName) const
{
    // Missing and malformed entries both come back as null, so callers need a single test.
    if (!shaderConfig.is_object())
        return nullptr;
    auto found = shaderConfig.find(shaderName);
    return found != shaderConfig.end() && found->is_object() ? &*found : nullptr;
}

const json* ZPOpenGLManager::shaderEntryOrAlert(const std::string& shaderName, const std::string& message) const
{
    const json* entry = shaderEntryNamed(shaderName);
    if (entry == nullptr)
        ZPAlertMessage(message);
    return entry;
}

namespace texture_postfix_detail {

// Where the postfix goes in "<stem>[@ZP<n>X].<extension>" (the stem holds no '@', the
// extension no line break); npos when the name has no such form.
std::size_t postfixPlace(const std::string& name)
{
    const std::size_t at = name.find('@');
    const std::size_t stemEnd = at == std::string::npos ? name.size() : at;
    const std::size_t lineBreak = name.find_last_of("\n\r");
    // "." and at least one more character, none of them a line break.
    const auto extensionAt = [&](std::size_t from) {
        // The dot needs a character after it, so "wall." has no extension. A line break further
        // right than the dot rules it out as well.
        return from + 1 < name.size() && name[from] == '.' && (lineBreak == std::string::npos || lineBreak <= from);
    };
    if (at != std::string::npos && at > 0 && name.compare(at, 3, "@ZP") == 0) {
        const auto digit = [&](std::size_t i) { return i < name.size() && name[i] >= '0' && name[i] <= '9'; };
        // Two digits are tried before one, as the greedy expression would do. For "@ZP2X" the
        // two-digit try fails on the X and the one-digit try succeeds.
        for (std::size_t digits = 2; digits >= 1; --digits) {
            bool ok = true;
            for (std::size_t i = 0; i < digits; ++i)
                ok = ok && digit(at + 3 + i);
            const std::size_t x = at + 3 + digits;
            if (ok && x < name.size() && name[x] == 'X' && extensionAt(x + 1))
                return at;
        }
    }
    // Walks back from the end of the stem, so the last dot wins: "a.b.png" gives 3. It stops at
    // index 1, which keeps the stem from being empty, so ".png" has no place for a postfix.
    for (std::size_t place = stemEnd; place-- > 1;)
        if (extensionAt(place))
            return place;
    return std::string::npos;
}

}  // namespace texture_postfix_detail

// The name matches "^([^@]+)(@ZP[0-9]{1,2}X)?(\\..+)$", read by hand: every preview node
// names its files through this, and a regular expression here was a visible share of a wall.
std::string ZPOpenGLManager::addTexturePostfix(const std::string& postfix, const std::string& resourceID)
{
    const std::size_t place = texture_postfix_detail::postfixPlace(resourceID);
    if (place == std::string::npos)
        return std::string();
    std::string named;
    named.reserve(resourceID.size() + postfix.size());
    named.append(resourceID, 0, place).append(postfix).append(resourceID, place, std::string::npos);
    return named;
}

std::string ZPOpenGLManager::getTexturePostfix(const std::string& name)
{
    // Compiled once and reused. The extension must have exactly three characters, so
    // "wall-SkinInfo.png" gives "-SkinInfo" while a name ending in ".jpeg" gives nothing. With
    // several hyphens the last part counts: "a-b-c.png" gives "-c".
    static const std::regex pattern("^([^@]+)(-[a-zA-Z]+)(@ZP[0-9]{1,2}X)?(\\....)$");
    std::smatch match;
    if (!std::regex_match(name, match, pattern))
        return std::string();
    return match[2].str();
}

std::vector<std::string> ZPOpenGLManager::getTexturePostfixesForShaderName(const std::string& shaderName) const
{
    std::vector<std::string> postfixes;
    const json* entry = shaderEntryOrAlert(shaderName, "You specified a shader type that does not exist");
    if (entry == nullptr)
        return postfixes;
    if (const json* mapping = objectMember(*entry, "TextureFileMapping")) {
        for (auto item = mapping->begin(); item != mapping->end(); ++item) {
            if (item.key() != kRedirectKey)
                postfixes.push_back(item.key());
        }
    }
    return postfixes;
}

// All or nothing: one missing file empties the whole list. An empty list also comes back for an
// unknown shader or one without a mapping.
std::vector<std::string> ZPOpenGLManager::getFilePathsToLoadForResourceID(const std::string& resourceID,
                                                                          const std::string& shaderName) const
{
    std::vector<std::string> paths;
    for (const std::string& postfix : getTexturePostfixesForShaderName(shaderName)) {
        const std::string path = ZPFileManager::getPathForResourceID(addTexturePostfix(postfix, resourceID));
        if (!fileExists(path))
            return {};
        paths.push_back(path);
    }
    return paths;
}

// Finds every file a group needs before any is loaded. When held is given, slots it already has
// are left out. On false, missingPath names the file and files may be partly filled, so it must
// not be used.
bool ZPOpenGLManager::collectGroupFiles(const json& shaderEntry, const std::string& resourceID,
                                        const ZPTextureGroup* held,
                                        std::vector<std::pair<std::string, std::string>>& files,
                                        std::string& missingPath) const
{
    const json* mapping = objectMember(shaderEntry, "TextureFileMapping");
    if (mapping == nullptr)
        return true;
    for (auto item = mapping->begin(); item != mapping->end(); ++item) {
        if (item.key() == kRedirectKey)
            continue;
        if (!item->is_string() || item->get<std::string>().empty()) {
            // An unnamed slot would read as a skin tag; the configuration is outside data.
            ZPLogMessage("ZPOpenGLManager::collectGroupFiles: postfix \"" + item.key() + "\" maps to no sampler name");
            continue;
        }
        const std::string slot = item->get<std::string>();
        // Loading a slot that is already filled would only take a second count and give it back.
        if (held != nullptr && held->textures.count(slot) != 0)
            continue;
        const std::string path = ZPFileManager::getPathForResourceID(addTexturePostfix(item.key(), resourceID));
        if (!fileExists(path)) {
            missingPath = path;
            return false;
        }
        files.emplace_back(path, slot);
    }
    return true;
}

// Stops at the first file that fails to load, with the earlier ones already stored in the group
// and counted. Undoing that is left to the caller, as retainTextureGroupWithResourceID does.
bool ZPOpenGLManager::retainGroupFiles(ZPTextureGroup& group, const json& shaderEntry,
                                       const std::vector<std::pair<std::string, std::string>>& files, bool growSize)
{
    for (const auto& [path, slot] : files) {
        std::shared_ptr<ZPTextureFile> texture = retainTextureAtPath(path);
        if (!texture) {
            ZPAlertMessage("Failed to load texture with name: " + path + " -- Leaking memory");
            return false;
        }
        const json* sampler = samplerEntry(&shaderEntry, slot);
        const bool ignoreSize = sampler != nullptr && flagValue(*sampler, "IgnoreSize");
        if (growSize && !ignoreSize) {
            // The group covers its largest members in each direction: 256 x 256 and 512 x 128 give
            // 512 x 256. A sampler marked "IgnoreSize" has no say in it.
            group.width = std::max(group.width, texture->width);
            group.height = std::max(group.height, texture->height);
        }
        // A slot filled twice by one mapping gives back the count of the texture it held.
        if (auto previous = group.textures.find(slot); previous != group.textures.end() && previous->second)
            releaseSlotTexture(previous->second);
        group.textures[slot] = texture;
    }
    return true;
}

// ---- groups ----

bool ZPOpenGLManager::retainTextureGroupWithResourceID(const std::string& resourceID, const std::string& shaderName)
{
    flushSpriteBatch();
    // A group already present only gains a count, and the shader name passed in is not looked at.
    // Each success needs one releaseTextureGroupWithResourceID.
    if (auto found = textureGroups.find(resourceID); found != textureGroups.end()) {
        ++found->second->retainCount;
        return true;
    }
    const json* entry = shaderEntryOrAlert(shaderName, "You specified a texture cluster type that does not exist");
    if (entry == nullptr)
        return false;
    std::vector<std::pair<std::string, std::string>> files;
    std::string missingPath;
    // All files are looked for first, so a missing one is reported before anything is loaded or
    // registered.
    if (!collectGroupFiles(*entry, resourceID, nullptr, files, missingPath)) {
        ZPAlertMessage("Attempted to bind a texture cluster with missing resource " + resourceID);
        return false;
    }
    auto group = std::make_shared<ZPTextureGroup>(shaderName);
    textureGroups[resourceID] = group;
    if (!retainGroupFiles(*group, *entry, files, true)) {
        // A group that failed to load must not be registered: the next retain would report a
        // success for a group without its textures. Give back what was loaded.
        for (auto& slot : group->textures)
            releaseSlotTexture(slot.second);
        textureGroups.erase(resourceID);
        forgetBindingOfGroup(resourceID);
        return false;
    }
    return true;
}

// The pointer is owned by textureGroups, so it must not be used after the group has been erased or
// replaced.
ZPTextureGroup* ZPOpenGLManager::groupOrAlert(const std::string& resourceID, const std::string& message) const
{
    auto found = textureGroups.find(resourceID);
    if (found == textureGroups.end()) {
        ZPAlertMessage(message);
        return nullptr;
    }
    return found->second.get();
}

// Gives back one count through the path, so it works only for textures cached under their own
// path. Empty slots are ignored.
void ZPOpenGLManager::releaseSlotTexture(const std::shared_ptr<ZPTextureFile>& texture)
{
    if (texture)
        releaseTextureAtPath(texture->path);
}

// Other groups leave the remembered binding alone, so changing a group that is not bound does not
// cost a new bind of the one that is.
void ZPOpenGLManager::forgetBindingOfGroup(const std::string& resourceID)
{
    if (!lastBoundGroupID.empty() && lastBoundGroupID == resourceID)
        lastBoundGroupID.clear();
}

void ZPOpenGLManager::releaseTextureGroupWithResourceID(const std::string& resourceID)
{
    flushSpriteBatch();
    ZPTextureGroup* group = groupOrAlert(resourceID, "Attempted to release non-existing texture");
    if (group == nullptr)
        return;
    // The test sees the count before it is lowered: 2 becomes 1 and the group stays, while 1
    // passes on to the release below.
    if (group->retainCount-- > 1)
        return;
    for (auto& slot : group->textures)
        releaseSlotTexture(slot.second);
    textureGroups.erase(resourceID);
    // Its GL textures may be gone; a group made again under this ID must bind afresh.
    forgetBindingOfGroup(resourceID);
}

bool ZPOpenGLManager::textureGroupExists(const std::string& resourceID) const
{
    return textureGroups.count(resourceID) != 0;
}

// A lookup without an alert, and without raising retainCount: the object lives as long as the
// pointer, but the group's textures may be released meanwhile.
std::shared_ptr<ZPTextureGroup> ZPOpenGLManager::getTextureGroup(const std::string& resourceID) const
{
    auto found = textureGroups.find(resourceID);
    return found == textureGroups.end() ? nullptr : found->second;
}

// Registers a group with a given size and no textures. If the ID exists, the old group stays with
// its own size and gains a count, so that the caller's later release still balances.
void ZPOpenGLManager::createEmptyTexturGroupWithResourceID(const std::string& resourceID,
                                                           const std::string& shaderName, int width, int height)
{
    flushSpriteBatch();
    if (auto found = textureGroups.find(resourceID); found != textureGroups.end()) {
        ++found->second->retainCount;
        ZPAlertMessage("Recreated an existing resource group as empty.");
        return;
    }
    if (shaderEntryOrAlert(shaderName, "You specified a texture cluster type that does not exist") == nullptr)
        return;
    textureGroups[resourceID] = std::make_shared<ZPTextureGroup>(shaderName, width, height);
}

// Builds a group from textures already in the cache. Nothing is retained here, yet releasing the
// group gives back one count per slot, so the group takes over counts the textures already had.
bool ZPOpenGLManager::createTextureGroupFromExistingTextureKeys(const std::vector<std::string>& keys,
                                                                const std::string& resourceID,
                                                                const std::string& shaderName)
{
    flushSpriteBatch();
    const json* entry = shaderEntryOrAlert(shaderName, "Attempted to get postfixes of non-existant shader type");
    if (entry == nullptr)
        return false;
    // Every key is checked before the group is built, so a missing texture changes nothing.
    for (const std::string& key : keys) {
        if (textureCache.count(key) == 0) {
            ZPAlertMessage("Attempted to get create group from existing textues but at least one texture " + key +
                           " was not present");
            return false;
        }
    }
    if (textureGroups.count(resourceID) != 0) {
        ZPAlertMessage("Overwriting texture group with frame buffers. This could cause retention issues in the "
                       "SpriteManager. Continuing");
        forgetBindingOfGroup(resourceID);
    }
    auto group = std::make_shared<ZPTextureGroup>(shaderName);
    const json* mapping = objectMember(*entry, "TextureFileMapping");
    for (const std::string& key : keys) {
        const std::shared_ptr<ZPTextureFile>& texture = textureCache[key];
        // Set anew for each key, so the size of the last key in the list remains.
        group->width = texture->width;
        group->height = texture->height;
        const std::string postfix = getTexturePostfix(key);
        // The frame buffer conversion does the same for this postfix; the two should stay alike.
        if (postfix == "-SkinInfo")
            texture->setAntialize(false);
        // Without a mapping there is nothing to search, so the iterator stays at its default and
        // the test below does not touch it.
        auto slot = mapping != nullptr ? mapping->find(postfix) : json::const_iterator();
        if (mapping != nullptr && slot != mapping->end() && slot->is_string())
            group->textures[slot->get<std::string>()] = texture;
        else
            ZPAlertMessage("Unfound texture postfix present");
    }
    textureGroups[resourceID] = group;
    return true;
}

// Fills in the slots another shader needs and the group does not have yet. The size and primary
// shader of the group stay as they are, and so do the textures it holds.
bool ZPOpenGLManager::loadAdditionalTexturesForGroup(const std::string& resourceID, const std::string& shaderName)
{
    flushSpriteBatch();
    ZPTextureGroup* group = groupOrAlert(resourceID, "Attempted to load additional textures for a non-existing group");
    if (group == nullptr)
        return false;
    const json* entry = shaderEntryOrAlert(shaderName, "You specified a shader that does not exist");
    if (entry == nullptr)
        return false;
    std::vector<std::pair<std::string, std::string>> files;
    std::string missingPath;
    if (!collectGroupFiles(*entry, resourceID, group, files, missingPath)) {
        ZPAlertMessage("Attempted to bind a texture cluster with missing resource " + missingPath);
        return false;
    }
    // Done before loading because a load that fails halfway has already changed slots.
    forgetBindingOfGroup(resourceID);
    return retainGroupFiles(*group, *entry, files, false);
}

// Sets the shader that the bind without a shader name uses and that clearUnneededTexturesForGroup
// measures against. The name is not checked against the configuration here.
bool ZPOpenGLManager::setPrimaryShaderForGroup(const std::string& resourceID, const std::string& shaderName)
{
    flushSpriteBatch();
    ZPTextureGroup* group = groupOrAlert(resourceID, "Attempted to set primary shader for a non-existing group");
    if (group == nullptr)
        return false;
    flushSpriteBatch();
    group->primaryShader = shaderName;
    return true;
}

std::string ZPOpenGLManager::getPrimaryShaderForGroup(const std::string& resourceID)
{
    ZPTextureGroup* group = groupOrAlert(resourceID, "Attempted to get primary shader for a non-existing group");
    if (group == nullptr)
        return std::string();
    return group->primaryShader;
}

// Gives back the textures the primary shader does not map, so that shader must be set first. If it
// maps only "ColorMap", a group with the slots "ColorMap", "GlowMap" and "1042" loses "GlowMap";
// the skin tag has no letters and stays.
void ZPOpenGLManager::clearUnneededTexturesForGroup(const std::string& resourceID)
{
    flushSpriteBatch();
    ZPTextureGroup* group
        = groupOrAlert(resourceID, "Attempted to clear unnneeded resources from non-existant group " + resourceID);
    if (group == nullptr)
        return;
    const json* entry =
        shaderEntryOrAlert(group->primaryShader, "You specified a shader that does not exist prior to unloading textures");
    if (entry == nullptr)
        return;
    std::unordered_set<std::string> used;
    if (const json* mapping = objectMember(*entry, "TextureFileMapping")) {
        for (auto item = mapping->begin(); item != mapping->end(); ++item) {
            if (item.key() != kRedirectKey && item->is_string())
                used.insert(item->get<std::string>());
        }
    }
    // Slots are collected and erased afterwards, since erasing inside the loop would invalidate
    // its iterator.
    std::vector<std::string> unneeded;
    for (auto& [slot, texture] : group->textures) {
        if (hasLetter(slot) && used.count(slot) == 0) {
            releaseSlotTexture(texture);
            unneeded.push_back(slot);
        }
    }
    for (const std::string& slot : unneeded)
        group->textures.erase(slot);
    if (!unneeded.empty())
        forgetBindingOfGroup(resourceID);
}

// Works only on a slot that exists and a path already in the cache, so it does not read from disk.
void ZPOpenGLManager::swapTextureInGroupResourceID(const std::string& resourceID, const std::string& slotName,
                                                   const std::string& path)
{
    flushSpriteBatch();
    ZPTextureGroup* group = groupOrAlert(resourceID, "Attempted to swap texture in non-existant group");
    if (group == nullptr)
        return;
    auto slot = group->textures.find(slotName);
    if (slot == group->textures.end()) {
        ZPAlertMessage("No texture group for shader variable. Not swapping texture");
        return;
    }
    if (textureCache.count(path) == 0) {
        ZPAlertMessage("Texture requested to swap in does not exist");
        return;
    }
    std::shared_ptr<ZPTextureFile> previous = slot->second;
    // The new texture is retained before the old one is released. If both are the same, the count
    // goes from 1 to 2 and back, where the other order would send it out of the cache.
    slot->second = retainTextureAtPath(path);
    releaseSlotTexture(previous);
    forgetBindingOfGroup(resourceID);
}

void ZPOpenGLManager::reloadTextureForGroup(const std::string& resourceID, const std::string& slotName,
                                            const std::string& path)
{
    flushSpriteBatch();
    ZPTextureGroup* group
        = groupOrAlert(resourceID, "Attempted to reload group texture for group which does not exist");
    if (group == nullptr)
        return;
    auto slot = group->textures.find(slotName);
    if (slot == group->textures.end()) {
        ZPAlertMessage("Attempted to reload group texture for file that does not exist");
        return;
    }
    // Released first and not kept idle, so that the same path is read from disk again and a
    // failed read can put the old texture back without it being idle too.
    std::shared_ptr<ZPTextureFile> previous = slot->second;
    releaseSlotTexture(previous);
    // The release may have put the texture on the idle list, from where the retain below would
    // take it straight back.
    if (previous)
        forgetFileTexture(previous->path);
    forgetFileTexture(path);
    // When another holder still has a count on this path, the cached texture comes back with its
    // count raised and the file is not read.
    std::shared_ptr<ZPTextureFile> fresh = retainTextureAtPath(path);
    if (!fresh) {
        ZPAlertMessage("Attempted to reload group texture for file that did not retain");
        // The slot keeps the old texture, so it keeps its count in the cache too.
        if (previous) {
            // Undoes the release above. A texture that left the cache is put back with a count of
            // 1, and one still there regains its count. If another texture has taken the path,
            // that entry is left alone.
            auto cached = textureCache.find(previous->path);
            if (cached == textureCache.end()) {
                previous->retainCount = 1;
                textureCache[previous->path] = previous;
            } else if (cached->second == previous) {
                ++previous->retainCount;
            }
        }
        return;
    }
    slot->second = fresh;
    forgetBindingOfGroup(resourceID);
}

// The map goes from sampler name to an object with a "Type" and, under a key named like that type,
// its value; bindSampler interprets it. The binding is forgotten so that the next bind reads the
// new map.
void ZPOpenGLManager::setRedirectMapForGroup(const std::string& resourceID, const json& redirects)
{
    flushSpriteBatch();
    ZPTextureGroup* group = groupOrAlert(resourceID, "Attempted to set redirect map for a non-existing group");
    if (group == nullptr)
        return;
    group->redirectMap = redirects;
    invalidateTextureBinding();
}

void ZPOpenGLManager::removeRedirectMapForGroup(const std::string& resourceID)
{
    flushSpriteBatch();
    ZPTextureGroup* group = groupOrAlert(resourceID, "Attempted to hide redirect map for a non-existing group");
    if (group == nullptr)
        return;
    // Null is not a JSON object, which is how bindSampler recognises that there are no redirects.
    group->redirectMap = nullptr;
}

// ---- skins ----

void ZPOpenGLManager::addSkinTextureToGroupResourceID(const std::string& resourceID, const std::string& skinTag,
                                                      const std::string& path)
{
    flushSpriteBatch();
    if (skinTag.empty()) {
        ZPAlertMessage("We no longer support non-tagged skinned textures");
        return;
    }
    ZPTextureGroup* group
        = groupOrAlert(resourceID, "Attempted to add a skin texture from a group resource ID that does not exist");
    if (group == nullptr)
        return;
    // Skins have to be in the cache already, so the retain below only raises a count.
    if (textureCache.count(path) == 0) {
        ZPAlertMessage("Texture requested to swap in does not exist");
        return;
    }
    std::shared_ptr<ZPTextureFile> texture = retainTextureAtPath(path);
    auto& textures = group->textures;
    // A tag used before gives back its old texture, after the new one is retained, so adding the
    // same path again does not let the count reach zero.
    if (auto previous = textures.find(skinTag); previous != textures.end())
        releaseSlotTexture(previous->second);
    textures[skinTag] = texture;
    forgetBindingOfGroup(resourceID);
}

void ZPOpenGLManager::removeSkinTextureInGroupResourceID(const std::string& resourceID, const std::string& skinTag)
{
    flushSpriteBatch();
    if (skinTag.empty())
        ZPAlertMessage("We no longer support non-tagged skinned textures");
    ZPTextureGroup* group
        = groupOrAlert(resourceID, "Attempted to add a skin texture from a group resource ID that does not exist");
    if (group == nullptr)
        return;
    auto& textures = group->textures;
    auto slot = textures.find(skinTag);
    // A tag the group does not have is no error, so removing a skin twice does no more than
    // removing it once.
    if (slot == textures.end())
        return;
    releaseSlotTexture(slot->second);
    textures.erase(slot);
    forgetBindingOfGroup(resourceID);
}

void ZPOpenGLManager::removeAllSkinTexturesInGroupResourceID(const std::string& resourceID)
{
    flushSpriteBatch();
    ZPTextureGroup* group
        = groupOrAlert(resourceID, "Attempted to add a skin texture from a group resource ID that does not exist");
    if (group == nullptr)
        return;
    auto& textures = group->textures;
    // Iterates over a copy because the loop erases from the original. The copy also keeps each
    // texture object alive while it is released.
    const auto slots = textures;
    for (const auto& [slot, texture] : slots) {
        if (isSkinTag(slot)) {
            releaseSlotTexture(texture);
            textures.erase(slot);
        }
    }
    forgetBindingOfGroup(resourceID);
}

// ---- queries ----

zcore::Size ZPOpenGLManager::getSizeForTextureGroup(const std::string& resourceID)
{
    ZPTextureGroup* group = groupOrAlert(resourceID, "Attempted to read size on non-existant texture group");
    if (group == nullptr)
        return zcore::Size(0, 0);
    // What this means depends on how the group was made: the largest sides for files, the last
    // texture for groups built from frame buffers or existing keys.
    return zcore::Size(static_cast<float>(group->width), static_cast<float>(group->height));
}

// Returns the bare GL name without taking a count, so it is good only while the group keeps that
// texture. 0 stands for a missing group, slot or texture.
unsigned ZPOpenGLManager::getRawTextureForGroup(const std::string& resourceID, const std::string& slotName)
{
    ZPTextureGroup* group = groupOrAlert(resourceID, "Attempted to fetch a texture void* from a non existant group");
    if (group == nullptr)
        return 0;
    auto slot = group->textures.find(slotName);
    if (slot == group->textures.end() || !slot->second) {
        ZPAlertMessage("Attempted to fetch a texture void* from a non existant file");
        return 0;
    }
    return slot->second->textureName;
}

// The pointer shares ownership but takes no count, so the cache may still let the texture go. It
// can be null for a slot that exists but is empty.
std::shared_ptr<ZPTextureFile> ZPOpenGLManager::getTextureForGroupResourceID(const std::string& resourceID,
                                                                             const std::string& slotName)
{
    ZPTextureGroup* group
        = groupOrAlert(resourceID, "Attempted to get a texture from a group resource ID that does not exist");
    if (group == nullptr)
        return nullptr;
    auto slot = group->textures.find(slotName);
    if (slot == group->textures.end()) {
        ZPAlertMessage("Attempted to get a texture from a group resource ID and the texture does not exist");
        return nullptr;
    }
    return slot->second;
}

// Compares the text with every ID, so the cost grows with the number of groups. An empty text
// matches all of them.
std::vector<std::string> ZPOpenGLManager::textureGroupsContainingString(const std::string& text) const
{
    std::vector<std::string> resourceIDs;
    for (const auto& item : textureGroups) {
        if (item.first.find(text) != std::string::npos)
            resourceIDs.push_back(item.first);
    }
    return resourceIDs;
}

// ---- texture cache ----

// ---- textures read from files, and the idle ones ----

struct ZPOpenGLManager::FileTextures {
    // The texture retainTextureAtPath read for a path and the file's stamp before the read. Weak,
    // so that another texture put under the path later is never taken for it.
    struct Read {
        std::weak_ptr<ZPTextureFile> texture;
        zpfile::FileStamp stamp;
    };
    // One texture no longer in use but still uploaded. Its size is stored with it so that drop
    // subtracts exactly what was added.
    struct Idle {
        std::string path;
        std::shared_ptr<ZPTextureFile> texture;
        zpfile::FileStamp stamp;
        std::size_t bytes = 0;
    };
    std::unordered_map<std::string, Read> read;
    std::list<Idle> idle;  // most recently released first
    // Sum of the sizes in the idle list; every change to the list has to change it too, or trimTo
    // would drop too much or too little.
    std::size_t bytes = 0;
    std::size_t limit = ZPOpenGLManager::kDefaultIdleTextureBytes;

    std::list<Idle>::iterator idleAt(const std::string& path)
    {
        return std::find_if(idle.begin(), idle.end(), [&](const Idle& entry) { return entry.path == path; });
    }
    // The size is subtracted first because the entry is gone after the erase.
    void drop(std::list<Idle>::iterator entry)
    {
        bytes -= entry->bytes;
        idle.erase(entry);
    }
    // Drops from the back, so what was released longest ago goes first. With 30, 40 and 40 bytes
    // in the list and room for 100, the last 40 goes and 70 remain.
    void trimTo(std::size_t most)
    {
        while (bytes > most && !idle.empty())
            drop(std::prev(idle.end()));
    }
};

namespace {

// Idle textures hold GPU memory nobody draws with: a low-memory warning gives it back.
void registerIdleTextureRelease()
{
    // The handler is added once per process, however many textures become idle, and it looks up
    // the shared manager when it runs.
    static std::once_flag registered;
    std::call_once(registered, [] {
        ZPPlatform::addLowMemoryRelease([] { ZPOpenGLManager::sharedManager()->releaseIdleTextures(); });
    });
}

// Negative sides count as 0, which keeps the unsigned product from becoming huge. A 512 x 512
// texture takes 1048576 bytes.
std::size_t textureBytes(const ZPTextureFile& texture)
{
    return static_cast<std::size_t>(std::max(texture.width, 0)) * static_cast<std::size_t>(std::max(texture.height, 0)) * 4;
}

}  // namespace

// Revives an idle texture if its file is unchanged. The entry leaves the list in either case: when
// the stamp differs or cannot be read, null sends retainTextureAtPath to the disk.
std::shared_ptr<ZPTextureFile> ZPOpenGLManager::takeIdleTexture(const std::string& path)
{
    if (!fileTextures)
        return nullptr;
    auto entry = fileTextures->idleAt(path);
    if (entry == fileTextures->idle.end())
        return nullptr;
    // Texture and stamp are copied out first, as drop destroys the entry.
    std::shared_ptr<ZPTextureFile> texture = entry->texture;
    const zpfile::FileStamp stamp = entry->stamp;
    fileTextures->drop(entry);
    zpfile::FileStamp now;
    if (!zpfile::readFileStamp(path, now) || now != stamp)
        return nullptr;
    // A fresh read would have the loader's filtering and wrapping.
    texture->setAntialize(true);
    texture->setClamp(false);
    texture->retainCount = 1;
    textureCache[path] = texture;
    // keepIdleTexture removed this record when the texture became idle. Without a new one, the
    // texture could not become idle a second time.
    fileTextures->read[path] = FileTextures::Read{texture, stamp};
    return texture;
}

// Takes a texture that has just left the cache and keeps it idle if it was read from this path, is
// uploaded and is not too large. Otherwise this reference to it simply ends here.
void ZPOpenGLManager::keepIdleTexture(const std::string& path, std::shared_ptr<ZPTextureFile> texture)
{
    if (!fileTextures || !texture)
        return;
    auto read = fileTextures->read.find(path);
    if (read == fileTextures->read.end())
        return;
    // A texture put under the path by other means fails this test, because its content did not
    // come from the stamped file.
    const bool readHere = read->second.texture.lock() == texture;
    const zpfile::FileStamp stamp = read->second.stamp;
    fileTextures->read.erase(read);
    const std::size_t bytes = textureBytes(*texture);
    const bool uploaded = texture->textureName != 0 && texture->textureName != ZPTextureFile::kPendingTextureName;
    // One entry may take a quarter of the limit at most, so a single large texture cannot empty
    // the list: with a limit of 64 MB, anything above 16 MB is let go.
    if (!readHere || !uploaded || bytes > fileTextures->limit / 4)
        return;
    registerIdleTextureRelease();
    fileTextures->idle.push_front(FileTextures::Idle{path, std::move(texture), stamp, bytes});
    fileTextures->bytes += bytes;
    fileTextures->trimTo(fileTextures->limit);
}

// To be called before a path gets other content. The cache entry itself stays, but without its
// read record it will not become idle when it is released. The flush happens only if an idle
// texture is really dropped.
void ZPOpenGLManager::forgetFileTexture(const std::string& path)
{
    if (!fileTextures)
        return;
    fileTextures->read.erase(path);
    if (auto entry = fileTextures->idleAt(path); entry != fileTextures->idle.end()) {
        flushSpriteBatch();
        fileTextures->drop(entry);
    }
}

// Empties the idle list but leaves the limit and the read records, so textures in the cache can
// still become idle later.
void ZPOpenGLManager::releaseIdleTextures()
{
    if (!fileTextures || fileTextures->idle.empty())
        return;
    flushSpriteBatch();
    fileTextures->idle.clear();
    fileTextures->bytes = 0;
}

std::size_t ZPOpenGLManager::idleTextureBytes() const
{
    return fileTextures ? fileTextures->bytes : 0;
}

// The pointers are borrowed from the idle list and end with the next change to it, so use them at
// once. Each idle texture is compared with the whole cache.
std::vector<const ZPTextureFile*> ZPOpenGLManager::idleTexturesOutsideCache() const
{
    std::vector<const ZPTextureFile*> textures;
    if (!fileTextures)
        return textures;
    for (const FileTextures::Idle& entry : fileTextures->idle) {
        if (!entry.texture)
            continue;
        // A texture also under a path of the cache is counted there.
        const bool cached = std::any_of(textureCache.begin(), textureCache.end(),
                                        [&](const auto& held) { return held.second == entry.texture; });
        if (!cached)
            textures.push_back(entry.texture.get());
    }
    return textures;
}

std::size_t ZPOpenGLManager::idleTextureCount() const
{
    return fileTextures ? fileTextures->idle.size() : 0;
}

// Takes effect at once: lowering the limit drops the oldest entries, and 0 empties the list of
// everything that has a size. The record is created if needed, so a limit set before the first
// load is kept.
void ZPOpenGLManager::setIdleTextureLimit(std::size_t bytes)
{
    if (!fileTextures)
        fileTextures = std::make_shared<FileTextures>();
    fileTextures->limit = bytes;
    flushSpriteBatch();
    fileTextures->trimTo(bytes);
}

// Each success gives the caller one count, to be returned through releaseTextureAtPath with the
// same path. A failed read returns null and leaves no cache entry.
std::shared_ptr<ZPTextureFile> ZPOpenGLManager::retainTextureAtPath(const std::string& path)
{
    flushSpriteBatch();
    if (auto found = textureCache.find(path); found != textureCache.end()) {
        ++found->second->retainCount;
        return found->second;
    }
    if (std::shared_ptr<ZPTextureFile> idle = takeIdleTexture(path))
        return idle;
    // Stamped before the read: a file changed while it is read is read again next time.
    zpfile::FileStamp stamp;
    const bool stamped = zpfile::readFileStamp(path, stamp);
    auto texture = std::make_shared<ZPTextureFile>(path, ZPTextureLoadType::LoadImmediately);
    if (!texture->didFileLoad()) {
        ZPAlertMessage("Failed to load texture with name: " + path + " -- Leaking memory");
        return nullptr;
    }
    texture->retainCount = 1;
    textureCache[path] = texture;
    // Without a stamp there would be no way to tell later whether the file changed, so no record
    // is made and the texture does not become idle.
    if (stamped) {
        if (!fileTextures)
            fileTextures = std::make_shared<FileTextures>();
        fileTextures->read[path] = FileTextures::Read{texture, stamp};
    }
    return texture;
}

// True means the texture left the cache with this call; false covers both an unknown path and one
// that others still hold.
bool ZPOpenGLManager::releaseTextureAtPath(const std::string& path)
{
    flushSpriteBatch();
    auto found = textureCache.find(path);
    if (found == textureCache.end()) {
        ZPLogMessage("Attempted to release non-existant texture. This is not leaking but should be tracked down - " +
                     path);
        return false;
    }
    if (found->second->retainCount-- > 1)
        return false;
    // Moved out before the erase, so that the texture survives the removal of its entry and can be
    // handed to the idle list.
    std::shared_ptr<ZPTextureFile> texture = std::move(found->second);
    textureCache.erase(found);
    keepIdleTexture(path, std::move(texture));
    return true;
}

// Only looks: no count is taken, and neither the idle list nor the disk is tried.
std::shared_ptr<ZPTextureFile> ZPOpenGLManager::getCachedTextureWithPath(const std::string& path) const
{
    auto found = textureCache.find(path);
    return found == textureCache.end() ? nullptr : found->second;
}

// The first texture under a path wins, and a second one is ignored with a log entry. The retain
// count is left as the caller set it.
void ZPOpenGLManager::addExternalTextureToCache(const std::shared_ptr<ZPTextureFile>& texture,
                                                const std::string& path)
{
    flushSpriteBatch();
    if (!texture) {
        ZPAlertMessage("ZPOpenGLManager::addExternalTextureToCache: no texture for " + path);
        return;
    }
    if (textureCache.count(path) != 0) {
        ZPLogMessage("Attempted to add file externally to cache that already existed. Ignoring." + path);
        return;
    }
    forgetFileTexture(path);
    textureCache[path] = texture;
}

// ---- binding ----

void ZPOpenGLManager::bindSampler(const ZPTextureGroup& group, const std::string& resourceID,
                                  const std::string& skinTag, const std::string& samplerName, const json& sampler)
{
    // The sources are tried in a fixed order: permanent binding, redirect, skin, then the group's
    // own texture. A sampler without a unit is skipped.
    const int slot = textureSlotOf(sampler);
    if (slot < 0)
        return;
    if (auto perma = sampler.find("PermaBind"); perma != sampler.end() && perma->is_number()) {
        // A negative number leaves the unit as it is; the sampler is then not bound from the group
        // either.
        const long long name = integerValue(*perma, -1);
        if (name < 0)
            return;
        activateUnit(slot);
        bindTexture(flagValue(sampler, "IsCube") ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, static_cast<GLuint>(name));
        return;
    }
    if (samplerName.empty())
        return;

    if (group.redirectMap.is_object() && group.redirectMap.contains(samplerName)) {
        // The const index operator requires the key to exist, which the contains test above has
        // made sure of.
        const json& redirect = group.redirectMap[samplerName];
        const json typeValue = redirect.is_object() ? redirect.value("Type", json()) : json();
        const std::string type = typeValue.is_string() ? typeValue.get<std::string>() : std::string();
        if (type == "Texture" && redirect.contains("Texture") && integerValue(redirect["Texture"], -1) >= 0) {
            activateUnit(slot);
            bindTexture(GL_TEXTURE_2D, static_cast<GLuint>(integerValue(redirect["Texture"], 0)));
        } else if (type == "ShaderVariable") {
            // value returns a temporary, and binding it to a const reference keeps it alive to the
            // end of the block.
            const json& variable = redirect.value("ShaderVariable", json());
            auto texture
                = variable.is_string() ? group.textures.find(variable.get<std::string>()) : group.textures.end();
            if (texture != group.textures.end() && texture->second) {
                activateUnit(slot);
                bindTexture(GL_TEXTURE_2D, texture->second->textureName);
            } else {
                ZPLogMessage("Attempted ShaderVariable redirect with a missing texture!");
            }
        } else if (type == "FrameBuffer") {
            const json& name = redirect.value("FrameBuffer", json());
            // Looked up by name on each bind, so a buffer made again under the same name is found
            // with its new texture.
            auto buffer = name.is_string() ? frameBuffers.find(name.get<std::string>()) : frameBuffers.end();
            if (buffer != frameBuffers.end() && buffer->second) {
                activateUnit(slot);
                bindTexture(GL_TEXTURE_2D, buffer->second->textureName);
            } else {
                ZPAlertMessage("Non existant FB redirect attempted");
            }
        } else {
            ZPAlertMessage("Illegal Redirect Type");
        }
        // A redirect that cannot be followed does not fall back to the group's own texture; the
        // unit keeps what it had.
        return;
    }

    auto own = group.textures.find(samplerName);
    if (own == group.textures.end()) {
        ZPAlertMessage("Failed to bind non existing texture " + samplerName + " for resource " + resourceID);
        return;
    }
    std::shared_ptr<ZPTextureFile> texture = own->second;
    // A skin replaces the "ColorMap" sampler only. A tag the group does not know leaves the
    // ordinary texture in place.
    if (!skinTag.empty() && samplerName == "ColorMap") {
        if (auto skin = group.textures.find(skinTag); skin != group.textures.end())
            texture = skin->second;
    }
    activateUnit(slot);
    bindTexture(GL_TEXTURE_2D, texture ? texture->textureName : 0);
}

// The result says whether the shader was switched, not whether the bind worked: it is false for a
// repeated bind and for a missing group too.
bool ZPOpenGLManager::bindTextureGroupWithResourceID(const std::string& resourceID, const std::string& skinTag,
                                                     const std::string& shaderName)
{
    // Returns before the flush, so consecutive sprites with the same group, skin and shader stay
    // in one batch.
    if (!lastBoundGroupID.empty() && lastBoundGroupID == resourceID && lastBoundSkinTag == skinTag &&
        shaderName == currentShader)
        return false;
    flushSpriteBatch();
    ZPTextureGroup* group
        = groupOrAlert(resourceID, "Attempted to bind a non-existing texture with resourceID: " + resourceID);
    if (group == nullptr)
        return false;
    bool switched = false;
    if (shaderName != currentShader) {
        useShader(shaderName);
        switched = true;
    }
    // Looked up after the switch and by the shader now in use, since its samplers decide which
    // units are filled.
    if (const json* entry = shaderEntryNamed(currentShader)) {
        if (const json* samplers = objectMember(*entry, "TexturesUsed")) {
            for (auto sampler = samplers->begin(); sampler != samplers->end(); ++sampler)
                bindSampler(*group, resourceID, skinTag, sampler.key(), sampler.value());
        }
    }
    lastBoundGroupID = resourceID;
    lastBoundSkinTag = skinTag;
    return switched;
}

bool ZPOpenGLManager::bindTextureGroupWithResourceID(const std::string& resourceID, const std::string& skinTag)
{
    ZPTextureGroup* group
        = groupOrAlert(resourceID, "Attempted to bind a non-existing texture with resourceID: " + resourceID);
    if (group == nullptr)
        return false;
    // The group's own shader fills in the missing argument; everything else is left to the other
    // form.
    const std::string shaderName = group->primaryShader;
    return bindTextureGroupWithResourceID(resourceID, skinTag, shaderName);
}

// Puts any GL texture on the unit of a sampler of the current shader, so that shader must be in
// use first. The group binding is forgotten even when the sampler turns out not to exist.
void ZPOpenGLManager::bindRawTexture(unsigned textureName, const std::string& samplerName, unsigned target)
{
    invalidateTextureBinding();
    const json* sampler = samplerEntry(shaderEntryNamed(currentShader), samplerName);
    if (sampler == nullptr || textureSlotOf(*sampler) < 0) {
        ZPAlertMessage("You attempted to bind non existing shader variable " + samplerName);
        return;
    }
    activateUnit(textureSlotOf(*sampler));
    bindTexture(target, textureName);
}

// Binds now and records the name in the configuration, from where bindSampler uses it on every
// later bind of this shader instead of the group's texture. The texture must therefore outlive
// those binds.
void ZPOpenGLManager::permanentlyBindRawTexture(unsigned textureName, const std::string& samplerName)
{
    const json* sampler = samplerEntry(shaderEntryNamed(currentShader), samplerName);
    const bool cube = sampler != nullptr && flagValue(*sampler, "IsCube");
    bindRawTexture(textureName, samplerName, cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D);
    // Writing through the index operator would create missing entries, so only a sampler that
    // exists and has a unit is recorded.
    if (sampler != nullptr && textureSlotOf(*sampler) >= 0)
        shaderConfig[currentShader]["TexturesUsed"][samplerName]["PermaBind"] = textureName;
}

// Binds to whichever unit is active, so activateUnit has to come first when a particular one is
// meant. The name is reported as well, so that a changed texture counts as a change in what is
// drawn.
void ZPOpenGLManager::bindTexture(unsigned target, unsigned name)
{
    zcore::ScreenChange::noteDrawValue(name);
    glBindTexture(target, name);
}

// Reports what a draw depends on: vertices, indices, uniforms, target, clipping and camera. It
// reads the current state, so it belongs after that state is set for the draw. Null vertices or
// indices are left out.
void ZPOpenGLManager::noteDraw(const void* vertices, std::size_t vertexBytes, const void* indices,
                               std::size_t indexBytes) const
{
    using zcore::ScreenChange;
    if (vertices)
        ScreenChange::noteDrawInput(vertices, vertexBytes);
    if (indices)
        ScreenChange::noteDrawInput(indices, indexBytes);
    ScreenChange::noteProgramUniforms();
    // The characters are reported and not the string object, whose bytes may include a memory
    // address.
    ScreenChange::noteDrawInput(currentFramebufferName.data(), currentFramebufferName.size());
    ScreenChange::noteDrawValue(clipping);
    ScreenChange::noteDrawValue(clippingRect);
    ScreenChange::noteDrawValue(projectionMatrix);
    ScreenChange::noteDrawValue(cameraPosition);
}
