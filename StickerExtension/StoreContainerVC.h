#pragma once

#include "ExtensionHostAPI.h"

// The system store sheet, kept 86 points below the top of its container on every layout pass.
class StoreContainerVC {
public:
    explicit StoreContainerVC(const ExtensionHostAPI* api) : api(api) {}
    void viewWillLayoutSubviews();

private:
    const ExtensionHostAPI* api;
};
