#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Foundation/Core/Geometry.h"

class NodeBase;
class NodeRoot;
class ZPBaseResourceInfo;
class ZPNodeController;

// One loaded resource package of a node tree: its data ("Data.yaml"), its sprite sheet at the
// resolution that fits the tree's camera, and the node clusters it describes. Packages live
// in a node controller's package cache; nodes built from them keep their own reference to
// the package's resource identity.
//
// Package data comes from outside the program (downloaded packages): wrong-typed or missing
// values are reported and give neutral results, and cluster building is bounded (node count,
// depth, clusters that include themselves). See docs/formats/packages.md.
class ZPResourcePackage {
public:
    // Bounds on building clusters from package data.
    static constexpr std::size_t kMaxClusterNodes = 10000;
    static constexpr int kMaxClusterDepth = 64;

    // The sprite sheet file and shader when the package data names none.
    static constexpr const char* kDefaultSpriteSheetFile = "SpriteMap.png";
    static constexpr const char* kDefaultSpriteShader = "Basic";

    // Reads the package data, takes the controller camera's current pixels per millimetre x
    // scale as the screen's (reported when there is no camera), works out the dependency
    // list and, when the package exists, loads its sprite sheet for that density.
    ZPResourcePackage(const std::string& baseResourceID, std::weak_ptr<ZPNodeController> controller,
                      float scale = 1.0f);
    // Releases the sprite sheet when one is loaded.
    ~ZPResourcePackage();
    ZPResourcePackage(const ZPResourcePackage&) = delete;
    ZPResourcePackage& operator=(const ZPResourcePackage&) = delete;

    // ---- identity and sprites ----
    // Whether the package's data is present (its row exists and Data.yaml is a non-empty map).
    bool getDoesExist() const;
    std::shared_ptr<ZPBaseResourceInfo> getBaseResourceSpecification() const;
    // The resolution multiplier the sprites were (or will be, when reloaded) loaded at; 1
    // when no installed resolution was found.
    int getResolutionLoaded() const;
    // "type+key+SpriteMap@ZPnX.png" of the loaded sheet; "" when none is loaded.
    std::string getLoadedSpriteResourceID() const;
    // The screen density the package was made for (camera PPM x scale); 0 without a camera.
    float getScreenPPM() const;
    // Loads the sprite sheet again when none is loaded; otherwise nothing.
    void loadNeededSprites();
    // Releases the loaded sprite sheet and forgets its ID; nothing when none is loaded.
    void unloadSprites();

    // ---- package data (copies) ----
    // "Actions": stored action name -> action; an empty object when absent or not a map.
    nlohmann::json getActionData() const;
    // "AutoRunAction": the stored action of that name when it is a name, the action itself
    // when it is an object or array; null when there is none.
    nlohmann::json getAutoRunAction() const;
    // "DefaultTouchObjects": node names; entries that are not text are reported and left out.
    std::vector<std::string> getDefaultTouchObjects() const;
    // "PreLoadSounds": full "type+key+file" IDs or file names of this package.
    std::vector<std::string> getPreLoadSounds() const;
    // "Dependencies": base resource IDs of packages this one needs, in order.
    std::vector<std::string> getDependencies() const;
    // "NodeTemplates" -> name; null, logged, when absent.
    nlohmann::json getNodeTemplateData(const std::string& templateName) const;
    // "NodeTemplates", or an empty object when absent.
    nlohmann::json getAllTemplateData() const;
    // The whole package data (an empty object when the package does not exist).
    const nlohmann::json& getPackageData() const;
    // The same document, shared: it never changes.
    std::shared_ptr<const nlohmann::json> getSharedPackageData() const;

    // ---- clusters ----
    // The startup cluster under a temporary NodeRoot that carries the controller; empty when
    // no startup cluster is named or it is "None"; malformed data is reported, empty result.
    std::shared_ptr<NodeRoot> createDefaultCluster();
    // The named cluster under a new root whose override dimensions are the size; an empty
    // name builds the default cluster. A cluster built twice under the same conditions (see
    // ZPClusterTemplates) is kept, and later builds of it, in any tree, copy its nodes.
    std::shared_ptr<NodeRoot> createClusterWithName(const std::string& clusterName, zcore::Size size);

