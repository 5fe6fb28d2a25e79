// The negotiation screen over its bundled layout with the loopback game server and its demo
// trades: the offer view, the buttons by status and side, the chat and its scam warning, sending
// a message, accepting, countering, declining with a reason (and withdrawing), the reason the
// partner declined, and the declined-offer popup.

#include "TradeScreensKit.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <tuple>

#include "Product/KaloServerCommand.h"
#include "Cards/CardLegendScreen.h"
#include "Cards/GroupCardLockScreen.h"
#include "Common/KaloStyleHelper.h"
#include "Foundation/ZPMath.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPUserObject.h"
#include "Profile/KnowledgeBaseScreen.h"
#include "Profile/ProfileScreen.h"
#include "Profile/ProfileSetup.h"
#include "Profile/SocialSetup.h"
#include "Screens/ZPMultiTouchManager.h"
#include "Screens/ZPOverlayScreen.h"
#include "Trading/DeclinedOfferPopupScreen.h"
#include "Trading/TradeNegotiationScreen.h"
#include "Widgets/NodeScrollContainer.h"
#include "Widgets/NodeTextEdit.h"

namespace trade_negotiation_screen_test {

using trade_screens_kit::json;

// Each test drives the one shared screen through the loopback server. The helpers fall into three
// groups: building trade records and handing them to the screen, reading back what it shows and
// what the chat holds, and feeding it touches or changing the server's store. Records here are
// built by hand, so a test that needs the server to agree must use a trade the server also knows.
// An ASSERT inside a void helper ends that helper alone, and the test goes on after it.
class TradeNegotiationScreenTest : public trade_screens_kit::TradeScreensScene {
protected:
    // Asked for again at each use instead of being kept, so a helper works on whatever instance is
    // current.
    static TradeNegotiationScreen* negotiation() { return TradeNegotiationScreen::screen(); }
    static std::string me() { return ZPIdentityManager::sharedManager()->currentUser->UserID; }

    // A record as the trade list holds it: the offer and the chat as JSON text.
    static std::shared_ptr<json> record(const std::string& side1, const std::string& side2, const std::string& status,
                                        const json& offer, const json& stream = json::array())
    {
        // The offer and the chat go in as dumped text because the screen parses them itself; a
        // record without a chat therefore holds the text "[]". The display names follow the IDs:
        // the side whose ID is "DemoTrader" gets that name and the other side is "Me", which is
        // what the chat headers are compared with.
        return std::make_shared<json>(json{{"userID_1", side1},     {"userID_2", side2},
                                           {"name_1", side1 == "DemoTrader" ? "DemoTrader" : "Me"},
                                           {"name_2", side2 == "DemoTrader" ? "DemoTrader" : "Me"},
                                           {"avatar_1", "Hydra"},  {"avatar_2", "Wolf"},
                                           {"points_1", 2100},     {"points_2", 40},
                                           {"status", status},     {"offer", offer.dump()},
                                           {"textStream", stream.dump()}});
    }
    // The open demo trade: DemoTrader (side 1) gives his MP5 for the player's AK.
    static std::shared_ptr<json> demoTrade()
    {
        // The key of a chat entry is the side that wrote it, so both lines here are the partner's.
        // The word "cash" in the second one raises the scam warning, which is why tests that open
        // this trade press popup button 0 before doing anything else. WAITING2 means side 2, the
        // player, has to answer.
        return record("DemoTrader", me(), "WAITING2", json::array({json::array({"DemoMP5Rare"}), json::array({"DemoAK47Common"})}),
                      json::array({{{"1", "Hi! Would you swap your AK for my MP5?"}},
                                   {{"1", "I can also send you cash if you want more for it."}}}));
    }
    // Opens the trade, or loads it into the screen already shown.
    void show(std::shared_ptr<json> trade)
    {
        // A reload keeps the completion callback given when the screen was opened, so a trade
        // loaded this way adds no second callback. It also means state left by the trade before is
        // still in the screen, which the table-driven tests rely on to see it replaced.
        if (shown("TradeNegotiationScreen")) {
            negotiation()->reloadWithTrade(std::move(trade));
            frames(2);
            return;
        }
        open(std::move(trade));
        frames(2);
    }
    void open(std::shared_ptr<json> trade)
    {
        // The callback's argument says whether the trade changed while the screen was up. It
        // captures the fixture, so the answer lands in completions when the screen is left.
        TradeNegotiationScreen::showScreenForTrade(std::move(trade), [this](bool changed) { completions.push_back(changed); });
        settle();
        ASSERT_TRUE(shown("TradeNegotiationScreen"));
    }
    // Gives null for a name the layout does not have, and some tests check for just that.
    std::shared_ptr<NodeBase> node(const std::string& name) { return negotiation()->nodeNamed(name, false, nullptr); }
    bool renders(const std::string& name)
    {
        // A node that does not exist counts as not rendered, so a false result covers both a
        // hidden node and an absent one.
        std::shared_ptr<NodeBase> found = node(name);
        return found && found->getRenderEnabled();
    }
    std::string buttonText(const std::string& name)
    {
        // The placeholder keeps a missing or differently typed node apart from a button whose text
        // is empty.
        auto button = std::dynamic_pointer_cast<NodeButton>(node(name));
        return button ? button->getText() : "<none>";
    }
    // The chat items, in the order the screen made them, with their Y.
    std::vector<std::pair<std::string, float>> chatItems()
    {
        // Reads the panel's children in the order they were added, which is newest message first:
        // the chat is built from the bottom up, with Y growing toward the older messages. A
        // missing container or panel gives an empty list, which looks the same as a chat with no
        // items.
        std::vector<std::pair<std::string, float>> items;
        auto scroll = negotiation()->typedNodeNamed<NodeScrollContainer>("ChatScroll", "test", true);
        if (!scroll)
            return items;
        // The items live in the container's panel.
        std::shared_ptr<NodeBase> panel = scroll->getFirstDescendantMatching("", "", "", "ChatScroll_ScrollPanel", "", "");
        if (!panel)
            return items;
        for (const auto& child : panel->getChildren())
            items.emplace_back(child->getName(), child->getTransformation().position.y);
        return items;
    }
    // Drops the positions, for tests that care about which items exist and in what order.
    static std::vector<std::string> namesOf(const std::vector<std::pair<std::string, float>>& items)
    {
        std::vector<std::string> names;
        for (const auto& item : items)
            names.push_back(item.first);
        return names;
    }
    // The chat as the record now holds it.
    static json chatOf(const json& trade) { return json::parse(trade["textStream"].get<std::string>()); }
    json serverTrade(const std::string& side1, const std::string& side2)
    {
        // The sides must be passed in the stored order, the offering player first. A pair can have
        // several trades, and the highest trade_id wins. With no match the result is a null value,
        // on which a lookup such as ["state"] gives null, so the comparison in the test fails
        // instead of throwing.
        json rows;
        server.logic().withStore([&](zpgameserver::PlayerStore& store) {
            rows = store.query("SELECT t.state, s.text_stream FROM trades t JOIN trading_streams s ON s.trade_id = "
                               "t.trade_id WHERE t.player_id = ? AND t.partner_id = ? ORDER BY t.trade_id DESC LIMIT 1",
                               {side1, side2});
        });
        return rows.empty() ? json() : rows[0];
    }
    void serverSQL(const std::string& statement)
    {
        // Changes the store behind the screen's back. The screen keeps showing its old status
        // until a reply or a reload tells it otherwise, and that is how a test makes the two
        // disagree.
        server.logic().withStore([&](zpgameserver::PlayerStore& store) { store.execute(statement); });
    }
    void typeAndSend(const std::string& text)
    {
        // Needs the input popup to be on screen already. The text is set on the field directly and
        // "button2" is the button that submits it; settling afterwards lets the popup close and
        // whatever follows it come up.
        ZPInputScreen* form = ZPInputScreen::screen();
        auto field = std::dynamic_pointer_cast<NodeTextEdit>(form->nodeNamed("Field1of1", false, nullptr));
        ASSERT_NE(field, nullptr);
        field->setText(text);
        form->handleNodeActivity("button2", nullptr, NodeActivityData());
        settle();
    }
    // The decline panel of a trade the partner wrote in, past its guard.
    void openDeclinePanel()
    {
        // The panel ignores its reason buttons during its first second. The seventy frames outlast
        // that, so a tap made right after this helper counts; without them the tests would see no
        // reply sent and no popup. It fits trades where the decline opens the panel, not a
        // withdrawal that goes out at once.
        tap(negotiation(), "declineButtonTapped");
        ASSERT_TRUE(negotiation()->declinePanelOpen);
        for (int i = 0; i < 70; ++i)
            frame();
    }

