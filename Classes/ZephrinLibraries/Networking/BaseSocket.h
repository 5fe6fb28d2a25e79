#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

// An IPv4 socket descriptor and its closing. Errors go to a callback with errno and a text.
class BaseSocket {
public:
    using ErrorCallback = std::function<void(int errorNumber, const std::string& text)>;

    // Takes existingDescriptor when it is 0 or more; otherwise opens a new IPv4 socket of the
    // given type and reports a failure as "Socket creating error.".
    BaseSocket(ErrorCallback onError, int socketType, int existingDescriptor);
    // Closes the descriptor, so a socket never outlives its owner open.
    virtual ~BaseSocket();

    BaseSocket(const BaseSocket&) = delete;
    BaseSocket& operator=(const BaseSocket&) = delete;

    // Once only: marks the socket closed and closes the descriptor.
    virtual void Close();

    bool isClosed() const { return closed.load(); }
    int getDescriptor() const { return descriptor; }

    static void ignoreError(int errorNumber, const std::string& text);

protected:
    // Closes the descriptor once; the caller holds ioMutex.
    void closeDescriptorLocked();

    uint16_t bufferSize = 65535;
    sockaddr_in remoteAddress{};
    std::atomic<bool> closed{false};
    int descriptor = 0;
    bool descriptorReleased = false;
    // Sends and closing take turns, so a send never reaches a descriptor number already reused.
    std::mutex ioMutex;
};
