/*
 * Shows a form with one or two text fields and one to four buttons, and passes the chosen index
 * and the cleaned field values to a callback. showPopup stores the request on the shared instance,
 * and didLoadAll switches on the layout nodes that fit its counts. A tap comes back as a numbered
 * activity, which handleNodeActivity turns into an index for answer. The callback's return value
 * decides whether the form closes.
 */
#include "Screens/ZPInputScreen.h"

#include <nlohmann/json.hpp>

#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Platform/ZPProductManager.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeTextEdit.h"
#include "Widgets/NodeTextLabel.h"

namespace input_screen_detail {

// The node names of the button row for each count (one button takes the middle place).
const std::vector<std::vector<std::string>>& buttonRows()
{
    // The row for n buttons is at index n - 1 and holds exactly n names, which setupButtons relies
    // on when it reads the texts by the same index.
    static const std::vector<std::vector<std::string>> rows = {
        {"Button2of3"},
        {"Button1of2", "Button2of2"},
        {"Button1of3", "Button2of3", "Button3of3"},
        {"Button1of4", "Button2of4", "Button3of4", "Button4of4"},
    };
    return rows;
}

// The button number of an activity such as "button3": every "button" removed, the rest read
// as a decimal number; 0 when the rest is not one.
int buttonNumberOf(std::string activity)
{
    const std::string word = "button";
    for (std::size_t at = activity.find(word); at != std::string::npos; at = activity.find(word))
        activity.erase(at, word.size());
    if (activity.empty() || activity.size() > 2)
        return 0;
    int number = 0;
    for (char c : activity) {
        if (c < '0' || c > '9')
            return 0;
        number = number * 10 + (c - '0');
    }
    return number;
}

} // namespace input_screen_detail

using namespace input_screen_detail;

ZPInputScreen::ZPInputScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(ZPProductManager::sharedManager()->menuPackageType + "+ZPInputScreen");
    screenLayer = 57.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
}

ZPInputScreen* ZPInputScreen::screen()
{
    return sharedScreen<ZPInputScreen>("ZPInputScreen");
}

void ZPInputScreen::showPopup(std::string title, std::vector<std::string> fieldTitles,
                              std::vector<std::string> buttonTexts, bool showBackButton, InputCallback inputCallback,
                              int lengthLimit, std::vector<bool> secretFields)
{
    // Everything is stored before the transition because didLoadAll sets up the nodes from these
    // members.
    ZPInputScreen* form = screen();
    form->title = std::move(title);
    form->fieldCount = static_cast<int>(fieldTitles.size());
    form->fieldTitles = std::move(fieldTitles);
    form->buttonTexts = std::move(buttonTexts);
    form->showBackButton = showBackButton;
    form->inputCallback = std::move(inputCallback);
    form->lengthLimit = lengthLimit;
    form->secretFields = std::move(secretFields);
    form->showWithTransition(ZPTransitionType::LayDown);
}

void ZPInputScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    const std::string who = "ZPInputScreen didLoadAll";
    if (auto label = typedNodeNamed<NodeTextLabel>("TitleLabel", who, true))
        label->setText(title);
    // An unsupported count is reported but does not stop the load: the matching setup step then
    // enables no nodes.
    if (fieldTitles.empty() || fieldTitles.size() > 2)
        report("Input screen only supports one to two inputs");
    if (buttonTexts.empty() || buttonTexts.size() > 4)
        report("Input screen only supports one to four buttons");
    setupFields(fieldTitles);
    setupButtons(buttonTexts);
    if (showBackButton)
        if (std::shared_ptr<NodeBase> back = nodeNamed("BackButton", true, nullptr))
            back->setRenderEnabled(true);
    // A limit of -1 means that none was asked for, and the field keeps its own.
    if (lengthLimit != -1)
        if (auto field = typedNodeNamed<NodeTextEdit>("Field1of1", who, true))
            field->setLengthLimit(lengthLimit);
}

// The order matches fieldTitles, so value i belongs to title i. A count other than one or two
// gives no names, and the callback then receives an empty list.
std::vector<std::string> ZPInputScreen::fieldNames() const
{
    if (fieldCount == 1)
        return {"Field1of1"};
    if (fieldCount == 2)
        return {"Field1of2", "Field2of2"};
    return {};
}