    // A chat of count messages in runs of three, the partner's run first, without a scam word.
    std::shared_ptr<json> longChat(int count)
    {
        json stream = json::array();
        for (int i = 0; i < count; ++i)
            stream.push_back({{(i / 3) % 2 == 0 ? "1" : "2", "Line " + std::to_string(i)}});
        return record("DemoTrader", me(), "WAITING2", json::array({json::array({"DemoMP5Rare"}), json::array({"DemoAK47Common"})}),
                      stream);
    }
    static std::shared_ptr<NodeScrollContainer> chatScroll()
    {
        return negotiation()->typedNodeNamed<NodeScrollContainer>("ChatScroll", "test", true);
    }
    // A made chat node as the player would read it: name, place and what it shows.
    struct ChatNode {
        // Two nodes count as equal on exact float equality of Y. That is intended: an item must
        // land on the very same place whether it was made at load or later by scrolling, so a
        // tolerance would hide a drift.
        std::string name;
        float y;
        std::string shows;
        bool operator==(const ChatNode& other) const
        {
            return name == other.name && y == other.y && shows == other.shows;
        }
        friend void PrintTo(const ChatNode& n, std::ostream* out) { *out << n.name << "@" << n.y << " '" << n.shows << "'"; }
    };
    static std::vector<ChatNode> madeChat()
    {
        // Takes a snapshot by value, so it can be compared after the panel has been rebuilt. Text
        // nodes give their text and avatars the ItemPreview from the data they were made from;
        // bubbles, touch areas and the stopper give an empty string and are told apart by name and
        // place.
        std::vector<ChatNode> made;
        auto scroll = chatScroll();
        if (!scroll || !scroll->scrollPanel)
            return made;
        for (const auto& child : scroll->scrollPanel->getChildren()) {
            std::string shows;
            if (auto text = std::dynamic_pointer_cast<NodeTextMultiLine>(child))
                shows = text->getText();
            else if (auto label = std::dynamic_pointer_cast<NodeTextLabel>(child))
                shows = label->getText();
            else if (child->getNodeData().contains("ItemPreview"))
                shows = child->getNodeData()["ItemPreview"].get<std::string>();
            made.push_back({child->getName(), child->getTransformation().position.y, shows});
        }
        return made;
    }
    // How far the panel may move down and up from where it is.
    static std::pair<float, float> scrollRange(NodeScrollContainer& scroll)
    {
        // Asks for a move of ten million each way, far more than any chat here is long, so what
        // comes back is the limit itself. The first value falls to 0 when the chat stands at its
        // oldest end.
        return {scroll.calculateAllowableScrollDeltaX(0.0f, -1.0e7f).second,
                scroll.calculateAllowableScrollDeltaX(0.0f, 1.0e7f).second};
    }
    // The chat built whole, as a margin past any chat's length makes it.
    std::vector<ChatNode> wholeChat(const std::shared_ptr<json>& trade, std::pair<float, float>* range = nullptr)
    {
        // The margin is counted in view heights, so a million of them reaches past any chat and
        // the load makes all items at once. The old margin is put back right after the load; left
        // in place, it would make later loads in the same test build everything too. The screen
        // gets a copy of the record, so the caller's own record stays unattached and can be shown
        // afterwards.
        const float margin = negotiation()->chatMargin;
        negotiation()->chatMargin = 1.0e6f;
        show(std::make_shared<json>(*trade));
        negotiation()->chatMargin = margin;
        if (range)
            *range = scrollRange(*chatScroll());
        return madeChat();
    }
    // Where the chat's top end starts: after the oldest message's text.
    static size_t topEnd(const std::vector<ChatNode>& whole)
    {
        // Gives the index just past the last text node. For a list ending in backgroundleft,
        // textleft, avatarleft, nameleft, touchleft, stopper with twelve items, the last text is
        // at 7 and the result is 8, leaving four items for the top end. A chat without any text
        // gives 0: all of it is top end.
        size_t top = 0;
        for (size_t i = 0; i < whole.size(); ++i)
            if (whole[i].name.rfind("text", 0) == 0)
                top = i + 1;
        return top;
    }
    // The whole chat's nodes that lie within one view height of the view, counted whole for a
    // message (bubble and text) or a header, and the chat's top end (the oldest header and the
    // stopper) which set the scroll range.
    static std::vector<ChatNode> nearView(const std::vector<ChatNode>& whole, NodeScrollContainer& scroll)
    {
        // The panel's raw position is read below, so it has to be brought up to date before it is
        // used.
        scroll.scrollPanel->updatePosition();
        const zcore::Rect view = scroll.getRenderBoundingRect();
        // The highest Y, in the panel's own coordinates, at which an item may start and still be
        // made. With a view from 100 up to 500, a margin of 1 and the panel at -200, it is 100 + 2
        // * 400 + 200 = 1100. Subtracting the panel's position is what makes the limit climb as
        // the chat is scrolled toward older messages.
        const float reach = view.origin.y + (1.0f + negotiation()->chatMargin) * view.size.height -
                            scroll.scrollPanel->getTransformation().getRawPosition().y;
        // The items that open a group. A message opens with its bubble and a header with its
        // avatar, which is named "avatarleft" on both sides; the text, name and touch area that
        // follow share the fate of the item that opened their group.
        const auto starts = [](const std::string& name) {
            return name.rfind("background", 0) == 0 || name == "avatarleft" || name == "stopper";
        };
        const size_t top = topEnd(whole);
        std::vector<ChatNode> near;
        // Carries the decision from a group's first item to the rest of it, so a bubble just
        // inside the limit brings its text along even when the text itself lies beyond.
        bool in = false;
        for (size_t i = 0; i < top; ++i) {
            if (starts(whole[i].name))
                in = whole[i].y <= reach;
            if (in)
                near.push_back(whole[i]);
        }
        // The top end is added however far away it is: the scroll range depends on the topmost
        // node, so it has to exist from the start.
        near.insert(near.end(), whole.begin() + static_cast<std::ptrdiff_t>(top), whole.end());
        return near;
    }
    // A drag of the finger by dy pixels (down the screen for a positive dy) from the chat's
    // middle, in steps, then frames until the panel has come to rest.
    void dragChat(float dy)
    {
        auto scroll = chatScroll();
        ASSERT_NE(scroll, nullptr);
        const zcore::Rect r = scroll->getRenderBoundingRect();
        float x = r.origin.x + r.size.width / 2;
        float y = r.origin.y + r.size.height / 2;
        // Turns the node's place into touch coordinates, changing x and y in place. The drag
        // distance is added after this, so dy is in touch units.
        negotiation()->cameraTransform->inverseTransformTouchPoints(x, y);
        // Each event gets a frame of its own, so the container sees a moving finger and not
        // several events at one moment.
        const auto touch = [this](int event, float atX, float atY) {
            ZPMultiTouchManager::sharedManager()->addTouchEventToCache(event, {{1, zcore::Vec2(atX, atY)}});
            frame();
        };
        touch(ZPTouchEvent::Began, x, y);
        // Eight equal steps: a drag of 250 moves by 31.25 at a time. The last one already reaches
        // y + dy, so the finger lifts where it stopped.
        for (int i = 1; i <= 8; ++i)
            touch(ZPTouchEvent::Moved, x, y + dy * static_cast<float>(i) / 8.0f);
        touch(ZPTouchEvent::Ended, x, y + dy);
        // The panel may coast after the finger lifts, and items are made while it moves, so
        // comparing earlier would catch a chat still changing. The limit of 600 frames keeps a
        // panel that does not stop from hanging the test.
        for (int i = 0; i < 600 && (scroll->velocity.x != 0.0f || scroll->velocity.y != 0.0f); ++i)
            frame();
    }
    // A touch down and up in the middle of the node, on the screen's camera.
    void tapNode(const std::shared_ptr<NodeBase>& target)
    {
        // Goes through the touch manager instead of sending an activity by name, so the node has
        // to be in view and reachable at its place on screen. Tests use it where being hit is the
        // point, as with the panel's buttons and a header that was scrolled in.
        const zcore::Rect r = target->getRenderBoundingRect();
        float x = r.origin.x + r.size.width / 2;
        float y = r.origin.y + r.size.height / 2;
        negotiation()->cameraTransform->inverseTransformTouchPoints(x, y);
        for (int event : {ZPTouchEvent::Began, ZPTouchEvent::Ended}) {
            ZPMultiTouchManager::sharedManager()->addTouchEventToCache(event, {{1, zcore::Vec2(x, y)}});
            frame();
        }
    }

    // The partner's profile, fetched from the server, on screen; then closed.
    void closePartnersProfile()
    {
        // The profile is shown once the server's answer is in, hence the wait before looking. The
        // last entry of the ID stack is the profile on display, and the stack is checked for being
        // empty first because back() on an empty container is undefined. A caller that goes on
        // after this has to check for a fatal failure itself.
        answered();
        ASSERT_TRUE(shown("ProfileScreen"));
        ASSERT_FALSE(ProfileScreen::screen()->userIdStack.empty());
        EXPECT_EQ(ProfileScreen::screen()->userIdStack.back(), "DemoTrader");
        ProfileScreen::screen()->hide();
        settle();
    }

