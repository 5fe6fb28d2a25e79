/*
 * Feeds JSON text to spine::SkeletonJson and checks which problems reject the whole file and which
 * only drop or default one part of it. readJson parses a text against the fixture atlas and
 * returns the data, the reader's error and what it printed, so a test can check all three
 * together. The builder functions wrap a fragment in an otherwise valid skeleton. The last two
 * tests start from the fixture files instead.
 */
#include <fstream>

#include "External/spine/SkeletonBinary.h"
#include "SpineTestFixture.h"
#include "TextCount.h"

using namespace spinetest;

namespace {

// The hero sits behind a pointer, so the loader inside it, whose address the atlas was given,
// stays in place when a Read is moved.
struct Read {
    std::unique_ptr<Hero> hero;
    std::string log;
    std::string error;
};

// Reads json over the fixture atlas, capturing the log.
Read readJson(const std::string& json)
{
    Read result;
    result.hero = std::make_unique<Hero>();
    const std::string atlasText = readFixture("hero.atlas");
    result.hero->atlas = std::make_unique<spine::Atlas>(atlasText.data(), static_cast<int>(atlasText.size()), "",
                                                        &result.hero->loader);
    spine::SkeletonJson reader(result.hero->atlas.get());
    // Capture starts after the atlas is built, so the log holds only what parsing prints. gtest
    // allows one stdout capture at a time, so nothing may return between this line and the
    // matching Get call.
    testing::internal::CaptureStdout();
    result.hero->data.reset(reader.readSkeletonData(json.data(), json.size()));
    result.log = testing::internal::GetCapturedStdout();
    result.error = reader.getError().str();
    // A rejected file gets no skeleton, so hero->bone() and hero->slot() may be used only after
    // data has been checked.
    if (result.hero->data)
        result.hero->skeleton = std::make_unique<spine::Skeleton>(result.hero->data.get());
    return result;
}

// The root counts as the first entry: manyBones(3) gives root, b1 and b2, and a count of 0 still
// gives the root. Each added bone's parent is listed before it, so only the length of the list can
// cause a refusal.
std::string manyBones(std::size_t count)
{
    std::string json = R"({"bones":[{"name":"root"})";
    for (std::size_t i = 1; i < count; ++i)
        json += R"(,{"name":"b)" + std::to_string(i) + R"(","parent":"root"})";
    return json + "]}";
}

std::string manyKeys(std::size_t count)
{
    std::string keys = "{}";
    for (std::size_t i = 1; i < count; ++i)
        keys += ",{}";
    return keys;
}

const char* const kTwoBones = R"("bones":[{"name":"root"},{"name":"arm","parent":"root"}])";

// rest holds members without outer braces. The comma goes in only when rest is not empty, since
// JSON allows no trailing comma. Bones are numbered by position: root is 0 and arm is 1.
std::string skeletonWith(const std::string& rest)
{
    return std::string("{") + kTwoBones + R"(,"slots":[{"name":"s","bone":"arm"}])" + (rest.empty() ? "" : "," + rest) + "}";
}

// The four closing braces end m, s, default and skins. fields must not be empty, because the text
// before it ends in a comma. Path b is in the atlas, so a mesh dropped here was dropped for its
// fields and not for its region.
std::string meshWith(const std::string& fields)
{
    return skeletonWith(R"("skins":{"default":{"s":{"m":{"type":"mesh","path":"b",)" + fields + "}}}}");
}

}  // namespace

