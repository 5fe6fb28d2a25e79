/*
 * Makes random identifiers and secrets as hexadecimal text, and keeps one identifier for the
 * device. uuidString and secretString fill a byte array from OpenSSL and encode it. getDeviceID
 * looks in the deep store, then in memory, and only then creates an identifier; one mutex guards
 * this and the erasing.
 */
#include "Networking/ZPUniqueID.h"

#include <array>
#include <mutex>
#include <stdexcept>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "Foundation/ZPMessages.h"
#include "Platform/ZPPlatform.h"

namespace {

const std::string kDeviceIDKey = "ZPUniqueIDDeviceID";

std::mutex deviceIDMutex;
// Holds the identifier only when the deep store refused it, so it still stays stable.
std::string unstoredDeviceID;

}  // namespace

namespace unique_id_detail {

template <std::size_t N>
void fillRandom(std::array<unsigned char, N>& bytes)
{
    // RAND_bytes returns 1 on success; throwing on anything else keeps the unfilled array from
    // being encoded as an identifier.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        ZPLogMessage("ZPUniqueID: the random source failed");
        throw std::runtime_error("ZPUniqueID: the random source failed");
    }
}

template <std::size_t N>
std::string upperHex(const std::array<unsigned char, N>& bytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (unsigned char byte : bytes) {
        text.push_back(kHex[byte >> 4]);
        text.push_back(kHex[byte & 0x0F]);
    }
    return text;
}

}  // namespace unique_id_detail

std::string ZPUniqueID::uuidString()
{
    std::array<unsigned char, 16> bytes{};
    unique_id_detail::fillRandom(bytes);
    // The fixed bits replace random ones: 0xAB becomes 0x4B, so the 13th character is "4".
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return unique_id_detail::upperHex(bytes);
}

std::string ZPUniqueID::secretString()
{
    std::array<unsigned char, 32> bytes{};
    unique_id_detail::fillRandom(bytes);
    std::string text = unique_id_detail::upperHex(bytes);
    // Unlike a plain memset, this wipe is not optimised away when the array is about to go out of
    // scope.
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return text;
}

std::string ZPUniqueID::getDeviceID()
{
    // Held from the lookup to the store, so two first calls at once cannot create two different
    // identifiers.
    std::lock_guard<std::mutex> lock(deviceIDMutex);
    std::string stored = ZPPlatform::deepStoreGetValue(kDeviceIDKey);
    if (!stored.empty())
        return stored;
    if (!unstoredDeviceID.empty())
        return unstoredDeviceID;
    std::string created = uuidString();
    if (!ZPPlatform::deepStoreSetKeyValue(kDeviceIDKey, created)) {
        ZPLogMessage("ZPUniqueID: the device ID could not be stored; it lasts for this run only");
        unstoredDeviceID = created;
    }
    return created;
}

bool ZPUniqueID::eraseDeviceID()
{
    std::lock_guard<std::mutex> lock(deviceIDMutex);
    // The copy in memory has to go as well, or getDeviceID would return the old identifier again.
    unstoredDeviceID.clear();
    return ZPPlatform::deepStoreEraseKey(kDeviceIDKey);
}
