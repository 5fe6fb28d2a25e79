#pragma once

#include <optional>
#include <string>

// Referrals: when the referral screen is offered on its own, showing it, the referral link,
// whether this player may still enter somebody's code and sending one. Static operations only.
// Main thread only.
class KaloReferralHelper {
public:
    KaloReferralHelper() = delete;

    // The automatic offer, gated by platform, subscription, referrals made and a count of passes.
    static void showReferralWindowIfNeeded();
    // Installs the referral screen's layout when needed, then shows it.
    static void showReferralWindow();
    // Not referred yet and within 3 days of the first install.
    static bool canEnterReferralCode();
    static void setReferrer(std::string code);
    static void shareReferralLink();

    // The web site's address in front of the links: the level-3 setting when it holds a text.
    static std::string websiteBase();

    // The platform string the offer tests; the platform's own unless a test replaced it.
    static void setPlatformStringForTesting(std::optional<std::string> platform);

    static constexpr const char* kViewedCountKey = "ReferralViewedCount";
    static constexpr const char* kInstallDateKey = "DEVICE_INSTALL_DATE_KEY";
    static constexpr long long kCodeWindowSeconds = 259200;
};