TEST(SpineSkeletonJson, FileThatCannotBeUsedGivesNullWithAReason)
{
    struct Case {
        const char* label;
        std::string json;
        const char* reason;
    };
    // The deeply nested text is also an array, so its expected reason shows that depth is judged
    // before the top-level type. In the parent case the root does exist, but later in the list.
    // The two limit cases go one entry past the limit, to 1025 bones and 65537 keys.
    const std::vector<Case> cases = {
        {"empty", "", "not valid JSON"},
        {"truncated", R"({"bones":[{"name":"root"})", "not valid JSON"},
        {"not an object", "[1, 2]", "not a JSON object"},
        {"deeply nested", std::string(200000, '[') + std::string(200000, ']'), "nested deeper than 256 levels"},
        {"bones not a list", R"({"bones": {"name": "root"}})", "\"bones\" is not a list"},
        {"bone without name", R"({"bones":[{"x": 1}]})", "a bone without a name"},
        {"bone name not text", R"({"bones":[{"name": 7}]})", "a bone without a name"},
        {"parent after child", R"({"bones":[{"name":"arm","parent":"root"},{"name":"root"}]})", "not listed before it"},
        {"slot on a missing bone", R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"leg"}]})", "its bone is missing"},
        {"too many bones", manyBones(spine::SkeletonJson::kMaxBones + 1), "more than 1024 entries"},
        {"too many keys", skeletonWith(R"("animations":{"a":{"bones":{"arm":{"rotate":[)" + manyKeys(spine::SkeletonJson::kMaxKeys + 1) + "]}}}}"),
         "more than 65536 keys"},
    };
    for (const Case& c : cases) {
        Read read = readJson(c.json);
        EXPECT_EQ(read.hero->data, nullptr) << c.label;
        EXPECT_NE(read.error.find(c.reason), std::string::npos) << c.label << ": " << read.error;
        EXPECT_NE(read.log.find(c.reason), std::string::npos) << c.label;
    }
    // Exactly the limit must still load, which pins the boundary to a single entry.
    EXPECT_NE(readJson(manyBones(spine::SkeletonJson::kMaxBones)).hero->data, nullptr);
}

TEST(SpineSkeletonJson, WrongFieldTypesAreReportedAndTakeTheirDefaults)
{
    // The text is valid JSON throughout; only types and values are wrong. 1e300 parses as a number
    // but lies far beyond the range of a float, about 3.4e38, so it counts as unusable.
    Read read = readJson(std::string("{") +
                         R"("bones":[{"name":"root","x":"ten","y":1e300,"rotation":[1],"scaleX":true},{"name":"arm","parent":"root","length":{}}],)"
                         R"("slots":[{"name":"s","bone":"arm","color":"zz00zz00","blend":"glow","attachment":5}],)"
                         R"("events":{"e":{"int":"three"}},)"
                         R"("animations":{"a":{"bones":{"arm":{"rotate":[{"time":"soon","angle":"big"},{"time":-3,"angle":10}]}},)"
                         R"("events":[{"time":0.5,"name":"unknown"}]},"b":7})"
                         "}");
    ASSERT_NE(read.hero->data, nullptr) << read.error;
    // The error is for a file that is rejected; faults in single fields go to the log alone.
    EXPECT_TRUE(read.error.empty());
    spine::BoneData& root = *read.hero->data->findBone("root");
    EXPECT_EQ(root.x, 0);
    EXPECT_EQ(root.y, 0);
    EXPECT_EQ(root.rotation, 0);
    EXPECT_EQ(root.scaleX, 1);
    spine::SlotData& slot = *read.hero->data->findSlot("s");
    EXPECT_EQ(slot.getColor().r, 1);
    EXPECT_EQ(slot.getBlendMode(), spine::BlendMode_Normal);
    EXPECT_TRUE(slot.getAttachmentName().isEmpty());
    for (const char* expected : {"\"x\" is not a usable number", "\"y\" is not a usable number", "\"color\" is not a colour",
                                 "unknown blend \"glow\"", "\"attachment\" is not a text", "\"int\" is not a usable number",
                                 "\"angle\" is not a usable number", "event unknown is not declared",
                                 "animation b is not an object"})
        EXPECT_NE(read.log.find(expected), std::string::npos) << expected;
    // The two keys both read as time 0; the later one wins, so the animation is usable.
    spine::Animation* animation = read.hero->data->findAnimation("a");
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->getDuration(), 0);
}

