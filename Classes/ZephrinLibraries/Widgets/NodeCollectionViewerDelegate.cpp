/*
 * Turns the JSON description of a cell type into checked fields, and those fields into sizes for a
 * given viewer width. readFrom has to run before deriveForWidth, which computes only from the
 * percentages and column count stored by then. A bad value leaves its field untouched, so the
 * derived sizes then rest on the default. The delegate hooks at the end have empty bodies, so a
 * screen overrides them only when it needs them.
 */
#include "Widgets/NodeCollectionViewerDelegate.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "SceneGraph/NodeBase.h"

namespace collection_cell_type_detail {

void reportCellTypeValue(const std::string& cellType, const char* key, bool reportFaults)
{
    // With reportFaults off the message is dropped, but the readers still return false.
    if (reportFaults)
        NodeBase::report("NodeCollectionViewer setNodeValue: Invalid value for key " + std::string(key) +
                     " of cell type " + cellType + "; the default is kept.");
}

// A finite, non-negative number (positive when required); false, reported, otherwise.
bool readSize(const nlohmann::json& description, const char* key, const std::string& cellType, bool positive,
              bool reportFaults, float& field)
{
    // A missing key is no fault, and the field keeps its default.
    if (!description.contains(key))
        return true;
    const nlohmann::json& value = description[key];
    // Anything that is not a number becomes NaN, so the finite check below rejects it too. The
    // upper limit is there because the value is narrowed to float.
    const double number = value.is_number() ? value.get<double>() : std::nan("");
    const bool ok = std::isfinite(number) && number <= std::numeric_limits<float>::max() &&
                    (positive ? number > 0.0 : number >= 0.0);
    if (!ok) {
        reportCellTypeValue(cellType, key, reportFaults);
        return false;
    }
    field = static_cast<float>(number);
    return true;
}

bool readText(const nlohmann::json& description, const char* key, const std::string& cellType, bool reportFaults,
              std::string& field)
{
    if (!description.contains(key))
        return true;
    if (!description[key].is_string()) {
        reportCellTypeValue(cellType, key, reportFaults);
        return false;
    }
    field = description[key].get<std::string>();
    return true;
}

} // namespace collection_cell_type_detail

bool NodeCollectionCellTypeData::readFrom(const nlohmann::json& description, const std::string& cellTypeName,
                                          bool reportFaults)
{
    using namespace collection_cell_type_detail;
    if (!description.is_object())
        return true;
    bool clean = readText(description, "CellCluster", cellTypeName, reportFaults, cellCluster);
    // The read stands to the left of && so that it runs even after an earlier fault. The other way
    // round, one bad value would leave the later keys unread.
    clean = readText(description, "TitleCluster", cellTypeName, reportFaults, titleCluster) && clean;
    if (description.contains("Columns")) {
        const nlohmann::json& value = description["Columns"];
        const double number = value.is_number() ? value.get<double>() : std::nan("");
        // 3 and 3.0 pass, while 2.5, 0 and 11 are refused. The upper limit protects columnX, which
        // has kMaxColumns entries.
        if (std::isfinite(number) && number == std::floor(number) && number >= 1.0 && number <= kMaxColumns) {
            columns = static_cast<int>(number);
        } else {
            reportCellTypeValue(cellTypeName, "Columns", reportFaults);
            clean = false;
        }
    }
    clean = readSize(description, "TitleYPercentUsingWidth", cellTypeName, false, reportFaults, titleYPercentUsingWidth) && clean;
    clean = readSize(description, "XPercent", cellTypeName, false, reportFaults, xPercent) && clean;
    clean = readSize(description, "YPercentUsingWidth", cellTypeName, true, reportFaults, yPercentUsingWidth) && clean;
    clean = readSize(description, "HorizontalMarginPercent", cellTypeName, false, reportFaults, horizontalMarginPercent) && clean;
    return clean;
}

void NodeCollectionCellTypeData::deriveForWidth(float viewerWidth)
{
    const double w = viewerWidth;
    cellWidth = static_cast<float>(w * xPercent / 100.0);
    cellHeight = static_cast<float>(w * yPercentUsingWidth / 100.0);
    titleHeight = static_cast<float>(w * titleYPercentUsingWidth / 100.0);
    horizontalMargin = static_cast<float>(w * horizontalMarginPercent / 100.0);
    // Centres are measured from the viewer's middle. For a width of 400, an xPercent of 30, a
    // margin of 5 percent and 3 columns, the cell is 120 wide and the margin 20, which gives -120,
    // 0 and 120.
    for (int i = 0; i < columns && i < kMaxColumns; ++i)
        columnX[i] = static_cast<float>(static_cast<double>(horizontalMargin) +
                                        static_cast<double>(cellWidth) * (i + 0.5) - w / 2.0);
}

void NodeCollectionViewerDelegate::populateTitleCellWithItem(int, std::string, std::string, NodeVector&,
                                                             NodeCollectionViewer*)
{
}

// Without an override, a type that names no CellCluster gets cells made of the root node alone.
void NodeCollectionViewerDelegate::createCell(NodeVector&, std::string, NodeCollectionViewer*) {}
