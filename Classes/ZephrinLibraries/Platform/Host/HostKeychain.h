#pragma once

// The keychain on this host: a private file, or memory for tests.

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Host/HostPaths.h"
#include "Platform/Host/HostServices.h"

namespace zhost {

// Items live in FOLDER/items.json as {service: {key: base64(value)}}. The file is 0600 in
// a 0700 folder, both owned by this user; a file or folder that others can reach, or that
// belongs to someone else, is neither read nor written, and that is reported. Every write
// makes a whole new file beside the old one, syncs it and renames it over, under an
// exclusive flock on the folder, so a crash leaves either the old or the new items. The file
// before the latest write stays as items.json.bak (after an erase, the new file does), and
// stands in for a damaged or missing items.json.
// Values never appear in a report.
class HostKeychain final : public IKeychain {
public:
    static constexpr const char* kFileName = "items.json";

    // An empty folder means HostPaths::keychain(), looked up at first use.
    explicit HostKeychain(std::string folder = {}, std::string service = kDefaultService);

    std::optional<std::string> get(const std::string& key) override;
    bool set(const std::string& key, const std::string& bytes) override;
    bool erase(const std::string& key) override;

    // The folder and the items file this keychain uses.
    std::string folder();
    std::string filePath();

    // The service of the app's own items.
    static constexpr const char* kDefaultService = HostPaths::kBundleIdentifier;

private:
    class Session;

    const std::string& resolvedFolder();
    // Applies `change` to this service's items and writes the file; false when not stored.
    // `forget`: the previous copy must not keep what the change removes.
    template <typename Change>
    bool update(const char* action, bool forget, Change&& change);

    std::mutex mutex_;
    std::string folder_;
    const std::string service_;
};

// Items in memory only.
class MemoryKeychain final : public IKeychain {
public:
    std::optional<std::string> get(const std::string& key) override;
    bool set(const std::string& key, const std::string& bytes) override;
    bool erase(const std::string& key) override;

private:
    std::mutex mutex_;
    std::map<std::string, std::string> items_;
};

}  // namespace zhost
