/*
 * Shows the running event's main screen: two games to play, the time left, the currency balance
 * and the store. showCurrentScreen picks the event, installs its package and shows the one shared
 * screen, whose layout is that package. didLoadAll then keeps the two game buttons and fills in
 * the first values. After that, advanceByTime refreshes the countdowns about once a second and a
 * "KaloUser" update refreshes the balance. The games' wait times follow one convention throughout:
 * 0 means ready, -1 means an error and another value is the seconds to wait.
 */
#include "Season/EventScreen.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "Product/ZPProductUserManager.h"
#include "Common/KaloStyleHelper.h"
#include "Foundation/ZPMessages.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPPackageDependency.h"
#include "ObjectStore/ZPPackageDependencyInstaller.h"
#include "Rendering/ZPOpenGLManager.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Season/KaloEventManager.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeCollectionViewer.h"

namespace event_screen_detail {

// Paces the once-a-second refresh; kept between openings.
float updateTimer = 0.0f;

// The games close this long before the store does, which leaves players a last day to spend their
// currency.
constexpr double kDaySeconds = 86400.0;
// Far enough sideways to take the earn button out of view.
constexpr float kClosedGamesOffsetX = 10000.0f;

void linkMissing(const std::string& what)
{
    ZPLogMessage("EventScreen: no link is installed for " + what + "; nothing happens.");
}

void developerAlert(const std::string& text)
{
    ZPLogMessage("EventScreen: " + text);
    ZPAlertMessage(text);
}

// Gives a game button its text and style from the wait time. Style 0 goes with a playable game,
// style 2 with both the error and the countdown; a wait of 90.0 shows as a countdown string.
void styleGameButton(const std::shared_ptr<NodeButton>& button, double wait, const char* playText)
{
    if (!button)
        return;
    // The exact comparison is meant for the two marker values, 0 and -1, and not for a measured
    // time.
    if (wait == 0.0) {
        button->setText(playText);
        setButtonStyle(button, 0);
    } else if (wait == -1.0) {
        button->setText("ERROR");
        setButtonStyle(button, 2);
    } else {
        button->setText(ZPSynchedTimeManager::getCountdownStringForTime(wait));
        setButtonStyle(button, 2);
    }
}

}  // namespace event_screen_detail

EventScreen::EventScreen()
{
    screenLayer = 49.0f;
    coversScreensBelow = true;
    passesTouchesThrough = false;
    unloadOnStop = true;
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    // Names the type that gotZephrinObjectUpdateForType reacts to, for as long as the screen is
    // loaded.
    objectTypesWhileLoaded = {"KaloUser"};
}

EventScreen::~EventScreen() = default;

EventScreen* EventScreen::screen()
{
    return sharedScreen<EventScreen>("EventScreen");
}

EventScreenLinks& EventScreen::links()
{
    // Lives for the whole process and starts with empty slots; the tap handlers test them before
    // calling.
    static EventScreenLinks slots;
    return slots;
}

// Opens the screen in steps: find the event, install its package behind the spinner, then show.
// Until the install succeeds, nothing of the event screen is displayed.
void EventScreen::showCurrentScreen()
{
    const float height = ZPOpenGLManager::sharedManager()->GetHardwareHeight();
    EventScreen* event = screen();
    event->eventKey = KaloEventManager::sharedManager()->getCurrentEventKey();
    // No key means no running event, so a popup explains it and the screen's resource stays
    // unchanged.
    if (event->eventKey.empty()) {
        ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
            "No Events Available", "It appears that all current events have ended. Check back soon for new events!",
            {"OK"}, [](int) {});
        return;
    }
    const std::string resource = "KaloEvent+" + event->eventKey;
    // The scale is the screen height relative to a layout 1500 units high, the same height as this
    // screen's camera: 750 pixels give 0.5.
    std::vector<ZPPackageDependency> dependencies = ZPPackageDependency::dependenciesWithBaseResourceID(
        std::make_shared<ZPBaseResourceInfo>(resource), height / 1500.0f, 1.0f, false);
    // The pointer is a plain owning one, so the previous event's object is deleted before the new
    // one takes its place.
    delete event->baseResourceInfo;
    event->baseResourceInfo = new ZPBaseResourceInfo(resource);
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    ZPPackageDependencyInstaller::verifyOrInstallDependencyList(
        dependencies, false, true,
        [](const nlohmann::json&) {
            // Shows the screen on the next frame and not from inside the installer's callback. The
            // spinner stays until then, so it goes in the same step in which the screen appears.
            screen()->runBlockNextFrame([] {
                ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                screen()->showWithTransition(ZPTransitionType::LayDown);
            });
        },
        [](const nlohmann::json&, const std::string&) {
            // On failure the spinner goes at once and the event screen is not shown.
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPShowMessage("Unable to load package for this event. Check back later", "Error");
        });
}

bool EventScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                     const NodeActivityData& data)
{
    using namespace event_screen_detail;
    // The wait is asked for at the tap, because the button's text can be about a second old.
    if (activity == "rangeTapped") {
        gameTapped(KaloEventManager::sharedManager()->getRangeGameWaitSeconds(), [] {
            EventScreenLinks& slots = links();
            // Both slots are required before either is used, so the event mode is not switched on
            // without a lobby to open.
            if (!slots.setRangeEventMode || !slots.openRangeLobbyAfterDownload) {
                linkMissing("the range lobby");
                return;
            }
            // The mode is set first, so that it already holds when the lobby opens.
            slots.setRangeEventMode(true);
            slots.openRangeLobbyAfterDownload();
        });
        return true;
    }
    if (activity == "triviaTapped") {
        gameTapped(KaloEventManager::sharedManager()->getTriviaGameWaitSeconds(), [] {
            if (links().startTrivia)
                links().startTrivia();
            else
                linkMissing("the trivia screen");
        });
        return true;
    }
    if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
        return true;
    }
    (void)node;
    (void)data;
    return false;
}

