#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "Foundation/ZPRegisteredHook.h"

namespace zcore {
class FileUtils;
}

// How Foundation reaches services that the layers above it provide. Each layer registers its
// hook when the engine library loads; with none registered the caller logs one line and does
// without (an empty path, no record, unknown memory, no file utilities).

// Where files live: the object store's file manager. Also read by the platform facade, which
// sits below the object store.
class ZPFilePathsHook : public ZPRegisteredHook<ZPFilePathsHook> {
public:
    virtual ~ZPFilePathsHook() = default;
    // The path of fileName in the backed-up storage folder.
    virtual std::string backedUpStoragePathForFile(const std::string& fileName) = 0;
    // The path of a bundled resource; empty when the bundle does not hold it.
    virtual std::string bundlePathForFile(const std::string& fileName) = 0;
    // The bundle's folder, absolute, without a trailing separator.
    virtual std::string bundlePath() = 0;
};

// The crash record: the networking layer's crash report helper.
class ZPCrashRecordHook : public ZPRegisteredHook<ZPCrashRecordHook> {
public:
    virtual ~ZPCrashRecordHook() = default;
    // Records a failure named name with its data, for the next crash report.
    virtual void logCrashReportData(const std::string& name, nlohmann::json data) = 0;
};

// The device's memory: the platform facade.
class ZPDeviceMemoryHook : public ZPRegisteredHook<ZPDeviceMemoryHook> {
public:
    virtual ~ZPDeviceMemoryHook() = default;
    // The device's physical memory in whole mebibytes (-1 when the system does not say).
    virtual int availableMemoryMB() = 0;
};

// The file utilities of this system: the host's Linux implementation.
class ZPFileUtilsHook : public ZPRegisteredHook<ZPFileUtilsHook> {
public:
    virtual ~ZPFileUtilsHook() = default;
    // A new, not yet initialised instance; the caller owns it.
    virtual zcore::FileUtils* makeFileUtils() = 0;
};
