#pragma once

#include <string>
#include <vector>

#include "ObjectStore/ZPRow.h"

// Which timed event runs now and the settings of its two games. Events are "KaloEvent" rows
// mirrored from the server; nothing is cached, so every call reads the store and the synced
// server clock afresh (a changed row or a passed start or end counts at the next call).
//
// The game getters read the running event's "games" JSON. A member missing, or under a
// parent that is not an object, gives the getter's default quietly; text that is not JSON or
// a member of the wrong type gives the default with a developer alert (logged). No getter
// throws. Main thread only.
class KaloEventManager {
public:
    // Made on first use; never destroyed, like the other managers the screens reach.
    static KaloEventManager* sharedManager();

    // The one usable row with startDate < now < endDate (milliseconds, both strict); the
    // "no row" value when none runs, or when two or more would (with an alert).
    ZPRow getCurrentEvent();
    bool isEventRunning();
    // Columns of the running event; "" when none runs or the column is absent.
    std::string getCurrentEventKey();
    std::string getCurrentEventName();
    std::string getCurrentEventCurrencyName();
    // Server milliseconds; 0 when no event runs (or the column is not a number).
    double getCurrentEventEndDate();

    // Seconds until the game may be played again: 0 when it may be played now, -1 when no
    // event runs or the event has no readable wait for the game.
    double getRangeGameWaitSeconds();
    double getTriviaGameWaitSeconds();
    // "Range"."Limit": an SQL condition over the owned gun cards; "" when unset.
    std::string getRangeGameLimits();
    // "Range"."Tags": every tag a range must carry in event mode; empty when unset.
    std::vector<std::string> getRangeGameTags();
    // "Trivia"."Thresholds": right answers that reach each tier; empty when unset or broken.
    std::vector<int> getTriviaGameThresholds();
    // The "ImageKey" of each object of "Trivia"."Rewards", in order; others are skipped.
    std::vector<std::string> getTriviaGameRewardImages();
    // "Trivia"."GameTime" in seconds; 30 when unset or broken.
    int getTriviaGameTime();

    // Records a debug event for an existing event row; an unknown key tells the player
    // "EVENT NOT FOUND" and changes nothing. Nothing reads the record yet.
    void debugEventWithKey(const std::string& key);

    static constexpr int kDefaultTriviaGameTime = 30;
    // 48 hours and 8.64 seconds.
    static constexpr double kDebugEventLengthMs = 172808640.0;

    bool debugEventActive = false;
    std::string debugEventKey;
    double debugEventEndDate = 0.0;

private:
    KaloEventManager() = default;

    double waitSecondsForGame(const char* game, double lastPlayedMs);
};
