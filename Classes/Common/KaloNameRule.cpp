/*
 * Tests length, then characters, then profanity, and returns at the first failure, so the filter
 * sees only names of 3 to 20 ASCII letters, digits and spaces.
 */
#include "Common/KaloNameRule.h"

#include "Platform/ZPProfanityFilter.h"

std::string validateName(std::string name)
{
    if (name.size() < 3)
        return "Names must be at least 3 characters long. ";
    if (name.size() > 20)
        return "Names cannot be longer than 20 characters. ";
    for (const char c : name) {
        // Plain ASCII ranges: an accented letter in UTF-8 fails on its first byte.
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ';
        if (!allowed)
            return "Names can only contain numbers, letters and spaces. ";
    }
    if (ZPProfanityFilter::checkForProfanity(name))
        return "WARNING: Anything deemed offensive to a user may result in a permenant ban. Please choose a different "
               "name";
    return "";
}
