// The two previews that leave the store-or-keep path: factory preview images for upload to
// the server, and the picture the share screens post.

#include <GLES2/gl2.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "Actions/ZPActionController.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "Items/ZPItem.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPPackageDependency.h"
#include "ObjectStore/ZPPackageDependencyInstaller.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPProductManager.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Rendering/ZPSpriteManager.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "Skinning/ZPPreviewManager.h"

using nlohmann::json;

namespace preview_server_detail {

// Looked up in the environment manager's data. A value that is absent, not a string or empty turns
// the server upload off, and savePreviewForServerUploadForItem then reports success without
// writing.
const char* const kStoreLocationKey = "Server_Preview_Store_Location";

// Renders the item and the optional branding into "SocialShareFB" and writes the picture
// area; "" on success, else what went wrong.
std::string renderSocialPreview(const std::shared_ptr<ZPItem>& item, zcore::Size size, bool branding,
                                const std::string& path)
{
    auto controller = ZPNodeController::createNodeController();
    auto transform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0.0f, 0.0f, 0.0f, 100.0f), 0.0f, 0.0f,
                                                              false, false);
    if (!controller || !transform)
        return "Unable to make the social preview's node controller";
    controller->setUsedForPreviews(true);
    transform->setViewportSize(size);
    controller->setTransform(transform);
    auto actions = controller->getActionController();
    // The ignore list goes in before the item's nodes are generated, so it is already in place for
    // whatever actions those nodes bring along.
    if (actions)
        actions->setActionClassesToIgnore({"ActionLoop", "ActionPlaySound", "ActionLua", "ActionAddCluster"});
    if (item)
        item->generateInNodeController(controller, controller->getRootNode(), true, "");
    // Forced to its end between generating the nodes and measuring them: the bounds below are
    // taken from the tree as it stands after this action.
    if (actions)
        actions->runAndForceEndAction(json{{"ActionType", "Pause"}},
                                      std::weak_ptr<NodeBase>(controller->getRootNode()), {}, 0.0f, false);
    // Frames the bounding rect of the whole node tree at the picture's aspect ratio. A height of
    // zero passes 0 instead of dividing by it.
    transform->goToRect(controller->getBoundingRectForRootTree(), 0.01f,
                        size.height > 0.0f ? size.width / size.height : 0.0f);

    // Fractions of a pixel are cut off here, and the picture is then centred in a frame buffer
    // with power-of-two sides. In a 1024 x 1024 buffer, a 1000 x 600 picture starts at (12, 212).
    const int w = static_cast<int>(size.width);
    const int h = static_cast<int>(size.height);
    const int frameWidth = ZPMath::lowestPowerOfTwoGreaterThan(w);
    const int frameHeight = ZPMath::lowestPowerOfTwoGreaterThan(h);
    // This one rectangle is both the viewport and the area cut out when the PNG is written, so the
    // two must stay equal. The origin is cut to whole pixels because glViewport takes integers.
    const zcore::Rect picture(static_cast<float>(static_cast<int>((frameWidth - size.width) * 0.5f)),
                              static_cast<float>(static_cast<int>((frameHeight - size.height) * 0.5f)),
                              static_cast<float>(w), static_cast<float>(h));
    glViewport(static_cast<GLint>(picture.origin.x), static_cast<GLint>(picture.origin.y), w, h);

    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    gl->useShader("Standard");
    gl->retainFrameBuffer("SocialShareFB", frameWidth, frameHeight, false);
    gl->bindFrameBuffer("SocialShareFB");
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage adds up properly over the transparent clear
    // colour. A half-transparent pixel leaves alpha 0.5 * 1 + 0 * 0.5 = 0.5; with GL_SRC_ALPHA as
    // the alpha source factor it would leave 0.25.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    transform->applyOpenGLTransformation();
    gl->setUniformFloat("light2Intensity", 0.0f);
    controller->render();
    // Run before the branding pass, so the item's sprites are drawn under the branding and with
    // the item's own transform.
    ZPSpriteManager::sharedManager()->executeDraw();

    if (branding) {
        // The branding has its own controller and a space 1500 units high, whatever the picture's
        // size; the width follows the aspect ratio. A 1200 x 600 picture gets 3000 x 1500 units.
        // There is no clear in between, so it blends over the item.
        auto brandController = ZPNodeController::createNodeController();
        auto brandTransform = std::make_shared<ZPOpenGLTransformation>(
            zcore::Rect(0.0f, 0.0f, size.height > 0.0f ? size.width * 1500.0f / size.height : 0.0f, 1500.0f), 0.0f,
            0.0f, false, true);
        brandTransform->setViewportSize(size);
        brandController->setTransform(brandTransform);
        brandController->addDefaultClusterForBaseResourceID(
            ZPProductManager::sharedManager()->menuPackageType + "+PreviewBranding", false);
        brandTransform->applyOpenGLTransformation();
        brandController->render();
        ZPSpriteManager::sharedManager()->executeDraw();
    }

    // The result is kept in a variable so that a failed write still releases the buffer and binds
    // "Front" again. The write has to come first, as it reads the buffer that is bound.
    const bool written = gl->writeCurrentFramebufferToPngAtPath(path, true, 5, picture);
    gl->releaseFrameBuffer("SocialShareFB");
    gl->bindFrameBuffer("Front");
    return written ? std::string() : "Failed to write the social preview " + path;
}

}  // namespace preview_server_detail

using namespace preview_server_detail;

