#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

// Small JSON stores kept as "<key>-SecureDict.json" in the backed-up storage folder, each
// file carrying a checksum so that damage or hand edits make it load as an empty object.
// Keys become file names: a key holding "/", ".." or a zero byte is refused and reported.
class ZPSecureDictionary {
public:
    ZPSecureDictionary() = delete;

    // Replaces the key's file as a whole: the old file stays until the new one is complete.
    // Throws std::runtime_error ("unable to open file", "unable to write file") when it
    // cannot be written (a refused key is "unable to open file"), or the JSON library's error
    // for text that is not valid UTF-8.
    static void SaveSecureDictionaryWithKey(std::string key, const nlohmann::json& value);
    // The saved value; an empty object when there is none or the file fails its checks.
    static nlohmann::json LoadSecureDictionaryWithKey(std::string key);
    // True when the key had a file and it was removed.
    static bool DeleteSecureDictionaryWithKey(std::string key);
};

// The text layer under ZPSecureDictionary: saves the text with its checksum under the key
// (same errors as SaveSecureDictionaryWithKey).
void SaveSecureString(std::string data, std::string key);
// The verified text of a checksummed file. Throws std::runtime_error ("Unable to open file
// <path>", "Bad Hash Checksum") or the JSON library's error for a file of the wrong form.
std::string LoadSecureStringFromPath(std::string path);
