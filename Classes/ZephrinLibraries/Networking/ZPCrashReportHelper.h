#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

// Crash records: written when the engine meets bad data, kept in the checksummed dictionary
// "ZPCrashReport" (one record, the latest), and sent at the next start.
class ZPCrashReportHelper {
public:
    ZPCrashReportHelper() = delete;

    static constexpr const char* kStoreKey = "ZPCrashReport";

    // The record is a copy of the user manager's userData (an empty object when there is no
    // user manager or no summary yet) with "key" = "Crash_" + name and "crash" = data. It is
    // logged (its key and crash data only) and saved, replacing an earlier record. Text that is
    // not UTF-8 is replaced, so only a failed write raises (what the save raises).
    static void logCrashReportDataToFile(std::string name, nlohmann::json data);

    // Sends the stored record as an analytics event named by its "key" and as one line to the
    // platform hook's logCrashlytics. The store is cleared once the analytics post has
    // succeeded; with analytics off or a failed post the record is kept for the next start.
    // A damaged store is cleared; nothing happens without a record.
    static void sendCrashReportDataFromFile();
};
