#pragma once

#include <string>

#include "TestFiles.h"

class ZPZephrinObjectManager;

namespace zptest {

// A bundle folder for object-store tests: <process home>/Bundle holding a store
// configuration, with KALOVEX_BUNDLE pointing at it and the loaded configuration forgotten.
// The file manager reads the bundle folder once per process, so set this up before the
// store or the file manager is first used; every test runs in its own process.
class ObjectStoreFixture {
public:
    // The configuration file "objectstore/ZephrinObjectConfig.yaml" of tests/fixtures.
    ObjectStoreFixture();
    // A configuration given as YAML text.
    static ObjectStoreFixture withConfigText(const std::string& yaml);

    const std::string& bundleDir() const { return bundle_; }
    // Writes a file into the bundle, making its folders; returns its path.
    std::string addBundleFile(const std::string& relative, const std::string& content) const;
    // The storage (no-backup) folder, where the store keeps "db/primary.db".
    static std::string storageDir();
    // The shared store, opened on first use.
    static ZPZephrinObjectManager* store();

private:
    explicit ObjectStoreFixture(const std::string& yaml, bool);
    std::string bundle_;
};

}  // namespace zptest
