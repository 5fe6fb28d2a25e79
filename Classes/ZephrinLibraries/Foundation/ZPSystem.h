#pragma once

#include <string>

// The application's version numbers and the choice of an image resource's resolution
// variant ("name@ZP<n>X.ext") for this device.
class ZPSystem {
public:
    // The two numbers of the application's version, read once (0 for a missing or
    // non-numeric part).
    static int getMajorVersion();
    static int getMinorVersion();

    struct VersionNumbers {
        int major = 0;
        int minor = 0;
    };
    // The first two numbers of a version text such as "4.12". A text that is not exactly
    // two numbers is reported through ZPAlertMessage; its missing or non-numeric parts
    // count as 0 and the first two parts are still used, so "3.7.1" gives 3 and 7.
    static VersionNumbers versionNumbersFromString(const std::string& version);

    // Inserts "@ZP<n>X" before the name's three-letter extension; a name without one is
    // returned unchanged.
    static std::string addResolutionToResourceID(std::string resourceID, int multiplier);

    // Set once at launch: the view's pixel count divided by one million.
    static void setScreenMegaPixels(float megaPixels);
    // Screen megapixels per gibibyte of memory, never below 1; fixed at the first call.
    static float getMemoryToScreenDownscaleFactor();
    // 4 on devices with less than 600 MiB of memory, otherwise 8; fixed at the first call.
    static unsigned getMaximumResoltuionMultiplierForDevice();
    // The power-of-two multiplier that brings a resource of the given density up to the
    // screen's; capToDevice limits it to the device maximum.
    static unsigned getResourceResolutionMultiplierForScreenPPM(float screenPPM, float resourcePPM,
                                                                bool capToDevice);

    // Forgets the screen size and the device values so a test can set up another device.
    static void resetDeviceValuesForTesting();
};
