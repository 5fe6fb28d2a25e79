/*
 * Shows a handful of cards and lets the player mark those to lock, then sends the marked ones to
 * the server as one batch. A showing stores the keys and the completion, the load clears the marks
 * and puts the pictures in place, and a tap flips the mark of its slot. Slots are numbered from 1
 * in the layout's node names, while the keys and the marks share an index from 0. Done ends the
 * showing at once if nothing is marked, and otherwise when the reply to the first command arrives.
 */
#include "Cards/GroupCardLockScreen.h"

#include "Product/KaloServerCommand.h"
#include "Common/KaloConstants.h"
#include "Common/KaloRowNumbers.h"
#include "Networking/ZPServerCommandBatch.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/ZPProductCommandQueueBase.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Widgets/NodeWebImage.h"

namespace group_card_lock_detail {

const char* const kScreenName = "GroupCardLockScreen";
const char* const kBackingPrefix = "CardBacking";
// The batch value single commands get from the queue.
constexpr std::int32_t kBatchValue = 3;

// The slot number of a backing name; false when what follows the prefix is no whole number.
bool slotNumber(std::string name, int32_t& slot)
{
    // "CardBacking3" loses the prefix and gives slot 3. A name without the prefix is read as it
    // stands, so one that is not a number makes the result false.
    const std::size_t at = name.find(kBackingPrefix);
    if (at != std::string::npos)
        name.erase(at, std::char_traits<char>::length(kBackingPrefix));
    return readWholeInt(name, slot);
}

}  // namespace group_card_lock_detail

GroupCardLockScreen::GroupCardLockScreen()
{
    // Layer 52 is above the 49 of CollectableCardScreen. unloadOnStop makes a new showing load
    // again, which is what clears the marks in didLoadAll.
    screenLayer = 52.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
    baseResourceInfo = new ZPBaseResourceInfo(kLayoutName);
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
}

GroupCardLockScreen::~GroupCardLockScreen() = default;

GroupCardLockScreen* GroupCardLockScreen::screen()
{
    return sharedScreen<GroupCardLockScreen>(group_card_lock_detail::kScreenName);
}

void GroupCardLockScreen::showScreenForCards(const std::vector<std::string>& cardKeys, std::function<void()> onDone)
{
    GroupCardLockScreen* shared = screen();
    // A caller may pass the screen's own list to show the same cards again; it is then neither
    // copied nor trimmed.
    if (&cardKeys != &shared->cardKeys) {
        shared->cardKeys = cardKeys;
        // Eight slots and eight choices: more would have nowhere to show and no choice to keep.
        if (shared->cardKeys.size() > kMaxCards) {
            report("GroupCardLockScreen showScreenForCards: only " + std::to_string(kMaxCards) + " cards fit; " +
                   std::to_string(shared->cardKeys.size() - kMaxCards) + " left out");
            shared->cardKeys.resize(kMaxCards);
        }
    }
    // Stored for both kinds of call, so the same cards can be shown again with another completion.
    shared->onDone = std::move(onDone);
    shared->showWithTransition(ZPTransitionType::LayDown);
}

// The result of cardTapped is passed on, so a tap on a backing with an unreadable name counts as
// not handled.
bool GroupCardLockScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                                             const NodeActivityData& data)
{
    if (activity == "cardTapped")
        return cardTapped(node);
    if (activity == "doneButtonTapped") {
        doneTapped();
        return true;
    }
    return ZPScreen::handleNodeActivity(std::move(activity), std::move(node), data);
}

void GroupCardLockScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    // The marks belong to one load. Without this, choices from the previous showing would apply to
    // other cards at the same index.
    lockChoices.fill(false);
    // Card1 shows cardKeys[0], Card2 shows cardKeys[1] and so on. Slots beyond the last key are
    // not touched and stay as the layout has them.
    for (std::size_t k = 1; k <= cardKeys.size(); ++k) {
        const auto card =
            std::dynamic_pointer_cast<NodeWebImage>(nodeNamed("Card" + std::to_string(k), true, nullptr));
        if (!card)
            continue;
        card->swapToImage(KaloTables::KaloCollectableCards, cardKeys[k - 1]);
        card->setRenderEnabled(true);
    }
}

