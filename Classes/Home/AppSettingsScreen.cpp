/*
 * Runs the settings screen by looking up activities in a table of small handlers, which call the
 * audio, account, lifecycle and platform services or open a popup. Once the layout is loaded, the
 * sliders, labels and optional buttons are set from the current state. Some features are reached
 * through the slots of links(), each tested before its call, with a log line when it is empty. The
 * account form, the password recovery and the data reload run on as popup callbacks, and an input
 * form's callback returns whether the form may close. Volume changes apply at once, while the
 * environment is saved on leaving by either exit button.
 */
#include "Home/AppSettingsScreen.h"

#include <filesystem>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "Home/AppInfoScreen.h"
#include "Product/ZPProductUserManager.h"
#include "Audio/ZPAudioManager.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPUserObject.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPFileManager.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/Application.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPLifecycleManager.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeActivityData.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPInputScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Screens/ZPStoreReviewHelper.h"
#include "Skinning/ZPPreviewManager.h"
#include "Widgets/NodeSlider.h"

namespace app_settings_detail {

const char* const kWho = "AppSettingsScreen";

// Register to Delete equal the label positions in the popup of accountsTapped, so that list and
// these numbers must change together. Back has no label and falls to the default branches.
enum AccountButton { Register = 0, Login = 1, ForgotPassword = 2, Delete = 3, Back = -1 };

// A slider's value, which comes as a JSON number; null when it does not.
const nlohmann::json* sliderValue(const std::string& activity, const NodeActivityData& data)
{
    const nlohmann::json* value = data.expectJSON(activity, kWho);
    // The callers read the value with get<float>(), which throws for a JSON string, for instance.
    // Such a value is logged here and turned into null, which makes the callers leave the volume
    // as it was.
    if (value && !value->is_number()) {
        ZPLogMessage(std::string(kWho) + " " + activity + ": the value is not a number (" + value->dump() + ")");
        return nullptr;
    }
    return value;
}

// Unlike the effects volume, a music volume of 0 is passed on as 0, so the music can be silenced.
void setMusicVolume(const std::string& activity, const NodeActivityData& data)
{
    if (const nlohmann::json* value = sliderValue(activity, data))
        ZPAudioManager::sharedManager()->setBackgroundMusicVolume(value->get<float>());
}

void setEffectsVolume(const std::string& activity, const NodeActivityData& data)
{
    const nlohmann::json* value = sliderValue(activity, data);
    if (!value)
        return;
    float volume = value->get<float>();
    // The effects never go fully silent from here; 0.01 is still applied as it is.
    if (volume == 0.0f)
        volume = 0.05f;
    ZPAudioManager::sharedManager()->setEffectsVolume(volume);
}

void registered(const std::string& email)
{
    ZPShowMessage("Your registration will not be complete until you click the link sent to " + email +
                      ", so we can verify that you own this email account. (You may need to add " +
                      AppSettingsConstants::kSupportEmail + " to your spam filter's whitelist.)",
                  "Check Your Email");
}

void loggedIn()
{
    // The spinner was put up by answerAccountForm before the request. This function and
    // loginFailed are its two outcomes, and each has to take it down.
    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
    // The rows and pictures of the previous account go; start-up runs again with the account
    // the server's reply made current.
    ZPZephrinObjectManager::sharedManager()->removeUserSpecificPackages();
    ZPPreviewManager::sharedManager()->deleteAllCachedPreviews();
    ZPLifecycleManager::sharedManager()->requestReset();
}

void loginFailed(const std::string& message)
{
    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
    ZPShowMessage(message, "Error");
}

// Takes the answer to the typed confirmation. Each path returns true, so the form closes whether
// the reload was confirmed, mistyped or left; a mistyped answer means starting again from the
// first popup.
bool answerReloadConfirmation(int button, const std::vector<std::string>& values)
{
    if (button != 0)
        return true;
    std::string typed = values.empty() ? std::string() : values.front();
    // Lowercasing makes the case of the typed text irrelevant: "RELOAD DATA" and "Reload Data"
    // both become "reload data". The constant it is compared with must therefore be in lowercase
    // itself.
    ZPString::toLowercase(typed);
    if (typed != AppSettingsConstants::kReloadConfirmation) {
        ZPShowMessage("You did not type \"Reload Data\". Aborting", "ABORTED");
        return true;
    }
    ZPLifecycleManager* lifecycle = ZPLifecycleManager::sharedManager();
    // Nothing is deleted at this point. The work is handed to the lifecycle manager as a block,
    // and set before requestReset so that it is in place when the reset is carried out.
    lifecycle->resetBlock = [] { ZPZephrinObjectManager::sharedManager()->deleteAndRescanDatabase(); };
    lifecycle->requestReset();
    return true;
}

void askReloadConfirmation()
{
    ZPInputScreen::showPopup("TYPE \"RELOAD DATA\" TO RELOAD", {"Type RELOAD DATA to flush and restart"},
                             {"RELOAD DATA"}, true, &answerReloadConfirmation);
}

void askEmailDebugData()
{
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "EMAIL DATA?", "If you were instructed by support to email them your data, continue with this.",
        {"CANCEL", "SEND EMAIL"}, [](int button) {
            // Index 1 is "SEND EMAIL" in the label list above; "CANCEL" at 0, or any other index,
            // does nothing.
            if (button == 1)
                AppSettingsScreen::screen()->emailDebugData();
        });
}

