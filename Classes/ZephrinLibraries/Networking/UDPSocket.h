#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Networking/BaseSocket.h"

// An IPv4 datagram socket with its own receive thread, which hands every datagram to the
// handlers. In connected mode it talks to one peer only (the kernel drops anyone else's
// datagrams). The destructor shuts the socket down, closes it and joins the thread.
class UDPSocket : public BaseSocket {
public:
    using MessageHandler = std::function<void(const std::string& message, const std::string& ip, uint16_t port)>;
    using RawMessageHandler = std::function<void(const char* data, int count, const std::string& ip, uint16_t port)>;
    // Called on the receive thread each time a wait for datagrams ends, before the datagrams
    // waiting by then are handed over: one call for a burst (a reading of the arrival time
    // taken there is shared by the burst).
    using WakeHandler = std::function<void()>;

    // The handlers are in place before the receive thread starts, so no datagram can meet
    // them half installed. A thread that cannot start throws std::system_error.
    explicit UDPSocket(bool connectedMode, ErrorCallback onError = {}, int existingDescriptor = -1,
                       RawMessageHandler rawHandler = {}, MessageHandler textHandler = {});
    ~UDPSocket() override;

    // Resolves the host (IPv4 only) and connects; false after any failure, which the error
    // callback hears ("Invalid address." followed by the resolver's text, or "Connection
    // failed to the host.").
    bool Connect(const std::string& host, uint16_t port, ErrorCallback onError = {});
    // address in network byte order.
    bool Connect(uint32_t address, uint16_t port, ErrorCallback onError = {});

    // One datagram to the connected peer: the system's result; -1 without a system call once
    // closed. A failure is also written to standard error after "send".
    long Send(const void* data, std::size_t count);

    // Safe from any thread, the receive thread's handlers included: the thread ends at its
    // next turn and is joined (unless Close runs on it).
    void Close() override;
    // Waits for the receive thread to end (after Close); on the receive thread itself it
    // returns at once.
    void waitForReceiveThread();

    // Handlers may also be replaced while the thread runs.
    void setMessageHandler(MessageHandler handler);
    void setRawMessageHandler(RawMessageHandler handler);
    void setWakeHandler(WakeHandler handler);

    // The two receive loops; they run on the receive thread only.
    static void Receive(UDPSocket* socket);
    static void ReceiveFrom(UDPSocket* socket);

private:
    struct Handlers {
        MessageHandler messageHandler;
        RawMessageHandler rawMessageHandler;
        WakeHandler wakeHandler;
    };
    static void receiveLoop(UDPSocket* socket, bool fromAnySender);
    void deliver(const char* data, int count, const sockaddr_in& sender);
    void wake();

    std::mutex handlersMutex;  // guards handlers, remoteAddress and connectAttempted
    std::shared_ptr<const Handlers> handlers;
    // In connected mode the loop starts receiving once Connect ran (nothing can arrive before).
    std::condition_variable connectCondition;
    bool connectAttempted = false;
    std::shared_ptr<std::atomic<bool>> stopFlag = std::make_shared<std::atomic<bool>>(false);
    std::thread receiveThread;
};
