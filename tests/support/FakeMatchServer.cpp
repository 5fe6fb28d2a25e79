/*
 * Receives UDP datagrams on a background thread and passes them to the test through a list guarded
 * by a mutex. The constructor binds the socket before it starts the thread, and the destructor
 * wakes and joins that thread. Waiting and replying both work from the list, so sendToClient needs
 * a datagram to have arrived first.
 */
#include "FakeMatchServer.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace zptest {

// Nothing checks the range: offset + size must lie within bytes.
std::string textAt(const std::vector<unsigned char>& bytes, std::size_t offset, std::size_t size)
{
    const char* field = reinterpret_cast<const char*>(bytes.data() + offset);
    return std::string(field, ::strnlen(field, size));
}

FakeMatchServer::FakeMatchServer()
{
    descriptor_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (descriptor_ < 0)
        throw std::runtime_error("fake match server: no socket");
    // The port stays 0, so the system picks a free one, which getsockname reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(descriptor_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("fake match server: cannot bind 127.0.0.1");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread(&FakeMatchServer::receive, this);
}

FakeMatchServer::~FakeMatchServer()
{
    // Wakes the waiting receive; the loop ends on its failure.
    ::shutdown(descriptor_, SHUT_RDWR);
    // Join before closing, since the thread uses the descriptor until it returns.
    thread_.join();
    ::close(descriptor_);
}

void FakeMatchServer::receive()
{
    // Larger than the biggest UDP payload, so no datagram is cut short.
    std::vector<unsigned char> buffer(65536);
    for (;;) {
        // A zeroed sender each round lets the check below tell shutdown from an empty datagram,
        // which has a sender family and is recorded.
        Datagram datagram;
        socklen_t length = sizeof datagram.sender;
        const long received = ::recvfrom(descriptor_, buffer.data(), buffer.size(), 0,
                                         reinterpret_cast<sockaddr*>(&datagram.sender), &length);
        // After shutdown the receive gives 0 bytes from no one (family 0).
        if (received < 0 || (received == 0 && datagram.sender.sin_family == 0))
            return;
        datagram.bytes.assign(buffer.begin(), buffer.begin() + received);
        std::lock_guard<std::mutex> lock(mutex_);
        datagrams_.push_back(std::move(datagram));
        arrived_.notify_all();
    }
}

bool FakeMatchServer::waitForDatagrams(std::size_t count, double seconds)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Counts from construction, not from this call: with two already recorded, waiting for 2
    // returns at once.
    return arrived_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return datagrams_.size() >= count; });
}

std::vector<FakeMatchServer::Datagram> FakeMatchServer::datagrams() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return datagrams_;
}

bool FakeMatchServer::sendToClient(const std::vector<unsigned char>& bytes)
{
    sockaddr_in address{};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (datagrams_.empty())
            return false;
        address = datagrams_.back().sender;
    }
    sendTo(address, bytes);
    return true;
}

void FakeMatchServer::sendTo(const sockaddr_in& address, const std::vector<unsigned char>& bytes)
{
    (void)::sendto(descriptor_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&address),
                   sizeof address);
}

// The condition is tested before the deadline, so it runs at least once even when seconds is 0.
bool eventually(const std::function<bool()>& condition, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace zptest
