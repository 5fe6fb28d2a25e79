/*
 * Holds one gun's sort values as JSON and turns the one under a chosen label into display text.
 * The name is read once, at construction; the display text is empty until a label is set and then
 * reflects the last label only, so a later change to the row data needs another call.
 */
#include "Common/KaloSortableGun.h"

#include <cstdio>
#include <utility>

#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"

KaloSortableGun::KaloSortableGun(std::string key, bool isUnreleased, nlohmann::json rowData, bool isOwned)
    : isUnreleased(isUnreleased), rowData(std::move(rowData)), isOwned(isOwned), key(std::move(key))
{
    // The parameters hide the members of the same name and have been moved from by now, so the
    // body reads through this->.
    if (this->rowData.is_object()) {
        const auto found = this->rowData.find("Name");
        if (found != this->rowData.end()) {
            if (found->is_string())
                name = found->get<std::string>();
            else
                ZPLogMessage("KaloSortableGun: The Name of gun " + this->key + " is not a text; shown empty.");
        }
    }
}

void KaloSortableGun::setDisplayValueForKey(const std::string& label)
{
    if (label.empty() || label == "Name") {
        displayValue.clear();
        return;
    }
    const auto found = rowData.is_object() ? rowData.find(label) : rowData.end();
    if (!rowData.is_object() || found == rowData.end()) {
        displayValue = "???";
        return;
    }
    if (found->is_string()) {
        const std::string text = found->get<std::string>();
        displayValue = text == "." ? "???" : text;
        return;
    }
    // Sort values are texts or numbers; anything else the list cannot show.
    if (!found->is_number()) {
        ZPLogMessage("KaloSortableGun: The " + label + " of gun " + key + " is neither a text nor a number.");
        displayValue = "???";
        return;
    }
    const float value = found->get<float>();
    if (value == 0.0f) {
        displayValue = "???";
        return;
    }
    char buffer[100];
    // 750 prints as "750.00" and becomes "750", while 2.5 stays "2.50". Even the largest float
    // needs only 43 characters with its sign, so the buffer is ample.
    std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(value));
    std::string text = buffer;
    ZPString::findAndReplaceInString(text, ".00", "");
    displayValue = text;
}
