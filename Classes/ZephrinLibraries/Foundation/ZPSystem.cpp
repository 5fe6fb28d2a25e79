#include "Foundation/ZPSystem.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <vector>

#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Foundation/ZPServiceHooks.h"

namespace zp_system_detail {
// The device's memory in mebibytes as the platform reads it; -1 (unknown) without a platform.
int availableMemoryMB()
{
    if (const std::shared_ptr<ZPDeviceMemoryHook> memory = ZPDeviceMemoryHook::registeredHook())
        return memory->availableMemoryMB();
    ZPLogMessage("ZPSystem: no device memory reading is registered; the memory counts as unknown");
    return -1;
}
} // namespace zp_system_detail

namespace {
float ScreenMP = 0.0f;
float memory_to_screen_factor = 0.0f;
unsigned MaxResolution = 0;
int cur_major = -1;
int cur_minor = -1;

// Past this the multiplier would leave the unsigned 32-bit range; a bogus density from
// package data must not make the search run for ever.
constexpr unsigned kLargestMultiplier = 1u << 31;

// The application's short version string. Stands in for the application object's
// version until that exists; the build defines it.
std::string applicationVersionString()
{
#ifdef ZP_APP_VERSION
    return ZP_APP_VERSION;
#else
    return "";
#endif
}

// A decimal integer at the start of the text (leading blanks and a sign allowed, trailing
// characters ignored). False when the text does not start with a number or it is out of range.
bool leadingInteger(const std::string& text, int& value)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long magnitude = 0;
    std::size_t digits = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++digits) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    if (digits == 0)
        return false;
    long long signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT_MAX || signedValue < INT_MIN)
        return false;
    value = static_cast<int>(signedValue);
    return true;
}

void readVersionOnce()
{
    if (cur_major != -1 && cur_minor != -1)
        return;
    ZPSystem::VersionNumbers numbers = ZPSystem::versionNumbersFromString(applicationVersionString());
    cur_major = numbers.major;
    cur_minor = numbers.minor;
}
}  // namespace

ZPSystem::VersionNumbers ZPSystem::versionNumbersFromString(const std::string& version)
{
    std::vector<std::string> pieces = ZPString::splitString(version, '.');
    VersionNumbers numbers;
    bool valid = pieces.size() == 2;
    if (pieces.size() >= 1 && !leadingInteger(pieces[0], numbers.major)) {
        numbers.major = 0;
        valid = false;
    }
    if (pieces.size() >= 2 && !leadingInteger(pieces[1], numbers.minor)) {
        numbers.minor = 0;
        valid = false;
    }
    if (!valid)
        ZPAlertMessage("Invalid Version String!");
    return numbers;
}

int ZPSystem::getMajorVersion()
{
    readVersionOnce();
    return cur_major;
}

int ZPSystem::getMinorVersion()
{
    readVersionOnce();
    return cur_minor;
}

std::string ZPSystem::addResolutionToResourceID(std::string resourceID, int multiplier)
{
    // The name must end with a point and exactly three characters, none of them (nor any
    // other character of the name) a line break.
    const std::size_t size = resourceID.size();
    bool hasExtension = size >= 4 && resourceID[size - 4] == '.'
        && resourceID.find_first_of("\r\n") == std::string::npos;
    if (!hasExtension) {
        ZPAlertMessage("Illegal string passed in to append resolution to " + resourceID);
        return resourceID;
    }
    std::string result = resourceID.substr(0, size - 4);
    result += "@ZP";
    result += std::to_string(multiplier);
    result += "X";
    result += resourceID.substr(size - 4);
    if (result.size() > 299)
        result.resize(299);
    return result;
}

void ZPSystem::setScreenMegaPixels(float megaPixels)
{
    ScreenMP = megaPixels;
}

float ZPSystem::getMemoryToScreenDownscaleFactor()
{
    if (memory_to_screen_factor == 0.0f) {
        float memoryMB = static_cast<float>(zp_system_detail::availableMemoryMB());
        float factor = 1.0f / ((memoryMB / 1024.0f) / ScreenMP);
        // Unknown memory (or no screen size) must not turn into an infinite or NaN factor.
        if (!(factor >= 1.0f) || !std::isfinite(factor))
            factor = 1.0f;
        memory_to_screen_factor = factor;
    }
    return memory_to_screen_factor;
}

unsigned ZPSystem::getMaximumResoltuionMultiplierForDevice()
{
    if (MaxResolution == 0)
        MaxResolution = zp_system_detail::availableMemoryMB() < 600 ? 4u : 8u;
    return MaxResolution;
}

unsigned ZPSystem::getResourceResolutionMultiplierForScreenPPM(float screenPPM, float resourcePPM,
                                                               bool capToDevice)
{
    float factor = getMemoryToScreenDownscaleFactor();
    if (screenPPM == 0.0f || resourcePPM == 0.0f || std::isinf(screenPPM)) {
        ZPAlertMessage("WARNING, you passed in " + std::to_string(screenPPM) + " and "
                       + std::to_string(resourcePPM) + " for ScreenPPM and resourcePPM");
        return 1;
    }
    float ratio = screenPPM / (resourcePPM * 1.1f * factor);
    unsigned multiplier = 1;
    // A NaN ratio fails every comparison and keeps 1.
    while (static_cast<float>(multiplier) < ratio && multiplier < kLargestMultiplier)
        multiplier *= 2;
    if (capToDevice && multiplier > getMaximumResoltuionMultiplierForDevice())
        return getMaximumResoltuionMultiplierForDevice();
    return multiplier;
}

void ZPSystem::resetDeviceValuesForTesting()
{
    ScreenMP = 0.0f;
    memory_to_screen_factor = 0.0f;
    MaxResolution = 0;
}
