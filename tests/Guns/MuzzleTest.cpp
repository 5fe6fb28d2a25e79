/*
 * Builds small gun trees under the controller's root node and checks how muzzles chain together,
 * how they are numbered and where the frame's effects play. A muzzle held by an attachment on a
 * tip mount becomes the linked tip of the muzzle above it, and the frame's notifications then run
 * actions at the last muzzle of that chain. The nodes are made from the parent down with make, and
 * the finished tree is handed to addNodeAndInitializeTree before links or roots are asked for. The
 * frame, magazine and controller belong to the shared GunTest fixture, so a test that needs a gun
 * fills in the first two itself.
 */
#include "GunTestKit.h"

#include "TestFiles.h"
#include "Guns/NodeMuzzle.h"

using namespace zptest::guns;

using MuzzleTest = GunTest;

// Linking needs three things at once: a mount, an attachment on it, and a real type containing
// "Tip" with that capital. Each case takes one away or varies the text.
TEST_F(MuzzleTest, OnlyAnAttachmentOnATipMountLinksAMuzzleAsTheTip)
{
    struct Case {
        const char* realTypes;
        bool attach;       // the inner muzzle sits in an attachment
        bool mount;        // and that attachment on a mount
        bool linked;
    };
    // One matching entry is enough and "Tip" may stand anywhere in it: "LongTipRail" links
    // although "Rail" comes before it in the list.
    const Case cases[] = {
        {R"(["BarrelTip"])", true, true, true},
        {R"(["Rail", "LongTipRail"])", true, true, true},
        {R"(["Tip"])", true, true, true},
        {R"(["barreltip", "Rail"])", true, true, false},  // case matters
        {R"(["Rail"])", true, true, false},
        {R"(["BarrelTip"])", false, true, false},         // straight on the mount
        {R"(["BarrelTip"])", true, false, false},         // attachment not on a mount
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.realTypes << " attach " << c.attach << " mount " << c.mount);
        frame = std::dynamic_pointer_cast<NodeFrame>(make("Frame", R"({"FiringModes": ["SingleShot"]})", "Gun",
                                                          controller->getRootNode()));
        magazine = std::dynamic_pointer_cast<NodeMagazine>(make("Magazine", R"({"NumRoundsPerSection": 5})", "Mag", frame));
        auto barrel = std::dynamic_pointer_cast<NodeMuzzle>(make("Muzzle", R"({"MuzzleNum": 1})", "Barrel", frame));
        // The holder is the parent of the next node. Each optional level replaces it, so with both
        // flags set the chain is Barrel, TipMount, Suppressor, SuppressorEnd, and with neither
        // flag the inner muzzle would sit straight on the barrel.
        std::shared_ptr<NodeBase> holder = barrel;
        if (c.mount)
            holder = make("Mount", json{{"RealType", json::parse(c.realTypes)}}.dump(), "TipMount", holder);
        if (c.attach)
            holder = make("Attach", "{}", "Suppressor", holder);
        auto inner = std::dynamic_pointer_cast<NodeMuzzle>(make("Muzzle", "{}", "SuppressorEnd", holder));
        ASSERT_NE(inner, nullptr);
        controller->addNodeAndInitializeTree(frame, *controller->getRootNode());

        // Comparing the equality with the flag lets one line check both outcomes: the inner muzzle
        // is the linked tip, or it is not.
        EXPECT_EQ(barrel->getLinkedTip() == inner, c.linked);
        EXPECT_EQ(inner->isTipMuzzle(), c.linked);
        // Without a link getTipMuzzle gives the muzzle itself, so a caller can play effects on the
        // result without a separate case for a bare barrel.
        EXPECT_EQ(barrel->getTipMuzzle(), c.linked ? std::static_pointer_cast<GunMuzzle>(inner)
                                                   : std::static_pointer_cast<GunMuzzle>(barrel));
        // The tip is not one of the frame's roots; an unlinked inner muzzle (number 0) sorts first.
        const auto& roots = frame->getRootMuzzles();
        // This has to be an assertion that stops the test, because back() on an empty list is
        // undefined. The barrel has number 1, so it comes last whether or not the inner muzzle is
        // listed.
        ASSERT_EQ(roots.size(), c.linked ? 1u : 2u);
        EXPECT_EQ(roots.back(), std::static_pointer_cast<GunMuzzle>(barrel));
    }
}

