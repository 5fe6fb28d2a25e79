#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ObjectStore/ZPPackageDependency.h"

class ZPInstallProgressScreen;

// Makes sure the packages a resource needs are on the device: works out which are missing,
// downloads their archives from the content server, unpacks and checks them on a worker
// thread and records them in the store. Call it on the main thread; every call ends in
// exactly one callback, on the main thread.
//
// A package archive's address is CDNPath + type + "+" + key + "+PackageV" + version + "@ZP"
// + n + "X.zip": n is a resolution multiplier, and n = 0 the archive of the files every
// resolution shares (fetched whenever the package's version is not installed yet).
class ZPPackageDependencyInstaller {
public:
    using SuccessCallback = std::function<void(const nlohmann::json&)>;
    using FailureCallback = std::function<void(const nlohmann::json&, const std::string&)>;

    // Priority of the downloads when either flag is set (others use 0).
    static constexpr int kRaisedPriority = 10000;

    // Removes repeats, flushes outdated installations and works out what is missing. When
    // nothing is, onSuccess(null) runs before this returns. Otherwise the missing packages
    // are fetched (at kRaisedPriority when either flag is set; showProgress also shows the
    // progress popup) and onSuccess(null) or onFailure(null, text) runs later. Texts:
    // "Missing_Dependency" (a package the store does not know, or one without an available
    // version), "Failed to download file", "Failed to install package" (a refused or
    // damaged archive, or the store could not record it) and "Cancelled".
    static void verifyOrInstallDependencyList(std::vector<ZPPackageDependency>& dependencies, bool showProgress,
                                              bool raisePriority, SuccessCallback onSuccess, FailureCallback onFailure);

    // The same for a resource and everything it depends on, at the screen density ppm. A
    // resource the store does not have shows "The resource <id> you were attempting to use
    // does not exist. Please try again or contact support" ("Error") and fails with
    // "Missing_Resource"; a dependency list that cannot be built (a declared dependency the
    // store does not know) shows "The dependencies for <id> appear to be missing" ("Error")
    // and fails with "Missing_Dependency". Both fail before this returns.
    static void verifyOrInstallDependencyTreeForBaseResourceID(const std::string& baseResourceID, float ppm,
                                                               bool showProgress, bool raisePriority,
                                                               SuccessCallback onSuccess, FailureCallback onFailure);

    // The popup used for installs that show progress; null for none.
    static void setProgressScreen(std::shared_ptr<ZPInstallProgressScreen> screen);

    // The address of a package archive; "" when the package has no available version.
    static std::string packageArchiveURL(const std::string& type, const std::string& key, const std::string& version,
                                         int resolution);

    // Installs started and not yet ended (tests, diagnostics).
    static std::size_t activeInstallCount();

private:
    // Fetches, unpacks and records the needed packages (none may be missing from the store).
    static void installDependencies(const std::vector<ZPPackageDependency>& needed, bool showProgress, int priority,
                                    SuccessCallback onSuccess, FailureCallback onFailure);
};
