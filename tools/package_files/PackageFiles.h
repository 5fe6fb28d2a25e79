#pragma once
// File writing shared by the build-time tools that draw bundled packages.

#include <filesystem>
#include <string>
#include <vector>

namespace zptool {

// Writes the file beside its target and renames it, so a failed build leaves no half file.
bool writeFile(const std::filesystem::path& path, const std::string& bytes);

// Encodes width x height RGBA pixels, top row first, as a PNG into out.
bool encodePNG(const std::vector<unsigned char>& rgba, int width, int height, std::string& out);

} // namespace zptool
