// The hub's options for an editor: which values count as options, and how they join the
// editor's screen data without losing what it holds.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Customisation/HubEditorOptions.h"

using nlohmann::json;

// Calls mergeHubEditorOptions on a table of cases and checks two results for each: the returned
// flag, true when the options count as given, and the screen data the call leaves behind.
TEST(HubEditorOptionsTest, EmptyValuesAreNoOptionsAndOthersJoinTheScreenData)
{
    struct Case {
        const char* what;
        json screenData;
        json options;
        bool given;
        json after;
    };
    const json held = {{"Kept", 1}};
    // In json braces, a list whose elements are all pairs starting with a string becomes an
    // object; other lists become arrays. So {{"Source", "card"}} is an object that merges, while
    // {1, 2} is an array that goes under "options".
    const Case cases[] = {
        {"null", held, json(), false, held},
        {"an empty list", held, json::array(), false, held},
        {"an empty object", held, json::object(), false, held},
        {"an object merges", held, {{"Source", "card"}}, true, {{"Kept", 1}, {"Source", "card"}}},
        {"an object overrides a key", held, {{"Kept", 2}}, true, {{"Kept", 2}}},
        {"a list goes under options", held, {1, 2}, true, {{"Kept", 1}, {"options", {1, 2}}}},
        {"a text goes under options", held, "contest", true, {{"Kept", 1}, {"options", "contest"}}},
        {"screen data that is no object is replaced", json("old"), {{"Source", "card"}}, true, {{"Source", "card"}}},
        {"nothing given leaves even odd screen data", json("old"), json(), false, json("old")},
    };
    for (const Case& c : cases) {
        json screenData = c.screenData;
        EXPECT_EQ(mergeHubEditorOptions(screenData, c.options), c.given) << c.what;
        EXPECT_EQ(screenData, c.after) << c.what;
    }
}
