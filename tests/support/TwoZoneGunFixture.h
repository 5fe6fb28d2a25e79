#pragma once
// A gun with two skin zones for the full-screen picking tests and benches: the fixture gun of
// tests/fixtures/item-packages (8 x 8 mm, drawn from the fixture sprite sheet) with its red dot
// on the top rail. The gun's sprites are zone 1 and the red dot's zone 2 of its skin-info map
// (the zone number in blue, as the skinners read it), written as "-SkinInfo" sheets beside the
// colour sheets. The full-screen preview asks for the sheets at up to eight times their density, so
// those are written too, the 1X sheet scaled up pixel for pixel.
#include <memory>
#include <string>

class ZPItem;

namespace zptest {

// The item: {"T": "KaloGun", "K": "TestGun", "A": {"TopRail": [red dot]}}.
extern const char* const kTwoZoneGunItem;
std::shared_ptr<ZPItem> twoZoneGun();

// A sticker package for it: "KaloSticker+Dot", an opaque yellow square of 24 mm.
extern const char* const kTwoZoneGunSticker;

// Writes the gun's, the red dot's and the sticker's packages and sheets into packagesDir (the bundle's
// "Packages" folder) before the store's start-up scan. "" or what went wrong.
std::string addTwoZoneGunPackages(const std::string& packagesDir);

}  // namespace zptest
