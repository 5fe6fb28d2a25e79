/*
 * Runs a small TLS server on its own thread that upgrades a client to WebSocket, sends scripted
 * bytes without checking them, and records the frames that come back. The test thread sets the
 * script and reads the results through a mutex, and each connection works on a copy taken when it
 * starts. The frame builders and the frame parser are independent of the server's state, so a
 * script can hold frames that break the protocol. Connections are served one after another, and
 * the results describe the latest one until the next begins.
 */
#include "HostileWebSocketServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "TestHttpsServer.h"

namespace zptest {

namespace hostile_websocket_detail {

// The upgrade answer's key: base64(SHA-1(key + the protocol's GUID)), made with OpenSSL so
// the client's own hashing is not checked against itself.
std::string acceptKeyFor(const std::string& key)
{
    const std::string input = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    EVP_Digest(input.data(), input.size(), digest, &digestLength, EVP_sha1(), nullptr);
    unsigned char encoded[64];
    // SHA-1 gives 20 bytes, which encode to 28 characters plus the terminating zero
    // EVP_EncodeBlock writes, so 64 is ample.
    const int length = EVP_EncodeBlock(encoded, digest, static_cast<int>(digestLength));
    return std::string(reinterpret_cast<char*>(encoded), static_cast<std::size_t>(length));
}

// Header names are matched without regard to case by searching a lower-cased copy, so `name` must
// be passed in lower case. The value is cut from the original text, because a base64 key is
// case-sensitive; lowering byte by byte keeps the offsets equal in both. A missing header gives
// "".
std::string headerValue(const std::string& head, const std::string& name)
{
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::size_t at = lower.find("\r\n" + name + ":");
    if (at == std::string::npos)
        return "";
    // Skips the line break and the colon (3 characters) as well as the name.
    std::size_t start = at + 3 + name.size();
    const std::size_t end = head.find("\r\n", start);
    while (start < end && head[start] == ' ')
        ++start;
    return head.substr(start, end - start);
}

// Client frames are whole in `in` from `at`; returns false when more bytes are needed.
bool takeClientFrame(const std::string& in, std::size_t& at, HostileWebSocketServer::ClientFrame& out)
{
    // `at` moves only when a frame is complete, so after a false the caller can append more bytes
    // and try again from the same place.
    if (in.size() - at < 2)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(in.data() + at);
    std::size_t header = 2;
    // The low seven bits are the length itself up to 125; 126 and 127 announce a 2-byte or 8-byte
    // big-endian length. For example FE 01 00 means masked with 256 payload bytes, which makes the
    // header 2 + 2 + 4 = 8 bytes.
    std::uint64_t length = p[1] & 0x7f;
    if (length == 126) {
        header = 4;
        if (in.size() - at < header)
            return false;
        length = (std::uint64_t(p[2]) << 8) | p[3];
    } else if (length == 127) {
        header = 10;
        if (in.size() - at < header)
            return false;
        length = 0;
        for (int i = 0; i < 8; ++i)
            length = (length << 8) | p[2 + i];
    }
    const bool masked = (p[1] & 0x80) != 0;
    const std::size_t maskAt = header;
    if (masked)
        header += 4;
    // Compared by subtraction, since header + length could wrap around for a huge 64-bit length
    // and pass as small.
    if (in.size() - at < header || in.size() - at - header < length)
        return false;
    out.opcode = p[0] & 0x0f;
    out.fin = (p[0] & 0x80) != 0;
    out.masked = masked;
    out.payload = in.substr(at + header, static_cast<std::size_t>(length));
    if (masked)
        for (std::size_t i = 0; i < out.payload.size(); ++i)
            out.payload[i] = static_cast<char>(out.payload[i] ^ p[maskAt + i % 4]);
    at += header + static_cast<std::size_t>(length);
    return true;
}

}  // namespace hostile_websocket_detail

using namespace hostile_websocket_detail;

// Builds the header from the options and not from the payload, so the two may disagree: length 100
// with payload "hi" announces 100 bytes and carries 2. With default options, opcode 1 and "hi"
// give 81 02 68 69.
std::string HostileWebSocketServer::frame(std::uint8_t opcode, std::string_view payload, FrameOptions options)
{
    std::string out;
    out.push_back(static_cast<char>((options.fin ? 0x80 : 0) | ((options.rsv & 7) << 4) | (opcode & 0x0f)));
    const std::uint64_t length = options.length == ~0ull ? payload.size() : options.length;
    int form = options.lengthBytes;
    // The shortest form that fits: 125 goes in the second byte, 126 to 65535 take two more bytes,
    // and larger lengths take eight.
    if (form < 0)
        form = length < 126 ? 0 : length <= 0xffff ? 2 : 8;
    const char maskBit = options.masked ? static_cast<char>(0x80) : 0;
    if (form == 0) {
        out.push_back(static_cast<char>(maskBit | static_cast<char>(length)));
    } else if (form == 2) {
        out.push_back(static_cast<char>(maskBit | 126));
        out.push_back(static_cast<char>((length >> 8) & 0xff));
        out.push_back(static_cast<char>(length & 0xff));
    } else {
        out.push_back(static_cast<char>(maskBit | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            out.push_back(static_cast<char>((length >> shift) & 0xff));
    }
    const unsigned char key[4] = {0x37, 0xfa, 0x21, 0x3d};
    if (options.masked)
        out.append(reinterpret_cast<const char*>(key), 4);
    for (std::size_t i = 0; i < payload.size(); ++i)
        out.push_back(options.masked ? static_cast<char>(payload[i] ^ key[i % 4]) : payload[i]);
    return out;
}

// The code goes first, high byte first: 1000 becomes 03 E8. The reason isn't limited, so one over
// 123 bytes makes a payload above the 125 that the protocol allows a control frame.
std::string HostileWebSocketServer::closeFrame(std::uint16_t code, std::string_view reason)
{
    std::string payload;
    payload.push_back(static_cast<char>(code >> 8));
    payload.push_back(static_cast<char>(code & 0xff));
    payload.append(reason);
    return frame(8, payload);
}

int HostileWebSocketServer::ClientFrame::closeCode() const
{
    // The opcode isn't checked here. The bytes are made unsigned before shifting, or E8 would
    // sign-extend and spoil the result.
    if (payload.size() < 2)
        return -1;
    return (static_cast<unsigned char>(payload[0]) << 8) | static_cast<unsigned char>(payload[1]);
}

// What the server thread and the test thread share. The folder, listener, port and context are set
// before the thread starts and stay unchanged until it has been joined, so they need no lock;
// `stopping` is atomic, and the fields below the mutex are guarded by it.
struct HostileWebSocketServer::Impl {
    std::string folder;
    int listener = -1;
    int port = 0;
    SSL_CTX* ctx = nullptr;
    std::thread thread;
    std::atomic<bool> stopping{false};

    mutable std::mutex mutex;
    std::string upgradeAnswer;
    std::string script;
    std::string repeat;
    std::size_t repeatCount = 0;
    std::size_t written = 0;
    std::vector<ClientFrame> frames;
    bool hungUp = false;
    int connectionCount = 0;

    // Blocking TLS accept and upgrade, with a deadline; then the frame phase, non-blocking.
    bool upgrade(SSL* ssl, int fd, std::string answer)
    {
        // The five seconds apply to each socket read or write, not to the whole upgrade.
        timeval timeout{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        if (SSL_accept(ssl) <= 0)
            return false;
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            const int n = SSL_read(ssl, buffer, sizeof buffer);
            if (n <= 0 || head.size() > 65536 || stopping)
                return false;
            head.append(buffer, static_cast<std::size_t>(n));
        }
        if (answer.empty())
            answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     "Sec-WebSocket-Accept: {accept}\r\n\r\n";
        const std::size_t at = answer.find("{accept}");
        // Only the first "{accept}" is replaced; an answer without it goes out as given, which
        // lets a test refuse the upgrade or send a wrong key.
        if (at != std::string::npos)
            answer.replace(at, 8, acceptKeyFor(headerValue(head, "sec-websocket-key")));
        return SSL_write(ssl, answer.data(), static_cast<int>(answer.size())) == static_cast<int>(answer.size());
    }

    // Handles one accepted connection from handshake to close, and returns only when the client is
    // gone, the connection fails or the server is stopping.
    void serve(int fd)
    {
        SSL* ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        std::string answer;
        std::string out;
        std::string repeatBytes;
        std::size_t repeatsLeft = 0;
        {
            // Copies the script and resets the results in one locked step, so a setter called
            // later affects only the next connection. The connection is counted before the TLS
            // handshake, so failed handshakes count too.
            std::lock_guard<std::mutex> lock(mutex);
            ++connectionCount;
            written = 0;
            frames.clear();
            hungUp = false;
            answer = upgradeAnswer;
            out = script;
            repeatBytes = repeat;
            repeatsLeft = repeat.empty() ? 0 : repeatCount;
        }
        // A small send buffer, so a client that stops reading soon stops the writes.
        const int sendBuffer = 64 * 1024;
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
        if (upgrade(ssl, fd, answer)) {
            // From here one thread both reads and writes, so neither may block: frames must still
            // be recorded while the client isn't reading the script.
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            // Partial writes let SSL_write return after a single record, so `written` advances in
            // small steps. A write that has to wait is retried with the same bytes, since `outAt`
            // moves only on success.
            SSL_set_mode(ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
            std::string in;
            std::size_t inAt = 0;
            std::size_t outAt = 0;
            bool open = true;
            while (open && !stopping) {
                // The repeat is loaded afresh each time the previous bytes are all sent, so a
                // large total needs only one copy in memory. With an empty script the first repeat
                // starts at once.
                if (outAt == out.size() && repeatsLeft > 0) {
                    out = repeatBytes;
                    outAt = 0;
                    --repeatsLeft;
                }
                // POLLOUT is asked for only with bytes left to send; an idle socket is nearly
                // always writable, and the poll would return at once and spin.
                const bool writing = outAt < out.size();
                pollfd entry{fd, static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0};
                // Bytes OpenSSL has already decrypted don't make the socket readable, so the poll
                // is skipped while some are pending. The 50 ms limit is what lets the loop notice
                // `stopping`.
                if (SSL_pending(ssl) == 0 && poll(&entry, 1, 50) < 0)
                    break;
                char buffer[16384];
                const int n = SSL_read(ssl, buffer, sizeof buffer);
                if (n > 0) {
                    in.append(buffer, static_cast<std::size_t>(n));
                    ClientFrame frame;
                    // One read may hold several frames or only part of one; the unfinished rest
                    // stays in `in` for the next round.
                    while (takeClientFrame(in, inAt, frame)) {
                        std::lock_guard<std::mutex> lock(mutex);
                        frames.push_back(frame);
                    }
                } else {
                    // Wanting to read or write only means nothing can move yet. Anything else,
                    // including an orderly close by the client, ends the connection.
                    const int error = SSL_get_error(ssl, n);
                    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
                        open = false;
                }
                if (open && writing) {
                    const int chunk = static_cast<int>(std::min<std::size_t>(out.size() - outAt, 1 << 16));
                    const int sent = SSL_write(ssl, out.data() + outAt, chunk);
                    if (sent > 0) {
                        outAt += static_cast<std::size_t>(sent);
                        std::lock_guard<std::mutex> lock(mutex);
                        // Counts script and repeat bytes only, without the upgrade answer or the
                        // TLS overhead.
                        written += static_cast<std::size_t>(sent);
                    } else {
                        const int error = SSL_get_error(ssl, sent);
                        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
                            open = false;
                    }
                }
            }
        }
        // The OpenSSL error queue belongs to the thread, and SSL_get_error consults it; leftovers
        // would be blamed on the next connection.
        ERR_clear_error();
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Set on every way out, a failed upgrade included. Once it's true, the frames and the
            // byte count no longer change until another client connects.
            hungUp = true;
        }
        SSL_free(ssl);
        close(fd);
    }

    void run()
    {
        // A client that hangs up mid-write must not end the test with SIGPIPE.
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGPIPE);
        // With the signal blocked on this thread, a write to a closed socket fails with an error
        // that the loop handles.
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        while (!stopping) {
            pollfd entry{listener, POLLIN, 0};
            // Wakes every 50 ms to look at `stopping`. Clients that arrive during a connection
            // wait in the listen backlog.
            if (poll(&entry, 1, 50) <= 0)
                continue;
            const int fd = accept(listener, nullptr, nullptr);
            if (fd >= 0)
                serve(fd);
        }
    }
};

HostileWebSocketServer::HostileWebSocketServer() : impl_(std::make_unique<Impl>())
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zp-hostile-wss-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so `pattern` holds the real folder name
    // afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("HostileWebSocketServer: cannot make a temp folder");
    impl_->folder = pattern;
    TestHttpsServer::makeCertificates(impl_->folder, TestHttpsServer::Certificate::TestCA);

    impl_->ctx = SSL_CTX_new(TLS_server_method());
    if (!impl_->ctx || SSL_CTX_use_certificate_chain_file(impl_->ctx, (impl_->folder + "/server.pem").c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(impl_->ctx, (impl_->folder + "/server.key").c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("HostileWebSocketServer: cannot load the certificates");

    impl_->listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port in `address` is 0, so the system picks a free one, and getsockname then reads it
    // back for url().
    if (impl_->listener < 0 || bind(impl_->listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(impl_->listener, 8) != 0 ||
        getsockname(impl_->listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("HostileWebSocketServer: cannot listen");
    impl_->port = ntohs(address.sin_port);
    Impl* impl = impl_.get();
    // Started last, when everything the thread reads is ready. The raw pointer stays valid because
    // the destructor joins the thread before Impl goes away.
    impl_->thread = std::thread([impl] { impl->run(); });
}

HostileWebSocketServer::~HostileWebSocketServer()
{
    // The thread uses the listener and the context, so it must be joined before either is
    // released. A client stuck in the upgrade can delay the join until its socket timeouts expire.
    impl_->stopping = true;
    if (impl_->thread.joinable())
        impl_->thread.join();
    close(impl_->listener);
    SSL_CTX_free(impl_->ctx);
    std::error_code ignored;
    std::filesystem::remove_all(impl_->folder, ignored);
}

std::string HostileWebSocketServer::url(const std::string& path) const
{
    return "wss://127.0.0.1:" + std::to_string(impl_->port) + path;
}

std::string HostileWebSocketServer::caFile() const
{
    // The file is removed with the folder in the destructor, so the path is good only while the
    // server lives.
    return impl_->folder + "/ca.pem";
}

void HostileWebSocketServer::setScript(std::string bytes, std::string repeat, std::size_t repeatCount)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->script = std::move(bytes);
    impl_->repeat = std::move(repeat);
    impl_->repeatCount = repeatCount;
}

void HostileWebSocketServer::setUpgradeAnswer(std::string head)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->upgradeAnswer = std::move(head);
}

std::size_t HostileWebSocketServer::bytesWritten() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->written;
}

std::vector<HostileWebSocketServer::ClientFrame> HostileWebSocketServer::clientFrames() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->frames;
}

bool HostileWebSocketServer::clientHungUp() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->hungUp;
}

int HostileWebSocketServer::connections() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->connectionCount;
}

}  // namespace zptest
