#pragma once

#include <string>

#include "Foundation/Core/FileUtils.h"

namespace zcore {

// The file utilities of this host. Relative names are resources of the bundle folder
// (zhost::HostPaths::bundle(), fixed when the object is made); absolute names are files of
// the file system. The writable path is the Documents folder of the app's home.
class FileUtilsLinux : public FileUtils {
public:
    FileUtilsLinux();
    ~FileUtilsLinux() override;

    using FileUtils::createDirectory;
    using FileUtils::removeDirectory;

    // The stored writable path, else HOME/Documents/ (made when missing). Computed per call.
    std::string getWritablePath() const override;

    // XML and binary property lists. Anything unreadable, or a root of the other kind,
    // gives an empty result.
    ValueMap getValueMapFromFile(const std::string& filename) override;
    ValueMap getValueMapFromData(const char* filedata, int filesize) override;
    ValueVector getValueVectorFromFile(const std::string& filename) override;

    // Missing parents are made too, each new folder private to the user (0700).
    bool createDirectory(const std::string& dirPath) override;
    // Depth first without following links; the first entry that cannot be removed is
    // logged and ends the walk (false).
    bool removeDirectory(const std::string& dirPath) override;

    void valueMapCompact(ValueMap& valueMap) override;
    void valueVectorCompact(ValueVector& valueVector) override;

    // Points relative names at another resources folder (nothing in the engine does).
    void setBundle(const std::string& bundleFolder);
    const std::string& getBundle() const { return bundleHolder; }

protected:
    bool isFileExistInternal(const std::string& filePath) const override;
    // Relative directories are folders of the bundle; a name that would climb out of the
    // bundle is not found.
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) const override;

private:
    std::string bundleHolder;  // absolute, without a trailing "/"
};

}  // namespace zcore
