#pragma once

#include <string>

class ZPZephrinObjectManager;

// Where the object store's files live: the app bundle, the backed-up storage folder, the
// package storage and preview folders, and the file table ("ZPFileTable") that records the
// files packages brought.
//
// A file's path is always computed from its location code and its flat file name, never
// taken from stored text. Location codes: "S" storage, "D" backed-up storage, "B" bundle.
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
    // The storage folder (not backed up: packages, downloads), "/" and the name; the file
    // is not checked. A name with a ".." component gives "".
    static std::string getStoragePathForFile(std::string fileName);
    // The preview folder (the storage folder), "/" and the name. A ".." component gives "".
    static std::string getPreviewPathForFile(std::string fileName);

    // "" for an empty ID. "type+key+file.ext" (3- or 4-character extension): the registered
    // file. An ID starting with "/": the path itself, only when it lies inside the bundle,
    // storage, backed-up or preview folder. Anything else: the bundle path of the name.
    static std::string getPathForResourceID(std::string resourceID);
    // The file's path when the file table has it for the package (or, failing that, for
    // the type's "Default" package) and the file is on the device; else "".
    static std::string getPathForFile(std::string fileName, std::string packageType, std::string packageKey);
    static std::string getPathForFile(std::string fileName, std::string baseResourceID);

    // "name@ZPnX.png" for "name.png" or "name@ZPmX.png"; other IDs unchanged.
    static std::string addOrChangeResolutionForResourceID(std::string resourceID, int multiplier);
    // Removes the "@ZPnX" tag before ".png"; other IDs unchanged.
    static std::string removeResolutionSpecifyerForResourceID(std::string resourceID);
    // The n of a "@ZPnX" tag before the extension; 0 when the name has none.
    static int getResolutionOfResourceID(const std::string& resourceID);

    // Records a generated file of the package in the file table: the file name is the text
    // after the last "+" of the full name; location "S" (or "D" when backed up). An ID that
    // is not "type+key" gives an alert and records nothing. False when nothing was recorded.
    static bool addFileForBaseResourceID(std::string baseResourceID, bool backedUp, std::string fullName,
                                         ZPZephrinObjectManager* store = nullptr);
    // Records the package's file at the location code ("S", "D" or "B") in the file table;
    // false, recording nothing, when the key would not be a plain file name.
    static bool recordFile(const std::string& packageType, const std::string& packageKey,
                           const std::string& fileName, const std::string& location,
                           ZPZephrinObjectManager* store = nullptr);
    // Deletes the file "type+key+file" from disk and its file-table row; an alert when the
    // name lacks type and key.
    static bool removeFileForFullName(std::string fullName, ZPZephrinObjectManager* store = nullptr);
    // Deletes every file of the package and their file-table rows in one transaction. Note
    // the argument order (key, type). A null store means the shared one.
    static bool removeAllFilesForPackageKey(std::string packageKey, std::string packageType,
                                            ZPZephrinObjectManager* store);

    // True when the file table has a row for the file key with the location code.
    static bool isRecordedAt(const std::string& fileKey, const std::string& location,
                             ZPZephrinObjectManager* store = nullptr);
    // The location code's folder path with the flat name appended; "" for an unknown code
    // or a name that is not a plain file name.
    static std::string pathForLocation(const std::string& location, const std::string& fileName);
    // True for a plain file name: not empty, at most 255 bytes, no "/", "\\" or NUL, and
    // not "." or "..".
    static bool isPlainFileName(const std::string& fileName);
    // The file-table key of a package's file: type + "+" + key + "+" + file.
    static std::string fileKeyFor(const std::string& packageType, const std::string& packageKey,
                                  const std::string& fileName);

private:
    // getPathForFile's lookup in the file table, without the answers of an open status scope.
    static std::string findPathForFile(ZPZephrinObjectManager* store, const std::string& fileName,
                                       const std::string& packageType, const std::string& packageKey);
};
