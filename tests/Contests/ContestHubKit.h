#pragma once

// The contest hub's screens over their bundled layouts on the headless surface, with the real screen
// manager and object store and the game's command queue against the loopback game server (a new
// player registered there, whose record the test fetches as the start-up does). Contest rows are
// written into the store as the server's sync would, dated from the synced server time.

#include "../Store/StoreScreensKit.h"

#include <string>
#include <vector>

#include "Networking/ZPServerCommand.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "ShownTexts.h"
#include "TestFiles.h"
#include "Widgets/NodeTextMultiLine.h"

namespace contest_hub_kit {

using namespace store_screens_kit;

class ContestHubScene : public StoreScreensScene {
protected:
    void SetUp() override
    {
        StoreScreensScene::SetUp();
        if (HasFatalFailure())
            return;
        bool fetched = false;
        ZPServerCommand::getUserDataWithSuccess([&](const json&) { fetched = true; },
                                                [](const json&, const std::string&) {});
        ASSERT_TRUE(waitUntilIdle());
        ASSERT_TRUE(fetched);
        ZPFadingTextPopup::node.reset();
        // Each test starts from its own contests: none the server or an earlier test wrote.
        forgetContestRows();
    }
    void TearDown() override
    {
        // The contest tests of other suites share this process's store.
        forgetContestRows();
        StoreScreensScene::TearDown();
    }
    static void forgetContestRows()
    {
        for (const char* table : {"KaloActiveContests", "KaloContestTopics", "KaloEntries", "KaloCharts", "KaloTeamStats"})
            for (ZPRow& stale : store()->getPackagesForType(table))
                store()->deleteRow(stale);
    }

    static double now() { return ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds(); }
    static std::string whole(double value) { return std::to_string(static_cast<long long>(value)); }

    // A topic and its contest; judging starts secondsToJudging from now. The key's date part is
    // startDate.
    static void putContest(const std::string& topic, const std::string& startDate, const std::string& state,
                           double secondsToJudging, double judgeEnd, const std::string& gunLimit = "*")
    {
        put("KaloContestTopics", {{"key", topic},
                                  {"topicKey", topic},
                                  {"title", topic + " title"},
                                  {"topicDescription", topic + " description"},
                                  {"looksBad", "0"},
                                  {"gunLimitQuery", gunLimit}});
        put("KaloActiveContests", {{"key", topic + "-" + startDate},
                                   {"topicKey", topic},
                                   {"state", state},
                                   {"startDate", whole(now() + 86400.0 * 30)},
                                   {"judgeStartDate", whole((now() + secondsToJudging) * 1000.0)},
                                   {"judgeEndDate", whole(judgeEnd)}});
    }
    static void putPlayerEntry(const std::string& key, const std::string& startDate)
    {
        put("KaloEntries", {{"key", key},
                            {"contestStartDate", startDate},
                            {"designName", "Entry " + key},
                            {"design", R"({"T": "KaloGun", "K": "DemoPistol", "M": []})"}});
    }

    static std::string nodeText(const std::shared_ptr<NodeBase>& found)
    {
        if (const auto label = std::dynamic_pointer_cast<NodeTextLabel>(found))
            return label->getText();
        if (const auto lines = std::dynamic_pointer_cast<NodeTextMultiLine>(found))
            return lines->getText();
        if (const auto button = std::dynamic_pointer_cast<NodeButton>(found))
            return button->getText();
        return "<none>";
    }
    static std::shared_ptr<NodeBase> child(const std::shared_ptr<NodeBase>& parent, const std::string& name)
    {
        return parent ? parent->getFirstDescendantMatching("", "", "", name, "", "") : nullptr;
    }
    static std::string text(ZPScreen* screen, const std::string& name)
    {
        return nodeText(screen->nodeNamed(name, false, nullptr));
    }
    static std::string fadingText() { return ZPFadingTextPopup::node ? ZPFadingTextPopup::node->getText() : ""; }
    static std::string popupMessage()
    {
        const auto window = ZPEasyPopupScreen::screen()->currentWindow;
        return window ? nodeText(child(window, "ContentText")) : "";
    }
    // Runs frames for seconds of virtual time.
    void run(double seconds, double step = 0.25)
    {
        for (double t = 0; t < seconds - 1e-9; t += step)
            frame(step);
    }
    void show(ZPScreen* screen, ZPTransitionType type = ZPTransitionType::LayDown)
    {
        screen->showWithTransition(type);
        settle();
        frames(2);
    }
};

}  // namespace contest_hub_kit
