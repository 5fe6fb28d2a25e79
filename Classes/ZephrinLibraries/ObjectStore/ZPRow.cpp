#include "ObjectStore/ZPRow.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>

#include "Foundation/MD5.h"
#include "Foundation/ZPMessages.h"
#include "ObjectStore/ZPObjectStoreText.h"
#include "ObjectStore/ZPZephrinObjectConfig.h"
#include "Platform/ZPProductConfigManagerBase.h"

bool ZPRow::ActivateAllItems = false;

namespace {

const std::string kEmpty;
constexpr int kUnknownIndex = -1;
std::atomic<int> cachedTargetIndex{kUnknownIndex};

// Read from the configuration hook once per process. Without a hook (out-of-order start-up)
// the hook's own report is raised, the index is 0 and it is asked again next time.
int productTargetIndex()
{
    int index = cachedTargetIndex.load(std::memory_order_acquire);
    if (index != kUnknownIndex)
        return index;
    ZPProductConfigManagerBase* hook = ZPProductConfigManagerBase::sharedManagerIfInstalled();
    if (!hook) {
        try {
            hook = ZPProductConfigManagerBase::sharedManager();
        } catch (const std::exception&) {
            return 0;
        }
        if (!hook)
            return 0;
    }
    index = hook->getProductTargetIndex();
    // Keep the value out of the "unknown" marker; only the low 5 bits matter anyway.
    index &= 31;
    cachedTargetIndex.store(index, std::memory_order_release);
    return index;
}

// Server numbers arrive as "3" or "3.000000"; anything unreadable has no bits set.
long long targetBits(const std::string& text)
{
    double value = 0;
    if (!ZPObjectStoreText::parseNumber(text, value) || !std::isfinite(value) || value < 0 || value >= 9.2e18)
        return 0;
    return static_cast<long long>(value);
}

}  // namespace

ZPRow::ZPRow(std::string type, std::unordered_map<std::string, std::string> data, bool exists)
    : type(std::move(type)), data(std::move(data)), exists(exists)
{
}

const std::string& ZPRow::operator[](const std::string& column) const
{
    auto it = data.find(column);
    return it == data.end() ? kEmpty : it->second;
}

std::string& ZPRow::operator[](const std::string& column)
{
    return data[column];
}

bool ZPRow::has(const std::string& column) const
{
    return data.find(column) != data.end();
}

std::string ZPRow::primaryKey() const
{
    const ZPObjectTableSchema* table = ZPZephrinObjectConfig::getTable(type);
    if (table) {
        auto it = data.find(table->primaryKey);
        if (it != data.end())
            return it->second;
    }
    ZPAlertMessage("Missing primary key from ZPRow queired for primary key: " + type);
    return std::string();
}

bool ZPRow::isUsable() const
{
    if (ActivateAllItems)
        return true;
    if ((*this)["isActive"] != "1")
        return false;
    const long long bit = 1LL << (productTargetIndex() & 31);
    return (targetBits((*this)["productTarget"]) & bit) != 0;
}

bool ZPRow::isSocailFree() const
{
    if ((*this)["category"] == "Discord")
        return true;
    const std::vector<std::string>& keys = ZPZephrinObjectConfig::getSocialFreeKeys();
    if (keys.empty())
        return false;
    const std::string key = primaryKey();
    return !key.empty() && std::find(keys.begin(), keys.end(), key) != keys.end();
}

std::string ZPRow::signedColumnsSignature(std::string* missing) const
{
    const ZPObjectTableSchema* table = ZPZephrinObjectConfig::getTable(type);
    if (!table || !table->isSigned)
        return std::string();
    std::string signedText;
    for (const std::string& column : table->signedColumns) {
        auto it = data.find(column);
        if (it == data.end()) {
            if (missing)
                *missing = column;
            return std::string();
        }
        signedText += column;
        signedText += '=';
        signedText += it->second;
        signedText += '\n';
    }
    signedText += ZPZephrinObjectConfig::getSignatureSuffix();
    return MD5(signedText).hexdigest();
}

bool ZPRow::isColored() const
{
    auto report = [this](const std::string& why) {
        const std::string text = "Data signature test failed for " + type + " row " + (*this)["key"] + ": " + why;
        ZPLogMessage(text);
        ZPAlertMessage(text);
        return false;
    };
    const ZPObjectTableSchema* table = ZPZephrinObjectConfig::getTable(type);
    // The store's "no row" answer has no table, so nothing vouches for it.
    if (!table)
        return report("no signature");
    // Only tables configured as signed carry a signature to test.
    if (!table->isSigned)
        return true;
    const std::string& signature = (*this)["signature"];
    if (signature.empty() || signature == "NULL")
        return report("no signature");
    std::string missing;
    const std::string expected = signedColumnsSignature(&missing);
    if (expected.empty())
        return report("missing column " + missing);
    if (expected != signature)
        return report("signature does not match");
    return true;
}

void ZPRow::resetProductTargetIndexForTesting()
{
    cachedTargetIndex.store(kUnknownIndex, std::memory_order_release);
}
