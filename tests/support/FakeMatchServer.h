#pragma once

// A stand-in for the range's match server: a UDP socket on 127.0.0.1 at a port the system
// picks, which records every datagram it receives (bytes and sender) and sends datagrams that
// a test crafts byte by byte, to the latest sender or to an address it names.

#include <netinet/in.h>

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zptest {

// A datagram written at explicit offsets, little-endian (independent of the game's structures).
class PacketBytes {
public:
    explicit PacketBytes(std::size_t size) : bytes(size, 0) {}
    template <typename T>
    PacketBytes& put(std::size_t offset, T value)
    {
        std::memcpy(bytes.data() + offset, &value, sizeof value);
        return *this;
    }
    PacketBytes& text(std::size_t offset, const std::string& value)
    {
        std::memcpy(bytes.data() + offset, value.data(), value.size());
        return *this;
    }
    // The length and type fields at offsets 0 and 2.
    PacketBytes& header(uint16_t length, uint16_t type) { return put<uint16_t>(0, length).put<uint16_t>(2, type); }

    std::vector<unsigned char> bytes;
};

template <typename T>
T valueAt(const std::vector<unsigned char>& bytes, std::size_t offset)
{
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// The text of a field: up to its first NUL or its end.
std::string textAt(const std::vector<unsigned char>& bytes, std::size_t offset, std::size_t size);

class FakeMatchServer {
public:
    struct Datagram {
        std::vector<unsigned char> bytes;
        sockaddr_in sender{};
    };

    FakeMatchServer();
    ~FakeMatchServer();
    FakeMatchServer(const FakeMatchServer&) = delete;
    FakeMatchServer& operator=(const FakeMatchServer&) = delete;

    uint16_t port() const { return port_; }
    // Waits (real time, up to seconds) until at least count datagrams arrived.
    bool waitForDatagrams(std::size_t count, double seconds = 5.0);
    std::vector<Datagram> datagrams() const;
    // To the sender of the latest datagram (false when none arrived yet).
    bool sendToClient(const std::vector<unsigned char>& bytes);
    void sendTo(const sockaddr_in& address, const std::vector<unsigned char>& bytes);

private:
    void receive();

    int descriptor_ = -1;
    uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Datagram> datagrams_;
    std::thread thread_;
};

// Polls the condition every millisecond (real time) until it holds or seconds passed.
bool eventually(const std::function<bool()>& condition, double seconds = 5.0);

}  // namespace zptest
