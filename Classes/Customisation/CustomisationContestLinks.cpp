/*
 * Routes questions about contest limits to the functions installed in one shared set of slots, and
 * logs and answers with no rows when a slot is empty.
 */
#include "Customisation/CustomisationContestLinks.h"

#include "Contests/KaloContest.h"
#include "Foundation/ZPMessages.h"

CustomisationContestLinks& customisationContestLinks()
{
    // Built on the first call and shared by all callers, so a slot stays filled once set.
    static CustomisationContestLinks links;
    return links;
}

std::vector<ZPRow> getPatternLimitRowsForContest(const std::shared_ptr<KaloContest>& contest)
{
    if (customisationContestLinks().patternLimitRowsForContest)
        return customisationContestLinks().patternLimitRowsForContest(contest);
    ZPLogMessage(
        "Customisation: no link is installed for the contests' pattern limits; no pattern is allowed for contest " +
        (contest ? contest->contestKey : std::string("(none)")));
    // An empty list forbids every pattern, whereas for attachments below it means no limit.
    return {};
}

std::vector<ZPRow> getAttachmentLimitRowsForContest(const std::shared_ptr<KaloContest>& contest)
{
    if (customisationContestLinks().attachmentLimitRowsForContest)
        return customisationContestLinks().attachmentLimitRowsForContest(contest);
    ZPLogMessage("Customisation: no link is installed for the contests' attachment limits; no limit for contest " +
                 (contest ? contest->contestKey : std::string("(none)")));
    return {};
}