    // One entry for each time the screen reported its end to the callback from open, true when the
    // trade had changed.
    std::vector<bool> completions;
};

TEST_F(TradeNegotiationScreenTest, TheOfferViewShowsCopiesNeedsOwnedCountsAndGlobalCounts)
{
    // Counts are stored as text. A row that says "0" and a card without a row are set up side by
    // side, because both have to count as not owned.
    putOwned("DemoM4Uncommon", "2");
    putOwned("DemoRedDotCard", "3");
    putOwned("DemoMP5Rare", "0");
    // The player (side 2) receives three MP5s and an M1911; he gives both his M4s and one of his
    // three red dots.
    open(record("DemoTrader", me(), "WAITING2",
                json::array({json::array({"DemoMP5Rare", "DemoMP5Rare", "DemoM1911Epic", "DemoMP5Rare"}),
                             json::array({"DemoM4Uncommon", "DemoRedDotCard", "DemoM4Uncommon"})})));
    frames(2);
    // The labels count copies and not slots: three MP5s and one M1911 make 4 cards in two slots,
    // two M4s and one red dot make 3.
    EXPECT_EQ(textOf(negotiation(), "ReceivingLabel"), "You Are Receiving 4 Cards");
    EXPECT_EQ(textOf(negotiation(), "GivingLabel"), "You Are Giving 3 Cards");
    EXPECT_EQ(textOf(negotiation(), "Card1QuantityText_B"), "3x");
    // A single copy shows no quantity. Its circle is moved 10000 to the side and not switched off,
    // so its render flag would not tell.
    EXPECT_EQ(node("QuantityCircle2_B")->getTransformation().offset.x, 10000.0f);
    EXPECT_EQ(textOf(negotiation(), "Card1QuantityText_A"), "2x");
    EXPECT_TRUE(renders("ReceivingCard2"));
    EXPECT_FALSE(renders("ReceivingCard3"));
    EXPECT_FALSE(renders("RarityIconGetting3"));
    // Need flags: the MP5 row says 0 copies, the M1911 has no row.
    EXPECT_TRUE(renders("NeedFlag1"));
    EXPECT_TRUE(renders("NeedFlag2"));
    EXPECT_FALSE(renders("NeedFlag3"));
    // Both M4s would leave: the yellow circle with the owned count; the red dots would not.
    EXPECT_TRUE(renders("CircleInner1"));
    // Owned 2 and given 2 leaves none, which brings the circle with the count owned before the
    // trade. For the red dots 3 less 1 leaves two, so slot 2 shows no circle.
    EXPECT_EQ(textOf(negotiation(), "CardOwnedCount1"), "2");
    const zcore::Vec4 yellow = node("CircleInner1")->getColor();
    EXPECT_EQ(std::vector<float>({yellow.x, yellow.y, yellow.z, yellow.w}), std::vector<float>({1, 1, 0, 1}));
    EXPECT_FALSE(renders("CircleInner2"));
    EXPECT_TRUE(renders("GivingWarning"));
    // The expected text comes from the same count and formatter, so the test does not depend on
    // the demo catalogue's numbers.
    EXPECT_EQ(textOf(negotiation(), "GlobalCountGetting1"),
              ZPMath::numberTo5Digits(KaloCollectableCardManager::getGlobalCardCount("DemoMP5Rare")));
    EXPECT_TRUE(renders("GlobalBoxGiving2"));
    EXPECT_FALSE(renders("GlobalBoxGiving3"));
    EXPECT_EQ(textOf(negotiation(), "StatusLabel"), "Response Needed");

    // The same trade finished: no need flags or owned counts, the global counts stay.
    auto rejected = record("DemoTrader", me(), "REJECTED",
                           json::array({json::array({"DemoMP5Rare"}), json::array({"DemoM4Uncommon", "DemoM4Uncommon"})}));
    // The owned counts have not changed: the MP5 is still missing and both M4s would still leave.
    // What turns the flags off here is the REJECTED status, on a screen that showed them a moment
    // ago.
    negotiation()->reloadWithTrade(rejected);
    frames(2);
    EXPECT_FALSE(renders("NeedFlag1"));
    EXPECT_FALSE(renders("CircleInner1"));
    EXPECT_FALSE(renders("GivingWarning")) << "as the layout has it";
    EXPECT_TRUE(renders("GlobalBoxGiving1"));
    EXPECT_TRUE(renders("ReceivingCard1"));
}

TEST_F(TradeNegotiationScreenTest, AnOfferOfMoreCardsThanSlotsFillsTheSixSlotsAndOnlyThem)
{
    // The partner writes the offer: seven different cards each way; the player owns each given
    // card once and none of the received ones (keys no catalogue has).
    const std::vector<std::string> cards = {"DemoAK47Common", "DemoMP5Rare", "DemoRedDotCard", "DemoM4Uncommon",
                                            "DemoTigerStripeCard", "DemoM1911Epic", "DemoKar98kMythical"};
    // One copy of each, so giving it away leaves none and each of the six giving slots must show
    // its circle.
    for (const std::string& card : cards)
        putOwned(card, "1");
    json received = json::array();
    for (const std::string& card : cards)
        received.push_back(card + "Received");
    open(record("DemoTrader", me(), "WAITING2", json::array({received, json(cards)})));
    frames(2);
    // The label still counts all seven cards, although the last one has no slot to appear in.
    EXPECT_EQ(textOf(negotiation(), "ReceivingLabel"), "You Are Receiving 7 Cards");
    for (int n = 1; n <= TradeNegotiationScreen::kSlots; ++n) {
        const std::string slot = std::to_string(n);
        EXPECT_TRUE(renders("GivingCard" + slot)) << slot;
        EXPECT_TRUE(renders("NeedFlag" + slot)) << slot;
        EXPECT_TRUE(renders("CircleInner" + slot)) << slot;
        EXPECT_EQ(textOf(negotiation(), "CardOwnedCount" + slot), "1") << slot;
        EXPECT_TRUE(renders("GlobalBoxGiving" + slot)) << slot;
        EXPECT_TRUE(renders("GlobalCountGetting" + slot)) << slot;
    }
    EXPECT_TRUE(renders("GivingWarning"));
    // Shows that no seventh node exists, so the seventh card has to be dropped and not looked up.
    EXPECT_EQ(node("NeedFlag7"), nullptr) << "the layout has six slots a side";
}

TEST_F(TradeNegotiationScreenTest, TheButtonsFollowTheStatusAndTheSideAndAnEmptySideBlocksAccept)
{
    struct Case {
        const char* status;
        int side;
        bool emptySide;
        bool accept, counter, decline, message;
        const char* counterText;
    };
    // The number in WAITING names the side that has to answer: that side can accept and sees
    // COUNTER, the other one waits and sees REVISE. In the fifth row it is the player's turn but
    // side 2 gives nothing, so accepting is blocked while the other buttons stay. On a closed
    // trade all four are off and the label is COUNTER again.
    const Case cases[] = {
        {"WAITING1", 1, false, true, true, true, true, "COUNTER"},
        {"WAITING2", 2, false, true, true, true, true, "COUNTER"},
        {"WAITING1", 2, false, false, true, true, true, "REVISE"},
        {"WAITING2", 1, false, false, true, true, true, "REVISE"},
        {"WAITING2", 2, true, false, true, true, true, "COUNTER"},
        {"ACCEPTED", 1, false, false, false, false, false, "COUNTER"},
        {"EXPIRED", 2, false, false, false, false, false, "COUNTER"},
    };
    // The first case opens the screen and the others load into it, so a flag or a button text left
    // over from the row before would show up here.
    for (const Case& c : cases) {
        const json offer = json::array({json::array({"DemoMP5Rare"}),
                                        c.emptySide ? json::array() : json::array({"DemoAK47Common"})});
        auto trade = c.side == 1 ? record(me(), "DemoTrader", c.status, offer) : record("DemoTrader", me(), c.status, offer);
        show(trade);
        const std::string what = std::string(c.status) + " side " + std::to_string(c.side);
        EXPECT_EQ(negotiation()->canAccept, c.accept) << what;
        EXPECT_EQ(negotiation()->canCounter, c.counter) << what;
        EXPECT_EQ(negotiation()->canDecline, c.decline) << what;
        EXPECT_EQ(negotiation()->canMessage, c.message) << what;
        EXPECT_EQ(buttonText("CounterButton"), c.counterText) << what;
    }
    // An inactive Accept still sends its activity: it tells why.
    tap(negotiation(), "acceptButtonTapped");
    // The loop leaves the EXPIRED trade on screen, which is why the message speaks of a closed
    // offer.
    ASSERT_TRUE(ZPFadingTextPopup::node);
    EXPECT_EQ(ZPFadingTextPopup::node->getText(), "This offer is closed and cannot be accepted");
    EXPECT_FALSE(shown("ConfirmTradeScreen"));
}

TEST_F(TradeNegotiationScreenTest, ARecordWithoutAReadableOfferOrWithoutThePlayerShowsWhy)
{
    struct Case {
        const char* what;
        json offer;  // a JSON value or a raw text
        bool mine;
        const char* message;
    };
    // These fail at different stages: a text cut short does not parse, one list parses but lacks a
    // side, numbers have the right shape but are no card keys. The last offer is well formed, and
    // it fails because neither ID in the record is the player's.
    const Case cases[] = {
        {"not JSON", "[[\"DemoMP5Rare\"", true, "Failed to get a vaild offer. JSON Parse Error"},
        {"one list", R"([["DemoMP5Rare"]])", true, "Failed to get a vaild offer"},
        {"keys that are no texts", R"([[1],[2]])", true, "Failed to get a vaild offer"},
        {"another pair's trade", R"([["DemoMP5Rare"],["DemoAK47Common"]])", false, "Unable to find yourself in current trade"},
    };
    for (const Case& c : cases) {
        auto trade = record("DemoTrader", c.mine ? me() : "Someone", "WAITING2", json::array());
        (*trade)["offer"] = c.offer;
        // Emptied for each case, so the count of one below means this load raised exactly one box.
        services.messageBox->shown.clear();
        show(trade);
        ASSERT_EQ(services.messageBox->shown.size(), 1u) << c.what;
        EXPECT_EQ(services.messageBox->shown[0].message.value_or(""), c.message) << c.what;
        EXPECT_EQ(services.messageBox->shown[0].title.value_or(""), "Error") << c.what;
        // A refused record leaves no status and no chat items behind, so the error stands alone.
        EXPECT_EQ(textOf(negotiation(), "StatusLabel"), "") << c.what;
        EXPECT_TRUE(chatItems().empty()) << c.what;
    }
}

TEST_F(TradeNegotiationScreenTest, TheChatReadsOldestToNewestWithHeadersAboveTheirRunsAndWarnsOfScams)
{
    // Partner, then the player twice (the player is side 2); the player's own "money" is never tested.
    open(record("DemoTrader", me(), "WAITING2", json::array({json::array({"DemoMP5Rare"}), json::array({"DemoAK47Common"})}),
                json::array({{{"1", "Hi there"}}, 7, {{"2", "Hello"}}, {{"2", "No money, just cards"}}})));
    // The number 7 in the stream is no chat entry and is passed over without an item or an error.
    // The word "money" comes from the player's own side and so raises nothing.
    EXPECT_EQ(zptest::easyPopupTitle(), "") << "no warning";
    const auto items = chatItems();
    // Newest first: the player's two bubbles, then the header that stands above his run, then the
    // partner's bubble and header. The header nodes carry the "left" names on both sides; the
    // partner's also has a touch area that opens his profile, the player's has none.
    EXPECT_EQ(namesOf(items), (std::vector<std::string>{"backgroundright", "textright", "backgroundright", "textright",
                                                         "avatarleft", "nameleft", "backgroundleft", "textleft",
                                                         "avatarleft", "nameleft", "touchleft", "stopper"}));
    auto scroll = negotiation()->typedNodeNamed<NodeScrollContainer>("ChatScroll", "test", true);
    ASSERT_NE(scroll, nullptr);
    const float h = scroll->getRenderBoundingRect().size.height;
    // The layout's spacing: names 0.05 / 0.06, messages 0.05 / 0.07, stopper 0.08.
    const std::vector<float> expected = {0.15f, 0.20f, 0.27f, 0.32f, 0.44f, 0.44f, 0.50f, 0.55f, 0.67f, 0.67f, 0.67f, 0.81f};
    // In view heights, a text sits 0.05 above its bubble and the next bubble 0.07 above that:
    // 0.15, 0.20, 0.27, 0.32. A header adds 0.07 and 0.05, giving 0.44, and the next bubble
    // follows 0.06 later at 0.50. The stopper ends it at 0.67 + 0.06 + 0.08 = 0.81. The sizes must
    // match first, since the loop indexes both lists.
    ASSERT_EQ(items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_NEAR(items[i].second, expected[i] * h, 0.01f * h) << i << " " << items[i].first;
    // The oldest message's header is the partner's: his name and avatar.
    auto name = std::dynamic_pointer_cast<NodeTextLabel>(scroll->getAllDescendantsMatching("", "", "", "nameleft", "", "").back());
    // The items run from newest to oldest, so the last name found belongs to the topmost header.
    EXPECT_EQ(name->getText(), "DemoTrader");

    // An empty chat: one left header, then the stopper.
    negotiation()->reloadWithTrade(record("DemoTrader", me(), "WAITING2",
                                          json::array({json::array({"DemoMP5Rare"}), json::array({"DemoAK47Common"})})));
    frames(2);
    // The header is made even without a message, so the partner's profile can still be reached
    // from the chat.
    EXPECT_EQ(namesOf(chatItems()), (std::vector<std::string>{"avatarleft", "nameleft", "touchleft", "stopper"}));

    // The demo trade's partner asks for cash: the staff warning.
    negotiation()->reloadWithTrade(demoTrade());
    frames(2);
    EXPECT_EQ(zptest::easyPopupTitle(), "WARNING FROM STAFF");
}

TEST_F(TradeNegotiationScreenTest, EachChatItemIsItsTemplateWithItsOwnPlaceAndText)
{
    // Oldest to newest: the partner twice, the player, the partner. Items of one template follow
    // each other with different texts and places, and each header names its own sender.
    open(record("DemoTrader", me(), "WAITING2", json::array({json::array({"DemoMP5Rare"}), json::array({"DemoAK47Common"})}),
                json::array({{{"1", "First from them"}}, {{"1", "Second from them"}}, {{"2", "Mine one"}},
                             {{"1", "Third from them"}}})));
    struct Expected {
        const char* name;
        const char* templateName;
        const char* key;
        const char* value;
    };
    // The template is listed next to the node name because the name is not enough: the player's
    // header is made from RightAvatar and RightName, yet its nodes are called avatarleft and
    // nameleft. Hydra is side 1's avatar and Wolf side 2's, so a header made for the wrong sender
    // fails on its value.
    const Expected expected[] = {
        {"backgroundleft", "LeftMessageBackground", nullptr, nullptr},
        {"textleft", "LeftMessage", "Text", "Third from them"},
        {"avatarleft", "LeftAvatar", "ItemPreview", "KaloCollectableAvatars+Hydra"},
        {"nameleft", "LeftName", "Text", "DemoTrader"},
        {"touchleft", "LeftProfileTouch", nullptr, nullptr},
        {"backgroundright", "RightMessageBackground", nullptr, nullptr},
        {"textright", "RightMessage", "Text", "Mine one"},
        {"avatarleft", "RightAvatar", "ItemPreview", "KaloCollectableAvatars+Wolf"},
        {"nameleft", "RightName", "Text", "Me"},
        {"backgroundleft", "LeftMessageBackground", nullptr, nullptr},
        {"textleft", "LeftMessage", "Text", "Second from them"},
        {"backgroundleft", "LeftMessageBackground", nullptr, nullptr},
        {"textleft", "LeftMessage", "Text", "First from them"},
        {"avatarleft", "LeftAvatar", "ItemPreview", "KaloCollectableAvatars+Hydra"},
        {"nameleft", "LeftName", "Text", "DemoTrader"},
        {"touchleft", "LeftProfileTouch", nullptr, nullptr},
        {"stopper", "ScrollStopper", nullptr, nullptr},
    };
    auto scroll = negotiation()->typedNodeNamed<NodeScrollContainer>("ChatScroll", "test", true);
    ASSERT_NE(scroll, nullptr);
    std::shared_ptr<NodeBase> panel = scroll->getFirstDescendantMatching("", "", "", "ChatScroll_ScrollPanel", "", "");
    ASSERT_NE(panel, nullptr);
    const std::vector<std::shared_ptr<NodeBase>>& made = panel->getChildren();
    // Has to hold before the loop, which indexes the expected table by the child's number.
    ASSERT_EQ(made.size(), std::size(expected));
    for (size_t i = 0; i < made.size(); ++i) {
        const Expected& e = expected[i];
        EXPECT_EQ(made[i]->getName(), e.name) << i;
        // The description a node was made from: a fresh copy of its template, its Y, its one member.
        const json& data = made[i]->getNodeData();
        // Taken by value, so the changes below touch this copy and not the screen's template.
        json fresh = negotiation()->templateNamed(e.templateName);
        ASSERT_TRUE(fresh.is_object()) << e.templateName;
        ASSERT_TRUE(data.contains("Transformation") && data["Transformation"].contains("Position")) << i;
        // The Y is taken from the node's own data, but it is first checked against where the node
        // really stands, so copying it into the fresh template does not hide a wrong place.
        const json& y = data["Transformation"]["Position"]["Y"];
        EXPECT_FLOAT_EQ(y.get<float>(), made[i]->getTransformation().position.y) << i;
        fresh["Transformation"]["Position"]["Y"] = y;
        if (e.key)
            fresh[e.key] = e.value;
        // Compares the whole description. Anything an earlier item of the same template left
        // behind, such as its text or a stray member, makes the two differ.
        EXPECT_EQ(data, fresh) << i << " " << e.name << " from " << e.templateName;
    }
}

TEST_F(TradeNegotiationScreenTest, MakingTheChatLeavesTheTemplatesAsTheyWereEvenWhereTheyLackThePlacedMembers)
{
    open(longChat(60));
    const auto package = negotiation()->nodeController->loadOrGetResourcePackageInCacheForBaseResourceID(
        negotiation()->baseResourceInfo->getBaseResourceID());
    ASSERT_NE(package, nullptr);
    // Items are made by setting a place and a text on template data. Comparing with the package's
    // own copy shows that none of this was written back to the screen's templates.
    EXPECT_EQ(negotiation()->templates, package->getAllTemplateData()) << "after the items made at load";

    // Templates without what an item sets: no place at all, a place that is no object, a
    // position without Y, no member for the text.
    json& templates = negotiation()->templates;
    templates["ScrollStopper"].erase("Transformation");
    templates["RightMessageBackground"]["Transformation"] = 7;
    templates["LeftMessageBackground"]["Transformation"]["Position"].erase("Y");
    templates["LeftName"].erase("Text");
    templates["RightAvatar"].erase("ItemPreview");
    // The reference for the rest of the test, copied after the members were removed; setting a
    // missing member in the template itself would make the two differ.
    const json altered = templates;
    // The new message is what forces a rebuild: with an unchanged chat the refill would keep the
    // items made from the intact templates. It joins the player's last run, so the partner's
    // thirty messages and the twenty headers stay as they were.
    negotiation()->appendMessageToTextStream("One more from me");
    negotiation()->populateChatBox();
    for (int drag = 0; drag < 60 && negotiation()->templates == altered; ++drag) {
        const auto made = madeChat();
        // The oldest message is the partner's, so thirty of his texts mean the chat has been made
        // up to its top. The loop also stops as soon as a template has changed, and after 60 drags
        // at the latest.
        if (std::count_if(made.begin(), made.end(), [](const ChatNode& n) { return n.name == "textleft"; }) == 30)
            break;
        dragChat(250.0f);
    }
    const std::vector<ChatNode> made = madeChat();
    ASSERT_EQ(std::count_if(made.begin(), made.end(), [](const ChatNode& n) { return n.name == "textleft"; }), 30);
    EXPECT_EQ(negotiation()->templates, altered) << "after every item was made";

    // Each item still has its own place and member.
    auto scroll = chatScroll();
    ASSERT_NE(scroll, nullptr);
    int names = 0, avatars = 0;
    for (const auto& child : scroll->scrollPanel->getChildren()) {
        const json& data = child->getNodeData();
        // Holds for items whose template had no place at all, or a 7 where the place belongs: the
        // missing levels are created in the item's own data.
        ASSERT_TRUE(data.contains("Transformation") && data["Transformation"].contains("Position")) << child->getName();
        EXPECT_FLOAT_EQ(data["Transformation"]["Position"]["Y"].get<float>(), child->getTransformation().position.y)
            << child->getName();
        if (child->getName() == "nameleft")
            names += std::dynamic_pointer_cast<NodeTextLabel>(child)->getText().empty() ? 0 : 1;
        if (child->getName() == "avatarleft")
            avatars += data.value("ItemPreview", "").rfind("KaloCollectableAvatars+", 0) == 0 ? 1 : 0;
    }
    // Sixty messages in runs of three make twenty runs, each with one header. A name counts if its
    // text is not empty and an avatar if its preview was set, so a header whose template had lost
    // that member still has to carry it.
    EXPECT_EQ(names, 20);
    EXPECT_EQ(avatars, 20);
}

TEST_F(TradeNegotiationScreenTest, ALongChatMakesWhatIsNearItsViewAtOnceAndTheOlderMessagesAsTheyAreScrolledIn)
{
    auto trade = longChat(60);
    std::pair<float, float> wholeRange;
    // The full chat is recorded first, with its scroll range, as the measure for the ordinary load
    // that replaces it below.
    const std::vector<ChatNode> whole = wholeChat(trade, &wholeRange);
    ASSERT_EQ(std::count_if(whole.begin(), whole.end(), [](const ChatNode& n) { return n.name == "textleft"; }), 30);

    show(std::make_shared<json>(*trade));
    auto scroll = chatScroll();
    ASSERT_NE(scroll, nullptr);
    const std::vector<ChatNode> atLoad = madeChat();
    EXPECT_EQ(atLoad, nearView(whole, *scroll));
    // Sixty bubbles with texts, ten partner headers of three nodes, ten player headers of two and
    // the stopper make 171 nodes, so fewer than 57 may be made at load.
    EXPECT_LT(atLoad.size(), whole.size() / 3) << "only what is near the view";
    // The margin: a message above the view is made already.
    const zcore::Rect view = scroll->getRenderBoundingRect();
    // The upper edge of the view in the panel's coordinates; a text above it was made although it
    // cannot be seen yet.
    const float viewTop = view.origin.y + view.size.height - scroll->scrollPanel->getTransformation().getRawPosition().y;
    EXPECT_TRUE(std::any_of(atLoad.begin(), atLoad.end(),
                            [viewTop](const ChatNode& n) { return n.name.rfind("text", 0) == 0 && n.y > viewTop; }));
    // The same scroll range as the whole chat's, its top the stopper.
    EXPECT_EQ(scrollRange(*scroll), wholeRange);
    // The stopper is made at load, ahead of most messages below it. That is what gives the full
    // range from the start, so the chat does not lengthen under the player's finger.
    ASSERT_NE(scroll->topmostNode, nullptr);
    EXPECT_EQ(scroll->topmostNode->getName(), "stopper");

    // Drags down the screen bring the older messages in: after each, what is made is what came
    // near the view, whole messages and headers, in the chat's order after the top end.
    const size_t top = topEnd(whole);
    // How many items from the newest end were made at load, leaving out the top end. With 171
    // items in all, the last four are the top end and top is 167; a load of 40 items would mean 36
    // here.
    const size_t madeAtLoad = atLoad.size() - (whole.size() - top);
    std::vector<ChatNode> expected = atLoad;
    // Items made later are added behind those already there, so the order is the load's own items
    // with the top end, then the rest from madeAtLoad up to top. In the example above that is
    // whole[36] to whole[166].
    expected.insert(expected.end(), whole.begin() + static_cast<std::ptrdiff_t>(madeAtLoad),
                    whole.begin() + static_cast<std::ptrdiff_t>(top));
    for (int drag = 0; drag < 60 && madeChat().size() < whole.size(); ++drag) {
        dragChat(250.0f);
        const std::vector<ChatNode> made = madeChat();
        ASSERT_LE(made.size(), expected.size());
        // What is made has to be a beginning of the expected order. Together with the size check
        // below this settles the exact set: nothing skipped, made twice or made too early.
        ASSERT_TRUE(std::equal(made.begin(), made.end(), expected.begin())) << "drag " << drag;
        const std::vector<ChatNode> near = nearView(whole, *scroll);
        EXPECT_EQ(made.size(), near.size()) << "drag " << drag << ": what came near the view";
    }
    EXPECT_EQ(madeChat(), expected) << "the chat scrolled to its top has made every item";
    const ChatNode& oldest = expected.back();
    EXPECT_EQ(oldest.name, "textleft");
    EXPECT_EQ(oldest.shows, "Line 0");
    // The last item made sits just where the full build had it, although it was placed many drags
    // later.
    EXPECT_EQ(oldest.y, whole[top - 1].y);
    EXPECT_EQ(scrollRange(*scroll).first, 0.0f) << "at the top it moves no further";
}

TEST_F(TradeNegotiationScreenTest, ARefillKeepsTheSameChatMadeOrNotAndANewMessageMakesItAgainFromTheNewestEnd)
{
    auto trade = longChat(60);
    auto sent = std::make_shared<json>(*trade);
    json stream = chatOf(*sent);
    // The chat as it will be after the player sends this text, prepared in a record of its own so
    // that trade keeps its sixty messages.
    stream.push_back({{"2", "Newest of all"}});
    (*sent)["textStream"] = stream.dump();
    const std::vector<ChatNode> whole = wholeChat(trade);
    // Both full builds have to come before the load under test, because each of them replaces the
    // chat on screen.
    const std::vector<ChatNode> wholeSent = wholeChat(sent);

    show(trade);
    auto scroll = chatScroll();
    ASSERT_NE(scroll, nullptr);
    // The resting place at the newest end, which the refills below have to return to.
    const float atLoadOffset = scroll->scrollOffset.y;
    const std::vector<std::shared_ptr<NodeBase>> atLoad = scroll->scrollPanel->getChildren();
    ASSERT_LT(atLoad.size(), whole.size());
    negotiation()->populateChatBox();
    // Compares pointers, so it holds only if the very same nodes are still there; equal new ones
    // would not pass.
    EXPECT_EQ(scroll->scrollPanel->getChildren(), atLoad) << "the same items are kept";
    EXPECT_EQ(scroll->scrollOffset.y, atLoadOffset);

    // The kept chat scrolled to its top through the container's own jump makes the rest.
    scroll->jumpToPositionX(0.0f, 450.0f + whole.back().y);
    // The items are made by the frames that follow the jump. The target lies 450 beyond the
    // stopper's Y, the last and highest item, so the whole chat comes into reach at once.
    frames(2);
    // After the jump the items are compared without regard to the order they were made in. Name
    // and text take part in the sort because Y alone is not unique: a header's avatar, name and
    // touch area stand at the same height.
    const auto inPlaceOrder = [](std::vector<ChatNode> nodes) {
        std::sort(nodes.begin(), nodes.end(), [](const ChatNode& a, const ChatNode& b) {
            return std::tie(a.y, a.name, a.shows) < std::tie(b.y, b.name, b.shows);
        });
        return nodes;
    };
    EXPECT_EQ(inPlaceOrder(madeChat()), inPlaceOrder(whole));
    negotiation()->populateChatBox();
    // A refill of an unchanged chat scrolls back to the newest end but throws no items away, so
    // what has been made need not be made a second time.
    EXPECT_EQ(scroll->scrollOffset.y, atLoadOffset) << "back at the newest end";
    EXPECT_EQ(scroll->scrollPanel->getChildren().size(), whole.size()) << "what was made stays";

    // A sent message: the chat is made again from scratch, near the newest end only.
    negotiation()->appendMessageToTextStream("Newest of all");
    negotiation()->populateChatBox();
    // One new message shifts the place of all the older ones, so the chat is built anew.
    // Afterwards it holds just what an ordinary load of the longer chat would make, not the full
    // set from before.
    EXPECT_EQ(madeChat(), nearView(wholeSent, *scroll));
    ASSERT_GE(madeChat().size(), 2u);
    // Item 0 is the newest bubble and item 1 is its text.
    EXPECT_EQ(madeChat()[1].shows, "Newest of all");
    EXPECT_EQ(scroll->scrollOffset.y, atLoadOffset);
    EXPECT_LT(scroll->scrollPanel->getChildren().size(), wholeSent.size());
}

TEST_F(TradeNegotiationScreenTest, APartnersHeaderScrolledIntoTheChatOpensHisProfileWhenTapped)
{
    // Installed before the screen opens; these set-ups are what link the partner's header to a
    // profile.
    ProfileSetup::install();
    SocialSetup::install();
    show(longChat(60));
    auto scroll = chatScroll();
    ASSERT_NE(scroll, nullptr);
    // Holding these pointers also keeps the nodes alive, so a node made later cannot reuse an
    // address and be mistaken for one from the load.
    const std::vector<std::shared_ptr<NodeBase>> atLoad = scroll->scrollPanel->getChildren();
    // Short drags until a header that the scroll made is wholly in view.
    const zcore::Rect view = scroll->getRenderBoundingRect();
    std::shared_ptr<NodeBase> header;
    // Shorter drags than elsewhere, so a header is less likely to pass through the view between
    // two looks.
    for (int drag = 0; drag < 40 && !header; ++drag) {
        dragChat(120.0f);
        for (const auto& child : scroll->scrollPanel->getChildren()) {
            const zcore::Rect r = child->getRenderBoundingRect();
            // The touch area must not be from the load and must lie wholly inside the view. One
            // that sticks out could have its middle clipped, and the tap would miss it.
            if (child->getName() == "touchleft" && std::find(atLoad.begin(), atLoad.end(), child) == atLoad.end() &&
                r.origin.y > view.origin.y && r.origin.y + r.size.height < view.origin.y + view.size.height)
                header = child;
        }
    }
    ASSERT_NE(header, nullptr) << "no header scrolled in";
    tapNode(header);
    closePartnersProfile();
}

TEST_F(TradeNegotiationScreenTest, ASentMessageJoinsTheLiveRecordAndProfanityIsRefusedWithTheInputClosed)
{
    auto first = demoTrade();
    open(first);
    pressPopupButton(0);  // the scam warning
    // The list refreshes meanwhile: the screen now holds the fresh copy, the old one is dropped.
    auto fresh = std::make_shared<json>(*first);
    // The later checks read the fresh record, so a message written to the record the screen was
    // opened with would be noticed.
    negotiation()->reloadWithTrade(fresh);
    first.reset();
    frames(30);
    // Loading the trade again can raise the scam warning again, which would stand in the way of
    // the message popup. It is closed only if it is up.
    if (!zptest::easyPopupTitle().empty())
        pressPopupButton(0);

    // Opening the message popup leaves the tap unhandled.
    EXPECT_FALSE(negotiation()->handleNodeActivity("messageButtonTapped", nullptr, NodeActivityData()));
    settle();
    ASSERT_TRUE(shown("ZPInputScreen"));
    EXPECT_EQ(ZPInputScreen::screen()->title, "Enter Your Message For DemoTrader");
    EXPECT_EQ(ZPInputScreen::screen()->lengthLimit, 100);
    std::ifstream list(bundleDir + "/ProfanityWordList_EN.txt");
    std::string word;
    // Takes the first line of the bundled list that is not empty, so the test depends on the file
    // having an entry and not on which word it is.
    while (std::getline(list, word) && word.empty()) {
    }
    ASSERT_FALSE(word.empty());
    typeAndSend("you " + word);
    EXPECT_FALSE(shown("ZPInputScreen")) << "the input closes";
    EXPECT_EQ(popupTexts(), "PROFANITY DETECTED|Use of profanity will result in you being BANNED so please rewrite "
                            "your text. We manually review flagged content and you will be PERMANETNLY BANNED if you "
                            "try to dodge the profanity filter.");
    pressPopupButton(0);
    // The text is refused on the device: no message command reaches the server.
    EXPECT_TRUE(sent("MessageToOffer").empty());

    // The text is not kept: the next message starts from an empty field.
    EXPECT_FALSE(negotiation()->handleNodeActivity("messageButtonTapped", nullptr, NodeActivityData()));
    settle();
    ASSERT_TRUE(shown("ZPInputScreen"));
    auto field = std::dynamic_pointer_cast<NodeTextEdit>(ZPInputScreen::screen()->nodeNamed("Field1of1", false, nullptr));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getContentText(), "");
    typeAndSend("Add a sticker and it is a deal");
    answered();

    const std::vector<json> messages = sent("MessageToOffer");
    // One message for two attempts, so the refused text was not sent along with the second one.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]["user"], "DemoTrader");
    // The server counts the sides from 0 while the chat's keys count from 1: the player is index 1
    // here and writes under "2" below.
    EXPECT_EQ(messages[0]["myIndex"], 1);
    EXPECT_EQ(chatOf(*fresh).back(), (json{{"2", "Add a sticker and it is a deal"}}));
    EXPECT_EQ(namesOf(chatItems()).front(), "backgroundright") << "the newest bubble is the player's";
    EXPECT_TRUE(negotiation()->tradeChanged);
    // Leaving the screen passes tradeChanged to the callback from open. A sent message counts as a
    // change even though the offer and the status are the same.
    tap(negotiation(), "backButtonTapped");
    EXPECT_EQ(completions, std::vector<bool>{true});
}

TEST_F(TradeNegotiationScreenTest, AcceptingConfirmsThenMovesTheCardsAndClosesTheTrade)
{
    open(demoTrade());
    pressPopupButton(0);
    tap(negotiation(), "acceptButtonTapped");
    ASSERT_TRUE(shown("ConfirmTradeScreen"));
    // The confirmation shows the trade from the player's side: he is side 2, so he receives what
    // side 1 gives.
    EXPECT_EQ(confirmation()->receivingCards, std::vector<std::string>{"DemoMP5Rare"});
    EXPECT_FALSE(confirmation()->fairnessWarning);
    tap(confirmation(), "confirmButtonTapped");
    answered();
    EXPECT_FALSE(shown("ConfirmTradeScreen"));
    const std::vector<json> replies = sent("ReplyToOffer");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0]["accept"], true);
    // The reply carries the offer being accepted, in the stored order of the sides and not turned
    // to the player's view.
    EXPECT_EQ(replies[0]["offer"], json::parse(R"([["DemoMP5Rare"],["DemoAK47Common"]])"));
    EXPECT_EQ(negotiation()->status, "ACCEPTED");
    EXPECT_EQ(textOf(negotiation(), "StatusLabel"), "Trade Accepted");
    EXPECT_FALSE(negotiation()->canAccept);
    // The card is checked in the player's own table and the state in the server's store, so both
    // ends have to have gone through with the trade.
    EXPECT_EQ(row("KaloOwnedCollectableCards", "DemoMP5Rare")["count"], "1");
    EXPECT_EQ(serverTrade("DemoTrader", me())["state"], "ACCEPTED");
}

