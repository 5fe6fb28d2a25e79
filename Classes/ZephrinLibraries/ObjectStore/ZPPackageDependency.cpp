/*
 * Turns one resource into a flat list of the packages it needs, and compares such a list with the
 * rows the store holds. The walk starts at the resource, follows the dependency text of the known
 * packages it meets, and passes the result through the removal of repeats. The two checks on a
 * list drop cached rows first and judge from fresh ones: one uninstalls packages whose version
 * differs from the available one, the other returns what is still to be fetched. The uninstalling
 * check has to run first, since a package it removes then shows up as needed.
 */
#include "ObjectStore/ZPPackageDependency.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPPackageData.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

namespace {

// A dependency tree larger than this is taken as bad data; the walk stops there.
constexpr std::size_t kMaxPackagesInTree = 1024;

bool isDependencySet(const std::string& value)
{
    return !value.empty() && value != "NULL" && value != "null";
}

// The whole text must be a number: "1.2.3" stops after 1.2 and fails, so such versions are
// compared as text. An empty text fails too.
bool parseDependencyNumber(const std::string& text, double& value)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

// Versions arrive as text from the bundle ("3") and as "%f" text from the server
// ("3.000000"); the same number is the same version.
bool sameVersion(const std::string& a, const std::string& b)
{
    double x = 0.0;
    double y = 0.0;
    if (parseDependencyNumber(a, x) && parseDependencyNumber(b, y))
        return x == y;
    return a == b;
}

std::vector<std::string> declaredDependencies(const ZPBaseResourceInfo& info)
{
    return ZPPackageData::dependencyListFromText((*info.getSharedPackage())["dependencies"]);
}

// The rows of the list's packages read afresh (each package once), with every entry's
// cached row forgotten so later reads see the store as it is now.
std::unordered_map<std::string, std::shared_ptr<const ZPRow>> freshRows(const std::vector<ZPPackageDependency>& list)
{
    std::unordered_map<std::string, std::shared_ptr<const ZPRow>> rows;
    for (const ZPPackageDependency& dependency : list) {
        if (!dependency.baseResourceInfo)
            continue;
        // Entries may hold separate resource objects for the same ID, so the reload runs for each
        // entry and not just for the first of an ID.
        dependency.baseResourceInfo->reloadPackage();
        const std::string id = dependency.baseResourceInfo->getBaseResourceID();
        if (!rows.count(id))
            rows.emplace(id, dependency.baseResourceInfo->getSharedPackage());
    }
    return rows;
}

}  // namespace

ZPPackageDependency::ZPPackageDependency(std::shared_ptr<ZPBaseResourceInfo> info, int resolution, bool doesExist)
    : baseResourceInfo(std::move(info)), resolutionMultiplier(resolution), exists(doesExist)
{
}

bool ZPPackageDependency::isSameVersion(const std::string& a, const std::string& b)
{
    return sameVersion(a, b);
}

bool ZPPackageDependency::isVersionSet(const std::string& version)
{
    return isDependencySet(version);
}

std::string ZPPackageDependency::versionForAddress(const std::string& version)
{
    double number = 0.0;
    // std::from_chars also reads "inf" and "nan", which the finite test turns away. "3.000000"
    // becomes "3", while "2.5" is no whole number and stays as it is. Below 1e15 a double holds
    // whole numbers exactly, and 15 digits with a sign fit the buffer.
    if (parseDependencyNumber(version, number) && std::isfinite(number) && number == std::floor(number) &&
        std::fabs(number) < 1e15) {
        char text[32];
        std::snprintf(text, sizeof text, "%.0f", number);
        return text;
    }
    return version;
}

std::string ZPPackageDependency::getResolutionString() const
{
    return baseResourceInfo ? baseResourceInfo->getBaseResourceID() + std::to_string(resolutionMultiplier)
                            : std::string();
}

std::vector<ZPPackageDependency> ZPPackageDependency::dependenciesWithBaseResourceID(
    std::shared_ptr<ZPBaseResourceInfo> info, float screenPPM, float divisor, bool allLowerResolutions)
{
    if (!info || !info->doesExist()) {
        ZPShowMessage("Attempte to get dependencies form a non-existant base resource", "CRITICAL ERROR");
        return {};
    }

    std::vector<ZPPackageDependency> list;
    // A zero, negative or non-finite divisor counts as 1, so the division below cannot turn the
    // density infinite or negative.
    const float usableDivisor = (std::isfinite(divisor) && divisor > 0.0f) ? divisor : 1.0f;
    const int top =
        ZPBaseResourceInfo::getResourceResolutionMultiplierForScreenPPM(screenPPM, info->getPixelsPerMillimeter() / usableDivisor);
    list.emplace_back(info, top, true);
    // A top multiplier of 8 adds 4, 2 and 1; a top of 1 adds nothing.
    if (allLowerResolutions)
        for (int multiplier = top / 2; multiplier >= 1; multiplier /= 2)
            list.emplace_back(info, multiplier, true);

    // Depth first with an explicit stack, each package once: a cycle or a long chain in the
    // data ends instead of recursing without bound.
    std::unordered_set<std::string> visited = {info->getBaseResourceID()};
    std::vector<std::string> pending = declaredDependencies(*info);
    // The stack is popped from its end, so the list goes in reversed: for "A, B" A is taken first,
    // and the children it pushes are walked before B.
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
        // The resource itself and unknown packages count towards the limit as well.
        if (visited.size() >= kMaxPackagesInTree) {
            ZPLogMessage("ZPPackageDependency: the dependencies of " + info->getBaseResourceID() + " exceed " +
                         std::to_string(kMaxPackagesInTree) + " packages; the rest is left out");
            break;
        }
        auto dependency = std::make_shared<ZPBaseResourceInfo>(pending.back());
        pending.pop_back();
        // An ID is marked when it is popped, not when it is pushed, so it may wait on the stack
        // more than once; the later ones end here.
        if (!dependency->isValid() || !visited.insert(dependency->getBaseResourceID()).second)
            continue;
        if (!dependency->doesExist()) {
            ZPLogMessage("ZPPackageDependency: " + info->getBaseResourceID() + " depends on the unknown package " +
                         dependency->getBaseResourceID());
            // Without a row there is no density to choose a multiplier by, so it is simply 1. The
            // false flag makes neededResourcesFromDependencies keep the entry.
            list.emplace_back(dependency, 1, false);
            continue;
        }
        const int multiplier =
            ZPBaseResourceInfo::getResourceResolutionMultiplierForScreenPPM(screenPPM, dependency->getPixelsPerMillimeter());
        list.emplace_back(dependency, multiplier, true);
        std::vector<std::string> children = declaredDependencies(*dependency);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return deduplicateDependencies(list);
}

