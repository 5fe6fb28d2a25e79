#pragma once

// The sticker sheet's place in the reward pipeline's hook; the launch installs it once.
namespace StickerSheetSetup {
void install();
}  // namespace StickerSheetSetup