using Activity = void (*)(AppSettingsScreen& screen, const std::string& activity, const NodeActivityData& data);

// Every activity the layout sends, but "openDebugMenu".
const std::unordered_map<std::string, Activity>& activities()
{
    // The table is built on the first call and kept from then on. The handlers get the screen as
    // an argument and capture nothing, which is what lets the lambdas convert to the plain
    // function pointer type Activity.
    static const std::unordered_map<std::string, Activity> table = {
        {"doneTapped",
         [](AppSettingsScreen& screen, const std::string&, const NodeActivityData&) {
             screen.hideWithTransition(ZPTransitionType::Fade);
             // The save goes through the environment manager and needs nothing from the screen,
             // which has just been told to hide and has unloadOnStop set.
             ZPEnvironmentManager::sharedManager()->saveEnvironment();
         }},
        {"backButtonTapped",
         [](AppSettingsScreen& screen, const std::string&, const NodeActivityData&) {
             ZPEnvironmentManager::sharedManager()->saveEnvironment();
             screen.hideWithTransition(ZPTransitionType::PickUp);
         }},
        {"setMusicVolumeWithValue",
         [](AppSettingsScreen&, const std::string& activity, const NodeActivityData& data) {
             setMusicVolume(activity, data);
         }},
        {"setSoundEffectsVolumeWithValue",
         [](AppSettingsScreen&, const std::string& activity, const NodeActivityData& data) {
             setEffectsVolume(activity, data);
         }},
        {"accountsTapped",
         [](AppSettingsScreen& screen, const std::string&, const NodeActivityData&) { screen.accountsTapped(); }},
        {"contactSupportTapped",
         [](AppSettingsScreen&, const std::string&, const NodeActivityData&) {
             if (zcore::Application* application = zcore::Application::getInstance())
                 application->openURL(AppSettingsConstants::kSupportPage);
             else
                 ZPLogMessage("AppSettingsScreen contactSupportTapped: there is no application to open the page");
         }},
        {"feedbackTapped",
         [](AppSettingsScreen&, const std::string&, const NodeActivityData&) {
             ZPStoreReviewHelper::beginFeedbackProcess();
         }},
        {"appInfoTapped",
         [](AppSettingsScreen&, const std::string&, const NodeActivityData&) {
             AppInfoScreen::screen()->showWithTransition(ZPTransitionType::LayDown);
         }},
        {"twitterTapped",
         [](AppSettingsScreen&, const std::string&, const NodeActivityData&) {
             ZPPlatform::openURL(AppSettingsConstants::kTwitterPage);
         }},
        {"facebookTapped",
         [](AppSettingsScreen&, const std::string&, const NodeActivityData&) {
             ZPPlatform::openURL(AppSettingsConstants::kFacebookPage);
         }},
        {"instagramTapped",
         [](AppSettingsScreen&, const std::string&, const NodeActivityData&) {
             ZPPlatform::openURL(AppSettingsConstants::kInstagramPage);
         }},
        {"redditTapped",
         [](AppSettingsScreen&, const std::string&, const NodeActivityData&) {
             ZPPlatform::openURL(AppSettingsConstants::kRedditPage);
         }},
        {"discordTapped",
         [](AppSettingsScreen&, const std::string&, const NodeActivityData&) {
             if (AppSettingsScreen::links().openDiscordLink)
                 AppSettingsScreen::links().openDiscordLink("");
             else
                 AppSettingsScreen::linkMissing("the chat service's link");
         }},
        {"reauthorizeDiscordTapped",
         [](AppSettingsScreen&, const std::string&, const NodeActivityData&) {
             if (AppSettingsScreen::links().openDiscordAuthorization)
                 AppSettingsScreen::links().openDiscordAuthorization();
             else
                 AppSettingsScreen::linkMissing("the chat service's authorisation");
         }},
        {"reloadDataTapped",
         [](AppSettingsScreen& screen, const std::string&, const NodeActivityData&) { screen.startReloadRequest(); }},
        {"referTapped",
         [](AppSettingsScreen& screen, const std::string&, const NodeActivityData&) { screen.referTapped(); }},
        {"manageSubscriptionTapped",
         [](AppSettingsScreen&, const std::string&, const NodeActivityData&) { ZPPlatform::manageSubscription(); }},
    };
    return table;
}

}  // namespace app_settings_detail