TEST(SpineSkeletonJson, ReportsAreBoundedPerFile)
{
    std::string bones = R"({"bones":[{"name":"root"})";
    for (int i = 0; i < 200; ++i)
        bones += R"(,{"name":"b)" + std::to_string(i) + R"(","parent":"root","x":"bad"})";
    Read read = readJson(bones + "]}");
    ASSERT_NE(read.hero->data, nullptr);
    // The 200 bad numbers could fill 200 lines; 21 leaves room for 20 reports and the closing line
    // checked next.
    EXPECT_LE(zptest::countOf(read.log, "\n"), 21u);
    EXPECT_EQ(zptest::countOf(read.log, "further problems not listed"), 1u);
}

TEST(SpineSkeletonJson, BrokenMeshesAndMissingRegionsAreSkipped)
{
    struct Case {
        const char* label;
        std::string json;
        const char* report;
    };
    // One vertex has two uv values and, unweighted, two numbers in vertices. Another length is
    // read as weighted: a bone count, then bone, x, y and weight for each bone. So [1, 9, 0, 0, 1]
    // asks for bone 9 of a two-bone skeleton, 5000 bones would need 20000 more values, and in the
    // left-over case the vertex uses five numbers and the 7 remains. With three vertices, valid
    // triangle indices are 0 to 2.
    const std::vector<Case> cases = {
        {"odd uvs", meshWith(R"("uvs":[0,0,1],"triangles":[],"vertices":[0,0])"), "\"uvs\" must be"},
        {"uvs not numbers", meshWith(R"("uvs":["a","b"],"triangles":[],"vertices":[0,0])"), "\"uvs\" must be"},
        {"triangle past the vertices", meshWith(R"("uvs":[0,0,1,0,1,1],"triangles":[0,1,3],"vertices":[0,0,1,0,1,1])"),
         "names a vertex it does not have"},
        {"negative triangle", meshWith(R"("uvs":[0,0,1,0,1,1],"triangles":[0,-1,2],"vertices":[0,0,1,0,1,1])"),
         "names a vertex it does not have"},
        {"triangles not triples", meshWith(R"("uvs":[0,0,1,0,1,1],"triangles":[0,1],"vertices":[0,0,1,0,1,1])"),
         "\"triangles\" must be"},
        {"weighted bone out of range", meshWith(R"("uvs":[0,0],"triangles":[],"vertices":[1, 9, 0, 0, 1])"),
         "names a bone the skeleton lacks"},
        {"weighted bone count too large", meshWith(R"("uvs":[0,0],"triangles":[],"vertices":[5000, 0, 0, 0, 1])"),
         "match neither"},
        {"weighted, values left over", meshWith(R"("uvs":[0,0],"triangles":[],"vertices":[1, 0, 0, 0, 1, 7])"),
         "more values than its vertices use"},
        {"vertices missing", meshWith(R"("uvs":[0,0],"triangles":[])"), "\"vertices\" must be"},
        {"region missing from the atlas", skeletonWith(R"("skins":{"default":{"s":{"m":{"path":"nowhere"}}}})"),
         "region nowhere is not in the atlas"},
    };
    for (const Case& c : cases) {
        Read read = readJson(c.json);
        // The lines below go through data, so a null must end the test here; later cases then do
        // not run.
        ASSERT_NE(read.hero->data, nullptr) << c.label << ": " << read.error;
        ASSERT_NE(read.hero->data->getDefaultSkin(), nullptr) << c.label;
        EXPECT_EQ(read.hero->data->getDefaultSkin()->getAttachmentCount(), 0u) << c.label;
        EXPECT_NE(read.log.find(c.report), std::string::npos) << c.label << ": " << read.log;
    }
}