bool GroupCardLockScreen::cardTapped(const std::shared_ptr<NodeBase>& sender)
{
    // The tapped node carries no slot itself; its parent's name does. The parent is held weakly,
    // so it may be gone, and the tap then counts as handled without effect.
    const std::shared_ptr<NodeBase> backing = sender ? sender->getParent().lock() : nullptr;
    if (!backing)
        return true;
    int32_t slot = 0;
    if (!group_card_lock_detail::slotNumber(backing->getName(), slot)) {
        report("Exception when parsing parent");
        return false;
    }
    // A slot without a card is ignored: with 5 keys a tap in slot 7 changes nothing, while slot 3
    // flips lockChoices[2]. The check also keeps 0 and negative numbers from becoming an index.
    if (slot < 1 || static_cast<std::size_t>(slot) > cardKeys.size())
        return true;
    bool& choice = lockChoices[static_cast<std::size_t>(slot - 1)];
    choice = !choice;
    // The mark is already flipped here, so it counts even if the backing has no lock node to show
    // it.
    if (const auto lock = backing->getFirstDescendantMatching("", "", "", "Lock", "", ""))
        lock->setRenderEnabled(choice);
    return true;
}

void GroupCardLockScreen::doneTapped()
{
    // The completion of this tap, whatever a later showing puts in onDone.
    const std::function<void()> done = onDone;
    // The replies hold the screen through this shared pointer, so it still exists when they
    // arrive.
    const std::shared_ptr<ZPScreen> self = shared_from_this();
    std::vector<std::shared_ptr<ZPServerCommandObject>> commands;
    for (std::size_t k = 0; k < cardKeys.size(); ++k) {
        if (!lockChoices[k])
            continue;
        // The first command carries the completion for the whole batch, and later ones get empty
        // handlers, so the completion is not run once per card. With cards 1 and 3 marked out of
        // four, cardKeys[0] goes with the real handlers and cardKeys[2] with empty ones. A card
        // without a mark is not sent, so this screen locks cards but does not unlock them.
        if (commands.empty()) {
            commands.push_back(KaloServerCommand::createSetCollectableCardFlagsCommand(
                cardKeys[k], true,
                [self, done](const nlohmann::json&) {
                    // The work waits for the next frame instead of running inside the reply
                    // handler. The completion runs before the screen is told to hide.
                    self->runBlockNextFrame([self, done] {
                        if (done)
                            done();
                        self->hideWithTransition(ZPTransitionType::PickUp);
                        ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                    });
                },
                [self, done](const nlohmann::json&, const std::string& message) {
                    // A failure ends the showing as a success does, with the message first. The
                    // completion is told nothing of the result, so its code must not assume the
                    // cards are locked.
                    self->runBlockNextFrame([self, done, message] {
                        ZPShowMessage(message, "ERROR");
                        if (done)
                            done();
                        ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
                        self->hideWithTransition(ZPTransitionType::PickUp);
                    });
                }));
        } else {
            commands.push_back(KaloServerCommand::createSetCollectableCardFlagsCommand(
                cardKeys[k], true, [](const nlohmann::json&) {}, [](const nlohmann::json&, const std::string&) {}));
        }
    }
    // Nothing is marked, so there is no request and no spinner; the completion still runs,
    // directly within the tap.
    if (commands.empty()) {
        if (done)
            done();
        hideWithTransition(ZPTransitionType::PickUp);
        return;
    }
    // Added only when a batch is really sent, because its removal is left to the handlers of the
    // first command.
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    ZPProductCommandQueueBase::sharedManager()->addCommandBatch(
        std::make_shared<ZPServerCommandBatch>(std::move(commands), group_card_lock_detail::kBatchValue));
}