TEST_F(TradeNegotiationScreenTest, ACounterGoesThroughTheFlowAndTheScreenShowsTheNewOfferWaitingForThePartner)
{
    open(demoTrade());
    pressPopupButton(0);
    tap(negotiation(), "counterButtonTapped");
    // The card selection comes up only after the server has answered, so the wait belongs before
    // the check.
    answered();
    ASSERT_TRUE(shown("SelectCardsScreen"));
    tap(selection(), "nextButtonTapped");
    pick("DemoRedDotCard");  // the player adds his red dot
    tap(selection(), "nextButtonTapped");
    ASSERT_TRUE(shown("ConfirmTradeScreen"));
    tap(confirmation(), "confirmButtonTapped");
    pressPopupButton(0);  // no message
    answered();
    ASSERT_EQ(sent("ReplyToOffer").size(), 1u);
    // The turn passes to side 1, so the player can no longer accept his own counter and the button
    // offers him a revision.
    EXPECT_EQ(negotiation()->status, "WAITING1");
    EXPECT_FALSE(negotiation()->canAccept);
    EXPECT_EQ(buttonText("CounterButton"), "REVISE");
    EXPECT_EQ(textOf(negotiation(), "GivingLabel"), "You Are Giving 2 Cards");
    EXPECT_TRUE(renders("GivingCard2"));
    EXPECT_TRUE(negotiation()->tradeChanged);
    EXPECT_EQ(serverTrade("DemoTrader", me())["state"], "WAITING1");
}

