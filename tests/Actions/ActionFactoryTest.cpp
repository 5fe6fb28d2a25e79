/*
 * Checks how JSON descriptions, stored names and marker texts turn into action objects in the
 * shared ZPActionFactory. The tests feed data in through the kit's build helper or the factory's
 * own calls, capture the log with printedBy, and compare the resulting class, names, durations, ID
 * lists and messages with what is expected. The earlier tests use inline JSON or store entries
 * directly in the action controller. The StoredActionTest cases install fixture packages first and
 * let the lookup load them through the node controller. ID lists go to createAction by reference,
 * so several tests also check whether the caller's list was changed.
 */
#include "ActionTestKit.h"

#include <filesystem>
#include <set>
#include <thread>

#include "Actions/ActionPause.h"
#include "Actions/ActionSeries.h"
#include "Foundation/ZPSystem.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "ObjectStoreFixture.h"
#include "Platform/ZPPlatform.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "TestPaths.h"

namespace {

using namespace zptest;
using namespace zptest::actions;

// Package IDs have two parts joined by "+". Adding a third part, as in kShared + "+Blink", makes a
// package reference. A text of two parts, such as "ActionTest+FadeIn", is looked up whole as a
// bare action name.
constexpr const char* kPackage = "KaloMenu+ActionTest";
constexpr const char* kShared = "KaloMenu+ActionShared";

// The factory's forms, as the dispatcher sees them.
TEST_F(ActionTest, EveryDescriptionFormBuildsItsClass)
{
    struct Case {
        const char* what;
        const char* data;
        const char* type;  // "" when nothing is built
        // Must occur exactly once in the captured log. An empty text demands an empty log, so an
        // unexpected extra warning fails the case too.
        const char* printed;
    };
    // A name the engine knows whose class is still to come.
    ZPActionFactory::registerActionType("Pending", nullptr);
    // Two kinds of failure are kept apart here. An object with an unusable ActionType still gives
    // a plain ZPAction plus a message, while a number, a boolean, null or an object that names no
    // stored action gives no action. The empty Series array in the first row builds silently, but
    // ActionType Series without a Series key reports that it has no children.
    const std::vector<Case> cases = {
        {"Series beats Spawn", R"({"Series":[],"Spawn":[]})", "ActionSeries", ""},
        {"Spawn", R"({"Spawn":[{"ActionType":"Pause"}]})", "ActionSpawn", ""},
        {"ActionType Series without children", R"({"ActionType":"Series"})", "ActionSeries",
         "ActionSeries ActionSeries: Attempted to create a series action with no children."},
        {"an array is a series", R"([{"ActionType":"Pause"},{"ActionType":"Pause"}])", "ActionSeries", ""},
        {"a pause", R"({"ActionType":"Pause","Duration":1})", "ActionPause", ""},
        {"a plain control action", R"({"ActionType":"ControlAction","Duration":0.5})", "ZPControlAction", ""},
        {"wait for a group", R"({"ActionType":"WaitForGroup","WaitForGroup":"G"})", "ActionWaitForGroup", ""},
        {"cancel a group", R"({"ActionType":"CancelGroup","Group":"G"})", "ActionCancelGroup", ""},
        {"an unknown type still builds a plain action", R"({"ActionType":"Nope","Nodes":"Self"})", "ZPAction",
         "Failed to find action type Nope"},
        {"a type listed without a class logs its name and a plain action stands in",
         R"({"ActionType":"Pending","Nodes":"Self"})", "ZPAction",
         "ZPActionFactory createAction: the action type Pending is listed without a class"},
        {"a built leaf type", R"({"ActionType":"AnimateProperty","Nodes":"Self","Property":"Color"})",
         "ActionAnimateProperty", ""},
        {"a type that is not text counts as unknown", R"({"ActionType":5,"Nodes":"Self"})", "ZPAction",
         "ZPAction createAction: key ActionType has the wrong type (5)"},
        {"the number 5", "5", "", "ZPAction createAction: Parse error. Unable to identify and run action with data.\n5"},
        {"true", "true", "", "Unable to identify and run action with data.\ntrue"},
        {"null", "null", "", "Unable to identify and run action with data.\nnull"},
        {"an object that overrides nothing", R"({"Nothing":{"Duration":1}})", "",
         "ZPAction createOveriddenActionWithData: Action failed to run with structure.\n{\n    \"Nothing\": {\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<ZPAction> action;
        const std::string log = printedBy([&] { action = build(c.data); });
        // The test looks at the first character, which is the terminator for "". Those rows
        // therefore expect a null result, and the ASSERT guards the getType call in the others.
        if (*c.type) {
            ASSERT_NE(action, nullptr);
            EXPECT_EQ(action->getType(), c.type);
        } else {
            EXPECT_EQ(action, nullptr);
        }
        if (*c.printed)
            EXPECT_EQ(countOf(log, c.printed), 1u) << log;
        else
            EXPECT_EQ(log, "");
    }
}

// "Loop" beats "ActionType": the data says what it is.
TEST_F(ActionTest, LoopBeatsTheActionTypeAndIsNamedInTheData)
{
    std::shared_ptr<ZPAction> action;
    const std::string log = printedBy([&] { action = build(R"({"ActionType":"Pause","Nodes":"Self","Loop":{"ActionType":"Pause"}})"); });
    ASSERT_NE(action, nullptr);
    // The input said Pause, so reading Loop here shows that the chosen type is written into the
    // description the action reports, replacing the one it was given.
    EXPECT_EQ(action->getSourceInformation()["ActionType"], "Loop");
    EXPECT_EQ(action->getType(), "ActionLoop");
    EXPECT_EQ(countOf(log, "is listed without a class"), 0u);
}

// An array has no member that could hold a name for the series as a whole, so the overrides
// argument supplies it. The overrides apply to the series that is built around the elements, not
// to the elements.
TEST_F(ActionTest, AnArrayWithOverridesGivesTheSeriesTheOverrides)
{
    Strings ids;
    auto series = as<ActionSeries>(ZPActionFactory::sharedManager()->createAction(
        json::parse(R"([{"ActionType":"Pause","Duration":1},{"ActionType":"Pause","Duration":2}])"), root(), ids, "",
        0.0f, json::parse(R"({"ActionName":"Chain"})")));
    ASSERT_NE(series, nullptr);
    EXPECT_EQ(series->getActionName(), "Chain");
    EXPECT_EQ(series->getChildren().size(), 2u);
    // The children last 1 and 2 seconds and the series reports their sum, 3, so both kept their
    // own durations.
    EXPECT_FLOAT_EQ(series->getDuration(), 3.0f);
    for (const auto& child : series->getChildren())
        EXPECT_EQ(child->getParent().lock(), series);
}

// Actions keep the stored description without copying it, yet show it with the names and the
// type it was built under; storing the package again changes what is built next, not what was.
TEST_F(ActionTest, AStoredActionShowsItsDescriptionAsBuiltAndOutlivesItsReplacement)
{
    const char* bucket = "KaloMenu+SharedDescriptions";
    actions->storeActionData(json::parse(R"({
        "Wait": {"ActionType":"Pause","Duration":1},
        "Chain": {"Series":[{"ActionType":"Pause","Duration":1}]}
    })"), bucket);
    struct Case {
        const char* name;
        const char* overrides;
        const char* source;  // what getSourceInformation shows
        float duration;
    };
    // ActionName follows an override while DerivedName keeps the name of the stored entry:
    // overriding Wait with Renamed gives ActionName Renamed and DerivedName Wait. The Chain row
    // also gains ActionType Series, which its stored form lacks because the Series key alone
    // decided its class. The text "null" parses to a JSON null, meaning no overrides.
    const Case cases[] = {
        {"Wait", "null", R"({"ActionType":"Pause","Duration":1,"ActionName":"Wait","DerivedName":"Wait"})", 1.0f},
        {"Wait", R"({"ActionName":"Renamed"})",
         R"({"ActionType":"Pause","Duration":1,"ActionName":"Renamed","DerivedName":"Wait"})", 1.0f},
        {"Wait", R"({"Duration":3})",
         R"({"ActionType":"Pause","Duration":3,"ActionName":"Wait","DerivedName":"Wait"})", 3.0f},
        {"Chain", "null",
         R"({"ActionType":"Series","Series":[{"ActionType":"Pause","Duration":1}],"ActionName":"Chain","DerivedName":"Chain"})",
         1.0f},
    };
    std::vector<std::shared_ptr<ZPAction>> built;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.overrides);
        Strings ids{bucket};
        built.push_back(ZPActionFactory::sharedManager()->createAction(json(c.name), root(), ids, "", 0.0f,
                                                                       json::parse(c.overrides)));
        ASSERT_NE(built.back(), nullptr);
        EXPECT_EQ(built.back()->getSourceInformation(), json::parse(c.source));
        EXPECT_EQ(built.back()->getActionName(), json::parse(c.source)["ActionName"]);
        EXPECT_FLOAT_EQ(built.back()->getDuration(), c.duration);
    }
    // The last row is Chain, so back() is the series. Its child was described inline and not
    // looked up by name, which is why the child's description below has neither ActionName nor
    // DerivedName.
    auto chain = as<ActionSeries>(built.back());
    ASSERT_NE(chain, nullptr);
    ASSERT_EQ(chain->getChildren().size(), 1u);
    EXPECT_EQ(chain->getChildren().front()->getSourceInformation(), json::parse(R"({"ActionType":"Pause","Duration":1})"));

