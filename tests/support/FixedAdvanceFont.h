#pragma once

// A font whose every printable ASCII character advances the same distance, for tests that
// measure text (ellipsis, wrapping, alignment) in round numbers. It has glyph tables only, no
// texture: it measures but draws nothing. Written into the test's own bundle as the font
// package's "FontData.json" and recorded in the store's file table.

#include <string>

#include "ObjectStoreFixture.h"

namespace zptest {

// At font height 180 one unit of advance is one world unit, so "abc" at height 180 measures
// 3 × advance.
std::string fixedAdvanceFontData(int advance);

// A bundle with the app's store configuration (which has the "ZPFont" table); make it before
// the store is first used.
ObjectStoreFixture makeFixedFontBundle();

// Records "ZPFont+<name>+FontData.json" with fixedAdvanceFontData(advance) in the bundle.
void addFixedAdvanceFont(const ObjectStoreFixture& bundle, const std::string& name, int advance);

}  // namespace zptest
