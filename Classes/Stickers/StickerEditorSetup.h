#pragma once

// The sticker editor in the customise hub's editor-3 slot; the launch installs it once.
namespace StickerEditorSetup {
void install();
}  // namespace StickerEditorSetup