    // Drops the kept nodes of this package's clusters (ZPClusterTemplates), for every tree.
    void forgetClusterTemplates();
    // How many clusters were copied from an earlier build of theirs rather than built.
    std::size_t getCopiedClusterCount() const;

    // Creates one node through the product's node factory; a description without a text
    // "Type" alerts "ZPResourcePackage initializeNodeWithData: Node data requires a type
    // field." and gives an empty reference.
    std::shared_ptr<NodeBase> initializeNodeWithData(nlohmann::json data, const std::string& name,
                                                     std::weak_ptr<NodeBase> parent, const std::string& clusterID);

    // ---- attachments ----
    // The attachment node ("Nodes" -> name, made through the factory by its "Type") holding
    // the cluster "AttachmentClusters" -> name -> orientation; it carries the controller but
    // has no parent. Empty when an entry is missing, the cluster is empty, or the controller
    // or its root is gone. Each one gets a new cluster ID, recorded in the package.
    std::shared_ptr<NodeBase> createAttachmentClusterWithName(const std::string& attachmentName,
                                                              const std::string& orientation);
    // The keys of "AttachmentClusters" -> name; empty when absent.
    std::vector<std::string> getSupportedOrientationsForAttachmentNamed(const std::string& attachmentName) const;
    // The name of the first node of that attachment cluster; "" when there is none.
    std::string getNameOfFirstNodeForAttachment(const std::string& attachmentName,
                                                const std::string& orientation) const;
    // The cluster IDs handed to attachment clusters so far, in order.
    std::vector<std::string> getAttachmentInstanceIDs() const;
    // "Nodes" -> name -> "DisplayOrientation" / "DisplayName"; "" when absent or not text.
    std::string getDisplayOrientationForNodeNamed(const std::string& nodeName) const;
    std::string getDisplayNameForNodeNamed(const std::string& nodeName) const;
    // Whether "Nodes" -> name has a "Width" (a rail mount).
    bool isRailMountForMountNamed(const std::string& mountName) const;

    // ---- skins (through the registered ZPPackageSkinHook; none registered: no skin) ----
    // A copy of the skin recorded for the instance, or empty.
    std::shared_ptr<nlohmann::json> getCurrentSkinForInstanceID(const std::string& instanceID) const;
    void setActiveSkinMode(bool active);
    bool getActiveSkinMode() const;
    // Live skin mode: the skinner shows the skin. Otherwise, given the instance ID of the nodes
    // that show it, the skin is painted into their skin texture; without one nothing happens.
    void setCurrentlyDisplayedSkin(const nlohmann::json& skin, const std::string& instanceID = std::string());

private:
    struct BuildState;

    void loadSprites();
    std::string stringFromData(const char* key) const;
    std::vector<std::string> stringListFromData(const char* key) const;
    const nlohmann::json* clusterNamed(const std::string& clusterName) const;
    std::shared_ptr<NodeRoot> makeClusterRoot() const;
    // initializeNodeWithData with a description the node shares with others built from it.
    std::shared_ptr<NodeBase> initializeNodeWithDescription(std::shared_ptr<const nlohmann::json> data,
                                                            const std::string& name, std::weak_ptr<NodeBase> parent,
                                                            const std::string& clusterID);
    bool buildNodes(const nlohmann::json& entries, const std::shared_ptr<NodeBase>& parent,
                    const std::string& clusterID, BuildState& state, int depth);
    bool buildCluster(const std::string& clusterName, const std::shared_ptr<NodeBase>& parent,
                      const std::string& clusterID, BuildState& state, int depth);

    std::shared_ptr<ZPBaseResourceInfo> baseResourceSpecification;
    std::weak_ptr<ZPNodeController> controller;
    // Shared with the package-data reuse cache; only ever read.
    std::shared_ptr<const nlohmann::json> packageData;
    bool doesExist = false;
    float screenPPM = 0.0f;
    int resolutionLoaded = 1;
    std::string spriteResourceID;
    std::string loadedSpriteResourceID;
    std::string spriteShader;
    std::vector<std::string> dependencies;
    std::vector<std::string> attachmentInstanceIDs;
    bool activeSkinMode = false;
    std::size_t copiedClusters = 0;
};
