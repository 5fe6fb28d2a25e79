#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Host/HostApplication.h"

class RootViewController;

// The application controller: builds the root view controller and its GL view, hands the
// view to the director, starts the game application (the one zcore::Application) and the
// push client, and from then on forwards what the system reports (activation, background
// and foreground, links, the push token, notifications) into the engine and the game.
// Everything runs on the main thread.
//
// With --demo-gun KEY the start-up ends on the firing screen of that gun (KaloDemoGun.h).
// With --until-stage N the run ends once the start-up has reached stage N. Every change of
// the start-up stage is journalled as {"event": "lifecycle.stage", "stage": n}.
class AppController : public zhost::HostAppDelegate {
public:
    // The push service's identifier for this app.
    static constexpr const char* kPushAppID = "5f0c3a8e-9b21-4d67-8a4e-2c7d1e6b9f30";
    // The game's links: kalovex://OpenClan?ClanTag=<tag>&InviteCode=<code>.
    static constexpr const char* kLinkScheme = "kalovex";
    static constexpr const char* kOpenClanHost = "OpenClan";

    AppController();
    ~AppController() override;

    bool didFinishLaunching(const zhost::LaunchOptions& options) override;
    void willResignActive() override;
    void didBecomeActive() override;
    void didEnterBackground() override;
    void willEnterForeground() override;
    void willTerminate() override;
    void didReceiveMemoryWarning() override;
    // The newer open-URL entry: handles the link and answers true.
    bool openURL(const std::string& url) override;
    // The older entry, with the source application: the same handling, answers false.
    bool openURLFromSourceApplication(const std::string& url, const std::string& sourceApplication);
    void didRegisterForRemoteNotifications(const std::vector<std::uint8_t>& token) override;
    void didReceiveLocalNotification(const std::string& id) override;
    void didReceiveRemoteNotification(const nlohmann::json& payload) override;

    RootViewController* viewController() const { return viewController_.get(); }

    // Lower-case hex, two digits per byte.
    static std::string getHexStringFromData(const std::vector<std::uint8_t>& data);
    // A kalovex://OpenClan link with a "ClanTag" goes to handleOpenClanWithClanTag; another
    // scheme or host is logged ("Unknown scheme: ", "Unknown host: ") and ignored.
    void processURL(const std::string& url);
    // Hands the clan link to the start-up popup manager (a missing invite code is "").
    virtual void handleOpenClanWithClanTag(const std::string& clanTag, const std::string& inviteCode);

private:
    void watchStages(const zhost::LaunchOptions& options);

    std::unique_ptr<RootViewController> viewController_;
    int stageObserver_ = 0;
    int journalledStage_ = -1;
};
