// make_row_signing <ZephrinObjectConfig.yaml> <row-signing.json>
// Writes {"suffix": text, "tables": {table: [signed columns, sorted]}} for the configuration's
// signed tables, read by the store's own configuration code, so the game server signs the rows
// it serves by the rule the game checks them with. Written beside the target and renamed.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "ObjectStore/ZPZephrinObjectConfig.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <ZephrinObjectConfig.yaml> <row-signing.json>\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!ZPZephrinObjectConfig::loadFromFile(argv[1], &error)) {
        std::fprintf(stderr, "make_row_signing: %s\n", error.c_str());
        return 1;
    }
    nlohmann::json settings = {{"suffix", ZPZephrinObjectConfig::getSignatureSuffix()},
                               {"tables", nlohmann::json::object()}};
    for (const ZPObjectTableSchema& table : ZPZephrinObjectConfig::getTables())
        if (table.isSigned)
            settings["tables"][table.name] = table.signedColumns;
    const std::string target = argv[2];
    const std::string temporary = target + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << settings.dump(2) << "\n";
        if (!out) {
            std::fprintf(stderr, "make_row_signing: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    std::error_code code;
    std::filesystem::rename(temporary, target, code);
    if (code) {
        std::fprintf(stderr, "make_row_signing: cannot rename to %s: %s\n", target.c_str(), code.message().c_str());
        return 1;
    }
    return 0;
}
