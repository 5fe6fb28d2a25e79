#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Foundation/Core/Vec3.h"
#include "Foundation/ZPSimpleTimer.h"
#include "SceneGraph/NodeDynamic.h"

class ZPRow;

namespace NodeWebImageConstants {
inline const std::string TypeNodeWebImage = "NodeWebImage";
inline const std::string ParalaxShader = "Paralax";
// Downloaded pictures live in this folder of the storage folder, named by a digest of their URL.
inline const std::string DownloadFolder = "WebImages";
inline const std::string DownloadFailedPrefix = "Failed to download files needed for WebImage: ";
inline const std::string NoPostfixes = "No postfixes for shader";
inline const std::string RefusedAddress = "Refused a web image address that is not https: ";
} // namespace NodeWebImageConstants

// One texture layer of a "Paralax" picture: fixed values, values per second and values per unit
// of device tilt, in texture coordinates (rotations in degrees).
struct AnimationLayer {
    zcore::Vec3 timeTranslation{0.0f, 0.0f, 0.0f};
    zcore::Vec3 timeRotation{0.0f, 0.0f, 0.0f};
    zcore::Vec3 tiltXTranslation{0.0f, 0.0f, 0.0f};
    zcore::Vec3 tiltYTranslation{0.0f, 0.0f, 0.0f};
    zcore::Vec3 tiltXRotation{0.0f, 0.0f, 0.0f};
    zcore::Vec3 tiltYRotation{0.0f, 0.0f, 0.0f};
    zcore::Vec3 translation{0.0f, 0.0f, 0.0f};
    zcore::Vec3 rotation{0.0f, 0.0f, 0.0f};
    zcore::Vec3 anchor{0.5f, 0.5f, 0.0f};
    zcore::Vec3 clampLow{0.0f, 0.0f, 0.0f};
    zcore::Vec3 clampHigh{1.0f, 1.0f, 0.0f};
    zcore::Vec3 scale{1.0f, 1.0f, 1.0f};
    bool hasScale = false;
    bool hasRotation = false;
    bool hasTranslation = false;
    bool hasAnchor = false;
};

// A picture that may first have to come from the network: an item's preview, an item type's
// factory preview, a file under the web-image address or any https URL. Bundle files show at
// once, downloaded files are kept in storage; meanwhile a placeholder, the loading spinner or
// the previous picture shows, and the new one fades or flips in. It can cycle through item
// previews, and with the shader "Paralax" it moves up to four texture layers by time and tilt.
class NodeWebImage : public NodeDynamic {
public:
    using Loaded = std::function<void()>;
    using Failed = std::function<void(const std::string&)>;

    enum FlipStates : int { FlipWaiting = 0, FlipLoading = 1, FlipTurningAway = 2, FlipTurningBack = 3, FlipIdle = 4 };

    NodeWebImage(const nlohmann::json& description, std::string name,
                 const std::shared_ptr<ZPBaseResourceInfo>& baseResourceInfo, std::string spriteMapResourceID,
                 std::string clusterID);

    // Builds a "WebImage" under parent with parent's resource identity, keeps the callbacks
    // (for the first picture only: every swap clears them) and starts loading.
    static std::shared_ptr<NodeWebImage> createWebImageWithName(const std::string& name,
                                                                const std::shared_ptr<NodeBase>& parent,
                                                                const nlohmann::json& data, Loaded loaded,
                                                                Failed failed);

    ZP_NODE_TYPE(NodeWebImage, NodeDynamic)
    std::vector<std::string> getPriorityKeys() const override;
    ValueTypes getValueTypeForKey(const std::string& key) const override;
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    void overrideDefaults() override;
    void onClusterLoaded() override;
    void onChildLoaded(NodeBase& child) override;
    void advanceByTime(float seconds) override;
    zcore::Size getSpriteSize() const override;
    // A row's "ImageSize" gives the size before the picture comes.
    bool isSpriteSizePending() const override;
    void preDynamicDraw() override;
    void hadReload() override;
    // Only a node whose loading has not started: a download's answers and the callbacks go to
    // the node that asked for them.
    std::shared_ptr<NodeBase> copyBuiltNode() const override;

