/*
 * Checks two kinds of identifier: freshly generated UUID strings, and one device ID that is kept
 * in the deep store under a fixed key. The device tests ask for the ID repeatedly, erase it, and
 * swap in a keychain that refuses writes to see what the process remembers. The stored value and
 * the installed services are shared by the whole process, so each device test erases its ID at the
 * end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Networking/ZPUniqueID.h"
#include "Platform/Host/HostServices.h"
#include "Platform/ZPPlatform.h"

namespace {

const std::string kDeviceIDKey = "ZPUniqueIDDeviceID";

bool isUpperHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

TEST(ZPUniqueID, UuidStringIs32HexDigitsOfARandomUuidAndNeverRepeats)
{
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        const std::string id = ZPUniqueID::uuidString();
        ASSERT_EQ(id.size(), 32u) << id;
        for (char c : id)
            ASSERT_TRUE(isUpperHex(c)) << id;
        // Version 4 and the standard variant, as a platform UUID has.
        EXPECT_EQ(id[12], '4') << id;
        // Without dashes the third and fourth UUID groups start at indexes 12 and 16. The
        // variant's top bits are binary 10, which leaves 8, 9, A or B as the digit.
        EXPECT_NE(std::string("89AB").find(id[16]), std::string::npos) << id;
        seen.insert(id);
    }
    // A set drops duplicates, so one repeated ID would leave 1999 entries or fewer.
    EXPECT_EQ(seen.size(), 2000u);
}

TEST(ZPUniqueID, DeviceIDIsStoredAndStableUntilErased)
{
    // Clears an ID left by other code in the process, so the next call has to create one.
    ASSERT_TRUE(ZPUniqueID::eraseDeviceID());
    const std::string first = ZPUniqueID::getDeviceID();
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(ZPUniqueID::getDeviceID(), first);
    EXPECT_EQ(ZPPlatform::deepStoreGetValue(kDeviceIDKey), first);

    EXPECT_TRUE(ZPUniqueID::eraseDeviceID());
    EXPECT_EQ(ZPPlatform::deepStoreGetValue(kDeviceIDKey), "");
    const std::string second = ZPUniqueID::getDeviceID();
    EXPECT_NE(second, first);
    EXPECT_EQ(ZPUniqueID::getDeviceID(), second);

    // An identifier kept by an earlier run is the one used.
    ASSERT_TRUE(ZPPlatform::deepStoreSetKeyValue(kDeviceIDKey, "FROMANEARLIERRUN"));
    // The stored text wins over the ID returned just before, and it comes back unchanged though it
    // is not 32 hex digits.
    EXPECT_EQ(ZPUniqueID::getDeviceID(), "FROMANEARLIERRUN");
    EXPECT_TRUE(ZPUniqueID::eraseDeviceID());
}

// A keychain that keeps nothing, as when the device refuses the write.
class RefusingKeychain : public zhost::IKeychain {
public:
    std::optional<std::string> get(const std::string&) override { return std::nullopt; }
    bool set(const std::string&, const std::string&) override
    {
        ++writes;
        return false;
    }
    bool erase(const std::string&) override { return true; }
    int writes = 0;
};

TEST(ZPUniqueID, DeviceIDStaysStableForTheRunWhenTheDeepStoreRefusesIt)
{
    const std::shared_ptr<zhost::IKeychain> original = zhost::services().keychain;
    const auto refusing = std::make_shared<RefusingKeychain>();
    zhost::Services replacement;
    replacement.keychain = refusing;
    zhost::installForTest(std::move(replacement));

    testing::internal::CaptureStdout();
    const std::string first = ZPUniqueID::getDeviceID();
    const std::string again = ZPUniqueID::getDeviceID();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(again, first);
    // The second call answers from memory and does not try the refused write again.
    EXPECT_EQ(refusing->writes, 1);

    // Nothing was stored, so only the remembered ID can be dropped here; otherwise the next call
    // would return the first one again.
    ZPUniqueID::eraseDeviceID();
    testing::internal::CaptureStdout();
    EXPECT_NE(ZPUniqueID::getDeviceID(), first);
    testing::internal::GetCapturedStdout();
    // Forgets the ID made under the refusing keychain before the original one comes back.
    ZPUniqueID::eraseDeviceID();

    zhost::Services restore;
    restore.keychain = original;
    zhost::installForTest(std::move(restore));
}

}  // namespace
