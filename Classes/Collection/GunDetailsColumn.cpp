/*
 * Builds the column of a gun's origin, figures and lists as scene nodes stacked downwards under
 * one parent. addGunSpecSection works out the starting y from the shape of the screen and hands
 * that one float by reference from builder to builder, so the order of the calls is the order on
 * the screen. A builder that finds nothing to show returns before it touches y and leaves no gap.
 * Texts come from the gun's row through KaloCatalogueRows, and wars, games and the action are
 * turned from keys into full names through KaloAbbreviation rows.
 */
#include "Collection/GunDetailsColumn.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "Collection/KaloCatalogueRows.h"
#include "Common/KaloConstants.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Rendering/ZPOpenGLManager.h"
#include "SceneGraph/NodeBase.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/ZPWidgetValues.h"

using nlohmann::json;

namespace gun_details_column_detail {

// The size of a label/value line. A little above 1.5% of the screen width, where the bundled
// fonts' capitals come out 11 px high in the default 1792 px window: readable text needs 12.
const char* const kLineFontSize = "1.7%SW";

// An unknown key comes back as a row whose exists is false, so the callers test that before they
// read a column.
ZPRow abbreviationRow(const std::string& key)
{
    return ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloAbbreviation", key);
}

// "1200.00" -> "1200", "9.0" -> "9": one run of non-dots, a dot, then only zeros.
std::string trimmedValue(const std::string& value)
{
    const std::size_t dot = value.find('.');
    // No dot, a leading one (".5") or a closing one ("12.") does not fit the pattern, and the text
    // stays whole.
    if (dot == std::string::npos || dot == 0 || dot + 1 == value.size())
        return value;
    // Something other than zeros after the first dot also keeps the text: "7.62" stops at the 6,
    // "1.0.0" at its second dot.
    if (value.find_first_not_of('0', dot + 1) != std::string::npos)
        return value;
    return value.substr(0, dot);
}

// The rarity a shown value names; Mythical is deliberately not one of them.
int rarityNamed(const std::string& value)
{
    // The match is exact and case-sensitive. The bound keeps the index within 0 to 4, and the -1
    // below tells addGunSpecLabelValue to leave the text's colour alone.
    for (int rarity = 0; rarity < 5; ++rarity)
        if (value == KaloRarity::RarityNames[static_cast<std::size_t>(rarity)])
            return rarity;
    return -1;
}

// Strips spaces but not tabs or line breaks. A text of nothing but spaces becomes empty, which
// getGunSpecListEntries then drops.
std::string trimSpaces(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::string yearText(const ZPRow& row)
{
    const long start = std::strtol(row["startYear"].c_str(), nullptr, 10);
    const long end = std::strtol(row["endYear"].c_str(), nullptr, 10);
    // strtol gives 0 for an empty or non-numeric text, so a missing end year shows the start
    // alone: "1939" and "1945" give "1939-1945", "1939" and "" give "1939".
    if (end == 0)
        return std::to_string(start);
    return std::to_string(start) + "-" + std::to_string(end);
}

} // namespace gun_details_column_detail

namespace GunDetailTables {

const GunDetailRowTable& originRows()
{
    static const GunDetailRowTable rows = {{"Service Start", "serviceStart"},
                                         {"Prod Start Year", "productionStart"},
                                         {"Country of Origin", "country"},
                                         {"Manufacturer", "manufacturer"}};
    return rows;
}

// The label is more than display text: addGunSpecRows compares it with "Action" to decide on the
// abbreviation lookup, and addGunSpecLabelValue builds the node names from it. Renaming one
// changes both.
const GunDetailRowTable& detailRows()
{
    static const GunDetailRowTable rows = {{"Rate Of Fire (RPM)", "ROF"},    {"Name", "name"},
                                         {"Caliber", "caliber"},           {"Type", "gunType"},
                                         {"Weight (kg)", "weight"},        {"Velocity (m/s)", "velocity"},
                                         {"Length (mm)", "length"},        {"Barrel Length (mm)", "barrelLength"},
                                         {"Feed System", "feedSystem"},    {"Action", "action"}};
    return rows;
}

} // namespace GunDetailTables

bool isWebOrMailLink(const std::string& url)
{
    std::string lower;
    for (char c : url.substr(0, 8))
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0 || lower.rfind("mailto:", 0) == 0;
}

std::string gunSpecYText(float y)
{
    return ZPWidgetValues::sixDecimals(static_cast<double>(y)) + "%PTUW";
}

// Adds 3 itself and gets the other 2 from addGunSpecSeparator: a title at y 100 has its rule at
// 103 and the next line at 105.
void addGunSpecHeader(const std::string& title, float& y, const std::shared_ptr<NodeBase>& parent)
{
    const json data = {{"FontSize", "2.3%SW"},
                       {"Font", "Bold"},
                       {"Color", {1, 1, 1, 1}},
                       {"MaxLength", "60%PSW"},
                       {"TextAlignment", 0},
                       {"Transformation", {{"Position", {{"X", "5%PL"}, {"Y", gunSpecYText(y)}}}}},
                       {"Text", title}};
    ZPNodeFactory::createAndLoad<NodeTextLabel>("time_remaining", parent, data);
    y += 3.0f;
    addGunSpecSeparator(y, parent);
}

std::shared_ptr<NodeBase> addGunSpecSeparator(float& y, const std::shared_ptr<NodeBase>& parent)
{
    const json data = {{"Color", {0.69, 0.1, 0.1, 1}},
                       {"Sprite", "1x1"},
                       {"Transformation",
                        {{"Position", {{"X", "36%PL"}, {"Y", gunSpecYText(y)}}},
                         {"Scale", {{"X", "62%SW"}, {"Y", ".4%SH"}}}}}};
    std::shared_ptr<NodeBase> rule = ZPNodeFactory::createAndLoad<NodeBase>("break", parent, data);
    y += 2.0f;
    return rule;
}

// Either text may be empty: addGunSpecDesigners leaves out the label after the first line, and
// addGunSpecList leaves out the value for plain keys. No node is made for an empty text.
void addGunSpecLabelValue(const std::string& label, const std::string& value, float& y,
                          const std::shared_ptr<NodeBase>& parent)
{
    if (!label.empty()) {
        const json data = {{"FontSize", gun_details_column_detail::kLineFontSize},
                           {"MaxLength", "60%PSW"},
                           {"TextAlignment", 0},
                           {"Transformation", {{"Position", {{"X", "5%PL"}, {"Y", gunSpecYText(y)}}}}},
                           {"Text", label}};
        ZPNodeFactory::createAndLoad<NodeTextLabel>(label + "_Label", parent, data);
    }
    if (!value.empty()) {
        const std::string shown = gun_details_column_detail::trimmedValue(value);
        const json data = {{"FontSize", gun_details_column_detail::kLineFontSize},
                           {"Font", "StandardNoShadow"},
                           {"MaxLength", "60%PSW"},
                           {"TextAlignment", 2},
                           {"Transformation", {{"Position", {{"X", "67%PL"}, {"Y", gunSpecYText(y)}}}}},
                           {"Text", shown}};
        std::shared_ptr<NodeTextLabel> valueNode =
            ZPNodeFactory::createAndLoad<NodeTextLabel>(label + "_Value", parent, data);
        // The name is looked for in the trimmed text, the one on screen, and a match recolours the
        // value but not its label.
        const int rarity = gun_details_column_detail::rarityNamed(shown);
        if (valueNode && rarity >= 0)
            valueNode->setColor(KaloRarity::RarityColors[static_cast<std::size_t>(rarity)]);
    }
    y += 3.0f;
}

void addGunSpecLabelValueRows(const std::vector<std::string>& texts, float& y, const std::shared_ptr<NodeBase>& parent)
{
    // Written as i + 1 < size because size - 1 would wrap around for an empty list. With three
    // texts the pair 0 and 1 is shown, and the loop ends at i = 2.
    for (std::size_t i = 0; i + 1 < texts.size(); i += 2)
        addGunSpecLabelValue(texts[i], texts[i + 1], y, parent);
}

void addGunSpecRows(const GunDetailRowTable& table, float& y, const ZPRow& gunRow,
                    const std::shared_ptr<NodeBase>& parent)
{
    for (const auto& [label, column] : table) {
        // A column the row lacks, or SQL NULL there, has no line.
        std::string text;
        if (!KaloCatalogueRows::columnText(gunRow, column, text))
            continue;
        // These spellings stand for a figure the catalogue does not have. They are compared with
        // the raw column text, before addGunSpecLabelValue trims it.
        if (text == "0.0" || text == "0" || text == ".")
            continue;
        // This column holds an abbreviation key. A key without a row is shown as it stands rather
        // than losing the line.
        if (label == "Action") {
            const ZPRow abbreviation = gun_details_column_detail::abbreviationRow(text);
            if (abbreviation.exists)
                text = abbreviation["fullName"];
        }
        addGunSpecLabelValue(label, text, y, parent);
    }
}

// Both inner vectors have the same length in either mode, which addGunSpecList relies on when it
// reads them with one index.
std::vector<std::vector<std::string>> getGunSpecListEntries(const ZPRow& gunRow, const std::string& column, bool lookUp)
{
    std::string text;
    if (!KaloCatalogueRows::columnText(gunRow, column, text))
        return {};
    std::vector<std::string> keys;
    std::size_t start = 0;
    // "US, ,UK," gives the keys "US" and "UK". The last pass has start equal to the size, which
    // substr allows and answers with an empty part; after it start lies past the end.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            comma = text.size();
        std::string part = gun_details_column_detail::trimSpaces(text.substr(start, comma - start));
        if (!part.empty())
            keys.push_back(std::move(part));
        start = comma + 1;
    }
    if (!lookUp)
        return {keys, keys};

