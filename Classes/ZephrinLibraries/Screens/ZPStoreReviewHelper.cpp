/*
 * Counts review occasions in the environment store and, on the fifth, opens a chain of popups in
 * which each answer handler starts the next step. YES leads to the review screen, while NO leads
 * to a second question offering support or feedback. The count is cleared when the stored minor
 * version differs from the running one, a comparison made once per run and guarded by an atomic
 * flag.
 */
#include "Screens/ZPStoreReviewHelper.h"

#include <atomic>

#include <nlohmann/json.hpp>

#include "Foundation/ZPMessages.h"
#include "Foundation/ZPSystem.h"
#include "Networking/ZPHTTPSessionManager.h"
#include "Networking/ZPIdentityManager.h"
#include "Platform/Application.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPPlatform.h"
#include "Platform/ZPProductManager.h"
#include "Screens/ZPAskForAppReviewScreen.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPInputScreen.h"

namespace store_review_detail {
std::atomic<bool> versionChecked{false};

// A stored counter as an int, or the fallback when it is not a number.
int storedCount(const char* key, int fallback)
{
    const nlohmann::json value = ZPEnvironmentManager::sharedManager()->getDataForKey(key);
    // Floats are tested first because is_number also accepts them; a stored 3.7 becomes 3.
    if (value.is_number_float())
        return static_cast<int>(value.get<double>());
    if (value.is_number())
        return static_cast<int>(value.get<long long>());
    return fallback;
}

// Saves the environment straight after setting the value, so the count does not depend on a later
// save.
void storeCount(const char* key, int value)
{
    ZPEnvironmentManager* environment = ZPEnvironmentManager::sharedManager();
    environment->setData(value, key, ZPEnvironmentManagerDataLevel::Persistent);
    environment->saveEnvironment();
}

// A missing or non-string setting reads as empty, which callers treat as not configured.
std::string settingText(const char* key)
{
    const nlohmann::json value = ZPEnvironmentManager::sharedManager()->getDataForKey(key);
    return value.is_string() ? value.get<std::string>() : std::string();
}
}  // namespace store_review_detail

void ZPStoreReviewHelper::showReviewIfNeeded()
{
    using namespace store_review_detail;
    // The exchange returns the old value, so only the first call in a run enters, even if several
    // threads arrive together.
    if (!versionChecked.exchange(true)) {
        const int version = ZPSystem::getMinorVersion();
        // The fallback of -1 makes a missing version differ from a real one such as 0, so a first
        // run also starts with a cleared count.
        if (storedCount(kLastVersionKey, -1) != version) {
            ZPEnvironmentManager::sharedManager()->removeAllDataForKey(kTimesReviewedKey);
            storeCount(kLastVersionKey, version);
        }
    }
    // Starting from 0, four calls raise the count to 4 without asking; the fifth asks and stores
    // 5, and later calls return early until the version changes.
    const int times = storedCount(kTimesReviewedKey, 0);
    if (times > 4)
        return;
    if (times == 4) {
        ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
            "We love your feedback", "Are you enjoying " + ZPProductManager::sharedManager()->name + "?", {"NO", "YES"},
            reviewQuestionAnswered);
        // Stored as soon as the question is put up, so it is not repeated whatever the player
        // answers.
        storeCount(kTimesReviewedKey, 5);
        return;
    }
    storeCount(kTimesReviewedKey, times + 1);
}

void ZPStoreReviewHelper::reviewQuestionAnswered(int button)
{
    if (button == 1) {
        ZPAskForAppReviewScreen::screen()->show();
        return;
    }
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "How can we improve?", "Go visit our Support Forums for technical support, or submit some feedback here",
        {"CANCEL", "SUPPORT", "FEEDBACK"}, improvementAnswered);
}

void ZPStoreReviewHelper::improvementAnswered(int button)
{
    // Indexes follow the button list CANCEL, SUPPORT, FEEDBACK; 0 matches neither branch and does
    // nothing.
    if (button == 2) {
        beginFeedbackProcess();
    } else if (button == 1) {
        const std::string page = store_review_detail::settingText(kSupportPageKey);
        zcore::Application* application = zcore::Application::getInstance();
        if (page.empty() || application == nullptr)
            ZPLogMessage("ZPStoreReviewHelper: no support page set; nothing opened");
        else
            application->openURL(page);
    }
}

void ZPStoreReviewHelper::beginFeedbackProcess()
{
    ZPInputScreen::showPopup("LEAVE US FEEDBACK", {"Short Message To Developers"}, {"CANCEL", "SEND"}, false,
                             [](int button, std::vector<std::string> texts) { return feedbackAnswered(button, texts); },
                             -1);
}

bool ZPStoreReviewHelper::feedbackAnswered(int button, const std::vector<std::string>& texts)
{
    // Length is counted in bytes and must exceed 4: "Good" is dropped without a message, "Great"
    // goes on.
    if (button == 0 || texts.empty() || texts[0].size() <= 4)
        return true;
    const std::string endpoint = store_review_detail::settingText(kFeedbackEndpointKey);
    if (endpoint.empty()) {
        ZPLogMessage("ZPStoreReviewHelper: no feedback form endpoint set; the feedback is not sent");
        return true;
    }
    // The form gets the public profile ID: the private user ID is what signs the requests.
    ZPHTTPSessionManager::POSTToURLString(endpoint, {{"entry.1047708314", ZPPlatform::getVersionString()},
                                                     {"entry.1758943470", ZPIdentityManager::sharedManager()->profileID()},
                                                     {"entry.1420749711", texts[0]}});
    return true;
}

void ZPStoreReviewHelper::resetVersionCheckForTesting()
{
    // Only the flag is cleared; the stored version and count stay, so the next call compares them
    // again.
    store_review_detail::versionChecked = false;
}
