/*
 * Runs a short timed stage in front of the voting screen. showWithBallot stores the ballot,
 * prepares the voting screen through the contests links and brings both in with one transition;
 * didLoadAll then fills the labels and resets the timer, and advanceByTime moves the phase forward
 * until the screen hides itself. The voting screen is reached only through the links, so this code
 * does not include its header.
 */
#include "Contests/ContestVoteLoadingScreen.h"

#include "Contests/ContestsLinks.h"
#include "Contests/KaloBallot.h"
#include "Contests/KaloContest.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPOverlayScreen.h"
#include "Widgets/NodeTextLabel.h"

ContestVoteLoadingScreen::ContestVoteLoadingScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+ContestVoteLoadingScreen");
    unloadOnStop = true;
    passesTouchesThrough = false;
    screenLayer = 16.0f;
}

ContestVoteLoadingScreen::~ContestVoteLoadingScreen() = default;

ContestVoteLoadingScreen* ContestVoteLoadingScreen::screen()
{
    return sharedScreen<ContestVoteLoadingScreen>("ContestVoteLoadingScreen");
}

ContestVoteLoadingScreen* ContestVoteLoadingScreen::showWithBallot(std::shared_ptr<KaloBallot> ballot)
{
    ContestVoteLoadingScreen* loading = screen();
    // Set before the transition, because didLoadAll reads the contest from it.
    loading->ballot = ballot;
    ContestsLinks& links = contestsLinks();
    std::vector<ZPScreen*> in = {loading};
    // Without both links the loading screen is still shown, but alone.
    if (contestsLinkReady(links.setVotingBallot && links.votingScreen, "ContestVoteLoadingScreen",
                          "the voting screen")) {
        // The ballot goes in before the voting screen is asked for and shown, since that screen
        // builds its entries from it while loading.
        links.setVotingBallot(ballot);
        if (ZPScreen* voting = links.votingScreen())
            in.push_back(voting);
    }
    ZPScreenManager::sharedManager()->transitionScreens(ZPTransitionType::LayDown, in, {});
    return loading;
}

void ContestVoteLoadingScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    phase = 0;
    waitSeconds = 5.0f;
    elapsedSeconds = 0.0f;
    // A missing ballot, contest or topic row leaves both labels empty instead of showing the
    // layout's text.
    const ZPRow topic = ballot && ballot->contest ? getContestTopicRow(*ballot->contest) : ZPRow();
    for (const auto& [node, column] : {std::pair<const char*, const char*>{"ContestTitle", "title"},
                                       std::pair<const char*, const char*>{"CriteriaText", "topicDescription"}}) {
        const auto label = std::dynamic_pointer_cast<NodeTextLabel>(nodeNamed(node, true, nullptr));
        if (label)
            label->setText(topic.exists ? topic[column] : std::string());
    }
}

void ContestVoteLoadingScreen::advanceByTime(float seconds)
{
    ZPScreen::advanceByTime(seconds);
    elapsedSeconds += seconds;
    if (phase == 1) {
        // The phase moves on before the popup and the hide, so later ticks during the transition
        // do not repeat them.
        phase = 2;
        ZPFadingTextPopup::showText("Drag each medal to a gun to complete your vote!");
        hideWithTransition(ZPTransitionType::PickUp);
    } else if (phase == 0 && elapsedSeconds > waitSeconds) {
        phase = 1;
    }
}