    void setItemPreview(const std::string& id);
    void swapToImage(const std::string& type, const std::string& key);
    void swapToImages(const std::vector<std::string>& ids);
    void swapToFactoryPreview(const std::string& type, const std::string& key);
    void swapToImage(const std::string& path);

    // Steps of loading and sizing.
    void downloadOrLoadImage();
    void loadCachedImage();
    void loadCachedBundleImage();
    void loadPlaceholderCachedBundleImage();
    void setPPMAndResolutionFromImageSizeAndTransform();
    void setTouchSize();

    // Shader-specific picture data; only "Paralax" has any.
    void specialShaderSetup(const std::string& shader, const ZPRow& row);
    void specialShaderAnimate(const std::string& shader);
    void specialShaderRestoreDefaults(const std::string& shader);
    void resetParalaxData();
    void parseParalaxData(const ZPRow& row);
    // Reads one layer key; false (with an alert) when the value is not a list of at most four.
    bool parseIntoVector(const nlohmann::json& data, const std::string& key, zcore::Vec3 AnimationLayer::*vector,
                         bool AnimationLayer::*flag);
    void animateParalaxData();
    // The four layer matrices for the tilt (tiltX, tiltY) at the current layer time.
    std::array<std::array<float, 16>, 4> paralaxMatrices(float tiltX, float tiltY) const;
    // Forward tilt p, sideways tilt r (degrees) and the side flag as the layers read them.
    static void paralaxTilt(float pitch, float roll, bool sideFlag, float& tiltX, float& tiltY);

    // The https address a picture file is fetched from: "https://" in front of a bare address;
    // "" for any other scheme.
    static std::string secureAddress(const std::string& address);
    // A column that holds a value: SQL NULL reads as "NULL" and counts as absent.
    static bool rowHas(const ZPRow& row, const std::string& column);
    // The column's text, "" when absent.
    static std::string rowText(const ZPRow& row, const std::string& column);
    // Where a downloaded picture file of that URL is kept: its own folder, a digest of the URL.
    static std::string downloadPathForURL(const std::string& url);

    // ---- state, for screens and tests ----
    const std::string& getImageURL() const { return imageURL; }
    const std::string& getResolvedImageURL() const { return resolvedImageURL; }
    const std::string& getImageFileName() const { return imageFileName; }
    const std::vector<std::string>& getDownloadURLs() const { return downloadURLs; }
    // The pictures a swapToImages call gave, in the order they are shown.
    const std::vector<std::string>& getImageIDs() const { return imageIDs; }
    const std::string& getShaderName() const { return shaderName; }
    int getResolutionMultiplier() const { return resolutionMultiplier; }
    float getImagePPM() const { return imagePPM; }
    int getFlipState() const { return flipState; }
    bool getShowingPlaceholder() const { return showingPlaceholder; }
    bool getAwaitingTexture() const { return awaitingTexture; }
    bool getTextureReady() const { return textureReady; }
    const std::string& getPendingImagePath() const { return pendingImagePath; }
    int getCurrentImageIndex() const { return currentImageIndex; }
    zcore::Size getImageSize() const { return imageSize; }
    zcore::Size getDisplaySize() const { return displaySize; }
    bool getTouchSized() const { return touchSized; }
    bool hasLoadedCallback() const { return static_cast<bool>(onImageLoaded); }
    bool hasFailedCallback() const { return static_cast<bool>(onImageFailed); }
    const std::array<AnimationLayer, 4>& getLayers() const { return layers; }
    float getImageAspect() const { return imageAspect; }
    float getShaderTime() const { return shaderTime; }
    void setShaderTime(float value) { shaderTime = value; }
    const std::string& getItemType() const { return itemType; }
    const std::string& getItemKey() const { return itemKey; }

