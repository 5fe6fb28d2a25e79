/*
 * Turns a content folder into one JSON document by parsing each file whole and folding it into a
 * result that starts as an empty object. The main file goes in first and the area files follow in
 * sorted order, so row order and the file named in a clash do not depend on how the file system
 * lists the folder. A missing, broken or clashing file ends the load with an exception, so the
 * caller gets a full merge or nothing.
 */
#include "GameContent.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

// Reading and merging a content folder's files, apart from the rest of the content: the parser
// and the merge make a heavy unit of their own.
namespace zpgameserver {

using nlohmann::json;

namespace game_content_folder_detail {

json readDocument(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("game server: cannot read " + path.string());
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, broken text parses to a discarded value, which is not an object, so the
    // check below catches syntax errors as well as a file holding, say, [1].
    json document = json::parse(text.str(), nullptr, false);
    if (!document.is_object())
        throw std::runtime_error("game server: " + path.string() + " is not a JSON object");
    return document;
}

// A key that is not a string is compared by its JSON text, so the keys 7 and "7" count as the same
// row.
std::string keyText(const json& row)
{
    auto key = row.find("key");
    if (key == row.end())
        return std::string();
    return key->is_string() ? key->get<std::string>() : key->dump();
}

}  // namespace game_content_folder_detail

using namespace game_content_folder_detail;

// Works in place: a throw leaves the members merged so far in `merged`, so drop that document
// after a failure.
void GameContent::mergeInto(json& merged, const json& part, const std::string& source)
{
    if (!merged.is_object())
        merged = json::object();
    for (auto member = part.begin(); member != part.end(); ++member) {
        const std::string& name = member.key();
        if (name == "tables") {
            if (!member->is_object())
                throw std::runtime_error("game server: \"tables\" of " + source + " is not an object");
            json& tables = merged["tables"];
            if (!tables.is_object())
                tables = json::object();
            for (auto table = member->begin(); table != member->end(); ++table) {
                if (!table->is_array())
                    throw std::runtime_error("game server: table " + table.key() + " of " + source + " is not an array");
                json& rows = tables[table.key()];
                if (!rows.is_array())
                    rows = json::array();
                // Seeded with the rows of earlier files and grown with this file's, so it finds a
                // repeat across files and within one. Rows without a "key" are appended unchecked.
                std::set<std::string> keys;
                for (const json& row : rows)
                    if (row.is_object() && row.contains("key"))
                        keys.insert(keyText(row));
                for (const json& row : *table) {
                    if (row.is_object() && row.contains("key") && !keys.insert(keyText(row)).second)
                        throw std::runtime_error("game server: " + source + " repeats the row " + keyText(row) +
                                                 " of table " + table.key());
                    rows.push_back(row);
                }
            }
        } else if (member->is_object()) {
            json& target = merged[name];
            if (target.is_null())
                target = json::object();
            if (!target.is_object())
                throw std::runtime_error("game server: " + source + " gives \"" + name + "\" again");
            // Joins one level only: two files giving "prices/a" clash even when both values are
            // objects.
            for (auto inner = member->begin(); inner != member->end(); ++inner) {
                if (target.contains(inner.key()))
                    throw std::runtime_error("game server: " + source + " gives \"" + name + "/" + inner.key() +
                                             "\" again");
                target[inner.key()] = *inner;
            }
        } else {
            if (merged.contains(name))
                throw std::runtime_error("game server: " + source + " gives \"" + name + "\" again");
            merged[name] = *member;
        }
    }
}

json GameContent::loadFolder(const std::string& folder)
{
    namespace fs = std::filesystem;
    json merged = json::object();
    mergeInto(merged, readDocument(fs::path(folder) / kMainFile), kMainFile);
    std::vector<std::string> areas;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // The main file is already merged, and a second pass would clash with its own rows.
        if (name != kMainFile && entry.path().extension() == ".json" && name[0] != '.' && entry.is_regular_file())
            areas.push_back(name);
    }
    if (error)
        throw std::runtime_error("game server: cannot list " + folder + ": " + error.message());
    std::sort(areas.begin(), areas.end());
    for (const std::string& area : areas)
        mergeInto(merged, readDocument(fs::path(folder) / area), area);
    return merged;
}

}  // namespace zpgameserver
