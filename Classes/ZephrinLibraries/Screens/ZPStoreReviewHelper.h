#pragma once

#include <string>
#include <vector>

// Asks a player, once per app minor version, whether they enjoy the product: a happy player
// goes to the ask-for-review screen, an unhappy one to the support page or a feedback form.
// Its two counters live in the environment store.
class ZPStoreReviewHelper {
public:
    ZPStoreReviewHelper() = delete;

    static constexpr const char* kLastVersionKey = "LAST_VERSION_REVIEW_KEY";
    static constexpr const char* kTimesReviewedKey = "TIMES_REVIEWED_KEY";
    // Product settings of the maker's web presence; without them nothing is opened or sent.
    static constexpr const char* kSupportPageKey = "ZP_Support_Page";
    static constexpr const char* kFeedbackEndpointKey = "ZP_Feedback_Form_Endpoint";

    // One occasion (the player left the firing screen); the fifth of a version asks.
    static void showReviewIfNeeded();
    // The feedback input popup.
    static void beginFeedbackProcess();

    // The answers of the three popups, by button index.
    static void reviewQuestionAnswered(int button);
    static void improvementAnswered(int button);
    static bool feedbackAnswered(int button, const std::vector<std::string>& texts);

    // Forgets that this run's version check was done (a later launch, for tests).
    static void resetVersionCheckForTesting();
};
