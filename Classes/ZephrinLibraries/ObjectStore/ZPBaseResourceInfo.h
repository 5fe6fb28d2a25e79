#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "ObjectStore/ZPRow.h"

// The identity of a resource package: "type+name", optionally followed by "+" and a third
// part. A numeric third part is the ID's own pixels per millimetre; any other third part is
// a cluster name. The package's row is read from the object store on first use.
class ZPBaseResourceInfo {
public:
    // The empty identity.
    ZPBaseResourceInfo();
    // An ID that is not "type+name" or "type+name+third" with non-empty parts is reported
    // and gives the empty identity, which never exists.
    explicit ZPBaseResourceInfo(std::string resourceID);

    // The largest resolution multiplier this engine ever asks for.
    static constexpr int kMaxResolutionMultiplier = 16;

    // "type+name"; "" for the empty identity.
    std::string getBaseResourceID() const;
    std::string getPackageType() const;
    std::string getPackageName() const;
    // The third part when it is not a number; "" otherwise.
    std::string getClusterName() const;
    // False for the empty identity and for a poorly formatted ID.
    bool isValid() const;

    // Whether the store has the package's row (read once).
    bool doesExist() const;
    // The package's row (read once); the "no row" value when there is none.
    ZPRow getPackage() const;
    // The same row without a copy (read once, never changed; kept until reloadPackage).
    std::shared_ptr<const ZPRow> getSharedPackage() const;
    // Forgets the row read, so the next call reads the store again (after an installation
    // or removal changed it).
    void reloadPackage();

    // The package's "Data.yaml" as JSON, read through the file table each call. An empty
    // object, with a log line, when the file is missing or refused.
    nlohmann::json getRawPackageData() const;
    // The same document without a copy, shared and never changed.
    std::shared_ptr<const nlohmann::json> getSharedPackageData() const;

    // The ID's own value when it is not 0, else the row's "pixelsPerMillimeter" (read once),
    // else 0. Values that are not positive numbers count as 0; huge ones are clamped.
    float getPixelsPerMillimeter() const;

    // baseID + "+" + name
    std::string getClusterIDStringForCluster(std::string clusterName) const;

    // The smallest power of two at or above screenPPM / (resourcePPM x 1.1), with the
    // device's memory downscale, capped at the device maximum and never above 16. A density
    // that is not a positive finite number gives 1.
    static int getResourceResolutionMultiplierForScreenPPM(float screenPPM, float resourcePPM);

    // The installed resolution to use on a screen of this density: the needed multiplier and
    // each half of it down to 1, then the device maximum and each half of it while above the
    // needed one; the first installed one wins (each one passed over is logged). -1, after
    // an alert, when none is installed.
    int getBestDownloadedResolutionForScreenPPM(float screenPPM) const;

    // The row's "installedResolutions": a bit mask of the installed multipliers (1, 2, 4, 8,
    // 16); 0 when absent or not a number.
    unsigned getInstalledResolutionMask() const;
    static unsigned resolutionMaskFromText(const std::string& text);

private:
    const ZPRow& row() const;

    std::string type_;
    std::string name_;
    std::string cluster_;
    float idPixelsPerMillimeter_ = 0.0f;
    bool valid_ = false;

    mutable std::shared_ptr<const ZPRow> row_;
    mutable std::optional<float> rowPixelsPerMillimeter_;
};
