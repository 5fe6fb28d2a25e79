// make_empty_db <ZephrinObjectConfig.yaml> <empty.db>
// Writes the template store for the configuration. The output is written beside the target
// and renamed, so an interrupted build never leaves a half-written template.
#include <cstdio>
#include <filesystem>
#include <string>

#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <ZephrinObjectConfig.yaml> <empty.db>\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!ZPZephrinObjectConfig::loadFromFile(argv[1], &error)) {
        std::fprintf(stderr, "make_empty_db: %s\n", error.c_str());
        return 1;
    }
    const std::string target = argv[2];
    const std::string temporary = target + ".tmp";
    if (!ZPZephrinObjectManager::writeEmptyDatabase(temporary, &error)) {
        std::fprintf(stderr, "make_empty_db: cannot write %s: %s\n", temporary.c_str(), error.c_str());
        return 1;
    }
    std::error_code code;
    std::filesystem::rename(temporary, target, code);
    if (code) {
        std::fprintf(stderr, "make_empty_db: cannot rename to %s: %s\n", target.c_str(), code.message().c_str());
        return 1;
    }
    return 0;
}