TEST(SpineSkeletonJson, UnsupportedFeaturesAreSkippedWithOneLineEach)
{
    // Dark colours, clipping attachments, extra skins and shear timelines each appear twice, the
    // shear in two animations, so a report per occurrence instead of per feature would be counted
    // as 2.
    const std::string json = std::string("{") + kTwoBones + R"(,)"
        R"("slots":[{"name":"s","bone":"arm","dark":"ffffff"},{"name":"t","bone":"root","dark":"000000"}],)"
        R"("ik":[{"name":"k","bones":["arm"],"target":"root"}],)"
        R"("skins":[{"name":"default","attachments":{"s":{"clip":{"type":"clipping"},"clip2":{"type":"clipping"},)"
        R"("linked":{"type":"mesh","parent":"hand"},"r":{"path":"a"}}}},{"name":"red","attachments":{}},{"name":"blue"}],)"
        R"("animations":{"a":{"bones":{"arm":{"shear":[{"time":0}],"rotate":[{"time":0,"angle":5}]}},)"
        R"("drawOrder":[{"time":0}],"deform":{}},"b":{"bones":{"root":{"shear":[{"time":0}]}}}})"
        "}";
    Read read = readJson(json);
    ASSERT_NE(read.hero->data, nullptr) << read.error;
    for (const char* feature : {"two-colour tint", "ik constraints", "clipping attachments", "linked meshes",
                                "skins other than the default", "bone shear timelines", "drawOrder timelines",
                                "deform timelines"})
        EXPECT_EQ(zptest::countOf(read.log, std::string(feature) + " not supported"), 1u) << feature << "\n" << read.log;
    // What is supported next to them is still read.
    EXPECT_NE(read.hero->data->getDefaultSkin()->getAttachment(0, "r"), nullptr);
    EXPECT_EQ(read.hero->data->findAnimation("a")->getTimelineCount(), 1u);
}

TEST(SpineSkeletonJson, OlderObjectFormOfTheDefaultSkin)
{
    std::string json = readFixture("hero.json");
    // In this form the skin's name is the key and its slots follow directly, with no "attachments"
    // level. The cut stops just before the events key, so the new text has to bring its own
    // trailing comma.
    const std::size_t from = json.find(R"("skins": [)");
    const std::size_t to = json.find(R"("events":)");
    const std::string skins = R"("skins": { "default": {
        "body": { "body": { "x": 5, "width": 16, "height": 8, "path": "a" } },
        "hand": { "hand": { "type": "mesh", "path": "b", "uvs": [0, 1, 1, 1, 1, 0], "triangles": [0, 1, 2],
                            "vertices": [0, -5, 10, -5, 10, 5] } } } },
      )";
    json.replace(from, to - from, skins);
    auto hero = loadHero(json);
    ASSERT_NE(hero->data, nullptr);
    ASSERT_NE(hero->slot("body").getAttachment(), nullptr);
    EXPECT_TRUE(hero->slot("body").getAttachment()->getRTTI().isExactly(spine::RegionAttachment::rtti));
    ASSERT_NE(hero->slot("hand").getAttachment(), nullptr);
    // Three vertices of x and y make 6. The fixture's own mesh has four and would give 8, so the
    // replacement was read.
    EXPECT_EQ(static_cast<spine::MeshAttachment*>(hero->slot("hand").getAttachment())->getWorldVerticesLength(), 6u);
}

TEST(SpineSkeletonJson, FilesOnDisk)
{
    RecordingLoader loader;
    const std::string atlasText = readFixture("hero.atlas");
    spine::Atlas atlas(atlasText.data(), static_cast<int>(atlasText.size()), "", &loader);

    // One reader serves a good read and then a failing one, so its error must be empty after the
    // first and filled after the second.
    spine::SkeletonJson json(&atlas);
    std::unique_ptr<spine::SkeletonData> data(json.readSkeletonDataFile(fixturePath("hero.json")));
    ASSERT_NE(data, nullptr) << json.getError().str();
    EXPECT_EQ(data->getAnimations().size(), 3u);
    EXPECT_TRUE(json.getError().isEmpty());

    testing::internal::CaptureStdout();
    EXPECT_EQ(json.readSkeletonDataFile(fixturePath("missing.json")), nullptr);
    EXPECT_NE(json.getError().str().find("cannot read"), std::string::npos);

    spine::SkeletonBinary binary(&atlas);
    // This path exists, so the refusal is about the format and not about a missing file.
    EXPECT_EQ(binary.readSkeletonDataFile(fixturePath("hero.json")), nullptr);
    EXPECT_EQ(binary.getError().str(), "binary skeletons are not supported");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("binary skeletons are not supported"), std::string::npos);
    EXPECT_NE(log.find("cannot read skeleton file"), std::string::npos);
}
