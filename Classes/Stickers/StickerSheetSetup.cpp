/*
 * Adapts the sticker sheet screen to the reward pipeline's hook: one registered object passes each
 * call on to StickerSheetScreen and drops the JSON and reason text, which the hook's plain
 * callbacks don't take.
 */
#include "Stickers/StickerSheetSetup.h"

#include <memory>
#include <utility>

#include "Cards/KaloRewardSeams.h"
#include "Stickers/StickerSheetScreen.h"

namespace sticker_sheet_setup_detail {

class StickerSheetForRewards : public KaloStickerSheetHook {
public:
    bool isBusy() override { return StickerSheetScreen::screen()->isBusy(); }
    void loadSheet(const std::string& sheetKey, bool flag, std::function<void()> onSuccess,
                   std::function<void()> onFailure) override
    {
        StickerSheetScreen::loadSheet(
            sheetKey, flag,
            [done = std::move(onSuccess)](const nlohmann::json&) {
                // Calling an empty std::function throws std::bad_function_call, so a caller that
                // wants no callback can pass none.
                if (done)
                    done();
            },
            [failed = std::move(onFailure)](const nlohmann::json&, const std::string&) {
                if (failed)
                    failed();
            });
    }
    void showSheetWithNewStickers(const std::string& sheetKey, const std::vector<std::string>& stickers) override
    {
        StickerSheetScreen::showStickerSheetScreenWithNewStickers(sheetKey, stickers);
    }
    void setDelegate(std::weak_ptr<StickerSheetScreenDelegate> delegate) override
    {
        // The screen stores a weak reference, so the delegate must be kept alive elsewhere.
        StickerSheetScreen::screen()->delegate = std::move(delegate);
    }
};

}  // namespace sticker_sheet_setup_detail

void StickerSheetSetup::install()
{
    KaloStickerSheetHook::registerHook(std::make_shared<sticker_sheet_setup_detail::StickerSheetForRewards>());
}
