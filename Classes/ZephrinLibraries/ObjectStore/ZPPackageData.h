#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

// The bounds that package files are read under.
struct ZPPackageDataLimits {
    std::size_t maxFileBytes = 8u << 20;
    int maxDepth = 128;
    // Values after alias expansion (every scalar, map and sequence counts one).
    std::size_t maxNodes = 250000;
    // Scalar and key bytes after alias expansion.
    std::size_t maxTextBytes = 64u << 20;
};

// The files of a resource package that describe it: "Data.yaml" (the package data) and, for
// packages that come with the app, "Package.yaml" (the row the package fills). Both come from
// outside the program, so they are read with a cap on the file size, the nesting depth and
// the size that aliases may expand to; a file over any limit is refused as a whole, quickly.
// Scalars are typed by the engine's YAML rules (ZPYAML::scalarToJSON).
class ZPPackageData {
public:
    ZPPackageData() = delete;

    static constexpr const char* kDataFileName = "Data.yaml";
    static constexpr const char* kMetadataFileName = "Package.yaml";
    // The folder of the bundle that holds the packages that come with the app.
    static constexpr const char* kBundlePackagesFolder = "Packages";

    // Keys of Data.yaml that the engine reads.
    static constexpr const char* kStartupClusterKey = "StartupCluster";
    static constexpr const char* kActionsKey = "Actions";
    static constexpr const char* kAutoRunActionKey = "AutoRunAction";
    static constexpr const char* kDefaultTouchObjectsKey = "DefaultTouchObjects";
    static constexpr const char* kPreLoadSoundsKey = "PreLoadSounds";
    static constexpr const char* kDependenciesKey = "Dependencies";

    // Keys of Package.yaml.
    static constexpr const char* kMetaVersionKey = "Version";
    static constexpr const char* kMetaPixelsPerMillimeterKey = "PixelsPerMillimeter";
    static constexpr const char* kMetaResolutionsKey = "Resolutions";
    static constexpr const char* kMetaRowKey = "Row";

    using Limits = ZPPackageDataLimits;

    // Reads the first document of the text into out (null for an empty text). False with the
    // reason, and out untouched, when the text is not YAML or exceeds a limit.
    static bool parseText(const std::string& text, nlohmann::json& out, std::string* error = nullptr,
                          const Limits& limits = Limits());
    // The same for a regular file of at most maxFileBytes; anything else (missing, a folder,
    // a device, too large) is refused without reading it.
    static bool loadFile(const std::string& path, nlohmann::json& out, std::string* error = nullptr,
                         const Limits& limits = Limits());
    // The same, handing out the parsed document itself, shared with the reuse cache and never
    // changed: readers that only look need not copy a screen's whole layout.
    static bool loadSharedFile(const std::string& path, std::shared_ptr<const nlohmann::json>& out,
                               std::string* error = nullptr, const Limits& limits = Limits());
    // The parse of a file that loadSharedFile read before, when the file is still that regular
    // file, unchanged: one status call that does not follow links, so a link put in its place
    // is never taken for it. False (out untouched) for anything else; the caller then finds and
    // loads the file the full way.
    static bool findUnchangedRegularFile(const std::string& path, std::shared_ptr<const nlohmann::json>& out,
                                         const Limits& limits = Limits());
    // Forgets every file read so far: the next load of each reads it again. For a purge, an
    // install, or a store write that may have changed packages.
    static void forgetReadFiles();
    // Package files read from disk so far (a load answered from an unchanged file counts none).
    static std::size_t readFileCount();

    // A pixels-per-millimetre value from package data or a row: 0 ("none") for a value that
    // is not a positive finite number, at most kMaxPixelsPerMillimeter.
    static constexpr float kMaxPixelsPerMillimeter = 10000.0f;
    static float sanitizePixelsPerMillimeter(double value);
    // The same for a text; "" and text that is not a number give 0.
    static float parsePixelsPerMillimeter(const std::string& text);

    // The base resource IDs of a dependency list: a JSON array of strings, or a text holding
    // one (as the store keeps arrays), or a comma-separated text. Entries that are not
    // strings or are empty are dropped; at most kMaxDependencies are kept.
    static constexpr std::size_t kMaxDependencies = 1024;
    static std::vector<std::string> dependencyList(const nlohmann::json& value);
    static std::vector<std::string> dependencyListFromText(const std::string& text);
};
