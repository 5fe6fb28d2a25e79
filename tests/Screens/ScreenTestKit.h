#pragma once

// Shared set-up of the screen tests: the main thread's GL manager over a small headless
// context (the screen manager makes its transition buffer there), a virtual clock so frame
// gaps are exact, and a screen that writes what happens to it into one journal.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/HostClock.h"
#include "GLStateFixture.h"
#include "Screens/ZPScreen.h"
#include "Screens/ZPScreenManager.h"

namespace zptest::screens {

// Lines such as "A:start", "B:advance 0.016667", "A:touchBegin 3,4", in call order.
inline std::vector<std::string>& journal()
{
    static std::vector<std::string> lines;
    return lines;
}

inline std::vector<std::string> journalOf(const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& line : journal())
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
    return found;
}

class JournalScreen : public ZPScreen {
public:
    // Touch answers by operation ("touchBegin", "touchMove", ...); absent: the base answers.
    std::map<std::string, bool> touchAnswers;
    std::vector<float> advances;
    std::vector<std::string> notifications;
    std::function<void(JournalScreen&)> onNotification;

    void note(const std::string& what) { journal().push_back(name + ":" + what); }

    void start() override
    {
        note("start");
        ZPScreen::start();
    }
    void stop() override
    {
        note("stop");
        ZPScreen::stop();
    }
    void didHide() override { note("didHide"); }
    void advanceByTime(float seconds) override
    {
        advances.push_back(seconds);
        ZPScreen::advanceByTime(seconds);
    }
    void render() override
    {
        note("render");
        ZPScreen::render();
    }
    bool touchBegin(float x, float y, long count) override
    {
        return answer("touchBegin", x, y, [&] { return ZPScreen::touchBegin(x, y, count); });
    }
    bool touchMove(float x, float y) override
    {
        return answer("touchMove", x, y, [&] { return ZPScreen::touchMove(x, y); });
    }
    bool touchEnd(float x, float y) override
    {
        return answer("touchEnd", x, y, [&] { return ZPScreen::touchEnd(x, y); });
    }
    bool touchCancelled(float x, float y) override
    {
        return answer("touchCancelled", x, y, [&] { return ZPScreen::touchCancelled(x, y); });
    }
    void gotScreenNotification(const std::string& notificationName, nlohmann::json&) override
    {
        notifications.push_back(notificationName);
        if (onNotification)
            onNotification(*this);
    }
    void gotZephrinObjectUpdateForType(const std::string& type, nlohmann::json& modifiedKeys) override
    {
        notifications.push_back("update " + type + " " + modifiedKeys.dump());
    }

private:
    template <class Base>
    bool answer(const std::string& operation, float x, float y, Base&& base)
    {
        note(operation + " " + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)));
        auto scripted = touchAnswers.find(operation);
        return scripted != touchAnswers.end() ? scripted->second : base();
    }
};

// The main thread's GL manager on a 64 x 64 context, the virtual clock and the manager.
class ScreenManagerFixture : public zptest::GLStateFixture {
protected:
    explicit ScreenManagerFixture(int width = 64, int height = 64) : GLStateFixture(width, height) {}

    void SetUp() override
    {
        clock = zhost::HostClock::createVirtual();
        zhost::HostClock::setCurrent(clock);
        GLStateFixture::SetUp();
        manager->UpdateHardwareScreenScale(1.0f, static_cast<float>(w), static_cast<float>(h));
        screens = ZPScreenManager::sharedManager();
        journal().clear();
    }

    void TearDown() override
    {
        GLStateFixture::TearDown();
        zhost::HostClock::setCurrent(nullptr);
    }

    // A registered journal screen at the layer.
    JournalScreen* make(const std::string& screenName, float layer)
    {
        auto screen = std::make_shared<JournalScreen>();
        screen->name = screenName;
        screen->screenLayer = layer;
        screens->registerScreen(screen, screenName);
        return screen.get();
    }

    // One frame after the given gap.
    void frame(double gap = 1.0 / 60.0)
    {
        clock->advance(gap);
        screens->render();
    }

    std::vector<std::string> stackNames() const
    {
        std::vector<std::string> names;
        for (ZPScreen* screen : screens->getActiveScreens())
            names.push_back(screen->screenName());
        return names;
    }

    std::shared_ptr<zhost::HostClock> clock;
    ZPScreenManager* screens = nullptr;
};

} // namespace zptest::screens