void ZPInputScreen::setupFields(std::vector<std::string> titles)
{
    ZPInputScreen* form = screen();
    std::vector<std::string> names;
    if (titles.size() == 1)
        names = {"Field1of1"};
    else if (titles.size() == 2)
        names = {"Field1of2", "Field2of2"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto field = form->typedNodeNamed<NodeTextEdit>(names[i], "ZPInputScreen setupFields", true);
        if (!field)
            continue;
        // A secretFields list shorter than the titles leaves the rest as plain text: {true} with
        // two fields hides only the first.
        field->setSecret(i < form->secretFields.size() && form->secretFields[i]);
        field->setTitleText(titles[i]);
        field->setRenderEnabled(true);
    }
}

void ZPInputScreen::setupButtons(std::vector<std::string> texts)
{
    if (texts.empty() || texts.size() > buttonRows().size())
        return;
    ZPInputScreen* form = screen();
    const std::vector<std::string>& row = buttonRows()[texts.size() - 1];
    for (std::size_t i = 0; i < row.size(); ++i) {
        auto button = form->typedNodeNamed<NodeButton>(row[i], "ZPInputScreen setupButtons", true);
        if (!button)
            continue;
        button->setRenderEnabled(true);
        button->setTouchEnabled(true);
        button->setText(texts[i]);
        // The activity follows the position in the row and not the node name. A lone button sits
        // on Button2of3 but sends "button1", which reaches the callback as index 0.
        button->setGenerateActivity(nlohmann::json("button" + std::to_string(i + 1)));
    }
}

std::vector<std::string> ZPInputScreen::getFieldValues()
{
    std::vector<std::string> values;
    for (const std::string& fieldName : fieldNames()) {
        auto field = typedNodeNamed<NodeTextEdit>(fieldName, "ZPInputScreen getFieldValues", true);
        // A missing field adds an empty string and is not skipped, so later values keep their
        // positions.
        values.push_back(sanitizeString(field ? field->text : std::string()));
    }
    return values;
}

// Keeps the listed characters in order and drops the rest, so "a<b>(1)" becomes "ab1". The test
// works byte by byte, so accented and other non-ASCII letters vanish entirely.
std::string ZPInputScreen::sanitizeString(std::string text)
{
    // Letters, digits, then the punctuation in its given order (repeats change nothing).
    static const std::string allowed = std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789") +
                                       "!#$%&'*+-=/\\?^_`|~,.@-;:\"'` ";
    std::string kept;
    kept.reserve(text.size());
    for (char c : text)
        if (allowed.find(c) != std::string::npos)
            kept += c;
    return kept;
}

bool ZPInputScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    // The back button answers -1, which cannot clash with a button index, and only when the caller
    // asked for that button.
    if (activity == "backTouch") {
        if (showBackButton)
            answer(-1);
        return false;
    }
    // Case-sensitive: the "ButtonPressed" every button also sends is not a choice.
    if (activity.rfind("button", 0) != 0)
        return false;
    const int number = buttonNumberOf(activity);
    // With more than four texts no row was set up, so the count becomes 0 and every number is
    // refused.
    const int buttons = buttonTexts.size() <= buttonRows().size() ? static_cast<int>(buttonTexts.size()) : 0;
    if (number < 1 || number > buttons) {
        report("ZPInputScreen handleNodeActivity: no button for (" + activity + ")");
        return false;
    }
    // Activities count from 1 and callback indexes from 0, so "button2" answers 1.
    answer(number - 1);
    return false;
}

void ZPInputScreen::answer(int index)
{
    if (!inputCallback) {
        report("ZPInputScreen: a tap with no callback (" + std::to_string(index) + ") is ignored");
        return;
    }
    // The callback gets the values while the form is still up. Returning true closes it, and false
    // leaves it open for another try, which holds for the back button too.
    if (inputCallback(index, getFieldValues()))
        hideWithTransition(ZPTransitionType::PickUp);
}
