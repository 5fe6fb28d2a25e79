/*
 * Opens an input form at the end of the start-up when a title was requested, and writes what was
 * entered to the log and the journal.
 */
#include "App/KaloDemoInput.h"

#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/ZPMessages.h"
#include "Platform/Host/HostServices.h"
#include "Screens/ZPInputScreen.h"

namespace demo_input_detail {
std::string& requested()
{
    static std::string title;
    return title;
}

bool entered(int button, const std::vector<std::string>& fields)
{
    std::string text;
    // The fields "a" and "b" are logged as "a", "b" in quotes. A single empty field still gives a
    // pair of quotes, so "no fields" appears only for an empty list.
    for (const std::string& field : fields)
        text += (text.empty() ? "\"" : ", \"") + field + "\"";
    ZPLogMessage("KaloDemoInput: button " + std::to_string(button) + " with " + (text.empty() ? "no fields" : text));
    if (const std::shared_ptr<zhost::IJournal> journal = zhost::services().journal)
        journal->append({{"event", "demo-input.entered"}, {"button", button}, {"fields", fields}});
    return true;
}
}  // namespace demo_input_detail

void KaloDemoInput::request(const std::string& title)
{
    demo_input_detail::requested() = title;
}

const std::string& KaloDemoInput::requestedTitle()
{
    return demo_input_detail::requested();
}

void KaloDemoInput::finishLaunch()
{
    // The title is not cleared afterwards, so each call opens the form again.
    if (requestedTitle().empty())
        return;
    ZPLogMessage("KaloDemoInput: opening the input form \"" + requestedTitle() + "\"");
    ZPInputScreen::showPopup(requestedTitle(), {"Your words"}, {"OK"}, false, &demo_input_detail::entered, -1);
}
