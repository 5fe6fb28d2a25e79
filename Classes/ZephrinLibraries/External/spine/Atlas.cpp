/*
 * Reads atlas text in one pass, line by line, into pages and regions that the Atlas then owns
 * until its destructor. A page is handed to the texture loader only when its first region name, a
 * blank line or the end of the text arrives, so its own property lines have been read by then. A
 * region is finished when the next one starts or its page ends, because its texture coordinates
 * need both its own lines and the page's final size.
 */
#include "External/spine/Atlas.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

#include "Foundation/ZPMessages.h"

namespace spine {

// Setting null runs the dispose function on an object still held; after releaseRendererObject
// nothing is left to free.
AtlasPage::~AtlasPage()
{
    setRendererObject(nullptr);
}

void AtlasPage::setRendererObject(void* object, DisposeRendererObject dispose)
{
    // Setting the same object again must not free it, since the page goes on using it; only its
    // dispose rule is replaced.
    if (rendererObject && rendererObject != object && disposeRendererObject)
        disposeRendererObject(rendererObject);
    rendererObject = object;
    disposeRendererObject = dispose;
}

void* AtlasPage::releaseRendererObject()
{
    void* object = rendererObject;
    rendererObject = nullptr;
    // The rule is dropped with the object, so neither the destructor nor a later set can free what
    // the caller now holds.
    disposeRendererObject = nullptr;
    return object;
}

namespace {

std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Up to two comma-separated numbers; "12.500000" reads as 12, as text read into an int would.
int readInts(std::string_view value, int out[2])
{
    int count = 0;
    while (count < 2 && !value.empty()) {
        std::size_t comma = value.find(',');
        // strtod needs a terminating NUL, which a view into the middle of the text lacks, hence
        // the copy.
        std::string part(trim(value.substr(0, comma)));
        char* end = nullptr;
        double number = std::strtod(part.c_str(), &end);
        // Stops at the first part that is not a number, so "12, x" returns 1 with only out[0]
        // written. The magnitude limit keeps the cast to int within range.
        if (part.empty() || end == part.c_str() || !std::isfinite(number) || std::fabs(number) > 1e7)
            return count;
        out[count++] = static_cast<int>(number);
        if (comma == std::string_view::npos)
            break;
        value.remove_prefix(comma + 1);
    }
    return count;
}

bool isPageKey(std::string_view key)
{
    return key == "size" || key == "format" || key == "filter" || key == "repeat" || key == "pma";
}

// Needs the page's final size. A region at x 64, 32 wide, on a page 256 wide gets u 0.25 and u2
// 0.375.
void finishRegion(AtlasRegion& region)
{
    const AtlasPage& page = *region.page;
    // Without an "orig" line the region counts as untrimmed, its original size being the packed
    // one.
    if (region.originalWidth == 0 && region.originalHeight == 0) {
        region.originalWidth = region.width;
        region.originalHeight = region.height;
    }
    // With no known page size the division is skipped and the coordinates stay 0.
    if (page.width <= 0 || page.height <= 0)
        return;
    region.u = static_cast<float>(region.x) / page.width;
    region.v = static_cast<float>(region.y) / page.height;
    region.u2 = static_cast<float>(region.x + region.width) / page.width;
    region.v2 = static_cast<float>(region.y + region.height) / page.height;
}

}  // namespace

Atlas::Atlas(const char* data, int length, const char* dir, TextureLoader* loader) : textureLoader(loader)
{
    // Leaves an empty atlas, in which every findRegion returns null.
    if (!data || length <= 0) {
        ZPLogMessage("spine::Atlas: no atlas text");
        return;
    }
    parse(data, length, dir);
}

Atlas::~Atlas()
{
    for (AtlasRegion* region : regions)
        delete region;
    for (AtlasPage* page : pages) {
        // The object is released before the page is deleted, so unload alone gets it and the
        // page's own dispose rule does not run on it as well. Without a loader that rule applies
        // in the page's destructor.
        if (textureLoader && page->getRendererObject())
            textureLoader->unload(page->releaseRendererObject());
        delete page;
    }
}

// The two pointers are the parser's state: with page null the next non-blank line names a page,
// with page set and region null page properties may follow, and with both set indented lines
// describe the region.
void Atlas::parse(const char* data, int length, const char* dir)
{
    std::string_view text(data, static_cast<std::size_t>(length));
    std::string prefix = dir && *dir ? std::string(dir) + "/" : std::string();
    AtlasPage* page = nullptr;
    AtlasRegion* region = nullptr;
    int sizeLine[2] = {0, 0};
    bool reportedRotate = false;

    // Once the page's own lines are read, so a loader's size wins over the size line.
    bool pageLoaded = false;
    auto loadPage = [&] {
        if (!page || pageLoaded)
            return;
        pageLoaded = true;
        if (textureLoader)
            textureLoader->load(*page, page->texturePath);
        if (page->width <= 0 || page->height <= 0) {
            page->width = sizeLine[0];
            page->height = sizeLine[1];
        }
    };
    auto closeRegion = [&] {
        if (region)
            finishRegion(*region);
        region = nullptr;
    };

    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        // A last line without a newline takes the rest of the text, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        std::string_view line = trim(raw);
        // A line holding only a carriage return is blank too, since trim strips it. A page without
        // regions gets loaded here.
        if (line.empty()) {
            closeRegion();
            loadPage();
            page = nullptr;
            continue;
        }
        // Taken from the raw line because trim has already removed the indentation, which is what
        // tells a region's property from the next region's name.
        bool indented = raw.front() == ' ' || raw.front() == '\t';
        std::size_t colon = line.find(':');
        std::string_view key = colon == std::string_view::npos ? line : trim(line.substr(0, colon));
        std::string_view value = colon == std::string_view::npos ? std::string_view() : trim(line.substr(colon + 1));

        // Holds only before the first region; after that an unindented line starts a new region
        // even if it looks like a page property.
        if (page && !region && !indented && colon != std::string_view::npos && isPageKey(key)) {
            if (key == "size" && readInts(value, sizeLine) == 2) {
                page->width = sizeLine[0];
                page->height = sizeLine[1];
            }
            continue;
        }
        if (region && indented && colon != std::string_view::npos) {
            int pair[2] = {0, 0};
            if (key == "rotate") {
                // The sprite manager never packs rotated; another writer's are kept upright.
                if ((value == "true" || value == "90") && !reportedRotate) {
                    ZPLogMessage("spine::Atlas: rotated regions are not supported; drawn unrotated");
                    // Set once for the whole atlas, so many rotated regions log a single message.
                    reportedRotate = true;
                }
            } else if (key == "xy" && readInts(value, pair) == 2) {
                region->x = pair[0];
                region->y = pair[1];
            } else if (key == "size" && readInts(value, pair) == 2) {
                region->width = pair[0];
                region->height = pair[1];
            } else if (key == "orig" && readInts(value, pair) == 2) {
                region->originalWidth = pair[0];
                region->originalHeight = pair[1];
            } else if (key == "offset" && readInts(value, pair) == 2) {
                region->offsetX = static_cast<float>(pair[0]);
                region->offsetY = static_cast<float>(pair[1]);
            } else if (key == "index" && readInts(value, pair) == 1) {
                region->index = pair[0];
            }
            continue;
        }
        if (indented && page)
            continue;  // a property this reader does not know
        closeRegion();
        if (!page) {
            // The loader may set the page's size from the texture itself; the size line is
            // what it falls back to.
            page = new AtlasPage(String(std::string(line)));
            page->texturePath = String(prefix + std::string(line));
            pages.add(page);
            pageLoaded = false;
            // Cleared so that a page without a size line does not fall back to the previous page's
            // size.
            sizeLine[0] = sizeLine[1] = 0;
            continue;
        }
        // Must precede the region, whose coordinates are divided by the page size; for the page's
        // later regions the call does nothing.
        loadPage();
        region = new AtlasRegion();
        region->page = page;
        region->name = String(std::string(line));
        regions.add(region);
    }
    closeRegion();
    loadPage();
}

// Linear search in file order: of several regions sharing a name the first is returned, whatever
// their index. The atlas keeps ownership.
AtlasRegion* Atlas::findRegion(const String& name) const
{
    for (AtlasRegion* region : regions)
        if (region->name == name)
            return region;
    return nullptr;
}

}  // namespace spine
