#pragma once

#include <memory>
#include <string>
#include <vector>

class ZPItem;

// One winning design of a judged contest, as the home screen's showcase shows it.
struct ContestWinner {
    std::string userHandle;        // the author's display name; "" when the winner has none
    std::string userID;            // the author's user ID
    std::string contestStartDate;  // the contest's startDate in whole seconds (cut at ".")
    std::shared_ptr<ZPItem> design;
    std::string title;             // the topic's title; "" without a topic row
    std::string topicKey;
    int place = 1;                 // 1 for the contest's first winner, then 2, 3, ...
};

// The winners of the contests in the viewing state that have winners, newest judging end
// first, winners in place order. Without includeLooksBad, contests whose topic has looksBad
// "1" are skipped and not counted. The limit is tested after a contest is taken, so up to
// limit + 2 contests contribute. A winner whose design is no item is left out (alert) without
// taking a place; a contest that cannot be read ends the scan with what was collected (alert).
// Main thread only.
std::vector<ContestWinner> getContestWinners(int limit, bool includeLooksBad);
