#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Product/KaloServerCommand.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

// Small steps the clan list screens share when they fill a cell's nodes (the viewer's node
// vector, root first), when they ask before a row's action and send it, and when they report
// a fault. A node that is missing or of another kind is skipped.
namespace ClanListCells {

template <typename T>
std::shared_ptr<T> at(const NodeVector& nodes, size_t i)
{
    return i < nodes.size() ? std::dynamic_pointer_cast<T>(nodes[i]) : nullptr;
}

void setLabel(const NodeVector& nodes, size_t i, const std::string& text);
// A button's or touch area's activity.
void setActivity(const NodeVector& nodes, size_t i, const std::string& activity);
// Logged and alerted: the alert alone says nothing on this host.
void reportFault(const std::string& text);
std::string upperCased(std::string text);

// A popup titled in capitals with "CANCEL" and the action's button; confirmed runs on the
// button only.
void confirm(const std::string& title, const std::string& message, const std::string& button,
             std::function<void()> confirmed);
// The ask-again popup before a denied row is deleted, remembered under askKey.
void confirmDelete(const std::string& askKey, const std::string& title, std::function<void()> confirmed);

using SendStep = std::function<void(const KaloServerCommand::SuccessCallback&, const KaloServerCommand::FailureCallback&)>;
// One server request behind the spinner; a failure shows the server's text. settled, when
// given, runs first on either outcome with whether the request succeeded.
void sendBehindSpinner(const SendStep& send, std::function<void(bool succeeded)> settled = nullptr);

}  // namespace ClanListCells