std::vector<ZPPackageDependency> ZPPackageDependency::deduplicateDependencies(const std::vector<ZPPackageDependency>& list)
{
    std::vector<ZPPackageDependency> unique;
    unique.reserve(list.size());
    std::unordered_set<std::string> seen;
    for (const ZPPackageDependency& dependency : list) {
        if (!dependency.baseResourceInfo)
            continue;
        // "+" cannot occur inside a multiplier, so the key is unambiguous.
        const std::string key =
            dependency.baseResourceInfo->getBaseResourceID() + "+" + std::to_string(dependency.resolutionMultiplier);
        // One package at multipliers 1 and 2 gives two keys, so both entries stay.
        if (seen.insert(key).second)
            unique.push_back(dependency);
    }
    return unique;
}

int ZPPackageDependency::flushOutdatedInstallationsFromDependencies(const std::vector<ZPPackageDependency>& list)
{
    int flushed = 0;
    ZPZephrinObjectManager* store = ZPZephrinObjectManager::sharedManager();
    // freshRows gives one row per package, so a package listed at several resolutions is
    // uninstalled and counted once.
    for (const auto& [id, shared] : freshRows(list)) {
        const ZPRow& row = *shared;
        if (!row.exists)
            continue;
        // The test is for a difference, not for an older version: installed "4" with available "3"
        // is uninstalled too.
        const std::string& installed = row["versionInstalled"];
        const std::string& available = row["versionAvailable"];
        // Without an available version there is nothing to fetch instead.
        if (!isDependencySet(installed) || !isDependencySet(available) || sameVersion(installed, available))
            continue;
        ZPLogMessage("ZPPackageDependency: " + id + " version " + installed + " is outdated by " + available);
        std::string type;
        std::string key;
        if (ZPZephrinObjectManager::getPackageKeyAndTypeForBaseResourceID(id, type, key)) {
            store->removePackageForType(type, key);
            ++flushed;
        }
    }
    // The rows cached by freshRows date from before the removals; without this reload the entries
    // would still show the old installation.
    if (flushed > 0)
        for (const ZPPackageDependency& dependency : list)
            if (dependency.baseResourceInfo)
                dependency.baseResourceInfo->reloadPackage();
    return flushed;
}

std::vector<ZPPackageDependency> ZPPackageDependency::neededResourcesFromDependencies(
    const std::vector<ZPPackageDependency>& list)
{
    const std::unordered_map<std::string, std::shared_ptr<const ZPRow>> rows = freshRows(list);
    std::vector<ZPPackageDependency> needed;
    for (const ZPPackageDependency& dependency : list) {
        if (!dependency.baseResourceInfo)
            continue;
        // at() finds a row for each entry that gets here, as freshRows skips the same entries
        // without a resource.
        const ZPRow& row = *rows.at(dependency.baseResourceInfo->getBaseResourceID());
        // A multiplier is its own bit in the mask: with 5 (4 + 1) installed, multiplier 4 is
        // present and 2 is needed. Without an available version, what is installed counts as
        // current.
        const unsigned mask = ZPBaseResourceInfo::resolutionMaskFromText(row["installedResolutions"]);
        const std::string& installed = row["versionInstalled"];
        const std::string& available = row["versionAvailable"];
        const bool present = dependency.exists && row.exists && dependency.resolutionMultiplier > 0 &&
                             (mask & static_cast<unsigned>(dependency.resolutionMultiplier)) != 0 && isDependencySet(installed) &&
                             (!isDependencySet(available) || sameVersion(installed, available));
        if (!present)
            needed.push_back(dependency);
    }
    return needed;
}

std::vector<ZPPackageDependency> ZPPackageDependency::getResourcePackageDependenciesForBaseResourceInfo(
    std::shared_ptr<ZPBaseResourceInfo> info, float screenPPM)
{
    if (!info || !info->doesExist()) {
        ZPLogMessage("ZPPackageDependency: no resource package for " +
                     (info ? info->getBaseResourceID() : std::string("a missing resource")));
        return {};
    }
    // A type without packages gives an empty list before the walk, even when its row names
    // dependencies. The type is read here because info is moved away below.
    const ZPObjectTableSchema* schema = ZPZephrinObjectConfig::getTable(info->getPackageType());
    if (!schema || !schema->hasPackage)
        return {};
    return dependenciesWithBaseResourceID(std::move(info), screenPPM, 1.0f, false);
}
