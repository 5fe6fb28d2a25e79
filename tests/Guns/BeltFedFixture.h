#pragma once

// The belt-fed fixture gun of tests/fixtures/gun-packages ("KaloGun+TestBelt") and its link map
// package ("KaloShell+TestBeltLinks"), both drawing from the fixture sprite sheet: copied into a
// bundle's package folder before the start-up scan installs them.

#include <filesystem>
#include <string>

#include "TestPaths.h"

namespace zptest::guns {

inline void copyBeltFedFixture(const std::string& packageDir)
{
    namespace fs = std::filesystem;
    const fs::path packages(packageDir);
    const fs::path fixture = fs::path(zptest::fixturesDir()) / "gun-packages";
    const fs::path sprites = fs::path(zptest::fixturesDir()) / "sprites";
    for (const std::string base : {"KaloGun+TestBelt", "KaloShell+TestBeltLinks"}) {
        for (const char* part : {"+Data.yaml", "+Package.yaml"})
            fs::copy_file(fixture / (base + part), packages / (base + part), fs::copy_options::overwrite_existing);
        fs::copy_file(sprites / "sheet.json", packages / (base + "+SpriteMap.json"),
                      fs::copy_options::overwrite_existing);
        fs::copy_file(sprites / "sheet@ZP1X.png", packages / (base + "+SpriteMap@ZP1X.png"),
                      fs::copy_options::overwrite_existing);
    }
}

}  // namespace zptest::guns