    // The rows are fetched once before the sort, so the comparisons need no lookups of their own.
    std::vector<std::pair<std::string, ZPRow>> entries;
    for (const std::string& key : keys)
        entries.emplace_back(key, gun_details_column_detail::abbreviationRow(key));
    // Keys with a row come first, then descending priority, then descending startYear, both
    // compared as text. Full ties keep the order of the column, hence the stable sort.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        if (a.second.exists != b.second.exists)
            return a.second.exists;
        // Two keys without a row must count as equal; answering true both ways round would break
        // the strict ordering the sort requires.
        if (!a.second.exists)
            return false;
        if (a.second["priority"] != b.second["priority"])
            return a.second["priority"] > b.second["priority"];
        return a.second["startYear"] > b.second["startYear"];
    });
    std::vector<std::string> names;
    std::vector<std::string> years;
    for (const auto& [key, row] : entries) {
        // Skipping the key here leaves it out of names and years together, so the two stay in
        // step.
        if (!row.exists)
            continue;
        names.push_back(row["fullName"]);
        years.push_back(gun_details_column_detail::yearText(row));
    }
    return {names, years};
}

void addGunSpecDesigners(float& y, const ZPRow& gunRow, const std::shared_ptr<NodeBase>& parent)
{
    const std::vector<std::vector<std::string>> entries = getGunSpecListEntries(gunRow, "designers", false);
    if (entries.empty())
        return;
    bool first = true;
    // An existing column without a designer gives an empty list, so nothing is added and y stays.
    for (const std::string& designer : entries[0]) {
        addGunSpecLabelValue(first ? "Designers" : "", designer, y, parent);
        first = false;
    }
}

