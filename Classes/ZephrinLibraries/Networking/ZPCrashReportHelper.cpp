#include "Networking/ZPCrashReportHelper.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "Foundation/ZPMessages.h"
#include "Foundation/ZPSecureDictionary.h"
#include "Foundation/ZPServiceHooks.h"
#include "Networking/ZPMixpanelHelper.h"
#include "Platform/ZPProductPlatformBase.h"
#include "Platform/ZPProductUserManagerBase.h"

using json = nlohmann::json;

namespace {

std::string dumpText(const json& value, int indent) {
    return value.dump(indent, ' ', false, json::error_handler_t::replace);
}

// What a crash line shows of a record: its key and its crash data, never the player's summary.
json crashLine(const json& record) {
    json line = json::object();
    for (const char* member : {"key", "crash"})
        if (record.contains(member))
            line[member] = record[member];
    return ZPMixpanelHelper::withoutPersonalFields(line);
}

}  // namespace

void ZPCrashReportHelper::logCrashReportDataToFile(std::string name, json data) {
    json record = json::object();
    if (ZPProductUserManagerBase* users = ZPProductUserManagerBase::sharedManagerIfInstalled()) {
        if (users->userData.is_object())
            record = users->userData;
        else if (!users->userData.is_null())
            record["userData"] = users->userData;
    }
    const std::string key = "Crash_" + name;
    record["key"] = key;
    record["crash"] = std::move(data);
    // Paths and parser messages may hold bytes that are not UTF-8; the record of one failure
    // must not become a second one.
    record = json::parse(dumpText(record, -1));

    ZPLogMessage("Logging Crash\n" + key + "\n" + dumpText(crashLine(record), 4));
    try {
        ZPSecureDictionary::SaveSecureDictionaryWithKey(kStoreKey, record);
    } catch (const std::exception& error) {
        // Recording one failure must not become a second one (a full disk): the log line stays.
        ZPLogMessage(std::string("ZPCrashReportHelper: could not keep the record: ") + error.what());
    }
}

void ZPCrashReportHelper::sendCrashReportDataFromFile() {
    const json record = ZPSecureDictionary::LoadSecureDictionaryWithKey(kStoreKey);
    if (!record.is_object() || record.empty()) {
        // Nothing to send, or a damaged file that can never be sent: cleared.
        ZPSecureDictionary::DeleteSecureDictionaryWithKey(kStoreKey);
        return;
    }
    const auto key = record.find("key");
    const std::string eventName = key != record.end() && key->is_string() ? key->get<std::string>() : "Crash_Unknown";
    // The record stays until the analytics service has taken it (analytics off or a failed
    // post keeps it for the next launch); a record written meanwhile is not the one sent.
    ZPMixpanelHelper::trackEvent(eventName, record, [record] {
        if (ZPSecureDictionary::LoadSecureDictionaryWithKey(kStoreKey) == record)
            ZPSecureDictionary::DeleteSecureDictionaryWithKey(kStoreKey);
    });
    if (ZPProductPlatformBase* platform = ZPProductPlatformBase::sharedManagerIfInstalled())
        platform->logCrashlytics(dumpText(crashLine(record), -1));
}

namespace crash_report_helper_detail {
// Foundation (the YAML reader) records its failures through this hook.
class CrashRecord : public ZPCrashRecordHook {
public:
    void logCrashReportData(const std::string& name, nlohmann::json data) override
    {
        ZPCrashReportHelper::logCrashReportDataToFile(name, std::move(data));
    }
};

const bool kCrashRecordRegistered = [] {
    ZPCrashRecordHook::registerHook(std::make_shared<CrashRecord>());
    return true;
}();
} // namespace crash_report_helper_detail
