#pragma once

#include <string>

// Where the object store's files live: the app bundle, the backed-up storage folder, and
// (with the object store) the package storage and preview folders and the file table.
class ZPFileManager {
public:
    // The bundle's resource folder without a trailing separator; read once per process.
    static std::string getBundlePath();
    // The bundle folder, "/" and the name when the file is a resource of the bundle, else "".
    static std::string getBundlePathForFile(std::string fileName);
    // The backed-up storage folder, "/" and the name; the file itself is not checked. The
    // folder is read once per process and made when missing. A name with a ".." component
    // gives "", so nothing is read or written outside the folder.
    static std::string getBackedUpStoragePathForFile(std::string fileName);
};
