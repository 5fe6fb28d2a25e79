#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Screens/ZPScreen.h"

class NodeSlider;

namespace AppSettingsConstants {
inline constexpr const char* kSupportPage = "https://kalovex.example/support";
inline constexpr const char* kSupportEmail = "support@kalovex.example";
inline constexpr const char* kTwitterPage = "https://twitter.com/kalovexgame";
inline constexpr const char* kFacebookPage = "https://www.facebook.com/kalovexgame";
inline constexpr const char* kInstagramPage = "https://www.instagram.com/kalovexgame";
inline constexpr const char* kRedditPage = "https://www.reddit.com/r/kalovex";
// The local store's copy that the debug-data mail carries; removed once the mail has it.
inline constexpr const char* kDebugDataFile = "debuginfo.dat";
inline constexpr const char* kDebugDataSubject = "User Account Problems";
// Typed (in any letter case) to confirm the reload of every local table.
inline constexpr const char* kReloadConfirmation = "reload data";
}  // namespace AppSettingsConstants

// Reaches of the settings screen into other areas, filled at start-up by the hub's set-up
// (HomeLinksSetup) and, for the account and social slots, by the profile's. A slot
// left empty (a process that installed nothing) logs "AppSettingsScreen: no link is installed
// for <what>; nothing happens." and does nothing (a query answers as said beside it).
struct AppSettingsLinks {
    // ---- account and social (the social periphery) ----
    // The account screen of a player with an e-mail address, shown with LayDown.
    std::function<void()> showManageAccount;
    // The account screen's delete question ("DELETE ACCOUNT", deleting on confirmation).
    std::function<void()> deleteAccount;
    // Whether the player may still enter a referral code; empty: the button stays.
    std::function<bool()> canEnterReferralCode;
    // Sends the code with a busy spinner; an error text titled "Error" on failure.
    std::function<void(const std::string& code)> setReferrer;
    // The chat service's link of a key ("" the general one).
    std::function<void(const std::string& key)> openDiscordLink;
    std::function<void()> openDiscordAuthorization;

    // ---- the developer menu's switches ----
    // Sets (never adds to) the season pass's day offset.
    std::function<void(int days)> setSeasonPassDayOffset;
    // Every later range search of the matchmaking screen asks for the debug queue.
    std::function<void()> useRangeDebugQueue;
    // Presents the offer whatever its requirements.
    std::function<void(const std::string& key)> forceShowOffer;
};

// The game's settings: the music and effects volumes, the player's profile ID and the app
// version, the account form, support and feedback, the social pages, the referral code, the
// subscription page and the "reload data" tool with which support repairs or collects a
// player's local store. A hidden area carries the developer menu, built only with the CMake
// option KALOVEX_DEBUG_MENU (AppSettingsDebugMenu.cpp; without it the taps do nothing).
// Modal at layer 15; volumes apply at once and reach the disk when the screen closes.
// Registered as "AppSettingsScreen"; unloads when hidden; a lifecycle reset forgets it.
// Main thread only.
class AppSettingsScreen : public ZPScreen {
public:
    AppSettingsScreen();
    ~AppSettingsScreen() override;

    static AppSettingsScreen* screen();
    static AppSettingsLinks& links();
    // The one log line of an empty link slot.
    static void linkMissing(const std::string& what);

    // True for every activity of the layout except "openDebugMenu" (false whatever it did);
    // anything else is declined.
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    // Restarts the tap count, refreshes the sliders and labels from the live values.
    void didLoadAll() override;

    // The "REGISTER OR LOGIN" form, or the account screen for a player with an address.
    void accountsTapped();
    // "RELOAD DATA?": the reload of every local table, or the debug-data mail.
    void startReloadRequest();
    // Mails support a copy of the local store; the copy is removed once the mail holds it.
    void emailDebugData();
    // The referral code form.
    void referTapped();
    // The developer menu "DEBUG MENU" (debug builds only).
    void accessDebugMenu();

    // The form's check of a button's field values; "" when the action may go ahead, else the
    // message to show (the title follows the button).
    static std::string accountFormProblem(int button, const std::vector<std::string>& values);

    std::shared_ptr<NodeSlider> musicVolumeSlider;
    std::shared_ptr<NodeSlider> effectsVolumeSlider;
    // Taps of the hidden developer area since the layout was loaded.
    int debugMenuTapCount = 0;

private:
    // "openDebugMenu": counts, and from the eleventh tap on asks for the access code.
    void openDebugMenuTapped();
    static bool answerAccountForm(int button, const std::vector<std::string>& values);
    static void confirmForgottenPassword(const std::string& email);
};
