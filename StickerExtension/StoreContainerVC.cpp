/*
 * Pins the sheet's origin at (0, 86), keeping the host's reported size.
 */
#include "StoreContainerVC.h"

void StoreContainerVC::viewWillLayoutSubviews()
{
    ExtensionRect frame = api->viewFrame(api->host, "StoreContainerVC");
    frame.x = 0;
    frame.y = 86;
    api->setViewFrame(api->host, "StoreContainerVC", frame, 1);
}
