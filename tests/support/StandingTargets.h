#pragma once

// Match levels for tests of the match server: targets that stand from the start of the
// shooting to well past its end, so any hit in the shooting phase is on a target that is up.
#include <vector>

#include "MatchServer.h"

namespace zptest {

inline std::vector<zpgameserver::MatchServer::Target> standingTargets(int count, int points)
{
    zpgameserver::MatchServer::Target target;
    target.showTime = 1000.0f;
    target.points = points;
    return std::vector<zpgameserver::MatchServer::Target>(static_cast<std::size_t>(count), target);
}

}  // namespace zptest