    // Replaces the entry that built.front() was made from. The earlier action must still read
    // Duration 1 from a description it keeps alive itself, while a new build by the same name
    // reads 5.
    actions->storeActionData(json::parse(R"({"Wait": {"ActionType":"Pause","Duration":5}})"), bucket);
    EXPECT_EQ(built.front()->getSourceInformation()["Duration"], 1);
    Strings ids{bucket};
    const auto fresh = ZPActionFactory::sharedManager()->createAction(json("Wait"), root(), ids, "", 0.0f, json());
    ASSERT_NE(fresh, nullptr);
    EXPECT_FLOAT_EQ(fresh->getDuration(), 5.0f);
    EXPECT_EQ(fresh->getSourceInformation()["Duration"], 5);
}

// "@" and ".@" find running actions, "#" pending appends and "." pending manual actions; a "."
// anywhere makes a text such a reference. Unknown IDs give nothing, silently.
TEST_F(ActionTest, TextsWithMarkersReferToActionsTheControllerHolds)
{
    auto running = run(R"({"ActionType":"Record","TargetNode":"Self","Duration":5})");
    // Built but not run, so the controller knows it solely through the pending manual list. That
    // separates the "." lookup from the "@" lookup, which finds the running action.
    auto parked = build(R"({"ActionType":"Record","TargetNode":"Self","Duration":5})");
    actions->addPendingManualAction(parked);
    const std::string id = running->getActionID();
    struct Case {
        std::string text;
        std::shared_ptr<ZPAction> expected;
    };
    // The "#" row uses the ID of an action that exists but is active and not a pending append, so
    // the marker selects which collection is searched. "Fade.Out" would be a plausible stored
    // name, yet its dot makes it a reference, and the usual "not found" message for stored actions
    // must not appear.
    const std::vector<Case> cases = {
        {"@" + id, running},
        {".@" + id, running},
        {"#" + id, nullptr},
        {"." + parked->getActionID(), parked},
        {"@Record_999", nullptr},
        {"Fade.Out", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::shared_ptr<ZPAction> found;
        // dump() quotes and escapes the text, so build parses it back as a JSON string and not as
        // malformed JSON.
        const std::string log = printedBy([&] { found = build(json(c.text).dump()); });
        EXPECT_EQ(found, c.expected);
        EXPECT_EQ(log, "");
    }
    EXPECT_FALSE(running->getCancelled());
}

// Covers both ways a weak pointer can be empty: one whose action has been destroyed, and a
// default-constructed one for the node. The calls with the expired action are checked for a null
// result, the call with the missing node for its message as well.
TEST_F(ActionTest, ExpiredActionsAndNodesBuildNothing)
{
    std::weak_ptr<ZPAction> gone;
    {
        // The action is built and not run, so the local pointer is the one keeping it alive.
        // Leaving the block destroys it and expires the weak pointer.
        auto action = build(R"({"ActionType":"Pause"})");
        gone = action;
    }
    EXPECT_EQ(ZPActionFactory::sharedManager()->createAction(gone, 0.5f), nullptr);
    EXPECT_EQ(ZPActionFactory::sharedManager()->createManualControlActionWithData(gone), nullptr);

    Strings ids;
    const std::string log = printedBy([&] {
        EXPECT_EQ(ZPActionFactory::sharedManager()->createAction(json::parse(R"({"ActionType":"Pause"})"),
                                                                 std::weak_ptr<NodeBase>(), ids, "", 0.0f, json()),
                  nullptr);
    });
    EXPECT_EQ(countOf(log, "ZPAction createAction: Tried to create an action from an invalid node."), 1u);
}

// Outside data of odd shapes is reported and never throws out of the factory.
TEST_F(ActionTest, OddlyShapedDataIsReportedAndBuildsWhatItCan)
{
    struct Case {
        const char* data;
        const char* printed;
    };
    // Each row must still yield an action, whatever is printed. With Series 5, the 5 is reported
    // as an unidentifiable element and the series is built without it. Spawn accepts a map in
    // place of an array, and a null Series is taken as empty, both without a message.
    const std::vector<Case> cases = {
        {R"({"Series":[{"ActionType":"Pause"}],"FirstItemAlreadyRunning":"yes"})",
         "ActionSeries ActionSeries: key FirstItemAlreadyRunning has the wrong type"},
        {R"({"ActionType":"WaitForGroup","WaitForGroup":5})",
         "ActionWaitForGroup ActionWaitForGroup: key WaitForGroup has the wrong type"},
        {R"({"Series":5})", "Parse error. Unable to identify and run action with data.\n5"},
        {R"({"Spawn":{"b":{"ActionType":"Pause","Duration":2},"a":{"ActionType":"Pause","Duration":1}}})", ""},
        {R"({"Series":null})", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        std::shared_ptr<ZPAction> action;
        const std::string log = printedBy([&] { action = build(c.data); });
        ASSERT_NE(action, nullptr);
        if (*c.printed)
            EXPECT_EQ(countOf(log, c.printed), 1u) << log;
        else
            EXPECT_EQ(log, "");
    }
    Strings ids;
    std::shared_ptr<ZPAction> action;
    const std::string log = printedBy([&] {
        // Overrides of the wrong shape are dropped and not treated as fatal: the description
        // itself is valid, so the pause is still built.
        action = ZPActionFactory::sharedManager()->createAction(json::parse(R"({"ActionType":"Pause","Duration":1})"),
                                                                root(), ids, "", 0.0f, json::parse("[1,2]"));
    });
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(countOf(log, "ZPAction createAction: overrides are not an object ([1,2]); ignored"), 1u) << log;
}

// Copying a description recurses once per level: 50,000 levels ran the stack out on the override
// form's copy. Too deep is refused where the description enters, shared or not.
TEST_F(ActionTest, ADescriptionNestedPastTheOutsideLimitBuildsNothing)
{
    // The object counts as the first level and the arrays supply the rest: nested(3) gives
    // {"Deep":[[]]}. Pass at least 2, because nested(1) leaves the member without a value and the
    // JSON does not parse, and with 0 the string length becomes negative and converts to a huge
    // size.
    const auto nested = [](int levels) {
        return "{\"Deep\":" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
    };
    const std::string refused = "ZPAction createAction: Action data nested deeper than 256 levels; nothing built.";
    struct Case {
        const char* what;
        std::string data;
        std::string overrides;
        bool shared;
    };
    // The limit has to hold on each way in: plain data, shared data, a description with an
    // ActionType, and the overrides beside a shallow description. The last row, 257 levels, is the
    // smallest depth that is refused. The 256-level build after the loop marks the other side of
    // that boundary.
    const Case cases[] = {
        {"override form", nested(50000), "null", false},
        {"override form, shared", nested(50000), "null", true},
        {"typed", "{\"ActionType\":\"Pause\",\"Deep\":" + std::string(50000, '[') + std::string(50000, ']') + "}",
         "null", false},
        {"deep overrides", R"({"ActionType":"Pause"})", nested(50000), false},
        {"one level over", nested(257), "null", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Strings ids;
        std::shared_ptr<ZPAction> action;
        ZPActionFactory* factory = ZPActionFactory::sharedManager();
        const std::string log = printedBy([&] {
            if (c.shared)
                action = factory->createActionFromSharedData(std::make_shared<const json>(json::parse(c.data)), root(),
                                                             ids, "", 0.0f, json::parse(c.overrides));
            else
                action = factory->createAction(json::parse(c.data), root(), ids, "", 0.0f, json::parse(c.overrides));
        });
        EXPECT_EQ(action, nullptr);
        // The log is cut to 500 characters in the failure output, since a message that echoes the
        // data could carry tens of thousands of brackets.
        EXPECT_EQ(countOf(log, refused), 1u) << log.substr(0, 500);
    }
    // At the limit the description is looked at as usual (no stored action of that name here).
    Strings ids;
    const std::string log = printedBy([&] {
        ZPActionFactory::sharedManager()->createAction(json::parse(nested(256)), root(), ids, "", 0.0f, json());
    });
    EXPECT_EQ(countOf(log, refused), 0u);
    // The build at the limit also ends without an action, but for a different reason. Seeing this
    // message, and not the refusal, shows that the description passed the depth check and reached
    // the override lookup.
    EXPECT_EQ(countOf(log, "ZPAction createOveriddenActionWithData: Action failed to run with structure."), 1u)
        << log.substr(0, 500);
}

TEST_F(ActionTest, ActionIDsStayUniqueWhenSeveralThreadsBuildActions)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    // Sized before the threads start and not resized afterwards. Each thread appends to the
    // element at its own index, so the lists need no lock, and the main thread reads them once the
    // joins are done.
    std::vector<Strings> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&ids, t] {
            // Each thread owns its tree, as the preview thread does.
            auto tree = ZPNodeController::createNodeController();
            Strings list;
            for (int i = 0; i < kEach; ++i) {
                auto action = ZPActionFactory::sharedManager()->createAction(
                    json::parse(R"({"ActionType":"Pause"})"), tree->getRootNode(), list, "", 0.0f, json());
                // A failed build is recorded as an empty ID and judged on the main thread after
                // the joins.
                ids[static_cast<std::size_t>(t)].push_back(action ? action->getActionID() : "");
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    std::set<std::string> unique;
    for (const Strings& list : ids)
        unique.insert(list.begin(), list.end());
    EXPECT_EQ(unique.size(), static_cast<std::size_t>(kThreads * kEach));
    // The size check alone could miss a failure: with 4 × 500 = 2000 builds, a single failed one
    // adds "" as one more distinct entry and the set still holds 2000.
    EXPECT_FALSE(unique.count(""));
}

// Actions built on one thread and released on another, also after the first thread has ended.
TEST_F(ActionTest, ActionsOutliveTheThreadThatBuiltThemAndAreFreedElsewhere)
{
    std::vector<std::shared_ptr<ZPAction>> builtThere;
    std::thread builder([&] {
        for (int i = 0; i < 30; ++i)
            builtThere.push_back(build(R"({"ActionType":"Pause","Duration":1})"));
        // Some die on the building thread, before it ends.
        builtThere.resize(20);
    });
    // The join orders the builder's writes to builtThere before the reads below, so the vector
    // needs no lock. The builder made 30 actions and dropped the last 10 itself, leaving 20.
    builder.join();
    ASSERT_EQ(builtThere.size(), 20u);
    for (const auto& action : builtThere)
        ASSERT_NE(action, nullptr);
    std::vector<std::shared_ptr<ZPAction>> builtHere;
    // The vector is moved into the closure, so the test's own copy holds no references and clear()
    // on the releasing thread destroys the 20 actions. The lambda must be mutable because clear()
    // changes the captured vector.
    std::thread releaser([moved = std::move(builtThere)]() mutable { moved.clear(); });
    releaser.join();
    for (int i = 0; i < 5; ++i)
        builtHere.push_back(build(R"({"ActionType":"Pause","Duration":1})"));
    // Objects alive at the same time cannot share an address. Five distinct pointers therefore
    // show that memory given back by the other thread is not handed out twice to these new
    // actions.
    std::set<const ZPAction*> distinct;
    for (const auto& action : builtHere)
        distinct.insert(action.get());
    EXPECT_EQ(distinct.size(), builtHere.size());
}

// Actions built one after another with different lists each keep their own, children their
// parent's, registered classes theirs too; and a type registered anew is what the next build makes.
TEST_F(ActionTest, EachActionKeepsTheListItWasBuiltWithAndNewRegistrationsCount)
{
    const json series = json::parse(R"({"Series":[{"ActionType":"Pause"},{"ActionType":"Record","TargetNode":"Self"}]})");
    ZPActionFactory* factory = ZPActionFactory::sharedManager();
    // Lists the dispatcher never loads packages for.
    for (const Strings& list : {Strings{"GLOBAL"}, Strings{"ZPDefault+Default", "GLOBAL"}, Strings{}, Strings{"GLOBAL"}}) {
        SCOPED_TRACE(list.size());
        // The factory gets a copy because it may change the list it is given. The comparison after
        // the loop over the children confirms that this series leaves it alone. The loop comes
        // back to {"GLOBAL"} after a longer and an empty list, so a list remembered from a
        // previous build would show up as a mismatch.
        Strings ids = list;
        auto built = as<ActionSeries>(factory->createAction(series, root(), ids, "", 0.0f, json()));
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(built->getPrioritizedBaseResourceIDs(), list);
        ASSERT_EQ(built->getChildren().size(), 2u);
        for (const auto& child : built->getChildren())
            EXPECT_EQ(child->getPrioritizedBaseResourceIDs(), list) << child->getType();
        EXPECT_EQ(ids, list);
    }

    // The same name is built, registered again and built once more. A creator remembered from the
    // first build would return RecordingAction the second time and fail the last check.
    RecordingAction::registerType("Probe");
    EXPECT_EQ(build(R"({"ActionType":"Probe","TargetNode":"Self"})")->getType(), "RecordingAction");
    ZPActionFactory::registerActionType(
        "Probe", [](const json& data, std::weak_ptr<NodeBase> caller, Strings ids, std::string base, float percent) {
            return std::make_shared<ZPControlAction>(data, std::move(caller), std::move(ids), std::move(base),
                                                     percent);
        });
    EXPECT_EQ(build(R"({"ActionType":"Probe","TargetNode":"Self"})")->getType(), "ZPControlAction");
}

// These builders return descriptions as JSON and do not create actions. The inputs separate "no
// value" from "a value that looks empty": null and {} are left out, while the number 0 is a real
// value and is written, as Offset 0 shows. setProperty is the exception, since it writes
// PropertyValue even when it is null.
TEST_F(ActionTest, BuildersWriteOnlyTheValuesGiven)
{
    ZPActionFactory* factory = ZPActionFactory::sharedManager();
    Strings nodes{"@A", "@B"};
    json none;
    json start = json::parse(R"({"X":1})");
    json empty = json::object();
    json zero = 0;
    EXPECT_EQ(factory->setProperty("Color", nodes, none),
              json::parse(R"({"ActionType":"SetProperty","Nodes":["@A","@B"],"PropertyKey":"Color","PropertyValue":null})"));
    EXPECT_EQ(factory->animateProperty("Position", nodes, 0.5f, start, empty, zero, ""),
              json::parse(R"({"ActionType":"AnimateProperty","Nodes":["@A","@B"],"Duration":0.5,"Property":"Position",
                              "Start":{"X":1},"Offset":0})"));
    EXPECT_EQ(factory->followBezierForNodes(nodes, 1.0f, none, start, none, start),
              json::parse(R"({"ActionType":"AnimateBezier","Nodes":["@A","@B"],"Duration":1.0,"P1":{"X":1},"End":{"X":1}})"));
    json data = json::object();
    json spread = 2;
    // The builder changes the object it is given and also returns the result, so both are
    // compared. Of the four values, null, 2, {} and null, the 2 alone is written, as P1Random.
    EXPECT_EQ(factory->addRandomForBezierData(data, none, spread, empty, none), json::parse(R"({"P1Random":2})"));
    EXPECT_EQ(data, json::parse(R"({"P1Random":2})"));
    factory->setFork(true, data);
    EXPECT_EQ(data["Fork"], true);
    json list = json::parse("[1]");
    EXPECT_EQ(factory->spawnActions(list), json::parse(R"({"Spawn":[1]})"));
    EXPECT_EQ(factory->loopActions(list), json::parse(R"({"Loop":[1]})"));
}

// ---- stored actions that arrive in packages ----

// The fixture packages installed by the start-up scan of a real object store and loaded through
// the node controller's package cache, as the app gets them.
class StoredActionTest : public ActionTest {
protected:
    void SetUp() override
    {
        // The base set-up must come first because it provides the controller the packages are
        // installed into. A failed ASSERT here makes the test framework skip the test body, so the
        // lookups do not run against a half-installed store.
        ActionTest::SetUp();
        const std::string scanLog = installFixturePackages("Actions", *controller);
        ASSERT_TRUE(ZPZephrinObjectManager::hasInitialized()) << "the start-up scan did not finish";
        ASSERT_EQ(countOf(scanLog, "installed 2 bundled packages"), 1u) << scanLog;
    }

    void TearDown() override { ZPPlatform::setAvailableMemoryForTesting(-1); }

    // Goes straight to the factory and not through the controller's runAction. The list is passed
    // by reference so that a caller can see what the lookup did to it.
    std::shared_ptr<ZPAction> runStored(const std::string& name, Strings& ids)
    {
        return ZPActionFactory::sharedManager()->createAction(json(name), root(), ids, "", 0.0f, json());
    }
};

TEST_F(StoredActionTest, APackagesActionsAreFoundByNameOnceItIsLoaded)
{
    auto fade = actions->runAction(json("FadeIn"), root(), kPackage, 0.0f, false);
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->getType(), "RecordingAction");
    EXPECT_EQ(fade->getActionName(), "FadeIn");
    EXPECT_EQ(fade->getDerivedName(), "FadeIn");
    EXPECT_EQ(fade->getBaseResourceID(), kPackage);
    EXPECT_FLOAT_EQ(fade->getDuration(), 0.5f);
    EXPECT_TRUE(isActive(fade));
    // The package named here need not exist. Everywhere sits in the GLOBAL bucket, which is
    // consulted whichever package is asked about, once the package that brought it has been
    // loaded.
    EXPECT_TRUE(actions->doesStoredActionExistWithName("Everywhere", "Any+Package"));

    // A text member names another stored action.
    auto alias = actions->runAction(json("Alias"), root(), kPackage, 0.0f, false);
    // The alias supplies the name it was asked for, while the description, and so the duration of
    // 0.5, comes from FadeIn. DerivedName records the entry that was reached at the end.
    ASSERT_NE(alias, nullptr);
    EXPECT_EQ(alias->getActionName(), "Alias");
    EXPECT_EQ(alias->getDerivedName(), "FadeIn");
    EXPECT_FLOAT_EQ(alias->getDuration(), 0.5f);

    // Ready for a drag at 0, not running.
    auto manual = ZPActionFactory::sharedManager()->createManualControlActionWithData(json("FadeIn"), root(), kPackage);
    ASSERT_NE(manual, nullptr);
    EXPECT_TRUE(manual->getManuallyControlled());
    EXPECT_FALSE(manual->getRunning());
    EXPECT_FALSE(isActive(manual));
}

TEST_F(StoredActionTest, ABareNameFoundOnlyInGlobalIsBuiltForGlobal)
{
    Strings ids{kPackage};
    ASSERT_NE(runStored("FadeIn", ids), nullptr);  // loads the package
    auto everywhere = runStored("Everywhere", ids);
    ASSERT_NE(everywhere, nullptr);
    // The base resource ID names the bucket where the bare name was found, not the package at the
    // head of the list. Asking for the same action by a package reference gives the package's ID
    // instead, as the next test shows.
    EXPECT_EQ(everywhere->getBaseResourceID(), "GLOBAL");
    EXPECT_EQ(ids, Strings{kPackage}) << "the caller's list is left as it was";
}

// Follows one list through three lookups. It starts empty, gains kShared from the Blink reference,
// then gets kPackage in front although that lookup fails, and ends as kPackage, kShared.
TEST_F(StoredActionTest, APackageReferenceLoadsThePackageAndLeadsTheList)
{
    Strings ids;
    auto blink = runStored(std::string(kShared) + "+Blink", ids);
    ASSERT_NE(blink, nullptr);
    EXPECT_EQ(blink->getActionName(), "Blink");
    EXPECT_EQ(blink->getBaseResourceID(), kShared);
    EXPECT_EQ(ids, Strings{kShared});
    EXPECT_NE(controller->getCachedPackage(kShared), nullptr);

    // Not found, the package still leads the list; a GLOBAL entry serves a package reference.
    std::string log = printedBy([&] { EXPECT_EQ(runStored(std::string(kPackage) + "+Missing", ids), nullptr); });
    EXPECT_EQ(countOf(log, "ZPAction createStoredActionWithName: Action named Missing not found within the stored "
                           "actions list and cannot be run."),
              1u);
    EXPECT_EQ(ids, (Strings{kPackage, kShared}));
    auto viaGlobal = runStored(std::string(kPackage) + "+Everywhere", ids);
    ASSERT_NE(viaGlobal, nullptr);
    EXPECT_EQ(viaGlobal->getBaseResourceID(), kPackage);
}

// A package reference among a series' elements leads the list of the elements after it only;
// the series and the elements before it keep the list they were built with.
TEST_F(StoredActionTest, APackageReferenceInASeriesLeadsOnlyTheListsOfTheElementsAfterIt)
{
    // The four elements are a pause, the reference to Blink, another pause, and a nested series
    // with one pause. The change of list falls between the first and the third, and the nested
    // series shows that it is passed down to deeper levels.
    const json series = json::parse(R"({"Series":[{"ActionType":"Pause"},")" + std::string(kShared) +
                                    R"(+Blink",{"ActionType":"Pause"},{"Series":[{"ActionType":"Pause"}]}]})");
    Strings ids{kPackage};
    auto built = as<ActionSeries>(ZPActionFactory::sharedManager()->createAction(series, root(), ids, "", 0.0f, json()));
    ASSERT_NE(built, nullptr);
    ASSERT_EQ(built->getChildren().size(), 4u);
    const Strings before{kPackage};
    const Strings after{kShared, kPackage};
    // Unlike a reference given directly to createAction, one inside a series does not reach the
    // caller's list. The new leading package stays within the build of the series.
    EXPECT_EQ(ids, before);
    EXPECT_EQ(built->getPrioritizedBaseResourceIDs(), before);
    EXPECT_EQ(built->getChildren()[0]->getPrioritizedBaseResourceIDs(), before);
    EXPECT_EQ(built->getChildren()[1]->getActionName(), "Blink");
    EXPECT_EQ(built->getChildren()[2]->getPrioritizedBaseResourceIDs(), after);
    auto inner = as<ActionSeries>(built->getChildren()[3]);
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(inner->getChildren().size(), 1u);
    EXPECT_EQ(inner->getChildren()[0]->getPrioritizedBaseResourceIDs(), after);
    // A series built next from the same list is not disturbed.
    Strings again{kPackage};
    auto next = as<ActionSeries>(ZPActionFactory::sharedManager()->createAction(
        json::parse(R"({"Series":[{"ActionType":"Pause"}]})"), root(), again, "", 0.0f, json()));
    ASSERT_NE(next, nullptr);
    ASSERT_EQ(next->getChildren().size(), 1u);
    EXPECT_EQ(next->getChildren()[0]->getPrioritizedBaseResourceIDs(), before);
    EXPECT_EQ(built->getChildren()[0]->getPrioritizedBaseResourceIDs(), before);
}

