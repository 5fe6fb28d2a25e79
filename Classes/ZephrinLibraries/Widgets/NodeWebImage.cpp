/*
 * Shows a picture from the web, taking it from the bundle or from stored downloads when it is
 * there and fetching it otherwise. Loading the node settles density and resolution, resolves the
 * address and then either records a texture path or asks for a download; swaps to another picture
 * re-enter at the address step. The time step does the rest: it cycles through pictures, polls the
 * texture drawer and runs the flip. Nodes that want the same picture share one pending download,
 * and a generation number per node keeps the end of an outdated download from touching a node that
 * has moved on. File lookups are remembered process-wide behind a mutex.
 */
#include "Widgets/NodeWebImage.h"

#include <charconv>
#include <filesystem>
#include <mutex>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "Actions/ZPInterpolate.h"
#include "Foundation/Core/FileUtils.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Foundation/ZPSystem.h"
#include "Networking/ZPDownloadManager.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPPackageDependency.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPDynamicTextureDrawer.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeTouch.h"
#include "SceneGraph/ZPNodeController.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "SceneGraph/ZPNodeTypes.h"

using json = nlohmann::json;

namespace node_web_image_detail {

bool fileExists(const std::string& path)
{
    // The overload with an error code makes an unreadable path count as missing instead of
    // throwing.
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

std::string hexDigest(const std::string& text);
std::string extensionOfURL(const std::string& url);

// What starting pictures found, kept for the process, since screens start the same pictures
// again and again: the storage file of an address (a digest of it), whether the bundle has a
// file (the bundle does not change while the app runs), and stored files seen present. A
// stored file not seen yet is looked for every time, so a download that finished is found.
// All of it is forgotten when the file lookups are purged (new bundle, search paths, purge).
class PictureLookups {
public:
    static PictureLookups& shared()
    {
        static PictureLookups lookups;
        return lookups;
    }

    // The file is named by the digest of the address plus the address's extension. When the digest
    // fails, the empty path is returned but not kept, so the next call tries again.
    std::string storagePathOfAddress(const std::string& url)
    {
        return remembered(addressPaths, url, [&] {
            const std::string digest = hexDigest(url);
            if (digest.empty())
                return std::string();
            return ZPFileManager::getStoragePathForFile(NodeWebImageConstants::DownloadFolder + "/" + digest +
                                                        extensionOfURL(url));
        }, [](const std::string& path) { return !path.empty(); });
    }

    bool inBundle(const std::string& name)
    {
        return remembered(bundled, name,
                          [&] { return !name.empty() && !ZPFileManager::getBundlePathForFile(name).empty(); },
                          [](bool) { return true; });
    }

    // The address with its resolution tag and that one's file name.
    void resolve(const std::string& url, int multiplier, std::string& resolvedURL, std::string& fileName)
    {
        {
            // An address has one entry, for the multiplier asked for last. A call with another
            // multiplier misses here, is worked out below and replaces the entry.
            std::lock_guard<std::mutex> guard(lock);
            if (auto found = resolved.find(url); found != resolved.end() && found->second.multiplier == multiplier) {
                resolvedURL = found->second.url;
                fileName = found->second.fileName;
                return;
            }
        }
        resolvedURL = ZPSystem::addResolutionToResourceID(url, multiplier);
        fileName = ZPString::getLastPathComponent(resolvedURL);
        std::lock_guard<std::mutex> guard(lock);
        // A full table is emptied as a whole. The entries can be worked out again, so this costs
        // time but no correctness.
        if (resolved.size() >= kMostKept)
            resolved.clear();
        resolved.insert_or_assign(url, Resolved{multiplier, resolvedURL, fileName});
    }

    // Only a file found is kept: one not there yet is looked for again next time.
    bool storedFileExists(const std::string& path)
    {
        return remembered(stored, path, [&] { return fileExists(path); }, [](bool present) { return present; });
    }

    // True when the stored file was taken as present and is gone now: it is forgotten.
    bool lostStoredFile(const std::string& path)
    {
        {
            // A path that was not recorded as present cannot be lost. This keeps a texture that
            // fails for another reason from being taken for a deleted file, and since the entry is
            // erased below, one deletion is reported once.
            std::lock_guard<std::mutex> guard(lock);
            if (stored.count(path) == 0)
                return false;
        }
        if (fileExists(path))
            return false;
        std::lock_guard<std::mutex> guard(lock);
        stored.erase(path);
        return true;
    }

private:
    // A long session of many pictures keeps at most this many of each.
    static constexpr std::size_t kMostKept = 4096;

    // The answer kept for key, else compute's, kept when keep says so.
    template <class Value, class Compute, class Keep>
    Value remembered(std::unordered_map<std::string, Value>& table, const std::string& key, Compute compute, Keep keep)
    {
        {
            // The lock is held for the lookup and for the insert but not while compute runs, since
            // that may touch the disk. Two threads may therefore work out the same answer; emplace
            // then leaves the first one in place.
            std::lock_guard<std::mutex> guard(lock);
            forgetWhenPurged();
            if (auto found = table.find(key); found != table.end())
                return found->second;
        }
        Value value = compute();
        if (keep(value)) {
            std::lock_guard<std::mutex> guard(lock);
            if (table.size() >= kMostKept)
                table.clear();
            table.emplace(key, value);
        }
        return value;
    }

    // The caller must hold the lock. The generation counter is compared at each lookup, so a purge
    // takes effect at the next question without anyone having to notify this class.
    void forgetWhenPurged()
    {
        const unsigned long long now = zcore::FileUtils::lookupGeneration();
        if (now == generation)
            return;
        generation = now;
        addressPaths.clear();
        bundled.clear();
        stored.clear();
    }

    std::mutex lock;
    unsigned long long generation = zcore::FileUtils::lookupGeneration();
    std::unordered_map<std::string, std::string> addressPaths;
    std::unordered_map<std::string, bool> bundled;
    std::unordered_map<std::string, bool> stored;
    struct Resolved {
        int multiplier = 1;
        std::string url;
        std::string fileName;
    };
    // Names only, never stale: not forgotten on a purge.
    std::unordered_map<std::string, Resolved> resolved;
};

// postfix inserted before the resolution tag and extension; the name itself for no postfix.
std::string withPostfix(const std::string& postfix, const std::string& name)
{
    return postfix.empty() ? name : ZPOpenGLManager::addTexturePostfix(postfix, name);
}

// "type+key" split in two, or false.
bool splitItemID(const std::string& id, std::string& type, std::string& key)
{
    // An ID needs exactly one separator: "Hat+Red" gives the type "Hat" and the key "Red", while
    // "Hat+Red+Big" is refused. The outputs are left as they were on refusal.
    const std::vector<std::string> parts = ZPString::splitString(id, '+');
    if (parts.size() != 2)
        return false;
    type = parts[0];
    key = parts[1];
    return true;
}

// A whole number from a row text, or false.
bool readRowInteger(const std::string& text, int& out)
{
    if (text.empty())
        return false;
    // The number must fill the whole text: "12" is read, but "12px", " 12" and "+12" are refused.
    // For "12px" out already holds 12 when false comes back, so callers must go by the result and
    // not by out.
    const char* end = text.data() + text.size();
    auto [next, error] = std::from_chars(text.data(), end, out);
    return error == std::errc() && next == end;
}

std::string hexDigest(const std::string& text)
{
    // SHA-256 gives 32 bytes, so the text has 64 characters. A failed digest gives an empty text,
    // which callers have to take as no name at all.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return std::string();
    static const char* const hex = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // The high half of the byte comes first, so 0xAF is written as "af".
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// The extension of the URL's file (".png" when it has no short plain one), so the texture
// drawer finds the postfix files next to it.
std::string extensionOfURL(const std::string& url)
{
    // Query and fragment are cut off first, so that "a.png?v=1.2" gives ".png" and not ".2".
    std::string path = url.substr(0, url.find_first_of("?#"));
    const std::string last = ZPString::getLastPathComponent(path);
    const std::size_t dot = last.rfind('.');
    // The length counts the dot: ".jpeg" has 5 characters and is accepted, while a lone dot at the
    // end or a longer extension falls back to ".png".
    if (dot == std::string::npos || last.size() - dot < 2 || last.size() - dot > 5)
        return ".png";
    for (std::size_t i = dot + 1; i < last.size(); ++i) {
        const char c = last[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return ".png";
    }
    return last.substr(dot);
}

std::string itemPreviewURL(const std::string& id, const ZPRow& row)
{
    // The version is part of the address, and the stored file is named by a digest of the address.
    // A new version in the address therefore leads to a new file and not to the old stored
    // picture.
    return ZPZephrinObjectConfig::getCDNPath() + id + "+PreviewV" +
           ZPPackageDependency::versionForAddress(NodeWebImage::rowText(row, "versionAvailable")) + ".png";
}

std::string factoryPreviewURL(const std::string& id, const ZPRow& row)
{
    return ZPZephrinObjectConfig::getWebImageResourcePath() + id + "+FactoryPreviewV" +
           ZPPackageDependency::versionForAddress(NodeWebImage::rowText(row, "versionAvailable")) + ".png";
}

void logBadRowNumber(const std::string& column, const std::string& value, const std::string& id)
{
    ZPLogMessage("WebImage: the row of " + id + " has an unusable \"" + column + "\" (" + value + "); keeping the default");
}

const bool kWebImageTypeRegistered = [] {
    ZPNodeTypes::registerType("WebImage", &ZPNodeTypes::make<NodeWebImage>);
    return true;
}();

} // namespace node_web_image_detail

// One running download of a picture, shared by the nodes that want it. It is found by its address
// and can be joined when the postfixes are the same and its priority is high enough.
struct NodeWebImage::PendingDownload {
    std::string address;  // the picture's tagged address, its key
    std::vector<std::string> postfixes;
    // One address for each postfix, in the same order; the picture is complete when all of these
    // files are there.
    std::vector<std::string> urls;
    int priority = 0;
    // Each image that waits, with the download generation it waits in; held strongly, so an
    // image stays alive until its download ends.
    std::vector<std::pair<std::shared_ptr<NodeWebImage>, unsigned>> waiting;
};

NodeWebImage::NodeWebImage(const json& description, std::string nodeName,
                           const std::shared_ptr<ZPBaseResourceInfo>& baseResourceInfo, std::string spriteMapID,
                           std::string cluster)
    : NodeDynamic(description, std::move(nodeName), baseResourceInfo, std::move(spriteMapID), std::move(cluster))
{
}

std::shared_ptr<NodeWebImage> NodeWebImage::createWebImageWithName(const std::string& name,
                                                                   const std::shared_ptr<NodeBase>& parent,
                                                                   const json& data, Loaded loaded, Failed failed)
{
    std::shared_ptr<NodeBase> node = ZPNodeFactory::sharedManager()->createNode(
        "WebImage", data, name, parent ? parent->getBaseResourceSpecification() : nullptr,
        parent ? parent->getSpriteMapResourceID() : std::string(), parent ? parent->getClusterID() : std::string(),
        parent);
    std::shared_ptr<NodeWebImage> image = std::dynamic_pointer_cast<NodeWebImage>(node);
    if (!image)
        return image;
    // The callbacks must be in place before loading, because a picture that is already on hand
    // reports itself from within onClusterLoaded.
    image->onImageLoaded = std::move(loaded);
    image->onImageFailed = std::move(failed);
    image->onClusterLoaded();
    return image;
}

std::vector<std::string> NodeWebImage::getPriorityKeys() const
{
    // "UseItemSize" has to be set before "ItemPreview" is, since setItemPreview looks at that flag
    // when it reads the row and does not come back to it later.
    std::vector<std::string> keys = NodeBase::getPriorityKeys();
    keys.push_back("UseItemSize");
    return keys;
}

NodeBase::ValueTypes NodeWebImage::getValueTypeForKey(const std::string& key) const
{
    // "ImageSize" is a size like "Dimensions", so it is declared with the same value type.
    if (key == "ImageSize")
        return NodeBase::getValueTypeForKey("Dimensions");
    return NodeBase::getValueTypeForKey(key);
}

bool NodeWebImage::setNodeValue(const json& value, const std::string& key)
{
    // A value of the wrong kind is left unhandled, so that the caller reports it.
    auto text = [&](std::string& out) {
        if (!value.is_string())
            return false;
        out = value.get<std::string>();
        return true;
    };
    auto flag = [&](bool& out) {
        if (!value.is_boolean())
            return false;
        out = value.get<bool>();
        return true;
    };
    auto number = [&](float& out) {
        if (!value.is_number())
            return false;
        out = value.get<float>();
        return true;
    };

    if (key == "URL")
        return text(imageURL);
    if (key == "FileName") {
        if (!value.is_string())
            return false;
        // "URL" and "FileName" write the same field, so the one applied later wins. The item and
        // factory previews write it as well.
        imageURL = ZPZephrinObjectConfig::getWebImageResourcePath() + value.get<std::string>();
        return true;
    }
    if (key == "Shader")
        return text(shaderName);
    if (key == "PlaceHolderBaseResource")
        return text(placeholderBaseResource);
    if (key == "PlaceHolderShader")
        return text(placeholderShader);
    if (key == "FlipFromPreviousImage")
        return flag(flipFromPreviousImage);
    if (key == "UseFade")
        return flag(fadeNewPicture);
    if (key == "UseSpinner")
        return flag(useSpinner);
    if (key == "ResizeToAlpha")
        return flag(resizeToAlpha);
    if (key == "UseItemSize")
        return flag(useItemSize);
    if (key == "Priority") {
        // Whole numbers only: 2 is taken, 2.5 is left unhandled.
        if (!value.is_number_integer())
            return false;
        downloadPriority = value.get<int>();
        return true;
    }
    if (key == "ImageSize") {
        sizeFromJSON(value, imageSize);
        return true;
    }
    if (key == "PPM")
        return number(imagePPM);
    if (key == "TransitionTime")
        return number(transitionTime);
    if (key == "TransitionTimeOffset")
        return number(transitionTimeOffset);
    if (key == "ItemPreview") {
        if (!value.is_string())
            return false;
        setItemPreview(value.get<std::string>());
        return true;
    }
    if (key == "ItemPreviewArray") {
        if (!value.is_array())
            return false;
        // An entry that is no text becomes an empty ID and is not dropped, so the others keep
        // their index. The first ID is the one shown until the cycle moves on.
        imageIDs.clear();
        for (const json& id : value)
            imageIDs.push_back(id.is_string() ? id.get<std::string>() : std::string());
        if (!imageIDs.empty())
            setItemPreview(imageIDs.front());
        return true;
    }
    if (key == "FactoryPreview") {
        if (!value.is_string())
            return false;
        const std::string id = value.get<std::string>();
        std::string type, itemKeyPart;
        // A bad ID or a missing row still counts as handled: the alert here has told about it, and
        // false would make the caller report it a second time.
        if (!node_web_image_detail::splitItemID(id, type, itemKeyPart)) {
            ZPAlertMessage("FactoryPreview field must inlcude type+key");
            return true;
        }
        const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType(type, itemKeyPart);
        if (!row.exists) {
            ZPAlertMessage("Could not find a row for " + id);
            return true;
        }
        imageURL = node_web_image_detail::factoryPreviewURL(id, row);
        return true;
    }
    return NodeBase::setNodeValue(value, key);
}

// The text "NULL" stands for an empty database field, so a column holding it counts as absent.
bool NodeWebImage::rowHas(const ZPRow& row, const std::string& column)
{
    return row.has(column) && row[column] != "NULL";
}

std::string NodeWebImage::rowText(const ZPRow& row, const std::string& column)
{
    // A column the row lacks reads as "".
    const std::string& text = row[column];
    return text == "NULL" ? std::string() : text;
}

void NodeWebImage::takeShaderFromRow(const ZPRow& row)
{
    // Every row of a table has every column; an empty one names no shader, so the default stays.
    for (const char* column : {"shader", "previewShader"}) {
        std::string shader = rowText(row, column);
        if (!shader.empty())
            shaderName = std::move(shader);
    }
}

int NodeWebImage::blendFromRow(const ZPRow& row, int fallback) const
{
    // There are two ways out without a number: a missing value gives the caller's fallback, an
    // unusable one keeps the current mode. Swaps pass 0 as the fallback, so that the blend mode of
    // the picture before does not carry over.
    if (!rowHas(row, "blend"))
        return fallback;
    int blend = 0;
    if (!node_web_image_detail::readRowInteger(rowText(row, "blend"), blend)) {
        node_web_image_detail::logBadRowNumber("blend", rowText(row, "blend"), itemType + "+" + itemKey);
        return blendMode;
    }
    return blend;
}

void NodeWebImage::setItemPreview(const std::string& id)
{
    std::string type, key;
    if (!node_web_image_detail::splitItemID(id, type, key)) {
        ZPAlertMessage("ItemPreview field must inlcude type+key");
        return;
    }
    // Kept even when the row turns out to be missing. The flip reads the row again by these two,
    // and the blend warning names the item by them.
    itemType = type;
    itemKey = key;
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType(type, key);
    if (!row.exists) {
        ZPAlertMessage("Could not find a row for " + id);
        return;
    }
    takeShaderFromRow(row);
    // This sets the address but fetches nothing; the load starts when the node's cluster is
    // loaded.
    imageURL = node_web_image_detail::itemPreviewURL(id, row);
    if (useItemSize) {
        if (rowHas(row, "imageWidth") && rowHas(row, "imageHeight")) {
            int width = 0;
            int height = 0;
            // Both numbers must be readable and above zero before either is used, because the
            // height becomes a divisor in the density and aspect calculations.
            if (node_web_image_detail::readRowInteger(rowText(row, "imageWidth"), width) &&
                node_web_image_detail::readRowInteger(rowText(row, "imageHeight"), height) && width > 0 && height > 0)
                imageSize = zcore::Size(static_cast<float>(width), static_cast<float>(height));
            else
                node_web_image_detail::logBadRowNumber("imageWidth/imageHeight",
                                                       rowText(row, "imageWidth") + "x" + rowText(row, "imageHeight"), id);
        }
        blendMode = blendFromRow(row, blendMode);
    }
    specialShaderSetup(shaderName, row);
}

void NodeWebImage::overrideDefaults()
{
    setScaleForPPM(false);
    setIgnoredForScrollBounds(true);
}

void NodeWebImage::onClusterLoaded()
{
    // The order below matters. The screen density gives the resolution multiplier, a set
    // "ImageSize" may replace that multiplier, the address is tagged with the result, and only
    // then can files be looked for.
    NodeBase::onClusterLoaded();
    std::shared_ptr<ZPNodeController> live = controller.lock();
    if (!live)
        return;
    if (std::shared_ptr<ZPOpenGLTransformation> camera = live->getTransform())
        screenPPM = camera->getCurrentPPM();
    resolutionMultiplier =
        static_cast<int>(ZPSystem::getResourceResolutionMultiplierForScreenPPM(screenPPM, imagePPM, false));
    if (imageSize.width != 0.0f && imageSize.height != 0.0f)
        setPPMAndResolutionFromImageSizeAndTransform();
    resolveAddress();
    downloadOrLoadImage();
}

std::shared_ptr<NodeBase> NodeWebImage::copyBuiltNode() const
{
    // A node that is loading, has shown something or has callbacks holds state that belongs to it
    // alone, so no copy is offered. Otherwise the built node can be copied.
    if (!downloadURLs.empty() || onImageLoaded || onImageFailed || !texturePath.empty() || textureDrawn)
        return nullptr;
    return copyBuiltNodeAs<NodeWebImage>();
}

void NodeWebImage::setPPMAndResolutionFromImageSizeAndTransform()
{
    const float h = transformation.scale.y;
    // The negated test refuses NaN along with zero and negative heights.
    if (!(h > 0.0f)) {
        // A flat picture would get an endless density; keep the resolution chosen so far.
        ZPLogMessage("WebImage " + name + ": a scale of " + std::to_string(h) +
                     " cannot size a picture with \"ImageSize\"; keeping its density");
        return;
    }
    // The laid-out scale becomes the size on screen: a 200 by 100 picture at scale 1 by 0.5 is 2
    // wide and 0.5 high. The scale is then set back to 1, as the size would otherwise count twice.
    displaySize = zcore::Size(transformation.scale.x * imageSize.width / imageSize.height, h);
    transformation.scale = zcore::Vec3(1.0f, 1.0f, 1.0f);
    // The matrix was made with the laid-out scale; a picture already in place sizes its touch
    // area from it before the next frame would renew it.
    updateTransformationMatrix();
    resolutionMultiplier = 16;
    // Picks the smallest power of two with enough pixels for the screen. For a height of 0.5 at
    // 600 pixels per unit, 300 pixels are needed; a picture 100 high gives 100, 200 and then 400,
    // so the multiplier is 4. If even 16 is too small, 16 stays.
    for (int n = 1; n <= 16; n *= 2) {
        if (h * screenPPM <= imageSize.height * static_cast<float>(n)) {
            resolutionMultiplier = n;
            break;
        }
    }
    // Density at multiplier 1: a picture 100 high shown 0.5 high has 200 pixels per unit.
    imagePPM = imageSize.height / h;
}

void NodeWebImage::resolveAddress()
{
    node_web_image_detail::PictureLookups::shared().resolve(imageURL, resolutionMultiplier, resolvedImageURL,
                                                            imageFileName);
}

std::string NodeWebImage::secureAddress(const std::string& address)
{
    // The comparison is case-sensitive, and an address that already starts this way is returned
    // unchanged. An empty result means refused, which callers must check for.
    static const std::string secure = "https://";
    if (address.compare(0, secure.size(), secure) == 0)
        return address;
    // Any scheme of its own ("http:", "ftp:", "file:" ...) is refused; a bare address is https.
    const std::size_t colon = address.find(':');
    const std::size_t slash = address.find('/');
    if (colon != std::string::npos && (slash == std::string::npos || colon < slash))
        return std::string();
    return secure + address;
}

std::string NodeWebImage::downloadPathForURL(const std::string& url)
{
    return node_web_image_detail::PictureLookups::shared().storagePathOfAddress(url);
}

bool NodeWebImage::startAgainIfStoredFileWentAway(const std::string& path)
{
    // The lookup forgets the file as it reports the loss, so a second call for the same path gives
    // false. That stops a texture that keeps failing from starting a load on every step.
    if (!node_web_image_detail::PictureLookups::shared().lostStoredFile(path))
        return false;
    // Seen stored at the start and deleted since: fetched again as a missing picture is. The
    // start reported it loaded already; a failure of the new download is still reported.
    onImageLoaded = nullptr;
    downloadOrLoadImage();
    return true;
}

std::string NodeWebImage::storagePathForPostfix(const std::string& postfix) const
{
    const std::string secure = secureAddress(resolvedImageURL);
    if (secure.empty())
        return std::string();
    // The digest is taken from the address without a postfix, and the postfix goes into the file
    // name afterwards. The files of one picture thus share a digest and lie side by side under
    // related names.
    return node_web_image_detail::withPostfix(postfix, downloadPathForURL(secure));
}

std::string NodeWebImage::bundlePathOfPicture() const
{
    return ZPFileManager::getBundlePathForFile(imageFileName);
}

std::string NodeWebImage::pendingPathOfPicture() const
{
    // The answer depends on pictureInBundle, so that flag has to be settled before this is called.
    if (pictureInBundle)
        return ZPFileManager::getBundlePath() + "/" + imageFileName;
    return storagePathForPostfix("");
}

void NodeWebImage::downloadOrLoadImage()
{
    // No source key gave an address yet (a list cell before its swap) or its row was missing,
    // which was reported where it was read: there is nothing to fetch.
    if (imageURL.empty())
        return;
    // Whatever this load shows, a download an earlier one started no longer speaks for the node.
    ++downloadGeneration;
    // The spinner of a download left behind goes as that download's end would take it; one
    // that this load starts shows it again.
    if (!downloadURLs.empty() && spinnerState == SpinnerTurning)
        spinnerState = SpinnerFading;
    downloadURLs.clear();
    // The shader decides which files make up the picture, one for each postfix. This is why swaps
    // take the shader from the row before they start the load.
    const std::vector<std::string> postfixes =
        ZPOpenGLManager::sharedManager()->getTexturePostfixesForShaderName(shaderName);
    if (postfixes.empty()) {
        if (onImageFailed)
            onImageFailed(NodeWebImageConstants::NoPostfixes);
        return;
    }

    node_web_image_detail::PictureLookups& lookups = node_web_image_detail::PictureLookups::shared();
    // A picture whose download is still running was missing when it was asked for, and that
    // download is what stores it: its files need not be looked for again.
    const std::shared_ptr<PendingDownload> pending = joinablePendingDownload(postfixes);
    bool allPresent = true;
    bool allInBundle = true;
    // One missing file is enough to stop the search, as the whole set is then requested. While a
    // download can be joined, any file outside the bundle counts as missing without a look at the
    // disk.
    for (const std::string& postfix : postfixes) {
        if (lookups.inBundle(node_web_image_detail::withPostfix(postfix, imageFileName)))
            continue;
        allInBundle = false;
        if (!pending && lookups.storedFileExists(storagePathForPostfix(postfix)))
            continue;
        allPresent = false;
        break;
    }

    const bool hasPlaceholder = !placeholderBaseResource.empty();
    if (allPresent) {
        pictureInBundle = allInBundle;
        // A picture from the bundle goes up at once, without flip or placeholder. A stored one
        // takes the first way that applies: flip from the previous picture, flip from the
        // placeholder, or a plain load with an optional fade.
        if (allInBundle) {
            loadCachedBundleImage();
        } else if (flipFromPreviousImage) {
            useFade = false;
            pendingImagePath = pendingPathOfPicture();
            flipState = FlipLoading;
        } else if (hasPlaceholder) {
            useFade = false;
            pendingImagePath = pendingPathOfPicture();
            flipState = FlipLoading;
            loadPlaceholderCachedBundleImage();
        } else {
            awaitingTexture = true;
            useFade = fadeNewPicture;
            loadCachedImage();
        }
        // Reported as soon as the files are known to be there, within this call; the texture
        // itself may still have to be loaded in later steps.
        if (onImageLoaded)
            onImageLoaded();
        setTouchSize();
        return;
    }

    pictureInBundle = false;
    std::vector<std::string> paths;
    if (pending) {
        downloadURLs = pending->urls;
    } else {
        downloadURLs.clear();
        for (const std::string& postfix : postfixes) {
            const std::string url = secureAddress(node_web_image_detail::withPostfix(postfix, resolvedImageURL));
            if (url.empty()) {
                // A list that is not empty means a running download to the rest of the class, so a
                // refusal must leave it empty.
                downloadURLs.clear();
                const std::string message = NodeWebImageConstants::RefusedAddress + resolvedImageURL;
                ZPLogMessage(message);
                if (onImageFailed)
                    onImageFailed(message);
                return;
            }
            downloadURLs.push_back(url);
            paths.push_back(storagePathForPostfix(postfix));
        }
    }

    if (flipFromPreviousImage) {
        // What is on show stays until the new picture can be flipped in. FlipWaiting does nothing
        // in advanceFlip; the end of the download moves it on to FlipLoading.
        useFade = false;
        flipState = FlipWaiting;
    } else if (hasPlaceholder) {
        useFade = false;
        flipState = FlipWaiting;
        loadPlaceholderCachedBundleImage();
    } else {
        awaitingTexture = true;
        useFade = fadeNewPicture;
        if (useSpinner) {
            // A spinner shown again starts opaque.
            spinnerState = SpinnerTurning;
            spinnerAlpha = 1.0f;
        }
    }

    // The request goes out last: flip state, fade and spinner are what the end of a download looks
    // at, and they must be set even if the answer comes at once.
    if (pending)
        joinPendingDownload(*pending);
    else
        startPendingDownload(postfixes, std::move(paths));
}


std::unordered_map<std::string, std::shared_ptr<NodeWebImage::PendingDownload>>& NodeWebImage::pendingDownloads()
{
    // Keyed by the tagged address and shared by all nodes of this class. The map has no lock, so
    // starting, joining and ending downloads must take place on one thread.
    static std::unordered_map<std::string, std::shared_ptr<PendingDownload>> downloads;
    return downloads;
}

std::shared_ptr<NodeWebImage::PendingDownload>
NodeWebImage::joinablePendingDownload(const std::vector<std::string>& postfixes) const
{
    const auto& downloads = pendingDownloads();
    const auto found = downloads.find(resolvedImageURL);
    if (found == downloads.end())
        return nullptr;
    const std::shared_ptr<PendingDownload>& pending = found->second;
    // A more urgent ask goes to the download manager, which raises the files' priority.
    if (pending->postfixes != postfixes || pending->priority < downloadPriority)
        return nullptr;
    return pending;
}

void NodeWebImage::joinPendingDownload(PendingDownload& pending)
{
    // The generation is noted along with the node. If the node starts another load before this
    // download ends, the numbers differ and the result passes it by.
    pending.waiting.emplace_back(std::static_pointer_cast<NodeWebImage>(shared_from_this()), downloadGeneration);
    // As a new ask would: the files become the most recently wanted of their priority.
    ZPDownloadManager::sharedManager()->resetRequestTimeForFilesAtURL(downloadURLs);
}

void NodeWebImage::startPendingDownload(const std::vector<std::string>& postfixes, std::vector<std::string> paths)
{
    auto pending = std::make_shared<PendingDownload>();
    pending->address = resolvedImageURL;
    pending->postfixes = postfixes;
    pending->urls = downloadURLs;
    pending->priority = downloadPriority;
    pending->waiting.emplace_back(std::static_pointer_cast<NodeWebImage>(shared_from_this()), downloadGeneration);
    // A later ask of a download that is replaced here (a more urgent one) joins this one; the
    // replaced one still tells those that joined it.
    pendingDownloads().insert_or_assign(resolvedImageURL, pending);
    // Both callbacks hold the record itself, so it and its waiting nodes live on until the answer
    // comes, even when a newer request has taken its place in the map.
    ZPDownloadManager::sharedManager()->downloadFilesAtURLToPaths(
        downloadURLs, std::move(paths), downloadPriority,
        [pending](const json&) { pendingDownloadEnded(pending, true, std::string()); },
        [pending](const json&, const std::string& message) { pendingDownloadEnded(pending, false, message); });
}

void NodeWebImage::pendingDownloadEnded(const std::shared_ptr<PendingDownload>& pending, bool succeeded,
                                        const std::string& message)
{
    auto& downloads = pendingDownloads();
    const auto found = downloads.find(pending->address);
    // The entry is removed only if it is still this record; a more urgent request may have
    // replaced it, and that one must stay open for others to join.
    if (found != downloads.end() && found->second == pending)
        downloads.erase(found);
    // Taken out first: an image told may start another download of the same picture.
    const auto waiting = std::move(pending->waiting);
    pending->waiting.clear();
    for (const auto& [image, generation] : waiting) {
        // A node that joined in generation 3 and has since been swapped stands at 4 and is
        // skipped. The local list keeps the nodes alive while they are being told.
        if (generation != image->downloadGeneration)
            continue;
        if (succeeded)
            image->onDownloadSucceeded();
        else
            image->onDownloadFailed(message);
    }
}

void NodeWebImage::onDownloadSucceeded()
{
    // Cleared first, because advanceByTime accepts a loaded texture only when no download is left,
    // and the cycle timer stands still until then.
    downloadURLs.clear();
    if (!placeholderBaseResource.empty() || flipFromPreviousImage) {
        pendingImagePath = pendingPathOfPicture();
        flipState = FlipLoading;
        // The callback and the touch area wait for the picture to be put up by the flip.
        loadedAfterFlip = true;
        return;
    }
    // The turning spinner is faded out, not cut off, while the texture is loaded in the following
    // steps.
    if (spinnerState == SpinnerTurning)
        spinnerState = SpinnerFading;
    loadCachedImage();
    awaitingTexture = true;
    if (onImageLoaded)
        onImageLoaded();
    setTouchSize();
}

void NodeWebImage::onDownloadFailed(const std::string& message)
{
    downloadURLs.clear();
    // With a placeholder or a flip there is no spinner to take down. The flip state stays at
    // waiting, so what was on show before simply remains.
    if (placeholderBaseResource.empty() && !flipFromPreviousImage && spinnerState == SpinnerTurning)
        spinnerState = SpinnerFading;
    ZPLogMessage(NodeWebImageConstants::DownloadFailedPrefix + imageURL);
    if (onImageFailed)
        onImageFailed(message);
}

void NodeWebImage::loadCachedImage()
{
    showingPlaceholder = false;
    // Only the path, shader and scale are noted here. The drawer is asked for the texture in the
    // time step.
    texturePath = storagePathForPostfix("");
    textureShader = shaderName;
    // Turns file pixels into units. At 200 pixels per unit and multiplier 4 the scale is 1/800, so
    // a file 400 pixels high is drawn 0.5 high, whichever multiplier was chosen.
    textureScale = 1.0f / (imagePPM * static_cast<float>(resolutionMultiplier));
}

void NodeWebImage::loadCachedBundleImage()
{
    showingPlaceholder = false;
    texturePath = ZPFileManager::getBundlePath() + "/" + imageFileName;
    textureShader = shaderName;
    textureScale = 1.0f / (imagePPM * static_cast<float>(resolutionMultiplier));
}

void NodeWebImage::showPicture()
{
    if (pictureInBundle)
        loadCachedBundleImage();
    else
        loadCachedImage();
}

void NodeWebImage::loadPlaceholderCachedBundleImage()
{
    // The placeholder uses the same texture path as the real picture, which is why the picture to
    // come is held apart in pendingImagePath until the flip puts it up.
    texturePath = ZPFileManager::getBundlePathForFile(
        ZPSystem::addResolutionToResourceID(placeholderBaseResource, resolutionMultiplier));
    textureShader = placeholderShader;
    textureScale = 1.0f / (imagePPM * static_cast<float>(resolutionMultiplier));
    showingPlaceholder = true;
}

std::shared_ptr<const ZPRow> NodeWebImage::readPreviewRow(const std::string& type, const std::string& key)
{
    // The store's shared row: a screen swaps a dozen pictures per fill and needs no copy of each.
    std::shared_ptr<const ZPRow> row = ZPZephrinObjectManager::sharedManager()->getSharedPackageForType(type, key);
    // A null result means the alert has been given, so callers can just return.
    if (!row->exists) {
        ZPAlertMessage("Could not find a row for " + type + "+" + key);
        return nullptr;
    }
    return row;
}

void NodeWebImage::startSwappedPicture()
{
    // The caller must have set imageURL, and the shader if it changes, before this. The resolution
    // multiplier from the first load is used again.
    textureReady = false;
    // The callbacks serve the first picture only.
    onImageLoaded = nullptr;
    onImageFailed = nullptr;
    resolveAddress();
    downloadOrLoadImage();
}

void NodeWebImage::swapToImage(const std::string& type, const std::string& key)
{
    textureDrawn = false;
    itemType = type;
    itemKey = key;
    const std::shared_ptr<const ZPRow> row = readPreviewRow(type, key);
    // Without a row there is no new address, so no load is started.
    if (!row)
        return;
    takeShaderFromRow(*row);
    blendMode = blendFromRow(*row, 0);
    imageURL = node_web_image_detail::itemPreviewURL(type + "+" + key, *row);
    // Stops the time step from polling for the picture being replaced; the load below sets it
    // again if the new one needs it.
    awaitingTexture = false;
    specialShaderSetup(shaderName, *row);
    startSwappedPicture();
}

void NodeWebImage::swapToImages(const std::vector<std::string>& ids)
{
    textureDrawn = false;
    imageIDs = ids;
    if (imageIDs.empty())
        return;
    // The placeholder goes up before the ID and row are checked, so it shows even when the first
    // ID proves unusable.
    if (!placeholderBaseResource.empty())
        loadPlaceholderCachedBundleImage();
    // The first ID is loaded now; the remaining ones are reached through applyCycle.
    std::string type, key;
    if (!node_web_image_detail::splitItemID(imageIDs.front(), type, key)) {
        ZPAlertMessage("You must have valid ResourceIDs when swapping to images: " + imageIDs.front());
        return;
    }
    itemType = type;
    itemKey = key;
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType(type, key);
    if (!row.exists) {
        ZPAlertMessage("Invalid item for key");
        return;
    }
    takeShaderFromRow(row);
    blendMode = blendFromRow(row, 0);
    imageURL = node_web_image_detail::itemPreviewURL(type + "+" + key, row);
    specialShaderSetup(shaderName, row);
    startSwappedPicture();
}

void NodeWebImage::swapToFactoryPreview(const std::string& type, const std::string& key)
{
    textureDrawn = false;
    itemType = type;
    itemKey = key;
    const std::shared_ptr<const ZPRow> row = readPreviewRow(type, key);
    if (!row)
        return;
    // Only the address is taken from the row here; shader and blend mode stay as they are, unlike
    // in a swap to an item preview.
    imageURL = node_web_image_detail::factoryPreviewURL(type + "+" + key, *row);
    awaitingTexture = false;
    startSwappedPicture();
}

void NodeWebImage::swapToImage(const std::string& path)
{
    textureDrawn = false;
    // The path is relative to the web image folder, as "FileName" is, and no row is read for it.
    imageURL = ZPZephrinObjectConfig::getWebImageResourcePath() + path;
    awaitingTexture = false;
    startSwappedPicture();
}

void NodeWebImage::applyCycle(float seconds)
{
    // Time does not count while a download runs, so a slow picture still gets its full time on
    // show. With fewer than two IDs there is nothing to change to.
    if (!downloadURLs.empty() || imageIDs.size() < 2)
        return;
    transitionTimer += seconds;
    if (transitionTimer <= transitionTime + transitionTimeOffset)
        return;
    transitionTimer = 0.0f;
    // The offset delays the first change only, which lets several images run out of step. With a
    // time of 5 and an offset of 2 the first change comes after 7 seconds and later ones after 5.
    transitionTimeOffset = 0.0f;
    // Wraps at the end of the list: with three IDs, index 2 is followed by 0.
    currentImageIndex = (currentImageIndex + 1) % static_cast<int>(imageIDs.size());
    std::string type, key;
    if (node_web_image_detail::splitItemID(imageIDs[static_cast<std::size_t>(currentImageIndex)], type, key))
        swapToImage(type, key);
}

void NodeWebImage::advanceFlip(float seconds)
{
    ZPDynamicTextureDrawer* drawer = ZPDynamicTextureDrawer::sharedManager();
    // The flip runs from loading through turning away and turning back to idle. Idle and waiting
    // fall to the default case and change nothing.
    switch (flipState) {
    case FlipLoading: {
        // The new texture is loaded ahead under the pending path while the old picture is still
        // drawn, so the turn does not begin before there is something to turn to.
        const uint8_t status =
            drawer->loadTextureAtPathIfNeeded(pendingImagePath, shaderName, textureScale, resizeToAlpha, false);
        if (status == ZPDynamicTextureDrawer::StatusLoaded) {
            textureReady = true;
            flipTime = 0.0f;
            flipState = FlipTurningAway;
        } else if (status == ZPDynamicTextureDrawer::StatusFailed) {
            // If the file is gone, the load starts over. If not, the state stays at loading and
            // the drawer is asked again in the next step.
            startAgainIfStoredFileWentAway(pendingImagePath);
        }
        break;
    }
    case FlipTurningAway:
        // The old picture is turned about X towards 90 degrees. Edge-on it shows no area, so the
        // new texture and shader are exchanged at that point.
        transformation.rotation.x = 90.0f * ZPInterpolate::GetInterpolatedValue(flipTime / flipDuration, IN_SFUp);
        flipTime += seconds;
        if (flipTime > flipDuration) {
            // A picture that is not an item's has no row to read.
            const ZPRow row = itemType.empty()
                                  ? ZPRow()
                                  : ZPZephrinObjectManager::sharedManager()->getPackageForType(itemType, itemKey);
            specialShaderSetup(shaderName, row);
            showPicture();
            flipTime = 0.0f;
            flipState = FlipTurningBack;
            // The new picture is up: a downloaded one reports now.
            if (loadedAfterFlip) {
                loadedAfterFlip = false;
                if (onImageLoaded)
                    onImageLoaded();
                setTouchSize();
            }
        }
        break;
    case FlipTurningBack:
        // Starts at -90 and comes up to 0, so the movement goes on in the same direction as the
        // first half instead of turning back.
        transformation.rotation.x =
            -90.0f * (1.0f - ZPInterpolate::GetInterpolatedValue(flipTime / flipDuration, IN_FSUp));
        flipTime += seconds;
        if (flipTime > flipDuration) {
            flipTime = 0.0f;
            flipState = FlipIdle;
        }
        break;
    default:
        break;
    }
}

void NodeWebImage::advanceByTime(float seconds)
{
    applyCycle(seconds);
    // Renewed in each step, so the files of images still being advanced count as the most recently
    // wanted of their priority.
    if (!downloadURLs.empty())
        ZPDownloadManager::sharedManager()->resetRequestTimeForFilesAtURL(downloadURLs);
    if (awaitingTexture && !textureReady && !texturePath.empty()) {
        const uint8_t status = ZPDynamicTextureDrawer::sharedManager()->loadTextureAtPathIfNeeded(
            texturePath, textureShader, textureScale, resizeToAlpha, false);
        // After a swap the texture path still names the old picture until the download ends. A
        // loaded texture therefore ends the waiting only when no download is left.
        if (status == ZPDynamicTextureDrawer::StatusLoaded && downloadURLs.empty()) {
            textureReady = true;
            awaitingTexture = false;
        } else if (status == ZPDynamicTextureDrawer::StatusFailed) {
            startAgainIfStoredFileWentAway(texturePath);
        }
    }
    advanceFlip(seconds);
    NodeDynamic::advanceByTime(seconds);
}

zcore::Size NodeWebImage::getSpriteSize() const
{
    // The size of the loaded file wins. Until there is one, the laid-out size serves, then the
    // bare aspect of "ImageSize" (200 by 100 gives 2 by 1), and without "ImageSize" the override
    // dimensions.
    const zcore::Size size = fileSize();
    const bool sizeZero = size.width == 0.0f && size.height == 0.0f;
    if (imageSize.width != 0.0f && imageSize.height != 0.0f && sizeZero) {
        if (displaySize.width != 0.0f || displaySize.height != 0.0f)
            return displaySize;
        return zcore::Size(imageSize.width / imageSize.height, 1.0f);
    }
    if (sizeZero) {
        const float ppm = transformation.ppmScale;
        const zcore::Size dimensions = getOverrideDimensions();
        // Without a density the dimensions are given as they are, which avoids a division by zero.
        if (ppm == 0.0f)
            return dimensions;
        return zcore::Size(dimensions.width / ppm, dimensions.height / ppm);
    }
    return size;
}

bool NodeWebImage::isSpriteSizePending() const
{
    // A complete "ImageSize" lets getSpriteSize answer before the file is there, so nothing has to
    // wait for it.
    if (imageSize.width != 0.0f && imageSize.height != 0.0f)
        return false;
    return NodeDynamic::isSpriteSizePending();
}

void NodeWebImage::onChildLoaded(NodeBase& child)
{
    NodeBase::onChildLoaded(child);
    // Serves a touch area that finishes loading after the picture was sized; those loaded before
    // are handled in setTouchSize.
    if (touchSized && child.amIOfType(NodeTouchConstants::TypeNodeTouch)) {
        const zcore::Rect bounds = getRenderBoundingRect();
        child.setNodeValue(json(bounds.size.width), "Width");
        child.setNodeValue(json(bounds.size.height), "Height");
        child.setNodeValue(json(true), "TouchEnabled");
    }
}

void NodeWebImage::setTouchSize()
{
    const zcore::Rect bounds = getRenderBoundingRect();
    for (const std::shared_ptr<NodeBase>& child : children) {
        if (!child || !child->amIOfType(NodeTouchConstants::TypeNodeTouch))
            continue;
        child->setNodeValue(json(bounds.size.width), "Width");
        child->setNodeValue(json(bounds.size.height), "Height");
        child->setNodeValue(json(true), "TouchEnabled");
    }
    // Noted even when no touch child exists yet, so that one loading later is sized and enabled in
    // onChildLoaded.
    touchSized = true;
}

void NodeWebImage::preDynamicDraw()
{
    // The shader in use is animated, which is the placeholder's own while the placeholder is up.
    specialShaderAnimate(textureShader);
}

void NodeWebImage::hadReload()
{
    // After a reload the texture has to be loaded again, but the address and the place of the file
    // still hold, so nothing is searched for or downloaded here. A flip begins again from the
    // loading state, unturned and with its clock at zero.
    if (flipFromPreviousImage) {
        useFade = false;
        pendingImagePath = pendingPathOfPicture();
        flipState = FlipLoading;
        transformation.rotation.x = 0.0f;
        flipTime = 0.0f;
    } else if (placeholderBaseResource.empty()) {
        awaitingTexture = true;
        flipTime = 0.0f;
        useFade = fadeNewPicture;
        showPicture();
    } else {
        useFade = false;
        pendingImagePath = pendingPathOfPicture();
        flipState = FlipLoading;
        flipTime = 0.0f;
        transformation.rotation.x = 0.0f;
        loadPlaceholderCachedBundleImage();
    }
}