TEST_F(TradeNegotiationScreenTest, AnUnansweredOfferIsWithdrawnAtOnceWithoutThePanel)
{
    // The player's own offer that the trader never wrote to.
    bool made = false;
    // The trade is made through the real command, so that the server has an offer to withdraw; the
    // record built below only mirrors it for the screen.
    KaloServerCommand::makeAnOffer("DemoTrader", "Your AK for my AK?",
                                   json::array({json::array({"DemoAK47Common"}), json::array({"DemoAK47Common"})}),
                                   [&made](const json&) { made = true; }, [](const json&, const std::string&) {});
    answered();
    ASSERT_TRUE(made);
    auto mine = record(me(), "DemoTrader", "WAITING2",
                       json::array({json::array({"DemoAK47Common"}), json::array({"DemoAK47Common"})}),
                       json::array({{{"1", "Your AK for my AK?"}}}));
    open(mine);
    tap(negotiation(), "declineButtonTapped");
    answered();
    // The chat holds nothing but the player's own opening line. With no word from the partner
    // there is no reason to ask for, and the reply goes out on the first tap, with reason 0.
    EXPECT_FALSE(negotiation()->declinePanelOpen);
    const std::vector<json> replies = sent("ReplyToOffer");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0]["reject"], true);
    EXPECT_EQ(replies[0]["rejectReason"], 0);
    EXPECT_EQ(chatOf(*mine).size(), 1u) << "a withdrawal adds no text";
    EXPECT_EQ(negotiation()->status, "REJECTED");
    EXPECT_TRUE(shown("DeclinedOfferPopupScreen"));
}