AppSettingsScreen::AppSettingsScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+V3_AppSettingsScreen");
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    screenLayer = 15.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
    forgetOnReset = true;
}

AppSettingsScreen::~AppSettingsScreen() = default;

AppSettingsScreen* AppSettingsScreen::screen()
{
    return sharedScreen<AppSettingsScreen>("AppSettingsScreen");
}

// There is one set of slots for the whole program, created on the first call and returned by
// reference, so an assignment made through it is seen by later callers. A slot may be empty, hence
// the test before each call.
AppSettingsLinks& AppSettingsScreen::links()
{
    static AppSettingsLinks slots;
    return slots;
}

// The argument completes the sentence "no link is installed for ...", so callers pass a noun
// phrase such as "the account screen".
void AppSettingsScreen::linkMissing(const std::string& what)
{
    ZPLogMessage("AppSettingsScreen: no link is installed for " + what + "; nothing happens.");
}

bool AppSettingsScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>,
                                           const NodeActivityData& data)
{
    // This activity is kept out of the table because it returns false: the tap is counted but
    // reported as not handled. A table activity returns true even when its handler found nothing
    // to do, for example because a link is missing.
    if (activity == "openDebugMenu") {
        openDebugMenuTapped();
        return false;
    }
    const auto& table = app_settings_detail::activities();
    const auto found = table.find(activity);
    if (found == table.end())
        return false;
    found->second(*this, activity, data);
    return true;
}

void AppSettingsScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    // Counting starts afresh with each load, so taps from an earlier showing do not add up towards
    // the debug popup.
    debugMenuTapCount = 0;

    ZPAudioManager* audio = ZPAudioManager::sharedManager();
    musicVolumeSlider = typedNodeNamed<NodeSlider>("MusicVolumeSlider", app_settings_detail::kWho);
    effectsVolumeSlider = typedNodeNamed<NodeSlider>("SoundEffectsVolumeSlider", app_settings_detail::kWho);
    // Without this the sliders would keep the positions the layout gave them instead of showing
    // the volumes in force.
    if (musicVolumeSlider)
        musicVolumeSlider->setCurrentStatus(audio->getBackgroundMusicVolume());
    if (effectsVolumeSlider)
        effectsVolumeSlider->setCurrentStatus(audio->getEffectsVolume());

    // Both labels are optional in the layout: each is looked up first, and its text is set only
    // when it was found.
    if (nodeNamed("ProfileIDLabel", false, nullptr))
        setTextNode("ProfileIDLabel", "Profile ID: " + ZPIdentityManager::sharedManager()->profileID(), false);
    if (nodeNamed("VersionLabel", false, nullptr))
        setTextNode("VersionLabel", "Version: " + ZPPlatform::getVersionAndBuildString(), false);

    // Without an installed link the button stays and only a log line is written, since nobody can
    // say whether a code may be entered. It is removed only when the link answers no.
    if (std::shared_ptr<NodeBase> refer = nodeNamed("ReferButton", false, nullptr)) {
        const AppSettingsLinks& slots = links();
        if (!slots.canEnterReferralCode) {
            linkMissing("the referral window");
        } else if (!slots.canEnterReferralCode()) {
            // Removal goes through the parent, which is held weakly and may be gone. The local
            // shared pointer keeps the button alive while it is being detached.
            if (std::shared_ptr<NodeBase> parent = refer->getParent().lock())
                parent->detachChild(*refer);
        }
    }

    // The button is switched on only for an ID of five or more characters; for a shorter or empty
    // one it stays as the layout has it.
    if (ZPProductUserManager::sharedManager()->discordID.size() >= 5)
        if (std::shared_ptr<NodeBase> relink = nodeNamed("ReauthorizeDiscordButton", false, nullptr))
            relink->setRenderEnabled(true);
}

