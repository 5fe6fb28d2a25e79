#pragma once

// The sticker sheet's places in the reward pipeline's hook and the test-case runner's links;
// the launch installs them once.
namespace StickerSheetSetup {
void install();
}  // namespace StickerSheetSetup
