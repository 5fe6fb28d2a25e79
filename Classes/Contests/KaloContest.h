#pragma once

#include <string>

// A contest handle: the key of the contest's "KaloActiveContests" row. The customisation
// screens only pass it on and ask the contests area about its topic
// (Customisation/CustomisationContestLinks.h); the contests area adds its own queries here.
class KaloContest {
public:
    explicit KaloContest(std::string key) : contestKey(std::move(key)) {}

    std::string contestKey;
};