TEST_F(TradeNegotiationScreenTest, ThePanelIgnoresTapsForASecondAndTheReasonJoinsTheChatOnlyOnceTheServerHasIt)
{
    auto trade = demoTrade();
    open(trade);
    pressPopupButton(0);
    tap(negotiation(), "declineButtonTapped");
    ASSERT_TRUE(negotiation()->declinePanelOpen);
    frames(20);
    EXPECT_EQ(node("DeclineContainer")->getTransformation().offset.x, 0.0f) << "the panel came in";
    // Accept, counter and message wait while the panel is open.
    tap(negotiation(), "acceptButtonTapped");
    EXPECT_FALSE(shown("ConfirmTradeScreen"));
    // Frame takes seconds. The twenty frames and these 0.4 seconds still fall inside the guard, so
    // the tap after them sends nothing; the 0.6 seconds further down carry the panel past it.
    frame(0.4);
    tap(negotiation(), "declineDontWantTapped");
    EXPECT_TRUE(sent("ReplyToOffer").empty()) << "within the first second";

    // The server has closed the trade meanwhile: the decline fails and the chat stays.
    KaloServerCommand::getUsersCards2("DemoTrader", [](const json&) {}, [](const json&, const std::string&) {});
    answered();
    // The screen still believes the trade is open, so it sends the decline and the server turns it
    // down.
    serverSQL("UPDATE trades SET state = 'ACCEPTED' WHERE player_id = 'DemoTrader'");
    frame(0.6);
    tap(negotiation(), "declineDontWantTapped");
    answered();
    // The reply did go out, so what follows shows how a refused decline is handled: one error box,
    // a chat still two entries long, an unchanged status and a closed panel.
    ASSERT_EQ(sent("ReplyToOffer").size(), 1u);
    frames(20);
    EXPECT_EQ(zptest::messageBoxTitles(*services.messageBox), std::vector<std::string>{"Error"});
    EXPECT_EQ(chatOf(*trade).size(), 2u);
    EXPECT_EQ(negotiation()->status, "WAITING2");
    EXPECT_FALSE(negotiation()->declinePanelOpen) << "RemovePanel ran and reported";
    ASSERT_NE(node("DeclineContainer"), nullptr) << "the panel is kept for the next decline";
    // The panel is put away by moving it aside and stays in the tree, which lets the next decline
    // bring the same nodes back.
    EXPECT_GE(node("DeclineContainer")->getTransformation().offset.x, 10000.0f) << "out of view";

    serverSQL("UPDATE trades SET state = 'WAITING2' WHERE player_id = 'DemoTrader'");
    negotiation()->reloadWithTrade(trade);
    frames(2);
    // The reload reads the partner's "cash" line again and raises the warning again; it has to go
    // before the panel is opened.
    pressPopupButton(0);
    openDeclinePanel();
    tap(negotiation(), "declineDontWantTapped");
    answered();
    EXPECT_EQ(sent("ReplyToOffer").back()["rejectReason"], 1);
    // The reason's fixed sentence is added under the player's side once the reply has succeeded.
    // The failed attempt left no copy of it, as the size check above showed.
    EXPECT_EQ(chatOf(*trade).back(), (json{{"2", "I do not want the cards you are offering."}}));
    EXPECT_EQ(negotiation()->status, "REJECTED");
    EXPECT_EQ(textOf(negotiation(), "StatusLabel"), "Trade Rejected");
    EXPECT_TRUE(shown("DeclinedOfferPopupScreen"));
    EXPECT_EQ(DeclinedOfferPopupScreen::screen()->otherUserID, "DemoTrader");
    EXPECT_EQ(serverTrade("DemoTrader", me())["state"], "REJECTED");
}