std::string ZPPreviewManager::getServerPreviewFileName(const ZPItem& item, const std::string& versionInstalled,
                                                       const std::string& postfix, const std::string& resolution)
{
    return item.itemType + "+" + item.itemKey + "+FactoryPreviewV" + versionInstalled + postfix + "@ZP" + resolution +
           "X.png";
}

// Checks the folder, resolution, package and name parts before the first GL call, so a failure in
// any of them leaves no file behind. The record and its item must not be null. The channels' frame
// buffers must already hold the render; they are bound and read here but not deleted, and the last
// one read stays bound.
std::string ZPPreviewManager::savePreviewForServerUploadForItem(const std::shared_ptr<ZPPreviewGenerationItem>& record,
                                                                const ZPPreviewChannels& channels)
{
    const json location = ZPEnvironmentManager::sharedManager()->getDataForKey(kStoreLocationKey);
    if (!location.is_string() || location.get<std::string>().empty())
        return std::string();
    // The location is a folder of this device: the files go inside it, nowhere else.
    const std::filesystem::path folder(location.get<std::string>());
    // With an error code, a file system error does not throw; it makes the test false and is
    // reported like a missing folder.
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return "The server preview store location is not a folder";

    const std::string& type = record->previewType;
    // Walks back over the digits that end the type name: "Large4" stops at 5 and yields "4". A
    // name without trailing digits, an empty one, or one made of digits alone is refused. The cast
    // matters because isdigit is undefined for negative char values.
    std::size_t digitsAt = type.size();
    while (digitsAt > 0 && std::isdigit(static_cast<unsigned char>(type[digitsAt - 1])))
        --digitsAt;
    if (digitsAt == type.size() || digitsAt == 0) {
        const char* message = "Tried to make server preview and preview type does not have resolution";
        ZPAlertMessage(message);
        return message;
    }
    const std::string resolution = type.substr(digitsAt);
    // A run of digits too long for an int makes stoi throw; 0 then fails the range check below.
    // The file name uses the text, not the number, so "04" passes as 4 but stays "04" in the name.
    int n = 0;
    try {
        n = std::stoi(resolution);
    } catch (const std::exception&) {
        n = 0;
    }
    if (n < 1 || n > 16) {
        const char* message = "Invalid res string on server preview creation";
        ZPAlertMessage(message);
        return message;
    }
    const ZPItem& item = *record->item;
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType(item.itemType, item.itemKey);
    if (!row.exists) {
        const std::string message = "Failed to find package when rendering server preview for " + item.itemKey;
        ZPAlertMessage(message);
        return message;
    }
    const std::string version = row["versionInstalled"];
    // These three come from item and package data and end up in a file name, so each must pass
    // before a path is built from it.
    for (const std::string* part : {&item.itemType, &item.itemKey, &version})
        if (!isSafeNamePart(*part))
            return "The item's key cannot name a server preview file";

    ZPOpenGLManager* gl = ZPOpenGLManager::sharedManager();
    for (const auto& [postfix, frameBuffer] : channels) {
        // The shadow grows with the resolution number and is cut to a whole number: 1 gives 1, 3
        // gives 4, 4 gives 6. Channels other than "-Normal" get none.
        const int shadow = postfix == "-Normal" ? static_cast<int>(n * 1.5) : 0;
        const std::string path = (folder / getServerPreviewFileName(item, version, postfix, resolution)).string();
        gl->bindFrameBuffer(frameBuffer);
        // The first failed write ends the loop, and channels written before it stay in the folder.
        if (!gl->writeCurrentFramebufferToPngAtPath(path, true, shadow))
            return "Failed to write server preview " + path;
    }
    return std::string();
}

// Works out the packages the item needs at this size, has them verified or installed, and renders
// from the installer's success callback. A null item has no dependencies and still gets a picture,
// with the branding if asked for.
void ZPPreviewManager::generateSocialPreviewForItem(std::shared_ptr<ZPItem> item, zcore::Size size, bool branding,
                                                    Success onSuccess, Failure onFailure)
{
    const float ppm = item ? item->getPPMWithViewportSize(size) : 0.0f;
    std::vector<ZPPackageDependency> dependencies =
        item ? item->getDependenciesAtPPM(ppm) : std::vector<ZPPackageDependency>();
    // The item and both callbacks are captured by value, so they stay valid even if the installer
    // answers after this method has returned.
    ZPPackageDependencyInstaller::verifyOrInstallDependencyList(
        dependencies, true, true,
        [item, size, branding, onSuccess, onFailure](const json&) {
            // The name depends on the product alone, so every social preview goes to the same path
            // and a later one takes the place of an earlier one.
            const std::string path =
                ZPFileManager::getPreviewPathForFile(ZPProductManager::sharedManager()->shortName + ".png");
            const std::string failure = path.empty() ? "The product's short name cannot name a file"
                                                     : renderSocialPreview(item, size, branding, path);
            // Nothing written is no picture to share.
            if (!failure.empty()) {
                ZPLogMessage("ZPPreviewManager generateSocialPreviewForItem: " + failure);
                if (onFailure)
                    onFailure(nullptr, failure);
                return;
            }
            if (onSuccess)
                onSuccess(json(path));
        },
        [onFailure](const json& result, const std::string& message) {
            // A package failure is shown to the user as well as passed on, while a render or write
            // failure above is logged and passed on.
            ZPShowMessage("Error with preview: " + message, "Error");
            if (onFailure)
                onFailure(result, message);
        });
}
