#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "ObjectStore/ZPRow.h"

class KaloContest;

// What the customisation screens ask the contests area: the customisation's set-up fills these
// slots with the contests' rules at launch; a slot that is reached while empty logs one line and
// answers "nothing".
struct CustomisationContestLinks {
    // The usable "KaloPattern" rows the contest's topic allows, without the "Default" row.
    std::function<std::vector<ZPRow>(const std::shared_ptr<KaloContest>& contest)> patternLimitRowsForContest;
    // The "KaloAttachment" rows the contest allows; none means no limit.
    std::function<std::vector<ZPRow>(const std::shared_ptr<KaloContest>& contest)> attachmentLimitRowsForContest;
};

CustomisationContestLinks& customisationContestLinks();

// The slots above, or no rows (with the log line) while they are empty. The topic row itself
// is the contests area's getContestTopicRow (Contests/KaloContest.h).
std::vector<ZPRow> getPatternLimitRowsForContest(const std::shared_ptr<KaloContest>& contest);
std::vector<ZPRow> getAttachmentLimitRowsForContest(const std::shared_ptr<KaloContest>& contest);
