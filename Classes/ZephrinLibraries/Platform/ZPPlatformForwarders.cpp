// The facade's device, store and set-up operations, forwarded to their managers.

#include "Platform/ZPPlatform.h"

#include "Foundation/Core/Vec3.h"
#include "Foundation/ZPMessages.h"
#include "Platform/ZPDeviceManager.h"
#include "Platform/ZPIAPManager.h"
#include "Platform/ZPProduct.h"
#include "Platform/ZPProductPlatformBase.h"

// ---------------------------------------------------------------------------------------
// Device hardware

void ZPPlatform::vibrate(long)
{
    // The duration isn't passed on, so vibrate(50) and vibrate(2000) make the same call.
    ZPDeviceManager::sharedZPDeviceManager()->vibrateDevice();
}

void ZPPlatform::setFlash(bool on, float level)
{
    ZPDeviceManager::sharedZPDeviceManager()->setFlashTorchOn(on, level);
}

void ZPPlatform::initializeFlash()
{
    ZPDeviceManager::sharedZPDeviceManager()->initializeDeviceFlash();
}

void ZPPlatform::shutdownFlash()
{
    ZPDeviceManager::sharedZPDeviceManager()->shutdownDeviceFlash();
}

void ZPPlatform::initializeAccelerometer()
{
    ZPDeviceManager::sharedZPDeviceManager()->initializeMotionManager();
}

void ZPPlatform::shutdownAccelerometer()
{
    ZPDeviceManager::sharedZPDeviceManager()->shutdownMotionManager();
}

zcore::Vec3 ZPPlatform::getAccelerometerGravity()
{
    return ZPDeviceManager::sharedZPDeviceManager()->getGravityData();
}

zcore::Vec3 ZPPlatform::getAccelerometerAcceleration()
{
    return ZPDeviceManager::sharedZPDeviceManager()->getUserAccelerationData();
}

// ---------------------------------------------------------------------------------------
// Store

bool ZPPlatform::isProductValid(std::string baseKey)
{
    ZPIAPManager* manager = ZPIAPManager::sharedZPIAPManager();
    // The valid products are looked up by the key the manager derives from the base key, so
    // "coins100" itself must not be used for the search.
    return manager->validProducts().count(manager->getIAPProductKeyWithBaseKey(baseKey)) != 0;
}

bool ZPPlatform::canMakePurchases()
{
    return ZPIAPManager::sharedZPIAPManager()->canMakePayments();
}

std::string ZPPlatform::getCostStringForProduct(std::string baseKey)
{
    ZPIAPManager* manager = ZPIAPManager::sharedZPIAPManager();
    const auto found = manager->validProducts().find(manager->getIAPProductKeyWithBaseKey(baseKey));
    // A missing entry raises an alert as well as giving the placeholder; a caller that expects the
    // details to be late can ask isProductValid first, which stays quiet.
    if (found == manager->validProducts().end()) {
        ZPAlertMessage("Attempted to fetch non-existant iAP price");
        return "---";
    }
    // The currency code comes from the product and the locale from the user's settings, so the two
    // needn't belong to the same country.
    return manager->localizedPrice(found->second.price, ZPCurrencyFormatter::currentLocaleName(), false,
                                   found->second.currencyCode);
}

void ZPPlatform::purchaseProduct(std::string baseKey, std::function<void()> success,
                                 std::function<void(std::string)> failure)
{
    // The alert doesn't stop the purchase: an empty callback is still handed on with the other
    // one.
    if (!success || !failure)
        ZPAlertMessage("purchaseProduct needs both a success and a failure callback");
    // Both callbacks are moved from here, so anything that tests or calls them has to come before
    // this line.
    ZPIAPManager::buyItemWithSuffix(baseKey, std::move(success), std::move(failure));
}

void ZPPlatform::restorePurchases()
{
    ZPIAPManager::sharedZPIAPManager()->restoreNonConsumables();
}

void ZPPlatform::manageSubscription()
{
    ZPIAPManager::sharedZPIAPManager()->showManageSubscriptions();
}

// Kept so that shared callers can ask on any platform; the request itself is made in
// OSNotifyAppReady.
void ZPPlatform::refetchProductDetails() {}

// ---------------------------------------------------------------------------------------
// Set-up

void ZPPlatform::OSSpecificSetupAfterLaunchOnce()
{
    // As at launch: a missing hook is reported and the start-up goes on without it.
    if (ZPProductPlatformBase* product = ZPProductPlatformBase::sharedManagerOrReport())
        product->productSpecificSetupAfterLaunchOnce();
}

void ZPPlatform::OSNotifyAppReady()
{
    // Hands over base keys such as "coins100", without the store prefix. As long as a product is
    // missing from validProducts, isProductValid gives false for it and getCostStringForProduct
    // gives "---".
    ZPIAPManager::sharedZPIAPManager()->requestProductsWithIDs(ZPProduct::iAPItems);
}