TEST_F(TradeNegotiationScreenTest, ACancelledDeclinePanelComesBackWithItsFiveReasonsAtEveryDecline)
{
    auto trade = demoTrade();
    open(trade);
    pressPopupButton(0);
    const std::vector<std::string> reasons = {"DeclineButtonDontWant", "DeclineButtonKeep", "DeclineButtonUnfair",
                                              "DeclineButtonOffensive", "DeclineButtonCancel"};
    // The panel on screen: in the tree under the screen's root and in view, each button with it.
    const auto panelShown = [&] {
        // Being in the tree is not enough, since a closed panel stays there at an offset; it
        // counts as shown at offset 0. Each button must also still be a direct child, or it would
        // not come in with the panel.
        std::shared_ptr<NodeBase> panel = node("DeclineContainer");
        if (!panel || panel->getTransformation().offset.x != 0.0f)
            return false;
        for (const std::string& name : reasons) {
            std::shared_ptr<NodeBase> button = node(name);
            if (!button || button->getParent().lock() != panel)
                return false;
        }
        return true;
    };
    // More than one round is needed: if a cancel took the panel or its buttons apart, the first
    // round would still pass and the next opening would fail.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        tap(negotiation(), "declineButtonTapped");
        ASSERT_TRUE(negotiation()->declinePanelOpen);
        frames(70);
        ASSERT_TRUE(panelShown());
        // A real touch, so the button has to be in view and the first second must be over, hence
        // the seventy frames before it.
        tapNode(node("DeclineButtonCancel"));
        frames(30);
        EXPECT_FALSE(negotiation()->declinePanelOpen);
        EXPECT_FALSE(panelShown());
    }
    EXPECT_TRUE(sent("ReplyToOffer").empty());
    // The reasons still answer after the cancels.
    tap(negotiation(), "declineButtonTapped");
    frames(70);
    tapNode(node("DeclineButtonDontWant"));
    answered();
    ASSERT_EQ(sent("ReplyToOffer").size(), 1u);
    EXPECT_EQ(sent("ReplyToOffer")[0]["rejectReason"], 1);
    EXPECT_EQ(negotiation()->status, "REJECTED");
}

TEST_F(TradeNegotiationScreenTest, AFairOfferGivesNoUnfairReasonAndAnOffensiveDeclineNeedsTheirMessage)
{
    // A fair swap (an AK for an AK) in which the partner never wrote.
    auto fair = record("DemoTrader", me(), "WAITING2",
                       json::array({json::array({"DemoAK47Common"}), json::array({"DemoAK47Common"})}));
    open(fair);
    openDeclinePanel();
    // With equal cards on both sides the offer cannot be called unfair, so the same button changes
    // its meaning: its tap below sends reason 0 and not 3, and no sentence joins the chat.
    EXPECT_EQ(buttonText("DeclineButtonUnfair"), "GIVE NO REASON");
    tap(negotiation(), "declineOffensiveTapped");
    // The check comes before anything is sent. The panel stays usable, so another reason can be
    // chosen right after the popup.
    EXPECT_EQ(zptest::easyPopupTitle(), "NO MESSAGES SENT");
    pressPopupButton(0);
    EXPECT_TRUE(sent("ReplyToOffer").empty());
    tap(negotiation(), "declineUnfairTapped");
    answered();
    ASSERT_EQ(sent("ReplyToOffer").size(), 1u);
    EXPECT_EQ(sent("ReplyToOffer")[0]["rejectReason"], 0);
    EXPECT_TRUE(chatOf(*fair).empty());
}

TEST_F(TradeNegotiationScreenTest, LockingOneGivenCardSetsItsFlagAndTwoCopiesOpenTheGroupLock)
{
    open(demoTrade());
    pressPopupButton(0);
    openDeclinePanel();
    tap(negotiation(), "declineKeepCardsTapped");
    EXPECT_EQ(zptest::easyPopupTitle(), "LOCK CARDS?");
    pressPopupButton(1);  // "LOCK"
    answered();
    const std::vector<json> flags = sent("SetCollectableCardFlags");
    ASSERT_EQ(flags.size(), 1u);
    // The card to lock is the one the player would have given, from his side of the offer, not the
    // one he was offered. The decline itself goes out with reason 2.
    EXPECT_EQ(flags[0]["card"], "DemoAK47Common");
    EXPECT_EQ(flags[0]["locked"], true);
    EXPECT_EQ(sent("ReplyToOffer").back()["rejectReason"], 2);
    EXPECT_FALSE(shown("GroupCardLockScreen"));

    // Two copies of one card: the group lock screen with both.
    serverSQL("UPDATE trades SET state = 'WAITING2' WHERE player_id = 'DemoTrader'");
    // The first decline closed the trade on the server, so it was set back above; this record then
    // puts two copies of the card on the player's side.
    negotiation()->reloadWithTrade(record("DemoTrader", me(), "WAITING2",
                                          json::array({json::array({"DemoMP5Rare"}), json::array({"DemoAK47Common", "DemoAK47Common"})}),
                                          json::array({{{"1", "Two for one?"}}})));
    frames(2);
    openDeclinePanel();
    tap(negotiation(), "declineKeepCardsTapped");
    pressPopupButton(1);
    EXPECT_TRUE(shown("GroupCardLockScreen"));
    // Still the one command from the first part: with several cards no flag is sent at this point,
    // and the choice is left to the group lock screen.
    EXPECT_EQ(sent("SetCollectableCardFlags").size(), 1u);
}

