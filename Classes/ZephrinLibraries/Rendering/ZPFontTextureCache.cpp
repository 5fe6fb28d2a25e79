#include "Rendering/ZPFontTextureCache.h"

#include <atomic>
#include <memory>

#include "Foundation/ZPThreading.h"
#include "Platform/Host/HostSurface.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPSpriteManager.h"

namespace font_texture_cache_detail {

// Made on first use and never freed, like the sprite managers they hold loads in.
std::atomic<ZPFontTextureCache*> mainCache{nullptr};
std::atomic<ZPFontTextureCache*> otherCache{nullptr};

std::atomic<ZPFontTextureCache*>& slotOfThisThread()
{
    return ZPThreading::isMainThread() ? mainCache : otherCache;
}

// The context's textures go with it: the held loads are given back while it is current.
class FontTexturesEndWithContext final : public zhost::HostContextEndHook {
public:
    void contextEnding(std::uint64_t serial) override
    {
        ZPFontTextureCache* cache = ZPFontTextureCache::existingCache();
        if (cache && cache->size() > 0 && cache->getContextSerial() == serial)
            cache->releaseAll();
        // Last, as the sheets given back above become idle textures.
        ZPOpenGLManager::sharedManager()->releaseIdleTextures();
    }
};

const bool kContextEndRegistered = [] {
    zhost::HostContextEndHook::registerHook(std::make_shared<FontTexturesEndWithContext>());
    return true;
}();

}  // namespace font_texture_cache_detail

ZPFontTextureCache& ZPFontTextureCache::sharedCache()
{
    std::atomic<ZPFontTextureCache*>& slot = font_texture_cache_detail::slotOfThisThread();
    ZPFontTextureCache* cache = slot.load(std::memory_order_acquire);
    if (!cache) {
        // One thread of each kind makes and uses its cache.
        cache = new ZPFontTextureCache(ZPSpriteManager::sharedManager());
        slot.store(cache, std::memory_order_release);
    }
    return *cache;
}

ZPFontTextureCache* ZPFontTextureCache::existingCache()
{
    return font_texture_cache_detail::slotOfThisThread().load(std::memory_order_acquire);
}

void ZPFontTextureCache::spriteManagerReleasedAll(const ZPSpriteManager* manager)
{
    ZPFontTextureCache* cache = existingCache();
    if (cache && cache->sprites == manager) {
        cache->held.clear();
        cache->contextSerial = 0;
    }
}

void ZPFontTextureCache::keep(const std::string& spriteResourceID)
{
    if (spriteResourceID.empty() || holds(spriteResourceID) || sprites->getRetainCount(spriteResourceID) <= 0)
        return;
    const std::uint64_t context = zhost::currentContextSerial();
    if (!held.empty() && context != contextSerial)
        return;
    // A loaded sheet only counts one more load; the shader was chosen by its first load.
    sprites->addSpritesWithResourceID(spriteResourceID, "");
    held.insert(spriteResourceID);
    contextSerial = context;
}

void ZPFontTextureCache::releaseAll()
{
    std::unordered_set<std::string> given;
    given.swap(held);
    contextSerial = 0;
    for (const std::string& spriteResourceID : given) {
        if (sprites->getRetainCount(spriteResourceID) > 0)
            sprites->removeSpritesWithResourceID(spriteResourceID);
    }
}
