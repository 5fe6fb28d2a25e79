#pragma once

#include "Foundation/ZPRegisteredHook.h"

// How the identity code reaches the cached item previews, which belong to the skinning
// layer above it. The preview manager registers one hook; with none registered there are no
// cached previews to delete.
class ZPPreviewCacheHook : public ZPRegisteredHook<ZPPreviewCacheHook> {
public:
    virtual ~ZPPreviewCacheHook() = default;

    // Deletes every cached preview image (they show the previous account's items).
    virtual void deleteAllCachedPreviews() = 0;
};
