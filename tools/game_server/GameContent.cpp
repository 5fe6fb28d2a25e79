#include "GameContent.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

namespace zpgameserver {

using nlohmann::json;

namespace game_content_detail {

// A row value "$week", "$week+<n>" or "$week-<n>" reads as that week's number (server seconds /
// 604800), so weekly rows of the content stay current however long ago it was written.
void resolveWeekValues(json& row, std::int64_t week)
{
    static const std::string marker = "$week";
    for (auto& value : row) {
        if (!value.is_string())
            continue;
        const std::string& text = value.get_ref<const std::string&>();
        if (text.compare(0, marker.size(), marker) != 0)
            continue;
        const std::string rest = text.substr(marker.size());
        std::int64_t offset = 0;
        if (!rest.empty()) {
            if ((rest[0] != '+' && rest[0] != '-') || rest.size() < 2 || rest.size() > 4 ||
                !std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            offset = std::stoll(rest.substr(1)) * (rest[0] == '-' ? -1 : 1);
        }
        value = std::to_string(week + offset);
    }
}

// "$msInDays+<n>" inside a text (a deadline within a variant's rewards JSON) reads as the
// server's milliseconds n days from the load, so a deadline ahead stays ahead on every run.
void resolveDayMarkers(json& row, std::int64_t nowMs)
{
    static const std::string marker = "$msInDays+";
    for (auto& value : row) {
        if (!value.is_string())
            continue;
        std::string text = value.get<std::string>();
        std::size_t at = 0;
        bool changed = false;
        while ((at = text.find(marker, at)) != std::string::npos) {
            std::size_t end = at + marker.size();
            while (end < text.size() && end - at - marker.size() < 3 && text[end] >= '0' && text[end] <= '9')
                ++end;
            if (end == at + marker.size()) {
                at = end;
                continue;
            }
            const std::int64_t days = std::stoll(text.substr(at + marker.size(), end - at - marker.size()));
            const std::string ms = std::to_string(nowMs + days * 86400 * 1000);
            text.replace(at, end - at, ms);
            at += ms.size();
            changed = true;
        }
        if (changed)
            value = text;
    }
}

// A row value "$nowMs", "$nowMs+<n>" or "$nowMs-<n>" reads as the server's time in
// milliseconds when the content is made, moved by n milliseconds, so a timed row (an event's
// window) is current on any date the server starts.
void resolveClockValues(json& row, std::int64_t nowMs)
{
    static const std::string marker = "$nowMs";
    for (auto& value : row) {
        if (!value.is_string())
            continue;
        const std::string& text = value.get_ref<const std::string&>();
        if (text.compare(0, marker.size(), marker) != 0)
            continue;
        const std::string rest = text.substr(marker.size());
        std::int64_t offset = 0;
        if (!rest.empty()) {
            if ((rest[0] != '+' && rest[0] != '-') || rest.size() < 2 || rest.size() > 13 ||
                !std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            offset = std::stoll(rest.substr(1)) * (rest[0] == '-' ? -1 : 1);
        }
        value = std::to_string(nowMs + offset);
    }
}

std::int64_t currentMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t currentWeek()
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count() / 604800;
}

// Only well-formed members reach the handlers: a table is an array of objects.
json cleaned(const json& document)
{
    const std::int64_t week = currentWeek();
    const std::int64_t nowMs = currentMilliseconds();
    json out = document.is_object() ? document : json::object();
    if (!out.contains("tables") || !out["tables"].is_object())
        out["tables"] = json::object();
    json& tables = out["tables"];
    for (auto it = tables.begin(); it != tables.end();) {
        if (!it->is_array()) {
            it = tables.erase(it);
            continue;
        }
        json rows = json::array();
        for (const json& row : *it)
            if (row.is_object()) {
                rows.push_back(row);
                resolveWeekValues(rows.back(), week);
                resolveDayMarkers(rows.back(), nowMs);
                resolveClockValues(rows.back(), nowMs);
            }
        *it = std::move(rows);
        ++it;
    }
    if (!out.contains("newUserData") || !out["newUserData"].is_object())
        out["newUserData"] = json::object();
    return out;
}

}  // namespace game_content_detail

using namespace game_content_detail;

GameContent::GameContent() : GameContent(json::object()) {}

GameContent::GameContent(const json& document) : document_(std::make_shared<const json>(cleaned(document))) {}

GameContent::~GameContent() = default;
GameContent::GameContent(const GameContent&) = default;
GameContent& GameContent::operator=(const GameContent&) = default;

const json& GameContent::document() const { return *document_; }

const json& GameContent::tables() const { return document_->at("tables"); }

const json& GameContent::newUserData() const { return document_->at("newUserData"); }

const json* GameContent::row(const std::string& table, const std::string& key) const
{
    const json& all = tables();
    auto rows = all.find(table);
    if (rows == all.end())
        return nullptr;
    for (const json& row : *rows) {
        auto found = row.find("key");
        if (found != row.end() && found->is_string() && found->get<std::string>() == key)
            return &row;
    }
    return nullptr;
}

}  // namespace zpgameserver