TEST_F(TradeNegotiationScreenTest, TheReasonThePartnerDeclinedShowsOnlyForHisOwnLastEntry)
{
    struct Case {
        json lastEntry;
        const char* shownText;  // "" for none
    };
    // The player is side 1, so an entry under "2" is the partner's, and the number in "reject"
    // selects the text. The fifth entry has a number but is the player's own, and the sixth is the
    // partner's but has none; neither shows the panel.
    const Case cases[] = {
        {{{"2", "I do not want the cards you are offering."}, {"reject", 1}}, "RejectionTextNotWanting"},
        {{{"2", "I want to keep the cards you are asking me to trade."}, {"reject", 2}}, "RejectionTextKeeping"},
        {{{"2", "I am marking this offer as offensive or harassing."}, {"reject", 4}}, "RejectionTextOffensive"},
        // An AK asked for his M1911: the rarity he would have given without getting any.
        {{{"2", "I do not think the offer that you sent was fair."}, {"reject", 3}}, "RejectionTextRarity"},
        {{{"1", "Fine, keep it."}, {"reject", 1}}, ""},
        {{{"2", "Maybe later"}}, ""},
    };
    for (const Case& c : cases) {
        auto trade = record(me(), "DemoTrader", "REJECTED",
                            json::array({json::array({"DemoAK47Common"}), json::array({"DemoM1911Epic"})}),
                            json::array({{{"1", "Your M1911 for my AK?"}}, c.lastEntry}));
        show(trade);
        // The last two cases run on a screen whose panel was just showing, so they also prove that
        // a load hides it again.
        EXPECT_EQ(renders("RejectionPanel"), *c.shownText != '\0') << c.lastEntry.dump();
        if (*c.shownText) {
            EXPECT_TRUE(renders(c.shownText)) << c.lastEntry.dump();
        }
    }
}

TEST_F(TradeNegotiationScreenTest, FlaggingNeedsTheirMessageAndABlockOnAClosedTradeDeclinesNothing)
{
    open(record("DemoTrader", me(), "WAITING2", json::array({json::array({"DemoMP5Rare"}), json::array({"DemoAK47Common"})})));
    tap(negotiation(), "flagTapped");
    EXPECT_EQ(zptest::easyPopupTitle(), "OFFENSIVE CONTENT?");
    pressPopupButton(1);  // "FLAG FOR STAFF"
    pressPopupButton(0);  // "FLAG CONTENT"
    EXPECT_EQ(zptest::easyPopupTitle(), "NO MESSAGES SENT");
    pressPopupButton(0);
    // The chat is empty, so there is no text to report; the request stops at the popup and no
    // command is sent.
    EXPECT_TRUE(sent("FlagTradeNegotiation").empty());

    negotiation()->reloadWithTrade(record("DemoTrader", me(), "REJECTED",
                                          json::array({json::array({"DemoMP5Rare"}), json::array({"DemoAK47Common"})})));
    frames(2);
    tap(negotiation(), "flagTapped");
    pressPopupButton(2);  // "BLOCK THIS USER"
    EXPECT_EQ(zptest::easyPopupTitle(), "BLOCK USER?");
    pressPopupButton(1);  // "BLOCK USER"
    answered();
    const std::vector<json> blocks = sent("SetUserBlock");
    ASSERT_EQ(blocks.size(), 1u);
    // The command's index is not something the test can predict, so it is copied from the message
    // itself. All other members are compared exactly, and one too many would fail as well.
    EXPECT_EQ(blocks[0], (json{{"command", "SetUserBlock"}, {"targetUser", "DemoTrader"}, {"doBlock", true},
                               {"index", blocks[0]["index"]}}));
    // On an open trade a block could also decline the offer; this one is already REJECTED, so the
    // block goes out alone.
    EXPECT_TRUE(sent("ReplyToOffer").empty());
    EXPECT_TRUE(row("KaloUserBlocking", "DemoTrader").exists);
}

// With the profile area's set-up the partner's name opens his profile from the server and the
// trade guide opens the knowledge base at its fair-value topic.
TEST_F(TradeNegotiationScreenTest, TheProfileAreasSetUpLinksThePartnerAndTheGuide)
{
    ProfileSetup::install();
    SocialSetup::install();
    open(demoTrade());
    pressPopupButton(0);  // the scam warning
    EXPECT_TRUE(negotiation()->handleNodeActivity("profileTapped", nullptr, NodeActivityData()));
    closePartnersProfile();
    // The helper's ASSERT returns only from the helper. Without this check the test would go on to
    // the guide with the profile possibly still on screen.
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(negotiation()->handleNodeActivity("tradeGuideTapped", nullptr, NodeActivityData()));
    settle();
    ASSERT_TRUE(shown("KnowledgeBaseScreen"));
    const KnowledgeBaseScreen* guide = KnowledgeBaseScreen::screen();
    // The cast turns a negative index into a huge number, so this one comparison rules out both
    // ends before the title is read.
    ASSERT_LT(static_cast<std::size_t>(guide->selectedIndex), guide->topicTitles.size());
    EXPECT_EQ(guide->topicTitles[static_cast<std::size_t>(guide->selectedIndex)], "Determining Fair Value");
}

TEST_F(TradeNegotiationScreenTest, ACardTapOpensItsLegendAndASeventhSlotOpensNothing)
{
    open(demoTrade());
    pressPopupButton(0);
    // The activity gets the touched node along, because the slot is read from a node name and not
    // from the activity's own name.
    auto touch = node("ReceiveBackingTouch1");
    ASSERT_NE(touch, nullptr);
    EXPECT_FALSE(negotiation()->handleNodeActivity("cardTappedGet", touch, NodeActivityData()));
    settle();
    EXPECT_TRUE(shown("CardLegendScreen"));
    // The legend has to be gone before the second half, whose last check is that no legend is on
    // screen.
    CardLegendScreen::screen()->hideWithTransition(ZPTransitionType::PickUp);
    settle();

    auto seventh = std::make_shared<NodeBase>();
    auto parent = std::make_shared<NodeBase>();
    // The slot number is taken from the parent's name here. Both nodes are made by hand, since the
    // layout has no seventh slot, and parent stays in a local variable because a node holds its
    // parent through a weak link.
    parent->setName("GiveBacking7");
    seventh->setParent(parent);
    testing::internal::CaptureStdout();
    negotiation()->handleNodeActivity("cardTappedGive", seventh, NodeActivityData());
    // Ends the capture before the checks, so that a failure message reaches the real output.
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Invalid index in node name"), std::string::npos);
    settle();
    EXPECT_FALSE(shown("CardLegendScreen"));
}

TEST_F(TradeNegotiationScreenTest, TheDeclinedOfferPopupBlocksTheTraderAndStaysOpenWhenTheBlockFails)
{
    // The server knows no such user, so the block is bound to fail once it is confirmed.
    DeclinedOfferPopupScreen::showForUser("Nobody");
    settle();
    ASSERT_TRUE(shown("DeclinedOfferPopupScreen"));
    tap(DeclinedOfferPopupScreen::screen(), "blockTapped");
    EXPECT_EQ(zptest::easyPopupTitle(), "ARE YOU SURE");
    pressPopupButton(0);  // "CANCEL"
    EXPECT_TRUE(sent("SetUserBlock").empty());
    tap(DeclinedOfferPopupScreen::screen(), "blockTapped");
    pressPopupButton(1);
    answered();
    EXPECT_EQ(zptest::messageBoxTitles(*services.messageBox), std::vector<std::string>{"ERROR"});
    // The popup stays up after the error, so the player can try again or leave by himself.
    EXPECT_TRUE(shown("DeclinedOfferPopupScreen"));

    // Called while the popup is still open: it takes over the new user, as the target of the next
    // command shows.
    DeclinedOfferPopupScreen::showForUser("DemoTrader");
    settle();
    tap(DeclinedOfferPopupScreen::screen(), "blockTapped");
    pressPopupButton(1);
    answered();
    EXPECT_EQ(sent("SetUserBlock").back()["targetUser"], "DemoTrader");
    EXPECT_FALSE(shown("DeclinedOfferPopupScreen"));

    DeclinedOfferPopupScreen::showForUser("DemoTrader");
    settle();
    tap(DeclinedOfferPopupScreen::screen(), "backButtonTapped");
    EXPECT_FALSE(shown("DeclinedOfferPopupScreen"));
    // The failed block and the one that worked; neither the cancel nor leaving by the back button
    // sent another.
    EXPECT_EQ(sent("SetUserBlock").size(), 2u);
}

}  // namespace trade_negotiation_screen_test
