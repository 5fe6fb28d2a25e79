#pragma once

// The card selection over its bundled layout on the headless surface, with the real screen
// manager, the real collection viewer and its transitions on the virtual clock, the real popups
// and the game's command queue against the loopback game server the fixture starts. Card and
// owned rows are written into the real store as the server's sync would.

#include "../Cards/CardScreensKit.h"

#include <map>
#include <string>
#include <vector>

#include "Product/ZPProductUserManager.h"
#include "Cards/CardCollectionScreen.h"
#include "Merging/SelectCardsCounts.h"
#include "Merging/SelectCardsFilterPopup.h"
#include "Merging/SelectCardsScreen.h"
#include "Merging/SelectCardsSetup.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "TextCount.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"
#include "Widgets/NodeWebImage.h"

namespace select_cards_kit {

using Keys = std::vector<std::string>;
using Counts = std::unordered_map<std::string, int>;
using Sort = CardCollectionScreenSortType;

class SelectCardsScreenTest : public card_screens_kit::CardScreensScene {
protected:
    void TearDown() override
    {
        CardCollectionScreen::links() = CardCollectionLinks();
        if (screens)
            zptest::capturedStdout([&] { screens->reset(); });
        CardScreensScene::TearDown();
    }

    SelectCardsScreen* open(SelectCardsRequest request)
    {
        request.onFinished = [this](CardCollectionScreenButton button, std::vector<std::string> cards) {
            finished.emplace_back(button, std::move(cards));
        };
        // As the openers do: the filter popup reset for whose cards these are.
        SelectCardsFilterPopup::screen()->resetFilter(request.otherUser             ? CardFilterMode::Getting
                                                      : request.groupOwnedCardCount ? CardFilterMode::Collection
                                                                                    : CardFilterMode::Giving);
        log += zptest::capturedStdout([&] {
            SelectCardsScreen::showScreenForSelection(request);
            settle();
            rebuild();
        });
        return SelectCardsScreen::screen();
    }

    // Frames until the viewer's transition has ended.
    void rebuild()
    {
        SelectCardsScreen* s = SelectCardsScreen::screen();
        ASSERT_NE(s->collectionViewer, nullptr);
        for (int i = 0; i < 90 && s->collectionViewer->transitionActive; ++i)
            frame();
        frame();
    }

    // Taps the card's cell as the viewer reports it; the fading text it shows, if any.
    std::string tap(const std::string& card)
    {
        SelectCardsScreen* s = SelectCardsScreen::screen();
        const auto at = std::find(s->displayedState.cardKeys.begin(), s->displayedState.cardKeys.end(), card);
        EXPECT_NE(at, s->displayedState.cardKeys.end()) << card << " is not listed";
        if (at == s->displayedState.cardKeys.end())
            return "<not listed>";
        ZPFadingTextPopup::node.reset();
        log += zptest::capturedStdout([&] {
            s->itemWasTapped(static_cast<int>(at - s->displayedState.cardKeys.begin()), 0, 0,
                             s->collectionViewer.get());
            frame();
        });
        return ZPFadingTextPopup::node ? ZPFadingTextPopup::node->getText() : "";
    }

    // The cell of a card the viewer shows.
    NodeVector cellOf(const std::string& card)
    {
        SelectCardsScreen* s = SelectCardsScreen::screen();
        for (const auto& [index, placed] : s->collectionViewer->activeCells)
            if (index >= 0 && static_cast<size_t>(index) < s->displayedState.cardKeys.size() &&
                s->displayedState.cardKeys[static_cast<size_t>(index)] == card && placed.nodes.size() > 3 &&
                placed.nodes[1] && placed.nodes[1]->getName() == "CardWebImage")
                return placed.nodes;
        ADD_FAILURE() << "no cell shows " << card;
        return {};
    }
    float pictureAlpha(const std::string& card)
    {
        const NodeVector cell = cellOf(card);
        return cell.size() > 1 ? cell[1]->getColor().w : -1.0f;
    }
    std::string cellCount(const std::string& card)
    {
        const NodeVector cell = cellOf(card);
        if (cell.size() < 4 || !cell[3]->getRenderEnabled())
            return "<hidden>";
        auto label = std::dynamic_pointer_cast<NodeTextLabel>(cell[2]);
        return label ? label->getText() : "<none>";
    }

    static std::string textOf(ZPScreen& screen, const std::string& nodeName)
    {
        auto label = std::dynamic_pointer_cast<NodeTextLabel>(screen.nodeNamed(nodeName, false, nullptr));
        return label ? label->getText() : "<missing " + nodeName + ">";
    }
    static bool renders(ZPScreen& screen, const std::string& nodeName)
    {
        std::shared_ptr<NodeBase> node = screen.nodeNamed(nodeName, false, nullptr);
        return node && node->getRenderEnabled();
    }
    static std::vector<std::string> sectionTitles(const CardCollectionState& state)
    {
        std::vector<std::string> titles;
        for (const NodeCollectionSection& section : state.sections)
            titles.push_back(section.title + " " + std::to_string(section.itemCount));
        return titles;
    }
    std::string popupTitle()
    {
        return shown("ZPEasyPopupScreen") ? textOf(*ZPEasyPopupScreen::screen(), "TitleLabel") : "";
    }
    // Presses the popup's button of that index once it takes input, and lets it leave.
    void answerPopup(int index)
    {
        ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
        log += zptest::capturedStdout([&] {
            for (int i = 0; i < 120 && !popup->readyForInput; ++i)
                frame();
            ASSERT_TRUE(popup->readyForInput);
            std::shared_ptr<NodeBase> button = popup->nodeNamed("PopupButton" + std::to_string(index), false, nullptr);
            ASSERT_NE(button, nullptr);
            popup->handleNodeActivity("ButtonPressed", button, NodeActivityData());
            for (int i = 0; i < 120 && shown("ZPEasyPopupScreen"); ++i)
                frame();
        });
    }

    // The merge's two groups: two cards of one rarity for the first, two commons for the second.
    // A1 is listed by both groups and counts to the first.
    static SelectCardsRequest mergeRequest()
    {
        SelectCardsRequest request;
        request.groupOwnedCardCount =
            std::vector<GroupOwnedCardCount>{GroupOwnedCardCount{2, {{"A1", 2}, {"A2", 1}, {"A3", 1}}},
                                             GroupOwnedCardCount{2, {{"B1", 1}, {"B2", 1}, {"A1", 5}}}};
        request.groupMatch = std::vector<std::string>{"rarity", ""};
        request.showCheckmark = true;
        request.sortType = Sort::OwnedCount;
        request.instructionText = "Pick two cards of one rarity and two commons";
        request.backText = "BACK";
        request.nextText = "MERGE";
        request.minCards = 0;
        request.maxCards = 0;
        request.skipRewardLockCheck = true;
        return request;
    }
    void putMergeCards()
    {
        putCard("A1", {{"rarity", "2"}});
        putCard("A2", {{"rarity", "2"}});
        putCard("A3", {{"rarity", "3"}});
        putCard("B1", {{"rarity", "0"}});
        putCard("B2", {{"rarity", "0"}});
        putCard("Z9", {{"rarity", "0"}});
    }

    std::vector<std::pair<CardCollectionScreenButton, std::vector<std::string>>> finished;
    std::string log;
};

}  // namespace select_cards_kit
