// Every button of a bundled layout that draws a frame has somewhere to show what it does: a
// text of its own, an icon, or a label or picture among its children. A button built without
// text has no label child, so the text a screen sets on it later goes nowhere and the player
// sees an empty frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "LayoutData.h"
#include "TestFiles.h"
#include "TestPaths.h"

namespace bundled_layout_buttons_test {

using json = nlohmann::json;

// An entry's description as the package builds it: the named "Nodes" template with the
// entry's own keys over it.
json describe(const json& entry, const json& templates)
{
    json description = json::object();
    if (entry.contains("Node") && entry["Node"].is_string() && templates.is_object()) {
        const auto found = templates.find(entry["Node"].get<std::string>());
        if (found != templates.end() && found->is_object())
            description = *found;
    }
    for (const auto& [key, value] : entry.items())
        if (key != "Name" && key != "Node" && key != "Children")
            description[key] = value;
    return description;
}

bool hasText(const json& description, const char* key)
{
    const auto found = description.find(key);
    return found != description.end() && found->is_string() && !found->get<std::string>().empty();
}

// Whether the entry, or one under it, is a label (filled now or later) or a picture.
bool showsSomething(const json& entry, const json& templates)
{
    if (!entry.is_object() || entry.contains("Cluster"))
        return false;
    const json description = describe(entry, templates);
    const std::string type = description.value("Type", "");
    if (type == "TextLabel" || type == "TextMultiLine" || type == "TextEdit" || type == "WebImage")
        return true;
    if (hasText(description, "Sprite") || hasText(description, "ButtonSprite") ||
        (type == "Button" && hasText(description, "Text")))
        return true;
    if (entry.contains("Children") && entry["Children"].is_array())
        for (const json& child : entry["Children"])
            if (showsSomething(child, templates))
                return true;
    return false;
}

// A button that draws its frame: background slices named and not made invisible.
bool drawsAFrame(const json& description)
{
    const bool slices = description.contains("NineSprites") || hasText(description, "NineSpriteName");
    const json* color = description.contains("Color") ? &description["Color"] : nullptr;
    const bool invisible = color && color->is_object() && color->contains("A") && (*color)["A"].is_number() &&
                           (*color)["A"].get<double>() == 0.0;
    return slices && !invisible;
}

void collectBare(const json& entries, const json& templates, const std::string& at, std::vector<std::string>& bare)
{
    if (!entries.is_array())
        return;
    for (const json& entry : entries) {
        if (!entry.is_object() || entry.contains("Cluster"))
            continue;
        const json description = describe(entry, templates);
        const std::string name = entry.value("Name", entry.value("Node", std::string("?")));
        if (description.value("Type", "") == "Button" && drawsAFrame(description) &&
            !hasText(description, "Text") && !hasText(description, "ButtonSprite") &&
            !hasText(description, "Sprite")) {
            bool labelled = false;
            if (entry.contains("Children") && entry["Children"].is_array())
                for (const json& child : entry["Children"])
                    labelled = labelled || showsSomething(child, templates);
            if (!labelled)
                bare.push_back(at + "/" + name);
        }
        if (entry.contains("Children"))
            collectBare(entry["Children"], templates, at + "/" + name, bare);
    }
}

// "<package>/<cluster>/<path of names>" of every framed button without text, icon or label.
std::vector<std::string> bareButtonsIn(const std::string& packagesDir)
{
    std::vector<std::string> bare;
    for (const auto& [package, data] : zptest::layoutDataIn(packagesDir)) {
        if (!data.is_object() || !data.contains("Clusters") || !data["Clusters"].is_object())
            continue;
        const json templates = data.contains("Nodes") ? data["Nodes"] : json::object();
        for (const auto& [clusterName, cluster] : data["Clusters"].items())
            collectBare(cluster.is_object() && cluster.contains("Nodes") ? cluster["Nodes"] : cluster, templates,
                        package + "/" + clusterName, bare);
    }
    std::sort(bare.begin(), bare.end());
    return bare;
}

TEST(BundledLayoutButtonsTest, EveryFramedButtonOfABundledLayoutHasATextAnIconOrALabel)
{
    // The trivia screen lays each question's answer (a label or a picture) over its answer
    // buttons from code, beside them under the same mount.
    std::vector<std::string> bare;
    for (const std::string& found : bareButtonsIn(zptest::builtBundleDir() + "/Packages"))
        if (found.rfind("KaloMenu+TriviaScreen/", 0) != 0 || found.find("/AnswerBoxMount") == std::string::npos)
            bare.push_back(found);
    EXPECT_EQ(bare, std::vector<std::string>{});
}

TEST(BundledLayoutButtonsTest, AButtonLeftWithoutTextIconOrLabelIsCaught)
{
    // Each button stands for one case; only the ones named "Bare..." lack a label.
    const std::string packages = zptest::freshFolder("layout-buttons");
    zptest::writeFile(packages + "/KaloMenu+Probe+Data.yaml",
                      "Nodes:\n"
                      "  Framed: {Type: Button, Text: \"\", NineSpriteName: frame}\n"
                      "  Titled: {Type: Button, Text: \"OK\", NineSpriteName: frame}\n"
                      "Clusters:\n"
                      "  Main:\n"
                      "    - {Name: BareTemplate, Node: Framed}\n"
                      "    - {Name: BareCleared, Node: Titled, Text: \"\"}\n"
                      "    - {Name: Placeholder, Node: Framed, Text: \"BUTTON\"}\n"
                      "    - {Name: Icon, Node: Framed, ButtonSprite: arrow}\n"
                      "    - {Name: Invisible, Node: Framed, Color: {R: 1, G: 1, B: 1, A: 0}}\n"
                      "    - {Name: Plain, Type: Button, Text: \"\"}\n"
                      "    - Name: Holder\n"
                      "      Type: Base\n"
                      "      Children:\n"
                      "        - Name: LabelChild\n"
                      "          Node: Framed\n"
                      "          Children: [{Name: Caption, Type: TextLabel, Text: \"\"}]\n"
                      "        - Name: DeepPicture\n"
                      "          Node: Framed\n"
                      "          Children: [{Name: Face, Type: Base, Children: [{Name: Mark, Type: Base, Sprite: tick}]}]\n"
                      "        - Name: BareWithEmptyChild\n"
                      "          Node: Framed\n"
                      "          Children: [{Name: Spacer, Type: Base}]\n"
                      "  Cell:\n"
                      "    Nodes: [{Name: BareInCell, Type: Button, NineSprites: [a, b, c, d, e, f, g, h, i]}]\n");
    EXPECT_EQ(bareButtonsIn(packages),
              (std::vector<std::string>{"KaloMenu+Probe/Cell/BareInCell", "KaloMenu+Probe/Main/BareCleared",
                                        "KaloMenu+Probe/Main/BareTemplate",
                                        "KaloMenu+Probe/Main/Holder/BareWithEmptyChild"}));
}

}  // namespace bundled_layout_buttons_test
