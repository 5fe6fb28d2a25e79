/*
 * Opens the store sheet in two steps: a selection starts loading the product, and the host's
 * callback then shows the sheet or logs the error. Both closing paths dismiss through the host.
 */
#include "AppsVC.h"

#include <string>

#include "StoreContainerVC.h"

namespace {
// The store identifier of the promoted app.
constexpr const char* kPromotedAppStoreIdentifier = "1234567890";
}

void AppsVC::KalomarHDSelected()
{
    vc = std::make_shared<StoreContainerVC>(api);
    const ExtensionStoreParameter parameters[] = {
        {"SKStoreProductParameterITunesItemIdentifier", kPromotedAppStoreIdentifier},
        {"SKStoreProductParameterAffiliateToken", "4Rq8Kw"},
        {"SKStoreProductParameterCampaignToken", "KalovexStickers"},
    };
    // Passes this as the callback's context, so the page must stay alive until storeLoaded has
    // run.
    api->storeSheetLoad(api->host, parameters, 3, &AppsVC::storeLoaded, this);
}

void AppsVC::storeLoaded(void* context, const char* error, const char* userInfoJSON)
{
    AppsVC* self = static_cast<AppsVC*>(context);
    const ExtensionHostAPI* api = self->api;
    // A null error means success. A null userInfoJSON is logged as an empty object, since a null
    // pointer cannot be appended to a string.
    if (error) {
        const std::string line = std::string("Error ") + error + " with User Info " +
                                 (userInfoJSON ? userInfoJSON : "{}") + ".";
        api->log(api->host, line.c_str());
        return;
    }
    api->present(api->host, "AppsVC", "StoreContainerVC", 1);
}

void AppsVC::productViewControllerDidFinish()
{
    api->dismiss(api->host, "AppsVC", 1);
}

void AppsVC::doneSelected()
{
    api->dismiss(api->host, "AppsVC", 1);
}
