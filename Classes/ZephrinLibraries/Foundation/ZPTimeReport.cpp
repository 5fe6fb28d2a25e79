#include "Foundation/ZPTimeReport.h"

#include <cmath>
#include <utility>

#include "Foundation/ZPMessages.h"

ZPTimeReport::ZPTimeReport(std::string name, std::string firstEventName) : name(std::move(name))
{
    eventNames.push_back(std::move(firstEventName));
    timer.Reset();
}

void ZPTimeReport::startNewEvent(std::string eventName)
{
    durations.push_back(timer.GetElapsedTime());
    eventNames.push_back(std::move(eventName));
}

void ZPTimeReport::populatePercents()
{
    double total = 0.0;
    for (double duration : durations)
        total += duration;
    shares.clear();
    for (double duration : durations)
        shares.push_back(duration / total);
}

void ZPTimeReport::endAndPrint()
{
    durations.push_back(timer.GetElapsedTime());
    populatePercents();

    ZPLogMessage("===============");
    ZPLogMessage("TIME REPORT FOR: " + name);
    ZPLogMessage("===============");
    // A second print adds a duration without a name: it counts in the total but gets no line.
    for (std::size_t i = 0; i < eventNames.size(); ++i) {
        double percent = std::round(shares[i] * 10000.0) / 100.0;
        ZPLogMessage(eventNames[i] + ":\t" + std::to_string(percent) + "%\t" + " = "
                     + std::to_string(durations[i]));
    }
    ZPLogMessage("===============");
}