// Returns the message to show, or an empty string when the form may be submitted. It only judges
// and shows nothing itself; answerAccountForm picks the popup's title. Registering with a
// five-character email and a six-character password passes, while a five-character password gets
// the message.
std::string AppSettingsScreen::accountFormProblem(int button, const std::vector<std::string>& values)
{
    switch (button) {
    case app_settings_detail::Register:
        // The size test stands first so that both values are read only when both exist.
        if (values.size() == 2 && values[0].size() >= 5 && values[1].size() >= 6)
            return "";
        return "You need to enter a valid email address and valid password that is 6 characters or greater.";
    case app_settings_detail::Login:
        // Logging in asks only for two filled fields; the minimum lengths apply to registering.
        if (values.size() == 2 && !values[0].empty() && !values[1].empty())
            return "";
        return "You must provide a vaild email address and password.";
    case app_settings_detail::ForgotPassword:
        if (!values.empty() && values[0].size() >= 5)
            return "";
        return "Please enter an email address first.";
    // Delete and Back need no input, so they have no problem to report whatever the fields hold.
    default:
        return "";
    }
}

void AppSettingsScreen::accountsTapped()
{
    // A user who already has an email leaves at the return below even when the account link is
    // missing, so the register form is not offered to them.
    if (ZPProductUserManager::sharedManager()->hasEmail()) {
        if (links().showManageAccount)
            links().showManageAccount();
        else
            linkMissing("the account screen");
        return;
    }
    // The password field shows bullets: the form may be on screen while others look on.
    ZPInputScreen::showPopup(
        "REGISTER OR LOGIN", {"Email Address", "Password. Minimum 6 Numeric, upper and lowercase characters"},
        {"REGISTER", "LOGIN", "FORGOT PASSWORD", "DELETE"}, true,
        [](int button, std::vector<std::string> values) {
            return answerAccountForm(button, values);
        },
        -1, {false, true});
}

// Acts on the pressed button and returns whether the form may close. False keeps it open with a
// message, so that the input can be corrected; the form's problem is worked out once, before the
// switch, and each case that needs input tests it before touching the values.
bool AppSettingsScreen::answerAccountForm(int button, const std::vector<std::string>& values)
{
    using namespace app_settings_detail;
    const std::string problem = accountFormProblem(button, values);
    ZPIdentityManager* identity = ZPIdentityManager::sharedManager();
    switch (button) {
    case Register: {
        if (!problem.empty()) {
            ZPShowMessage(problem, "Missing Data");
            return false;
        }
        // The callback gets its own copy of the address, because values is only a reference and
        // may be gone by the time the server answers.
        const std::string email = values[0];
        identity->registerWithEmail(
            email, values[1], [email](const nlohmann::json&) { registered(email); },
            [](const nlohmann::json&, const std::string& message) { ZPShowMessage(message, "Registration Error"); });
        // The form closes whatever the reply will be; a refused registration shows up as a message
        // of its own.
        return true;
    }
    case Login:
        if (!problem.empty()) {
            ZPShowMessage(problem, "Error");
            return false;
        }
        // The spinner has to be up before the request starts, since both callbacks begin by
        // removing it.
        ZPQuickSpinnerScreen::addQuickSpinnerScreen();
        identity->loginWithEmail(
            values[0], values[1], [](const nlohmann::json&) { loggedIn(); },
            [](const nlohmann::json&, const std::string& message) { loginFailed(message); });
        // Open for another try; a log-in ends in a reset, which takes it away.
        return false;
    case ForgotPassword:
        if (!problem.empty()) {
            ZPShowMessage(problem, "Email Required");
            return false;
        }
        // An empty problem guarantees at least one value of five or more characters, so values[0]
        // exists here.
        confirmForgottenPassword(values[0]);
        return true;
    case Delete:
        if (links().deleteAccount)
            links().deleteAccount();
        else
            linkMissing("the account deletion");
        return true;
    default:
        return true;
    }
}

