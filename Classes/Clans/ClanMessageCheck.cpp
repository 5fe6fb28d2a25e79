/*
 * Puts the text through the platform's profanity filter and turns a hit into a refusal, so a
 * caller stops on true and shows nothing itself.
 */
#include "Clans/ClanMessageCheck.h"

#include "Platform/ZPProfanityFilter.h"
#include "Screens/ZPEasyPopupScreen.h"

bool ClanMessageCheck::refusedForProfanity(const std::string& message)
{
    if (!ZPProfanityFilter::checkForProfanity(message))
        return false;
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "PROFANITY DETECTED",
        "Use of profanity can result in penalties. Changing profanity to get around the filter can result "
        "in a permanent ban. Revise your message.",
        {"OK"}, [](int) {});
    return true;
}
