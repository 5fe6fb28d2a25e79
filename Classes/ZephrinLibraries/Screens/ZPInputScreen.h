#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Screens/ZPScreen.h"

// The engine's text-entry form: a title, one or two text fields, one to four buttons and an
// optional back button. Every button tap hands the button's index (0 to 3 in row order, -1
// for back) and the cleaned field texts to one callback; true closes the form, false keeps it
// open with its texts. The form is built from the stored arguments when the screen loads.
// Main thread only.
class ZPInputScreen : public ZPScreen {
public:
    using InputCallback = std::function<bool(int, std::vector<std::string>)>;

    ZPInputScreen();
    static ZPInputScreen* screen();

    // Stores the arguments in the shared form and lays it down. A field whose entry in
    // secretFields is true shows bullets instead of its text (passwords); by default none is.
    // A call while the form is shown changes only the stored arguments.
    static void showPopup(std::string title, std::vector<std::string> fieldTitles, std::vector<std::string> buttonTexts,
                          bool showBackButton, InputCallback inputCallback, int lengthLimit = -1,
                          std::vector<bool> secretFields = {});

    // Steps of the load.
    void setupFields(std::vector<std::string> fieldTitles);
    void setupButtons(std::vector<std::string> buttonTexts);
    // The cleaned texts of the shown fields, in order; empty unless there are one or two.
    std::vector<std::string> getFieldValues();
    // The text without every byte outside the allowed ASCII letters, digits, space and
    // punctuation; what it returns is therefore plain ASCII.
    static std::string sanitizeString(std::string text);

    void didLoadAll() override;
    // Always false.
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;

    int fieldCount = 0;
    int lengthLimit = -1;
    std::vector<std::string> fieldTitles;
    std::vector<std::string> buttonTexts;
    std::string title;
    bool showBackButton = false;
    InputCallback inputCallback;
    std::vector<bool> secretFields;

private:
    // The names of the fields shown for fieldCount, in order.
    std::vector<std::string> fieldNames() const;
    // Calls the callback with the index and the field values; true closes the form.
    void answer(int index);
};