void addGunSpecList(float& y, const std::string& title, const ZPRow& gunRow, const std::string& column, bool lookUp,
                    const std::shared_ptr<NodeBase>& parent)
{
    const std::vector<std::vector<std::string>> entries = getGunSpecListEntries(gunRow, column, lookUp);
    // The outer list is empty when the column is missing, the inner one when no key was left or
    // none had a row. Both are checked before the header, so no title stands alone.
    if (entries.empty() || entries[0].empty())
        return;
    addGunSpecHeader(title, y, parent);
    for (std::size_t i = 0; i < entries[0].size(); ++i) {
        // Without the lookup entries[1] repeats the keys, and passing it on would print each
        // country twice on its line.
        if (lookUp)
            addGunSpecLabelValue(entries[0][i], entries[1][i], y, parent);
        else
            addGunSpecLabelValue(entries[0][i], "", y, parent);
    }
    y += 7.0f;
}

void addGunSpecWikiButton(float& y, const std::shared_ptr<NodeBase>& parent)
{
    y += 4.0f;
    const json data = {
        {"Text", "OPEN WIKI"},
        {"FontSize", "28%PSH%S"},
        {"TouchHandler", "Delegate('wikiButtonTapped')"},
        {"TouchExpand", 1.3},
        {"Transformation", {{"Position", {"36.0%PL", gunSpecYText(y), 0}}}},
        {"NineSpriteWidth", "32.5%PSW"},
        {"NineSpriteHeight", "7.5%PSW"},
        {"ButtonSpriteColor", {1, 1, 1, 1}},
        {"LayerField", 15},
        {"NineSprites",
         {"button_TL", "button_TC", "button_TR", "button_CL", "button_CC", "button_CR", "button_BL", "button_BC",
          "button_BR"}}};
    ZPNodeFactory::createAndLoad<NodeButton>("wiki", parent, data);
    y += 4.0f;
}

void addGunSpecSection(const ZPRow& gunRow, const std::shared_ptr<NodeBase>& parent)
{
    const zcore::Size screen = ZPOpenGLManager::sharedManager()->getScreenSize();
    // A 1600 x 900 screen starts at 110 * 900 / 1600 = 61.875, and a taller one starts further
    // down. The test keeps a zero width out of the division.
    float y = screen.width > 0.0f ? 110.0f * screen.height / screen.width : 0.0f;
    // This header and those of the figures and the wiki are added without a check, unlike the list
    // titles, which depend on their entries.
    addGunSpecHeader("Origin", y, parent);
    addGunSpecDesigners(y, gunRow, parent);
    addGunSpecRows(GunDetailTables::originRows(), y, gunRow, parent);
    y += 7.0f;
    addGunSpecHeader("Specifications", y, parent);
    addGunSpecRows(GunDetailTables::detailRows(), y, gunRow, parent);
    y += 7.0f;
    addGunSpecList(y, "Used in Wars", gunRow, "wars", true, parent);
    addGunSpecList(y, "Appears in Games", gunRow, "games", true, parent);
    addGunSpecList(y, "Used By Countries", gunRow, "usedBy", false, parent);
    addGunSpecHeader("Wikipedia", y, parent);
    addGunSpecWikiButton(y, parent);
    if (std::shared_ptr<NodeBase> last = addGunSpecSeparator(y, parent))
        last->setRenderEnabled(false);
}
