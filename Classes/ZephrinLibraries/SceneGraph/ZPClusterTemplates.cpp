/*
 * Keeps finished clusters in a process-wide store so that a later request with a matching key can
 * reuse them. find returns a kept cluster; countBuild counts builds and answers true once a key is
 * worth keeping, after which keep takes the cluster in, while refuse rules a key out. Both lists
 * run from most to least recently used and are guarded by one mutex. Removed clusters are released
 * after the mutex is unlocked, because destroying them destroys nodes.
 */
#include "SceneGraph/ZPClusterTemplates.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "SceneGraph/NodeRoot.h"

namespace cluster_templates_detail {
// Exact comparison: the slightest difference in size makes a different key.
bool sameSize(zcore::Size a, zcore::Size b) { return a.width == b.width && a.height == b.height; }
} // namespace cluster_templates_detail

bool ZPClusterTemplates::Key::sameAs(const Key& other, bool readsTheView) const
{
    if (packageData != other.packageData || storeStamp != other.storeStamp || packagePPM != other.packagePPM ||
        resolutionLoaded != other.resolutionLoaded || hasCamera != other.hasCamera || cameraPPM != other.cameraPPM ||
        !cluster_templates_detail::sameSize(viewport, other.viewport) ||
        !cluster_templates_detail::sameSize(hardware, other.hardware) || clusterName != other.clusterName ||
        packageID != other.packageID || spriteResourceID != other.spriteResourceID)
        return false;
    // A cluster that does not read the view matches whatever view and size are asked for, so one
    // kept copy serves them all.
    return !readsTheView || (view == other.view && cluster_templates_detail::sameSize(size, other.size));
}

ZPClusterTemplates& ZPClusterTemplates::shared()
{
    // Never destroyed: kept nodes must not outlive the services their destructors call at exit.
    static ZPClusterTemplates* const store = new ZPClusterTemplates;
    return *store;
}

// The caller must hold the mutex. Removed clusters are moved into dropped, which the caller has to
// release after unlocking.
void ZPClusterTemplates::dropStale(const Key& key, std::vector<std::shared_ptr<const Kept>>& dropped)
{
    if (key.storeStamp != stamp) {
        // A package a node looks for may have come or gone: nothing kept can be trusted.
        dropped.swap(kept);
        counted.clear();
        stamp = key.storeStamp;
        return;
    }
    // Same package but different data: the entry was built from content that has since been
    // replaced.
    const auto readAnew = [&key](const Key& other) {
        return other.packageID == key.packageID && other.packageData != key.packageData;
    };
    for (auto& entry : kept)
        if (readAnew(entry->key))
            dropped.push_back(std::move(entry));
    // Moving an entry out leaves a null pointer behind, which is what this removes.
    std::erase_if(kept, [](const std::shared_ptr<const Kept>& entry) { return !entry; });
    std::erase_if(counted, [&](const Counted& entry) { return readAnew(entry.key); });
}

std::shared_ptr<const ZPClusterTemplates::Kept> ZPClusterTemplates::find(const Key& key)
{
    // Declared before the lock, so it is destroyed after it: node destructors then run without the
    // mutex held.
    std::vector<std::shared_ptr<const Kept>> dropped;
    std::lock_guard<std::mutex> lock(mutex);
    dropStale(key, dropped);
    for (auto entry = kept.begin(); entry != kept.end(); ++entry) {
        if (!(*entry)->key.sameAs(key, (*entry)->readsTheView))
            continue;
        // Brings the hit to the front and keeps the others in order: A, B, C with a hit on C
        // becomes C, A, B.
        std::rotate(kept.begin(), entry, entry + 1);
        return kept.front();
    }
    return nullptr;
}

// The first build of a key answers false and the second true, provided each was copyable. A key
// that is already kept answers false and is not counted.
bool ZPClusterTemplates::countBuild(const Key& key, bool readsTheView, bool copyable)
{
    std::vector<std::shared_ptr<const Kept>> dropped;
    std::lock_guard<std::mutex> lock(mutex);
    dropStale(key, dropped);
    for (const std::shared_ptr<const Kept>& entry : kept)
        if (entry->key.sameAs(key, entry->readsTheView))
            return false;
    auto entry = std::find_if(counted.begin(), counted.end(),
                              [&](const Counted& other) { return other.key.sameAs(key, other.readsTheView); });
    if (entry == counted.end()) {
        // When the list is full, the key unused for longest loses its count and starts again from
        // zero.
        if (counted.size() >= kMaxCounted)
            counted.pop_back();
        counted.insert(counted.begin(), Counted{key, readsTheView, 0, true});
        entry = counted.begin();
    } else {
        std::rotate(counted.begin(), entry, entry + 1);
        entry = counted.begin();
    }
    // One build that cannot be copied bars the key for as long as its record lasts.
    entry->copyable = entry->copyable && copyable;
    return ++entry->builds >= 2 && entry->copyable;
}

void ZPClusterTemplates::refuse(const Key& key, bool readsTheView)
{
    std::vector<std::shared_ptr<const Kept>> dropped;
    std::lock_guard<std::mutex> lock(mutex);
    // The record stays, marked as not copyable, so further builds do not make countBuild answer
    // true.
    for (Counted& entry : counted)
        if (entry.key.sameAs(key, entry.readsTheView))
            entry.copyable = false;
    for (auto& entry : kept)
        if (entry->key.sameAs(key, readsTheView))
            dropped.push_back(std::move(entry));
    std::erase_if(kept, [](const std::shared_ptr<const Kept>& entry) { return !entry; });
}

void ZPClusterTemplates::keep(std::shared_ptr<const Kept> entry)
{
    if (!entry || !entry->root)
        return;
    // Released outside the lock: dropping a cluster destroys its nodes.
    std::shared_ptr<const Kept> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The store has moved to another stamp since this key was made, so the cluster may be out
        // of date and is not taken in.
        if (entry->key.storeStamp != stamp)
            return;
        // The count has done its work; if the cluster is dropped later, counting starts afresh.
        std::erase_if(counted, [&](const Counted& other) { return other.key.sameAs(entry->key, other.readsTheView); });
        if (kept.size() >= kMaxKept) {
            dropped = std::move(kept.back());
            kept.pop_back();
        }
        kept.insert(kept.begin(), std::move(entry));
    }
}

void ZPClusterTemplates::forgetPackage(const std::string& packageID)
{
    std::vector<std::shared_ptr<const Kept>> dropped;
    std::lock_guard<std::mutex> lock(mutex);
    for (auto& entry : kept)
        if (entry->key.packageID == packageID)
            dropped.push_back(std::move(entry));
    std::erase_if(kept, [](const std::shared_ptr<const Kept>& entry) { return !entry; });
    // The counts go too, so the package's clusters need two new builds before they are kept again.
    std::erase_if(counted, [&](const Counted& entry) { return entry.key.packageID == packageID; });
}

void ZPClusterTemplates::forgetAll()
{
    std::vector<std::shared_ptr<const Kept>> dropped;
    std::lock_guard<std::mutex> lock(mutex);
    // The stamp stays as it is, so clusters built under it can still be kept afterwards.
    dropped.swap(kept);
    counted.clear();
}

std::size_t ZPClusterTemplates::getKeptCount() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return kept.size();
}
