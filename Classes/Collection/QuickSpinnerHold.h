#pragma once

#include <memory>

#include "Screens/ZPQuickSpinnerScreen.h"

// One count of the quick spinner for a request whose success and failure callbacks both hold
// it: the first release takes the count away, later ones do nothing, and a hold whose
// callbacks were dropped unanswered takes it away when the last copy goes. Main thread only.
class QuickSpinnerHold {
public:
    static std::shared_ptr<QuickSpinnerHold> add()
    {
        ZPQuickSpinnerScreen::addQuickSpinnerScreen();
        return std::shared_ptr<QuickSpinnerHold>(new QuickSpinnerHold());
    }
    ~QuickSpinnerHold() { release(); }
    QuickSpinnerHold(const QuickSpinnerHold&) = delete;
    QuickSpinnerHold& operator=(const QuickSpinnerHold&) = delete;

    void release()
    {
        if (!held)
            return;
        held = false;
        ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
    }

private:
    QuickSpinnerHold() = default;
    bool held = true;
};
