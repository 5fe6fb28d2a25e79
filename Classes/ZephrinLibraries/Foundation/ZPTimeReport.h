#pragma once

#include <string>
#include <vector>

#include "Foundation/ZPSimpleTimer.h"

// Times the named phases of a piece of work and logs a table of each phase's duration
// and share of the whole. A developer tool: it only writes to the log.
class ZPTimeReport {
public:
    ZPTimeReport(std::string name, std::string firstEventName);

    // Ends the running phase and starts one with the given name.
    void startNewEvent(std::string name);
    // Ends the running phase and logs the table.
    void endAndPrint();
    // Each duration divided by the sum of all durations.
    void populatePercents();

private:
    std::string name;
    std::vector<std::string> eventNames;
    std::vector<double> durations;
    std::vector<double> shares;
    ZPSimpleTimer timer;
};