// Asks before anything is sent, so that a mistyped address can be noticed. The address is captured
// by value, both here and in the success callback, because each may run after this function has
// returned.
void AppSettingsScreen::confirmForgottenPassword(const std::string& email)
{
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "FORGOTTEN PASSWORD?",
        "Would you like to send a password recovery link to the email " + email + " that you entered?",
        {"SEND", "CANCEL"}, [email](int button) {
            // "SEND" is button 0 here, whereas in the reload and email popups 0 is "CANCEL". The
            // test has to follow the order of the labels.
            if (button != 0)
                return;
            ZPIdentityManager::sharedManager()->forgotPasswordForEmail(
                email,
                [email](const nlohmann::json&) {
                    ZPShowMessage("An email has been sent to " + email +
                                      ". Please check your spam folder if you are unable to find it.",
                                  "Email Sent");
                },
                [](const nlohmann::json&, const std::string& message) { ZPShowMessage(message, "Error"); });
        });
}

// First step of the reload, which changes nothing yet. Button 1 leads to the typed confirmation
// and button 2 to the question about mailing the data, so a reload takes two separate agreements.
void AppSettingsScreen::startReloadRequest()
{
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "RELOAD DATA?",
        "You only need to reload data if instructed to do so by support or you are getting errors related to "
        "missing cards.",
        {"CANCEL", "RELOAD DATA", "EMAIL DATA"}, [](int button) {
            if (button == 1)
                app_settings_detail::askReloadConfirmation();
            else if (button == 2)
                app_settings_detail::askEmailDebugData();
        });
}

void AppSettingsScreen::emailDebugData()
{
    // The copy has to be made first, because its file is what the mail attaches. If that fails, no
    // mail is opened and there is nothing to remove.
    if (!ZPZephrinObjectManager::sharedManager()->createBackupDatabase()) {
        ZPShowMessage("Failed to back up data to send", "ERROR");
        return;
    }
    const std::string path = ZPFileManager::getStoragePathForFile(AppSettingsConstants::kDebugDataFile);
    const std::shared_ptr<ZPUserObject> user = ZPIdentityManager::sharedManager()->currentUser;
    // There may be no current user; the account entry then stays blank and the mail is still
    // opened.
    const std::string body =
        std::string("ADD YOUR PROBLEM DESCRIPTION HERE\n\n Account:") + (user ? user->UserID : std::string());
    ZPPlatform::createEmail(AppSettingsConstants::kSupportEmail, AppSettingsConstants::kDebugDataSubject, body, path);
    // The composer keeps its own copy of the attachment; a whole copy of the player's store
    // must not stay behind in the storage folder, mailed or not.
    std::error_code error;
    // The overload with an error code reports a failure instead of throwing. A file that no longer
    // exists is not an error, so the log line is written only for a real failure to remove it.
    std::filesystem::remove(path, error);
    if (error)
        ZPLogMessage("AppSettingsScreen emailDebugData: the store copy could not be removed (" + error.message() + ")");
}

void AppSettingsScreen::referTapped()
{
    ZPInputScreen::showPopup("Enter Referral Code", {"Code"}, {"SUBMIT"}, true,
                             [](int button, std::vector<std::string> values) {
                                 // Button 0 is "SUBMIT", the only label; any other index closes
                                 // the form without calling the link.
                                 if (button != 0)
                                     return true;
                                 // An empty list of values gives an empty code rather than a read
                                 // of front() on nothing. The link receives the text as typed.
                                 const std::string code = values.empty() ? std::string() : values.front();
                                 if (links().setReferrer)
                                     links().setReferrer(code);
                                 else
                                     linkMissing("the referral helper");
                                 return true;
                             });
}
