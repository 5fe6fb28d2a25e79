#pragma once
// File writing shared by the build-time tools that draw bundled packages and make their sounds.

#include <filesystem>
#include <string>
#include <vector>

namespace zptool {

// Writes the file beside its target and renames it, so a failed build leaves no half file.
bool writeFile(const std::filesystem::path& path, const std::string& bytes);

// Encodes width x height RGBA pixels, top row first, as a PNG into out.
bool encodePNG(const std::vector<unsigned char>& rgba, int width, int height, std::string& out);

// Writes the samples (-1 to 1) as a 16-bit mono WAV file at the rate, beside its target first.
bool writeMonoWave(const std::filesystem::path& path, const std::vector<float>& samples, int rate);

} // namespace zptool