// Two links in a row, Barrel to SuppressorMid to SuppressorEnd, show that the tip is followed to
// the end and not just one step.
TEST_F(MuzzleTest, TheFramesEffectsPlayAtTheEndOfTheChain)
{
    // The barrel has an emit action of its own, so an effect played at the wrong end of the chain
    // would show in the journal.
    storeActions(R"({"SuppressorEndMuzzleEmit": {"ActionType": "Record", "Duration": 0, "TargetNode": "@SuppressorEnd"},
                     "BarrelMuzzleEmit": {"ActionType": "Record", "Duration": 0, "TargetNode": "@Barrel"},
                     "MuzzleAction": {"ActionType": "Record", "Duration": 0, "TargetNode": "@SuppressorEnd"},
                     "MuzzleAction3": {"ActionType": "Record", "Duration": 0, "TargetNode": "@SuppressorEnd"},
                     "SuppressorEndFiringSound": {"ActionType": "Record", "Duration": 0, "TargetNode": "@SuppressorEnd"}})");
    frame = std::dynamic_pointer_cast<NodeFrame>(make("Frame", R"({"FiringModes": ["SingleShot"]})", "Gun",
                                                      controller->getRootNode()));
    magazine = std::dynamic_pointer_cast<NodeMagazine>(make("Magazine", R"({"NumRoundsPerSection": 5})", "Mag", frame));
    auto barrel = make("Muzzle", "{}", "Barrel", frame);
    auto mount = make("Mount", R"({"RealType": ["MuzzleTip"]})", "TipMount", barrel);
    auto attach = make("Attach", "{}", "Suppressor", mount);
    auto middle = make("Muzzle", "{}", "SuppressorMid", attach);
    auto mount2 = make("Mount", R"({"RealType": ["Tip"]})", "TipMount2", middle);
    auto attach2 = make("Attach", "{}", "Brake", mount2);
    make("Muzzle", "{}", "SuppressorEnd", attach2);
    controller->addNodeAndInitializeTree(frame, *controller->getRootNode());
    // A single root proves that both inner muzzles were linked; the checks below would mean little
    // otherwise.
    ASSERT_EQ(frame->getRootMuzzles().size(), 1u);

    struct Case {
        const char* key;
        const char* action;
    };
    // The number at the end of the key picks the action: 3 runs MuzzleAction3, while 0 and -1 both
    // run the plain MuzzleAction.
    const Case cases[] = {{"FireMuzzleFX", "SuppressorEndMuzzleEmit"},
                          {"FireMuzzleAction0", "MuzzleAction"},
                          {"FireMuzzleAction-1", "MuzzleAction"},
                          {"FireMuzzleAction3", "MuzzleAction3"},
                          {"FireSoundFX", "SuppressorEndFiringSound"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The journal is shared by all cases, so entries left from the one before would spoil the
        // count.
        zptest::actionJournal().clear();
        notifyFrame(c.key);
        // One run of a Record action with no duration leaves two journal entries.
        EXPECT_EQ(zptest::journalOf(c.action).size(), 2u);
        EXPECT_TRUE(zptest::journalOf("BarrelMuzzleEmit").empty());
    }
}

// The number defaults to 0, and a fraction is cut off: 1.7 gives 1.
TEST_F(MuzzleTest, MuzzlesSortByNumberAndBadNumbersAreSkipped)
{
    auto parent = controller->getRootNode();
    auto two = std::dynamic_pointer_cast<NodeMuzzle>(make("Muzzle", R"({"MuzzleNum": 2})", "Two", parent));
    auto one = std::dynamic_pointer_cast<NodeMuzzle>(make("Muzzle", R"({"MuzzleNum": 1.7})", "One", parent));
    auto none = std::dynamic_pointer_cast<NodeMuzzle>(make("Muzzle", "{}", "None", parent));
    // The bad values are read while the node is made, so the nodes must be created inside the
    // capture for the message to be caught.
    std::string out = zptest::capturedStdout([&] {
        auto bad = std::dynamic_pointer_cast<NodeMuzzle>(make("Muzzle", R"({"MuzzleNum": "3"})", "Bad", parent));
        EXPECT_EQ(bad->getMuzzleNum(), 0);
        // 1e20 is a valid JSON number but far beyond an int, and converting it directly would be
        // undefined, so the muzzle keeps 0.
        auto huge = std::dynamic_pointer_cast<NodeMuzzle>(make("Muzzle", R"({"MuzzleNum": 1e20})", "Huge", parent));
        EXPECT_EQ(huge->getMuzzleNum(), 0);
    });
    EXPECT_NE(out.find("NodeMuzzle setNodeValue: MuzzleNum must be a number"), std::string::npos);
    EXPECT_EQ(one->getMuzzleNum(), 1);
    // The comparison is a strict "less than" on the numbers 0, 1 and 2, as sorting needs.
    EXPECT_TRUE(NodeMuzzle::comparePtr(one, two));
    EXPECT_FALSE(NodeMuzzle::comparePtr(two, one));
    EXPECT_TRUE(NodeMuzzle::comparePtr(none, one));
    EXPECT_EQ(none->getType(), "NodeMuzzle");
    EXPECT_TRUE(none->amIOfType("NodeMuzzle"));
    EXPECT_TRUE(none->amIOfType("NodeBase"));
}

// No action named BarrelFiringSound is stored, which sends the muzzle to the shot file.
TEST_F(MuzzleTest, WithoutItsOwnSoundTheMuzzlePlaysTheShotFileOnItself)
{
    frame = std::dynamic_pointer_cast<NodeFrame>(make("Frame", R"({"FiringModes": ["SingleShot"]})", "Gun",
                                                      controller->getRootNode()));
    magazine = std::dynamic_pointer_cast<NodeMagazine>(make("Magazine", R"({"NumRoundsPerSection": 5})", "Mag", frame));
    make("Muzzle", "{}", "Barrel", frame);
    controller->addNodeAndInitializeTree(frame, *controller->getRootNode());
    // The sound is named by file, so it resolves against the package of the node it plays on:
    // the muzzle's own. Nothing is loaded here, so the audio manager names what it was asked for.
    const std::string out = zptest::capturedStdout([&] { notifyFrame("FireSoundFX"); });
    EXPECT_NE(out.find("Sound resource not loaded for resourceID KaloGun+Test+FiringSound.wav"), std::string::npos)
        << out;
}

// A muzzle with no parent has neither frame nor controller to play on. The three calls only have
// to return, and the muzzle is still its own tip.
TEST_F(MuzzleTest, EffectsOutsideAControllerDoNothing)
{
    auto loose = std::dynamic_pointer_cast<NodeMuzzle>(make("Muzzle", "{}", "Loose", nullptr));
    loose->emitMuzzleFlash();
    loose->playFiringSound();
    loose->runMuzzleAction(2);
    EXPECT_EQ(loose->getTipMuzzle(), std::static_pointer_cast<GunMuzzle>(loose));
}