    Loaded onImageLoaded;
    Failed onImageFailed;
    float flipDuration = 0.17f;

private:
    // The row of the item, or null (after the alert) when it has none.
    std::shared_ptr<const ZPRow> readPreviewRow(const std::string& type, const std::string& key);
    // Shader from "shader", then "previewShader".
    void takeShaderFromRow(const ZPRow& row);
    // The row's "blend" as an integer; fallback when absent or unreadable (reported).
    int blendFromRow(const ZPRow& row, int fallback) const;
    void resolveAddress();
    // The common end of every swap: callbacks cleared, address resolved, loading started.
    void startSwappedPicture();
    // Where the downloaded file of one texture postfix is kept.
    std::string storagePathForPostfix(const std::string& postfix) const;
    // The bundle path of the picture file, "" when the bundle has none.
    std::string bundlePathOfPicture() const;
    // The file a flip or a reload shows: the bundle copy for a bundle picture, else storage.
    std::string pendingPathOfPicture() const;
    void onDownloadSucceeded();
    void onDownloadFailed(const std::string& message);
    // A download of one picture's files that later images of the same picture join instead of
    // asking again; it tells every image that joined it when it ends.
    struct PendingDownload;
    // The running download of this picture's files (for these postfixes) that this image may
    // join, or null.
    std::shared_ptr<PendingDownload> joinablePendingDownload(const std::vector<std::string>& postfixes) const;
    // Waits for the pending download, as though it had been asked for again.
    void joinPendingDownload(PendingDownload& pending);
    // Asks the download manager for downloadURLs into paths; later asks of the picture join it.
    void startPendingDownload(const std::vector<std::string>& postfixes, std::vector<std::string> paths);
    // The pending downloads by the picture's tagged address (main thread only).
    static std::unordered_map<std::string, std::shared_ptr<PendingDownload>>& pendingDownloads();
    static void pendingDownloadEnded(const std::shared_ptr<PendingDownload>& pending, bool succeeded,
                                     const std::string& message);
    // A picture file that the start took as stored and that has gone since starts again
    // (so it is downloaded); false when the file was not such a one.
    bool startAgainIfStoredFileWentAway(const std::string& path);
    void showPicture();
    void advanceFlip(float seconds);
    void applyCycle(float seconds);

    std::string placeholderBaseResource;
    std::string placeholderShader = "Basic";
    std::string pendingImagePath;
    float flipTime = 0.0f;
    bool awaitingTexture = false;
    bool textureReady = false;
    bool fadeNewPicture = true;  // "UseFade"
    bool useSpinner = true;
    int flipState = FlipIdle;
    bool flipFromPreviousImage = false;
    std::vector<std::string> imageIDs;
    float transitionTime = 5.0f;
    float transitionTimeOffset = 0.0f;
    float transitionTimer = 0.0f;
    int currentImageIndex = 0;
    std::string imageURL;
    std::vector<std::string> downloadURLs;
    std::string shaderName = "Basic";
    float imagePPM = 0.096f;
    int resolutionMultiplier = 1;
    std::string resolvedImageURL;
    std::string imageFileName;
    bool useItemSize = false;
    bool touchSized = false;
    zcore::Size imageSize{0.0f, 0.0f};
    zcore::Size displaySize{0.0f, 0.0f};
    float screenPPM = 1.0f;
    int downloadPriority = 0;
    std::array<AnimationLayer, 4> layers;
    ZPSimpleTimer shaderTimer;
    float imageAspect = 1.0f;
    float shaderTime = 0.0f;
    std::string itemType;
    std::string itemKey;
    bool showingPlaceholder = false;
    // The shown picture came from the bundle: a reload or flip takes the bundle copy.
    bool pictureInBundle = false;
    // A downloaded picture that a placeholder or flip puts up reports when the flip replaces it.
    bool loadedAfterFlip = false;
    // Both callbacks of a download share it; a newer download or swap makes older ones stale.
    unsigned downloadGeneration = 0;
};
