#pragma once

// The texture atlas of a skeleton: pages (one texture each) and their named regions, read
// from the atlas text the sprite manager writes. Only that text's subset is understood:
// a page-name line, "size", "format", "filter", "repeat" (and "pma"), then per region a
// name line followed by indented "rotate", "xy", "size", "orig", "offset" and "index".

#include "External/spine/SpineTypes.h"

namespace spine {

class AtlasPage;

// Frees a renderer object that is replaced.
using DisposeRendererObject = void (*)(void* rendererObject);

// Binds pages to textures: load is called once per page as it is read, unload once per
// page when the atlas goes, with the page's renderer object.
class TextureLoader {
public:
    virtual ~TextureLoader() = default;
    virtual void load(AtlasPage& page, const String& path) = 0;
    virtual void unload(void* texture) = 0;
};

class AtlasPage {
public:
    explicit AtlasPage(const String& pageName) : name(pageName) {}
    ~AtlasPage();
    AtlasPage(const AtlasPage&) = delete;
    AtlasPage& operator=(const AtlasPage&) = delete;

    void* getRendererObject() const { return rendererObject; }
    // The previous object, if any, is freed through the dispose rule it was set with.
    void setRendererObject(void* object, DisposeRendererObject dispose = nullptr);
    // Hands the object over without freeing it (the texture loader's unload owns it).
    void* releaseRendererObject();

    String name;
    String texturePath;
    int width = 0;
    int height = 0;

private:
    void* rendererObject = nullptr;
    DisposeRendererObject disposeRendererObject = nullptr;
};

class AtlasRegion {
public:
    AtlasPage* page = nullptr;
    String name;
    int x = 0, y = 0, width = 0, height = 0;
    // v is the top edge and v2 the bottom edge in the texture.
    float u = 0, v = 0, u2 = 0, v2 = 0;
    float offsetX = 0, offsetY = 0;
    int originalWidth = 0, originalHeight = 0;
    int index = -1;
    bool rotate = false;
};

class Atlas {
public:
    // data need not end with a NUL: length bytes are read. dir prefixes page paths.
    Atlas(const char* data, int length, const char* dir, TextureLoader* textureLoader);
    ~Atlas();
    Atlas(const Atlas&) = delete;
    Atlas& operator=(const Atlas&) = delete;

    AtlasRegion* findRegion(const String& name) const;
    Vector<AtlasPage*>& getPages() { return pages; }
    Vector<AtlasRegion*>& getRegions() { return regions; }

private:
    void parse(const char* data, int length, const char* dir);

    TextureLoader* textureLoader;
    Vector<AtlasPage*> pages;
    Vector<AtlasRegion*> regions;
};

}  // namespace spine
