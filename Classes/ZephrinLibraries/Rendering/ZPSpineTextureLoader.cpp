/*
 * Gives an atlas page a heap copy of its sheet's resource ID along with the texture group's size,
 * and reads that ID back on request.
 */
#include "Rendering/ZPSpineTextureLoader.h"

#include <string>

#include "Rendering/ZPOpenGLManager.h"

namespace {

// The cast must match the type load allocates; a null pointer is harmless here.
void disposeResourceID(void* text)
{
    delete static_cast<std::string*>(text);
}

} // namespace

void ZPSpineTextureLoader::load(spine::AtlasPage& page, const spine::String& path)
{
    auto* resourceID = new std::string(path.str());
    const zcore::Size size = ZPOpenGLManager::sharedManager()->getSizeForTextureGroup(*resourceID);
    page.setRendererObject(resourceID, disposeResourceID);
    page.width = static_cast<int>(size.width);
    page.height = static_cast<int>(size.height);
}

void ZPSpineTextureLoader::unload(void* texture)
{
    disposeResourceID(texture);
}

const std::string& ZPSpineTextureLoader::resourceIDOfPage(const spine::AtlasPage& page)
{
    // Static, so the reference returned for a page without a renderer object outlives the call.
    static const std::string none;
    const auto* text = static_cast<const std::string*>(page.getRendererObject());
    return text != nullptr ? *text : none;
}
