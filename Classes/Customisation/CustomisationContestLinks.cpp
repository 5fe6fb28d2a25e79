#include "Customisation/CustomisationContestLinks.h"

#include "Contests/KaloContest.h"
#include "Foundation/ZPMessages.h"

CustomisationContestLinks& customisationContestLinks()
{
    static CustomisationContestLinks links;
    return links;
}

std::vector<ZPRow> getPatternLimitRowsForContest(const std::shared_ptr<KaloContest>& contest)
{
    if (customisationContestLinks().patternLimitRowsForContest)
        return customisationContestLinks().patternLimitRowsForContest(contest);
    ZPLogMessage("Customisation: the contests' pattern limits are not built yet; no pattern is allowed for contest " +
                 (contest ? contest->contestKey : std::string("(none)")));
    return {};
}

std::vector<ZPRow> getAttachmentLimitRowsForContest(const std::shared_ptr<KaloContest>& contest)
{
    if (customisationContestLinks().attachmentLimitRowsForContest)
        return customisationContestLinks().attachmentLimitRowsForContest(contest);
    ZPLogMessage("Customisation: the contests' attachment limits are not built yet; no limit for contest " +
                 (contest ? contest->contestKey : std::string("(none)")));
    return {};
}
