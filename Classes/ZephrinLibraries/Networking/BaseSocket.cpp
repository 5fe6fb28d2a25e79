/*
 * Owns one socket descriptor, opened here or handed in, and sees that it is closed once, with
 * ioMutex guarding the closing.
 */
#include "Networking/BaseSocket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

BaseSocket::BaseSocket(ErrorCallback onError, int socketType, int existingDescriptor)
{
    if (existingDescriptor >= 0) {
        descriptor = existingDescriptor;
        return;
    }
    descriptor = ::socket(AF_INET, socketType | SOCK_CLOEXEC, 0);
    if (descriptor < 0 && onError)
        onError(errno, "Socket creating error.");
}

BaseSocket::~BaseSocket()
{
    std::lock_guard<std::mutex> lock(ioMutex);
    closed = true;
    closeDescriptorLocked();
}

void BaseSocket::Close()
{
    std::lock_guard<std::mutex> lock(ioMutex);
    if (closed.exchange(true))
        return;
    closeDescriptorLocked();
}

void BaseSocket::closeDescriptorLocked()
{
    // Kept apart from closed, because UDPSocket::Close sets closed first and releases the
    // descriptor only after its receive thread has ended.
    if (descriptorReleased)
        return;
    descriptorReleased = true;
    if (descriptor >= 0)
        ::close(descriptor);
}

void BaseSocket::ignoreError(int, const std::string&) {}