// FadeIn is built first so that its package is loaded. The failures that follow then come from the
// names themselves and not from missing data: "ActionTest+FadeIn" is not split, even though FadeIn
// can be found.
TEST_F(StoredActionTest, NamesOfTwoPartsAreBareAndEmptyEntriesAreNotFound)
{
    Strings ids{kPackage};
    ASSERT_NE(runStored("FadeIn", ids), nullptr);
    for (const std::string name : {"ActionTest+FadeIn", "EmptyList", "Nowhere"}) {
        SCOPED_TRACE(name);
        const std::string log = printedBy([&] { EXPECT_EQ(runStored(name, ids), nullptr); });
        EXPECT_EQ(countOf(log, "Action named " + name + " not found within the stored actions list"), 1u) << log;
    }
}

TEST_F(StoredActionTest, AStoredActionOverridesItsNamesakeInALaterBucketAndNotItself)
{
    // Loaded before the run so that this package's stored actions are already in the table when
    // Glow is resolved. Running Glow for kPackage asks for that package alone.
    ASSERT_NE(controller->loadOrGetResourcePackageInCacheForBaseResourceID(kShared), nullptr);
    auto glow = actions->runAction(json("Glow"), root(), kPackage, 0.0f, false);
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->getType(), "RecordingAction");
    EXPECT_FLOAT_EQ(glow->getDuration(), 2.0f) << "the package's own member replaces the duration";
    EXPECT_EQ(glow->getGroup(), "Shine") << "the rest comes from the GLOBAL action";
    EXPECT_EQ(glow->getActionName(), "Glow");
    EXPECT_EQ(glow->getDerivedOverrideName(), "Glow");
}

