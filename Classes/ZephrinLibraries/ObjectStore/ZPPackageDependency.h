#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ObjectStore/ZPBaseResourceInfo.h"

// One package that must be present before something can load, at one resolution.
class ZPPackageDependency {
public:
    ZPPackageDependency() = default;
    ZPPackageDependency(std::shared_ptr<ZPBaseResourceInfo> info, int resolutionMultiplier, bool exists);

    std::shared_ptr<ZPBaseResourceInfo> baseResourceInfo;
    int resolutionMultiplier = 1;
    // Whether the store has the package's row. A declared dependency that the store does
    // not know stays in the list with false, so the installer can report it.
    bool exists = false;

    // "type+key" + the multiplier, e.g. "KaloGun+Pistol2"; "" without a resource.
    std::string getResolutionString() const;

    // The resource at the multiplier for screenPPM and (its PPM / divisor) (with
    // allLowerResolutions also at each halving down to 1), then the dependencies its row
    // declares ("dependencies") and theirs, depth first, each package once, at screenPPM.
    // A missing resource shows "Attempte to get dependencies form a non-existant base
    // resource" titled "CRITICAL ERROR" and gives an empty list.
    static std::vector<ZPPackageDependency> dependenciesWithBaseResourceID(std::shared_ptr<ZPBaseResourceInfo> info,
                                                                           float screenPPM, float divisor,
                                                                           bool allLowerResolutions);

    // The list without repeats of the same base resource ID and resolution, the first kept;
    // entries without a resource are dropped.
    static std::vector<ZPPackageDependency> deduplicateDependencies(const std::vector<ZPPackageDependency>& list);

    // Uninstalls (ZPZephrinObjectManager::removePackageForType) every installed package of
    // the list whose installed version differs from the available one, so that it is
    // fetched again. Returns the number of packages uninstalled.
    static int flushOutdatedInstallationsFromDependencies(const std::vector<ZPPackageDependency>& list);

    // The entries whose package is not present at their resolution: the resolution's bit is
    // missing from "installedResolutions", nothing is installed, or the installed version is
    // not the available one. Entries whose resource does not exist are kept too.
    static std::vector<ZPPackageDependency> neededResourcesFromDependencies(const std::vector<ZPPackageDependency>& list);

    // Whether two version texts name the same version: "3" and "3.000000" do (numbers are
    // compared as numbers), other texts must be equal.
    static bool isSameVersion(const std::string& a, const std::string& b);
    // Whether a version column holds a version (not empty, "NULL" or "null").
    static bool isVersionSet(const std::string& version);
    // A version as the server's file names carry it: the server's "%f" text ("3.000000") as
    // "3"; any other text as it is.
    static std::string versionForAddress(const std::string& version);

    // The dependencies of the resource's own package (the package at the multiplier for
    // screenPPM and its declared dependencies) when its row exists and its type carries
    // packages; empty otherwise.
    static std::vector<ZPPackageDependency> getResourcePackageDependenciesForBaseResourceInfo(
        std::shared_ptr<ZPBaseResourceInfo> info, float screenPPM);
};
