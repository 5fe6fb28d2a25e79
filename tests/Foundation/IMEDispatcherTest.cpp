/*
 * Checks how one shared dispatcher routes text input and on-screen keyboard events to delegates.
 * Recording delegates write the callbacks they receive into a log owned by the test, and comparing
 * it with an exact list checks order, arguments and the absence of extra calls. Text, backspace
 * and control keys go to the single attached delegate, while keyboard events also reach delegates
 * that are not attached. The dispatcher is shared between tests, so the slot has to be free again
 * when one ends: either a delegate detaches, or its destruction clears it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Foundation/Core/IMEDispatcher.h"

using zcore::EventKeyboard;
using zcore::IMEDelegate;
using zcore::IMEDispatcher;
using zcore::IMEKeyboardNotificationInfo;

namespace {

// Writes every call it gets as "<name>:<call>" into a log shared by the test's delegates.
class RecordingDelegate : public IMEDelegate {
public:
    // The log is held by reference, so a test has to declare it before its delegates; it then
    // outlives them.
    RecordingDelegate(std::string name, std::vector<std::string>& log, bool canAttach = true, bool canDetach = true)
        : name_(std::move(name)), log_(log), canAttach_(canAttach), canDetach_(canDetach)
    {
    }

    // The permission queries and getContentText() leave no log entry, so expected lists do not
    // depend on how often the dispatcher asks.
    bool canAttachWithIME() override { return canAttach_; }
    bool canDetachWithIME() override { return canDetach_; }
    void didAttachWithIME() override { record("didAttach"); }
    void didDetachWithIME() override { record("didDetach"); }
    void insertText(const char* text, std::size_t length) override { record("insert " + std::string(text, length)); }
    void deleteBackward() override { record("deleteBackward"); }
    void controlKey(EventKeyboard::KeyCode key) override { record("key " + std::to_string(static_cast<int>(key))); }
    // Returns the name instead of typed text, which is how attachedName() can tell through the
    // dispatcher who is attached.
    const std::string& getContentText() override { return name_; }
    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override { recordKeyboard("willShow", info); }
    void keyboardDidShow(IMEKeyboardNotificationInfo& info) override { recordKeyboard("didShow", info); }
    void keyboardWillHide(IMEKeyboardNotificationInfo& info) override { recordKeyboard("willHide", info); }
    void keyboardDidHide(IMEKeyboardNotificationInfo& info) override { recordKeyboard("didHide", info); }

    void setCanAttach(bool value) { canAttach_ = value; }
    void setCanDetach(bool value) { canDetach_ = value; }

private:
    void record(const std::string& call) { log_.push_back(name_ + ":" + call); }
    // Logs the end height cut to an int, so 432.0f gives "newest:willShow 432" and shows that the
    // info reached the delegate.
    void recordKeyboard(const std::string& call, const IMEKeyboardNotificationInfo& info)
    {
        record(call + " " + std::to_string(static_cast<int>(info.end.size.height)));
    }

    std::string name_;
    std::vector<std::string>& log_;
    bool canAttach_;
    bool canDetach_;
};

// A delegate that keeps every default.
class PlainDelegate : public IMEDelegate {};

IMEDispatcher& dispatcher()
{
    return *IMEDispatcher::sharedDispatcher();
}

// Which delegate text reaches now: the name of the attached one, or "" when none is.
std::string attachedName()
{
    // The result is a copy, so it stays valid after the delegate that supplied it detaches or
    // dies.
    return dispatcher().getContentText();
}

}  // namespace

// A hand-over needs both consents: the attached delegate must let go and the new one must accept.
// If either refuses, neither gets a callback.
TEST(IMEDispatcherTest, RefusedAttachOrDetachKeepsTheAttachedDelegate)
{
    struct Case {
        const char* what;
        bool firstCanDetach;
        bool secondCanAttach;
        bool attachSucceeds;
        std::vector<std::string> log;  // after the first delegate's own didAttach
    };
    const std::vector<Case> cases = {
        {"second refuses to attach", true, false, false, {}},
        {"first refuses to let go", false, true, false, {}},
        {"both agree", true, true, true, {"first:didDetach", "second:didAttach"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Log and delegates are rebuilt for each row. Whichever delegate is attached dies at the
        // end of the row, leaving the slot empty for the next row's first attach.
        std::vector<std::string> log;
        RecordingDelegate first("first", log, true, c.firstCanDetach);
        RecordingDelegate second("second", log, c.secondCanAttach, true);
        ASSERT_TRUE(first.attachWithIME());
        log.clear();

        EXPECT_EQ(c.attachSucceeds, second.attachWithIME());
        EXPECT_EQ(c.log, log);
        EXPECT_EQ(c.attachSucceeds ? "second" : "first", attachedName());

        // Text goes only to whichever is attached now.
        log.clear();
        dispatcher().dispatchInsertText("x", 1);
        EXPECT_EQ(std::vector<std::string>{(c.attachSucceeds ? "second" : "first") + std::string(":insert x")}, log);

        // A delegate that is not attached cannot detach, and one that refuses stays attached.
        RecordingDelegate& attached = c.attachSucceeds ? second : first;
        RecordingDelegate& other = c.attachSucceeds ? first : second;
        // The delegate that is not attached is willing to detach in all three rows, so false can
        // only come from its not being attached.
        EXPECT_FALSE(other.detachWithIME());
        attached.setCanDetach(false);
        EXPECT_FALSE(attached.detachWithIME());
        EXPECT_EQ(attached.getContentText(), attachedName());
        attached.setCanDetach(true);
    }
    // No row detaches its last delegate, so an empty name here means destruction cleared the slot.
    EXPECT_EQ("", attachedName());
}

TEST(IMEDispatcherTest, AttachAndDetachCallbacks)
{
    std::vector<std::string> log;
    RecordingDelegate a("a", log);

    // A delegate that keeps the defaults can never be attached.
    PlainDelegate plain;
    EXPECT_FALSE(plain.attachWithIME());
    // A null delegate is refused with false.
    EXPECT_FALSE(dispatcher().attachDelegateWithIME(nullptr));

    EXPECT_TRUE(a.attachWithIME());
    EXPECT_TRUE(a.attachWithIME());  // already attached: no second didAttach
    EXPECT_EQ((std::vector<std::string>{"a:didAttach"}), log);

    EXPECT_TRUE(a.detachWithIME());
    // The repeated detach fails and must not log a second didDetach.
    EXPECT_FALSE(a.detachWithIME());
    EXPECT_EQ((std::vector<std::string>{"a:didAttach", "a:didDetach"}), log);
    EXPECT_EQ("", attachedName());
}

TEST(IMEDispatcherTest, DestroyingTheAttachedDelegateClearsItWithoutDidDetach)
{
    std::vector<std::string> log;
    RecordingDelegate survivor("survivor", log);
    {
        auto doomed = std::make_unique<RecordingDelegate>("doomed", log);
        ASSERT_TRUE(doomed->attachWithIME());
        // Destroyed while still attached. Only the IMEDelegate base destructor is left to clear
        // the slot, and by then the derived part is gone, so a didDetach call from there could not
        // reach RecordingDelegate.
        doomed.reset();
    }
    EXPECT_EQ((std::vector<std::string>{"doomed:didAttach"}), log);
    EXPECT_EQ("", attachedName());

    // Nothing is attached, so nothing receives input.
    log.clear();
    dispatcher().dispatchInsertText("abc", 3);
    dispatcher().dispatchDeleteBackward();
    dispatcher().dispatchControlKey(EventKeyboard::KeyCode::KEY_ENTER);
    EXPECT_TRUE(log.empty());

    // The dead delegate's slot is free: another can attach without any detach call.
    EXPECT_TRUE(survivor.attachWithIME());
    EXPECT_EQ((std::vector<std::string>{"survivor:didAttach"}), log);
    EXPECT_TRUE(survivor.detachWithIME());
}

TEST(IMEDispatcherTest, InputReachesOnlyTheAttachedDelegate)
{
    std::vector<std::string> log;
    RecordingDelegate idle("idle", log);
    RecordingDelegate typed("typed", log);
    ASSERT_TRUE(typed.attachWithIME());
    log.clear();

    dispatcher().dispatchInsertText("", 0);         // empty: nothing
    dispatcher().dispatchInsertText(nullptr, 4);     // no text: nothing
    // The length counts bytes: h is one and the accented letter two (C3 A9), so 3 ends just after
    // that letter and "llo" must not arrive.
    dispatcher().dispatchInsertText("h\xC3\xA9llo", 3);  // exactly the length given
    dispatcher().dispatchDeleteBackward();
    dispatcher().dispatchControlKey(EventKeyboard::KeyCode::KEY_ESCAPE);

    const std::string escape = std::to_string(static_cast<int>(EventKeyboard::KeyCode::KEY_ESCAPE));
    EXPECT_EQ((std::vector<std::string>{"typed:insert h\xC3\xA9", "typed:deleteBackward", "typed:key " + escape}),
              log);
    EXPECT_EQ("typed", dispatcher().getContentText());
    EXPECT_TRUE(typed.detachWithIME());
}

TEST(IMEDispatcherTest, KeyboardEventsReachEveryDelegateNewestFirst)
{
    std::vector<std::string> log;
    RecordingDelegate oldest("oldest", log);
    RecordingDelegate middle("middle", log, false, false);  // cannot attach: still told
    RecordingDelegate newest("newest", log);
    // The attached delegate is also the oldest and is still expected last, so attaching does not
    // move it forward.
    ASSERT_TRUE(oldest.attachWithIME());
    log.clear();

    IMEKeyboardNotificationInfo info;
    info.end.size.height = 432.0f;
    IMEDispatcher& d = dispatcher();
    d.dispatchKeyboardWillShow(info);
    d.dispatchKeyboardDidShow(info);
    d.dispatchKeyboardWillHide(info);
    d.dispatchKeyboardDidHide(info);

    std::vector<std::string> expected;
    // The event is the outer loop: all three delegates hear willShow before any hears didShow,
    // giving twelve entries.
    for (const char* event : {"willShow", "didShow", "willHide", "didHide"}) {
        for (const char* name : {"newest", "middle", "oldest"}) {
            expected.push_back(std::string(name) + ":" + event + " 432");
        }
    }
    EXPECT_EQ(expected, log);
}

TEST(IMEDispatcherTest, DelegateDestroyedDuringKeyboardEventIsSkipped)
{
    std::vector<std::string> log;
    // Created before the killer, so it comes later in the newest-first order.
    auto victim = std::make_unique<RecordingDelegate>("victim", log);

    // Registered last, so told first; it destroys the delegate that would be told next.
    class Killer : public IMEDelegate {
    public:
        explicit Killer(std::unique_ptr<RecordingDelegate>& target) : target_(target) {}
        void keyboardWillShow(IMEKeyboardNotificationInfo&) override { target_.reset(); }

    private:
        // Refers to the test's own pointer, so the reset empties victim itself, in the middle of
        // the dispatcher's walk over its delegates.
        std::unique_ptr<RecordingDelegate>& target_;
    } killer(victim);

    RecordingDelegate* raw = victim.get();
    ASSERT_NE(nullptr, raw);
    IMEKeyboardNotificationInfo info;
    dispatcher().dispatchKeyboardWillShow(info);
    EXPECT_EQ(nullptr, victim);
    // The log outlives the victim, so it can still show that no willShow reached it.
    EXPECT_TRUE(log.empty());
}
