#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>

class ZPSpriteManager;

// Keeps the glyph sheets of fonts loaded while their GL context lives: every label of a font
// and size shares one texture, and a screen that loads again reads no font image. The cache
// holds one load of each sheet in the sprite manager of its thread kind (one cache per kind,
// as there is one sprite manager per kind), all made in one context. The loads go back when
// that context ends (the surfaces' context-end hook) and are forgotten when the sprite manager
// releases everything itself, so no sheet outlives its context or is released twice.
class ZPFontTextureCache {
public:
    // The cache of the calling thread's kind, made on first use.
    static ZPFontTextureCache& sharedCache();
    // The cache of the calling thread's kind when one was made; null otherwise.
    static ZPFontTextureCache* existingCache();
    // The sprite manager released every sheet: its cache, if any, forgets what it held.
    static void spriteManagerReleasedAll(const ZPSpriteManager* manager);

    ZPFontTextureCache(const ZPFontTextureCache&) = delete;
    ZPFontTextureCache& operator=(const ZPFontTextureCache&) = delete;

    // Holds one load of a sheet the sprite manager has loaded; nothing when it has not (a font
    // without a texture), when the cache holds it already, or when the cache holds loads of
    // another context that is still alive (a second context's fonts are not kept).
    void keep(const std::string& spriteResourceID);
    bool holds(const std::string& spriteResourceID) const { return held.count(spriteResourceID) != 0; }
    std::size_t size() const { return held.size(); }
    // Gives every held load back: the last user of a sheet releases its texture.
    void releaseAll();
    // The context the held loads were made in (0 while none are held).
    std::uint64_t getContextSerial() const { return contextSerial; }

private:
    explicit ZPFontTextureCache(ZPSpriteManager* manager) : sprites(manager) {}

    ZPSpriteManager* sprites;
    std::uint64_t contextSerial = 0;
    std::unordered_set<std::string> held;
};
