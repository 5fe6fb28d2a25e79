#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Foundation/Core/Geometry.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/ZPNodeController.h"

class NodeRoot;

// Cluster nodes as a build made them, kept for the whole process: a screen shown again gets
// a new node controller and new packages, and would otherwise read its layout from the
// package data each time. A later build under the same key, by any controller, copies them.
//
// The kept nodes belong to no controller: they are in no index, have no screen, and their
// fonts hold no package, so nothing kept holds a sprite sheet or another GL object alive. A
// copy asks its controller for the packages the build asked for (sheets, actions, sounds).
//
// Bounded: kMaxKept clusters, the least recently used dropped first. A change of the store's
// stamp drops everything; a package whose data was read anew drops what its old data built.
// Any thread; one lock, never held while kept nodes are destroyed.
class ZPClusterTemplates {
public:
    static constexpr std::size_t kMaxKept = 16;
    // Clusters seen built once, waiting for their second build to be kept.
    static constexpr std::size_t kMaxCounted = 64;

    // Everything a build reads besides the package data itself.
    struct Key {
        std::string packageID;
        // The parsed data's identity: a re-parse is a new object. Held, so no other data can
        // take its address while the key lives.
        std::shared_ptr<const nlohmann::json> packageData;
        std::string clusterName;
        std::uint64_t storeStamp = 0;
        // Sprite maps are chosen by the package's and the camera's densities.
        float packagePPM = 0.0f;
        int resolutionLoaded = 1;
        std::string spriteResourceID;
        bool hasCamera = false;
        float cameraPPM = 0.0f;
        zcore::Size viewport{0.0f, 0.0f};
        zcore::Size hardware{0.0f, 0.0f};
        // Read only by unit expressions: the view's edges and size, and the size built for.
        ZPTransformState view;
        zcore::Size size{0.0f, 0.0f};

        // Equal in what a build reads; readsTheView adds the view and the size.
        bool sameAs(const Key& other, bool readsTheView) const;
    };

    struct Kept {
        Key key;
        bool readsTheView = false;
        // The top nodes are its children; it has no controller.
        std::shared_ptr<NodeRoot> root;
        std::vector<ZPNodeController::PackageAsk> asks;
    };

    static ZPClusterTemplates& shared();

    // The kept nodes of the key, now the most recently used; null when none are kept.
    std::shared_ptr<const Kept> find(const Key& key);
    // Counts a build of the key. True when its nodes are to be kept now: the second build
    // while nothing is kept for it and nothing refused it (a random draw, a node that cannot
    // be copied).
    bool countBuild(const Key& key, bool readsTheView, bool copyable);
    // Never keeps the key's nodes while its stamp and data hold.
    void refuse(const Key& key, bool readsTheView);
    void keep(std::shared_ptr<const Kept> kept);
    // Drops what was built from the package.
    void forgetPackage(const std::string& packageID);
    void forgetAll();
    std::size_t getKeptCount() const;

private:
    struct Counted {
        Key key;
        bool readsTheView = false;
        int builds = 0;
        bool copyable = true;
    };

    // Caller holds the lock; what goes is moved to dropped, to be released after it.
    void dropStale(const Key& key, std::vector<std::shared_ptr<const Kept>>& dropped);

    mutable std::mutex mutex;
    std::uint64_t stamp = 0;
    // Most recently used first.
    std::vector<std::shared_ptr<const Kept>> kept;
    std::vector<Counted> counted;
};