// Following such a chain without a check would recurse until the stack ran out. The build must
// instead return null and print one message naming CycleA, the action that was asked for, and the
// build after it must not see CycleA's chain as still in progress.
TEST_F(StoredActionTest, AChainOfNamesThatEndsWhereItBeganBuildsNothing)
{
    std::shared_ptr<ZPAction> action;
    const std::string log = printedBy([&] { action = actions->runAction(json("CycleA"), root(), kPackage, 0.0f, false); });
    EXPECT_EQ(action, nullptr);
    EXPECT_EQ(countOf(log, "ZPAction createStoredActionWithName: Action named CycleA refers back to itself through "
                           "the stored actions list and cannot be run."),
              1u)
        << log;
    // The next build is not disturbed by the refused one.
    EXPECT_NE(actions->runAction(json("FadeIn"), root(), kPackage, 0.0f, false), nullptr);
}

// Actions built for a node of another tree while the factory builds for this one (by a class
// that builds them in its constructor) take that tree's controllers and find their targets there.
TEST_F(ActionTest, ActionsBuiltForAnotherTreeWithinABuildBelongToThatTree)
{
    const auto lamp = addNode("Lamp");
    const auto other = ZPNodeController::createNodeController();
    const std::shared_ptr<NodeBase> otherRoot = other->getRootNode();
    // Both trees get a node named Lamp. A search in the wrong tree would still return a node, so
    // the checks below compare pointers and not just whether a target was found.
    const auto otherLamp = ZPNodeFactory::create<NodeBase>(json::parse(R"({"Type":"Base"})"), "Lamp", nullptr, "",
                                                           "", otherRoot);
    other->addNodeAndInitializeTree(otherLamp, *otherRoot);

    std::shared_ptr<ZPAction> viaFactory;
    std::shared_ptr<ZPAction> direct;
    ZPActionFactory::registerActionType(
        "BuildsElsewhere",
        [&](const json& data, std::weak_ptr<NodeBase> caller, Strings ids, std::string base, float percent) {
            const json pause = json::parse(R"({"ActionType":"Pause","TargetNode":"@Lamp"})");
            Strings none;
            // These builds run in the middle of the outer one, before its ZPAction is constructed.
            // The factory path and the direct constructor are both tried, because the direct one
            // gets no help from the factory in choosing its tree.
            viaFactory = ZPActionFactory::sharedManager()->createAction(pause, otherRoot, none, "", 0.0f, json());
            direct = std::make_shared<ActionPause>(pause, otherRoot, Strings(), "", 0.0f);
            return std::make_shared<ZPAction>(data, std::move(caller), std::move(ids), std::move(base), percent);
        });
    const std::shared_ptr<ZPAction> outer = build(R"({"ActionType":"BuildsElsewhere","TargetNode":"@Lamp"})");
    ASSERT_NE(outer, nullptr);
    // The outer action is constructed after the inner ones, so these checks show that building for
    // the other tree did not leave its controllers or its nodes in use for the rest of this build.
    EXPECT_EQ(outer->getActionController().lock(), actions);
    EXPECT_EQ(outer->getNodeController().lock(), controller);
    EXPECT_EQ(outer->getTargetNode().lock(), lamp);
    for (const auto& inner : {viaFactory, direct}) {
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->getActionController().lock(), other->getActionController());
        EXPECT_EQ(inner->getNodeController().lock(), other);
        EXPECT_EQ(inner->getTargetNode().lock(), otherLamp);
    }
}

} // namespace