// Shared gate for both games. The play function runs at once, and only for a wait of exactly 0;
// the other cases just tell the player why not.
void EventScreen::gameTapped(double wait, const std::function<void()>& play)
{
    if (wait == 0.0) {
        play();
        return;
    }
    if (wait == -1.0) {
        ZPShowMessage("There is an error with this event game.", "ERROR");
        return;
    }
    ZPFadingTextPopup::showText("You must wait for " + ZPSynchedTimeManager::getCountdownStringForTime(wait) + " to play");
}

void EventScreen::loadAll()
{
    ZPScreen::loadAll();
}

void EventScreen::didLoadAll()
{
    // The base class goes first here, and the node lookups follow it. A button that the event's
    // layout lacks, or of another class, stays null.
    ZPScreen::didLoadAll();
    rangeButton = std::dynamic_pointer_cast<NodeButton>(nodeNamed("RangeButton", true, nullptr));
    triviaButton = std::dynamic_pointer_cast<NodeButton>(nodeNamed("TriviaButton", true, nullptr));
    // Sets the first values now, because the timed refresh may be up to a second away and the
    // balance otherwise waits for a user update.
    updateTimeRemaining();
    updateCurrencyValue();
    populateStore();
    // This form of shared_ptr shares ownership with the screen while pointing at its delegate
    // part, so no second owner is created for the same object.
    if (auto viewer = std::dynamic_pointer_cast<NodeCollectionViewer>(nodeNamed("StoreViewer", true, nullptr)))
        viewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
}

void EventScreen::unloadAll()
{
    ZPScreen::unloadAll();
    // Lets go of nodes that belong to the unloaded layout; updateGameButtons skips a null button.
    rangeButton.reset();
    triviaButton.reset();
}

void EventScreen::advanceByTime(float seconds)
{
    using namespace event_screen_detail;
    ZPScreen::advanceByTime(seconds);
    updateTimer += seconds;
    // Starts again from zero and drops the remainder: 0.98 plus a frame of 0.05 gives 1.03, which
    // refreshes and leaves 0. The interval is therefore slightly more than a second.
    if (updateTimer > 1.0f) {
        updateTimer = 0.0f;
        updateGameButtons();
        updateTimeRemaining();
    }
}

// The update's content is not read; the new balance is taken from the user manager.
void EventScreen::gotZephrinObjectUpdateForType(const std::string& type, nlohmann::json&)
{
    if (type == "KaloUser")
        updateCurrencyValue();
}

// Chooses between the running phase and the store's last day. Needs both the title and the earn
// button in the event's layout and changes nothing if one is missing.
void EventScreen::updateTimeRemaining()
{
    using namespace event_screen_detail;
    const std::shared_ptr<NodeBase> earn = nodeNamed("GoEarnButton", false, nullptr);
    const std::shared_ptr<NodeBase> title = nodeNamed("TitleLabel", false, nullptr);
    if (!earn || !title) {
        developerAlert("You did not structure this right. You are missing a title or earn button");
        return;
    }
    // The end date is in milliseconds and the server clock in seconds. An end of 1,000,000,000
    // gives 1,000,000 s, and the games then close at 913,600 s.
    const double end = KaloEventManager::sharedManager()->getCurrentEventEndDate() / 1000.0;
    const double gamesEnd = end - kDaySeconds;
    // Uses the server's time, so the device clock does not decide the phase. At exactly gamesEnd
    // the games still count as running.
    if (ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() > gamesEnd) {
        setTextNode("TimeRemaining",
                    "STORE AND CURRENCY END IN: " + ZPSynchedTimeManager::getDeltaDaysAndTimeStringForServerTime(end),
                    true);
        // The button is moved away and not detached, because the next refresh looks it up again
        // and would report a broken layout without it.
        earn->getTransformation().offset.x = kClosedGamesOffsetX;
        setTextNode("TitleLabel", "THIS EVENT HAS ENDED", true);
    } else {
        // While the games run, the countdown goes to their end and not to the store's end a day
        // later.
        setTextNode("TimeRemaining",
                    "TIME REMAINING: " + ZPSynchedTimeManager::getDeltaDaysAndTimeStringForServerTime(gamesEnd), true);
    }
}

// Shows the same balance that the purchase popup compares with the price.
void EventScreen::updateCurrencyValue()
{
    setTextNode("CurrencyValue", std::to_string(ZPProductUserManager::sharedManager()->eventCurrency), true);
}

// Called from the timed refresh. The null tests let an event's layout leave out a game, and its
// wait time is then not asked for.
void EventScreen::updateGameButtons()
{
    KaloEventManager* events = KaloEventManager::sharedManager();
    if (rangeButton)
        event_screen_detail::styleGameButton(rangeButton, events->getRangeGameWaitSeconds(), "PLAY RANGE");
    if (triviaButton)
        event_screen_detail::styleGameButton(triviaButton, events->getTriviaGameWaitSeconds(), "PLAY TRIVIA");
}
