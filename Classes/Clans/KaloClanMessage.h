#pragma once

#include <string>

#include <nlohmann/json.hpp>

// One clan chat message, as the chat service sends it.
class KaloClanMessage {
public:
    // chatType values: an ordinary text is counted and announced; a transient one is never
    // stored; any other (a system line) is stored only.
    static constexpr int kText = 0;
    static constexpr int kTransient = -1;

    KaloClanMessage() = default;
    // Reads each key the object holds: "User", "Name", "Text" as strings, "Date" as a number,
    // "ChatType" as an integer, "Data" as a copy. A value of another type throws
    // nlohmann::json::type_error.
    explicit KaloClanMessage(const nlohmann::json& message);

    std::string user;
    std::string name;
    nlohmann::json data;   // null when absent
    double date = 0;       // server time, milliseconds
    int chatType = kText;
    std::string text;
};
