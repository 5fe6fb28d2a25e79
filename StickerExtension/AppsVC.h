#pragma once

#include <memory>

#include "ExtensionHostAPI.h"

class StoreContainerVC;

// The "More" page: a promotion of another app of ours through the store sheet, and Done.
class AppsVC {
public:
    explicit AppsVC(const ExtensionHostAPI* api) : api(api) {}

    // Loads the promoted app's product page and shows it; a failed load only logs.
    void KalomarHDSelected();
    // The store sheet was closed by the user.
    void productViewControllerDidFinish();
    void doneSelected();

    std::shared_ptr<StoreContainerVC> vc;

private:
    static void storeLoaded(void* context, const char* error, const char* userInfoJSON);
    const ExtensionHostAPI* api;
};
