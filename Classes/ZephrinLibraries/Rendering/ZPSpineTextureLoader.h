#pragma once

#include "External/spine/Atlas.h"

// Ties skeleton atlas pages to the sprite manager's texture groups. A page's renderer object
// is a copy of its name, which is the sheet's resource ID; drawing binds the group by that ID.
// The group is neither retained nor bound here: loading the sheet holds it.
class ZPSpineTextureLoader : public spine::TextureLoader {
public:
    ZPSpineTextureLoader() = default;
    ~ZPSpineTextureLoader() override = default;

    // path is the page name. Sets the page's size from the texture group of the calling
    // thread's GL manager.
    void load(spine::AtlasPage& page, const spine::String& path) override;
    // Frees the text load stored.
    void unload(void* texture) override;

    // The resource ID a page's renderer object carries; "" for none.
    static const std::string& resourceIDOfPage(const spine::AtlasPage& page);
};
