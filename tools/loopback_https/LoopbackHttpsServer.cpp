#include "LoopbackHttpsServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <list>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>


// POSIX leaves this declaration to the program; it hands the spawned openssl the same environment.
extern char** environ;

namespace zploopback {

namespace loopback_https_detail {

// Works on its own copy. The cast to unsigned char matters because tolower is undefined for
// negative char values, which bytes above 127 can be.
std::string lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Header names and values without surrounding blanks or the line's "\r".
std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    // Blank text ends here: substr with npos as its start would throw.
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Runs the openssl command line; its output goes to a log file shown on failure.
void runOpenssl(const std::string& folder, std::vector<std::string> args) {
    // By convention argv[0] is the program's name, so args[1] is the openssl subcommand that the
    // failure message quotes.
    args.insert(args.begin(), "openssl");
    // These pointers reach into the strings of args, so args must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    const std::string logPath = folder + "/openssl.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The actions run in the order they were added: stdout is already the log here, so stderr
    // joins it. Added earlier, it would copy the parent's stdout instead.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // With an empty input openssl cannot sit waiting for an answer typed at a terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    // Looks openssl up in PATH and returns the error number directly instead of setting errno.
    const int spawned = posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("LoopbackHttpsServer: cannot run openssl");
    int status = 0;
    // A signal may interrupt the wait; leaving then would read a status that was never filled in.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal counts as failed too, since it has no exit status to trust.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::ifstream log(logPath);
        std::stringstream text;
        text << log.rdbuf();
        throw std::runtime_error("LoopbackHttpsServer: openssl " + args[1] + " failed: " + text.str());
    }
}

const char* kOpensslConfig = R"([req]
distinguished_name = dn
prompt = no
[dn]
CN = placeholder
[v3_ca]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[v3_server]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1,DNS:localhost
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid,issuer
[v3_wronghost]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = DNS:wrong.example
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid,issuer
)";

// Makes a self-signed P-256 certificate NAME.pem and its unencrypted key NAME.key, valid for two
// days. openssl.cnf must already be in the folder.
void makeCA(const std::string& folder, const std::string& name, const std::string& commonName) {
    runOpenssl(folder, {"req", "-x509", "-config", folder + "/openssl.cnf", "-extensions", "v3_ca", "-newkey", "ec",
                        "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", folder + "/" + name + ".key",
                        "-out", folder + "/" + name + ".pem", "-days", "2", "-subj", "/CN=" + commonName});
}

// Needs the CA's .pem and .key from makeCA. The first call makes the key and a signing request,
// the second signs it. The extensions are named at the signing step because openssl x509 does not
// take them from the request by default.
void makeServerCertificate(const std::string& folder, const std::string& caName, const std::string& extensions) {
    runOpenssl(folder, {"req", "-new", "-config", folder + "/openssl.cnf", "-newkey", "ec", "-pkeyopt",
                        "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", folder + "/server.key", "-out",
                        folder + "/server.csr", "-subj", "/CN=127.0.0.1"});
    runOpenssl(folder, {"x509", "-req", "-in", folder + "/server.csr", "-CA", folder + "/" + caName + ".pem", "-CAkey",
                        folder + "/" + caName + ".key", "-CAcreateserial", "-out", folder + "/server.pem", "-days",
                        "2", "-extfile", folder + "/openssl.cnf", "-extensions", extensions});
}

// Writing to a socket whose peer has gone raises SIGPIPE, which by default ends the process.
// Blocked, the write just fails with an error. The mask belongs to a thread, so the accept thread
// and the connection threads each call this.
void blockSigpipeOnThisThread() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

using Clock = std::chrono::steady_clock;

// Peers waiting for a place while maxConnections are served (the kernel may take fewer).
constexpr int kListenBacklog = 1024;

// A status without a case still gets a valid status line, such as "418 Status"; clients go by the
// number.
const char* reasonPhrase(int status) {
    switch (status) {
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// The upgrade's answer to a client key.
std::string webSocketAccept(const std::string& key) {
    const std::string text = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    // Base64 turns each 3 bytes into 4 characters: for the 20-byte digest that is 4 * ((20 + 2) /
    // 3) = 28, plus one for the terminating zero that EVP_EncodeBlock writes but leaves out of its
    // result.
    unsigned char encoded[4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1];
    const int length = EVP_EncodeBlock(encoded, digest, SHA_DIGEST_LENGTH);
    return std::string(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(length));
}

// Looks for one entry of a comma-separated header value, ignoring case: "keep-alive, Upgrade" has
// "upgrade". The token itself must be passed in lower case, since just the list's side is lowered.
bool hasToken(const std::string& list, const std::string& token) {
    std::size_t start = 0;
    // Takes in start == size, so an empty list is looked at once as one empty entry. After the
    // last entry start is size + 1, which ends the loop.
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        if (lower(trim(list.substr(start, end - start))) == token)
            return true;
        start = end + 1;
    }
    return false;
}

// The close codes a peer may put in a close frame (RFC 6455 7.4).
bool sendableCloseCode(unsigned code) {
    // Leaves out 1004 to 1006 and everything below 1000, so 1005 is refused while 1000 and 4000
    // pass.
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
}

}  // namespace loopback_https_detail

using namespace loopback_https_detail;

// Splits a urlencoded body into fields: "a=1+2&b=%41&c" gives a = "1 2", b = "A" and c = "". Empty
// pairs are skipped, and when a name comes twice the later value wins.
std::map<std::string, std::string> LoopbackHttpsServer::parseForm(const std::string& body) {
    auto decode = [](const std::string& text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '+') {
                out += ' ';
            } else if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                       std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
                // Both digits were checked just above, so stoi cannot throw here. A "%" without
                // two hex digits after it takes the last branch and stays as it is.
                out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                // Together with the loop's own step this passes all three characters of "%41".
                i += 2;
            } else {
                out += text[i];
            }
        }
        return out;
    };
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string pair = body.substr(start, end - start);
        if (!pair.empty()) {
            // The pair is cut before it is decoded, so an escaped "=" or "&" stays part of its
            // name or value. Without "=", substr up to npos takes the whole pair as the name.
            const std::size_t equals = pair.find('=');
            fields[decode(pair.substr(0, equals))] = equals == std::string::npos ? "" : decode(pair.substr(equals + 1));
        }
        start = end + 1;
    }
    return fields;
}

// Finds a header whatever case the caller writes, because readRequest stores the names in lower
// case. A missing header and an empty one both give "".
std::string LoopbackHttpsServer::Request::header(const std::string& name) const {
    auto it = headers.find(lower(name));
    return it == headers.end() ? "" : it->second;
}

// The state shared by the public calls, the accept thread and the connection threads. The settings
// are filled in before the accept thread starts and are then read without a lock. The routes,
// requests, connections, sessions and counters are touched under mutex.
struct LoopbackHttpsServer::Impl {
    // kind decides which of the other fields count. Giving a path a new kind leaves the old kind's
    // fields in place, where they are ignored.
    struct Route {
        enum class Kind { Reply, Handler, File, NeverAnswer, WebSocket } kind = Kind::Reply;
        Reply reply;
        Handler handler;
        WebSocketSessionHandler webSocketHandler;
        std::string filePath;
        FileOptions fileOptions;
        // Requests that have reached this route; a File route compares it with failFirst. It goes
        // back to 0 when serveFile sets the route again.
        int served = 0;
    };
    // done is set as the thread's last act, so the accept loop can join a finished thread without
    // waiting on a live one.
    struct Connection {
        std::thread thread;
        std::atomic<bool> done{false};
    };
    // An open WebSocket connection as other threads reach it: what they queued for it and
    // how they asked it to end. Its thread writes; the pipe wakes it.
    struct Session {
        // Guards outbox, closeStatus and drop. It is taken after the server's mutex has been
        // released, so the two are not held together and cannot deadlock.
        std::mutex mutex;
        std::deque<WebSocketMessage> outbox;
        // 0 means that no close was asked for.
        unsigned closeStatus = 0;
        bool drop = false;
        int wake[2] = {-1, -1};
        // The pipe closes with the last shared_ptr. A thread that still holds the session after
        // its connection ended therefore never writes into a descriptor number that has been given
        // to something else.
        ~Session() {
            for (int end : wake)
                if (end >= 0)
                    close(end);
        }
        void poke() {
            const char byte = 1;
            // The result may be ignored: the pipe is non-blocking, and if it is full a wake-up is
            // already waiting in it.
            [[maybe_unused]] const ssize_t written = write(wake[1], &byte, 1);
        }
    };
    std::map<int, std::shared_ptr<Session>> sessions;  // under mutex
    int nextSessionID = 1;

    std::string folder;
    // True for the temporary folder the constructor makes, which the destructor then deletes; a
    // folder given by the caller is kept.
    bool ownsFolder = true;
    std::size_t maxRequestBytes = 64u << 20;
    bool recordRequests = true;
    // This and the next two limits are off at 0.
    int headTimeoutMs = 0;
    int maxConnections = 0;
    int maxWebSocketSessions = 0;
    bool keepAlive = false;
    SSL_CTX* ctx = nullptr;
    int listenFd = -1;
    int port = 0;
    // The accept loop polls the read end; a byte written to the other end interrupts its wait when
    // a place is freed or the server stops.
    int wakePipe[2] = {-1, -1};

    // Atomic because the polling loops read these flags without taking the mutex.
    std::atomic<bool> stopping{false};
    std::atomic<bool> silent{false};
    std::thread acceptThread;

    mutable std::mutex mutex;
    std::condition_variable stopSignal;
    std::map<std::string, Route> routes;
    std::vector<Request> requests;
    // A list, because each thread keeps a reference to its own element, and neither adding nor
    // splicing elements moves them.
    std::list<Connection> connections;
    // Connections accepted while silent was set: never read or answered, closed in stop(). They
    // stay counted in current.
    std::vector<int> silentFds;
    int current = 0;
    int maxCurrent = 0;
    int webSockets = 0;  // of current, the upgraded ones counted apart (maxWebSocketSessions)
    int serving = 0;     // requests read and not yet answered
    int maxServing = 0;
    int refusedUpgrades = 0;
    int resumed = 0;
    int accepted = 0;

    // Whether the connections served count maxConnections; mutex held.
    bool full() const { return maxConnections > 0 && current - webSockets >= maxConnections; }
    // A place was freed: the accept loop takes the next peer of the backlog.
    void wakeAcceptLoop() {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(wakePipe[1], &byte, 1);
    }

    // When a read must have completed: never, unless a head timeout is set.
    Clock::time_point readDeadline() const {
        // Counts from the moment of the call. serve() takes one deadline for the handshake and the
        // first head together, while readRequest asks anew for each read of a body.
        return headTimeoutMs > 0 ? Clock::now() + std::chrono::milliseconds(headTimeoutMs) : Clock::time_point::max();
    }

    // Sleeps, waking early when the server stops. False when stopping.
    bool sleepFor(int ms) {
        if (ms <= 0)
            return !stopping;
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers wake-ups without cause and a stop that came before the wait began.
        stopSignal.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping.load(); });
        return !stopping;
    }

    // Waits until the socket is ready for what OpenSSL asked. False when stopping, past the
    // deadline or the peer is gone.
    bool waitFor(int fd, int sslError, Clock::time_point deadline) {
        // The direction comes from OpenSSL's error and not from the call made, because a TLS read
        // may need to write first and a write may need to read.
        pollfd p{fd, static_cast<short>(sslError == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN), 0};
        while (!stopping) {
            if (Clock::now() >= deadline)
                return false;
            // Waits in slices of 50 ms, so a stop or a passed deadline is noticed soon after it
            // happens. A hang-up also counts as ready; the repeated SSL call then reports it.
            const int ready = poll(&p, 1, 50);
            if (ready > 0)
                return true;
            if (ready < 0 && errno != EINTR)
                return false;
        }
        return false;
    }

    // Runs an SSL call until it completes; returns its result (<= 0 on failure).
    template <typename Call>
    int sslRetry(SSL* ssl, int fd, Call call, Clock::time_point deadline = Clock::time_point::max()) {
        for (;;) {
            const int result = call();
            if (result > 0)
                return result;
            const int error = SSL_get_error(ssl, result);
            // The same call is repeated with the same arguments, which OpenSSL demands of an
            // unfinished SSL_write. Other errors, a stop and a passed deadline all hand the failed
            // result back.
            if ((error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) && waitFor(fd, error, deadline))
                continue;
            return result;
        }
    }

    bool writeAll(SSL* ssl, int fd, const char* data, std::size_t size) {
        while (size > 0) {
            // 16384 bytes is the most plaintext a TLS record holds: 40000 bytes go out as 16384,
            // 16384 and 7232. With nothing to send the loop is skipped, so SSL_write is never
            // called with a length of 0.
            const int chunk = static_cast<int>(std::min<std::size_t>(size, 16384));
            const int written = sslRetry(ssl, fd, [&] { return SSL_write(ssl, data, chunk); });
            if (written <= 0)
                return false;
            data += written;
            size -= static_cast<std::size_t>(written);
        }
        return true;
    }

    // Bytes read past the request (a client that sends its first frames right after an
    // upgrade request, or its next request on a kept connection) go to rest; what rest held
    // is read first. persistent: an HTTP/1.1 request that did not ask to close.
    bool readRequest(SSL* ssl, int fd, Request& request, Clock::time_point headDeadline, std::string& rest,
                     bool& persistent) {
        std::string buffer = std::move(rest);
        // A moved-from string has no promised content, so it is emptied before bytes may be put
        // into it again.
        rest.clear();
        char chunk[16384];
        std::size_t headerEnd = std::string::npos;
        // The whole buffer is searched after each read, since the blank line that ends the head
        // can be split between two reads.
        while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
            const int got = sslRetry(ssl, fd, [&] { return SSL_read(ssl, chunk, sizeof chunk); }, headDeadline);
            if (got <= 0 || buffer.size() > maxRequestBytes)
                return false;
            buffer.append(chunk, static_cast<std::size_t>(got));
        }
        std::istringstream head(buffer.substr(0, headerEnd));
        std::string line;
        std::getline(head, line);
        std::istringstream requestLine(line);
        std::string version;
        // Reading by words also drops the line's "\r", so version compares equal to "HTTP/1.1".
        requestLine >> request.method >> request.path >> version;
        persistent = false;
        while (std::getline(head, line)) {
            const auto colon = line.find(':');
            if (colon != std::string::npos)
                request.headers[lower(trim(line.substr(0, colon)))] = trim(line.substr(colon + 1));
        }
        // Such a client holds its body back until this interim answer arrives; without it both
        // sides could wait for each other.
        if (lower(request.header("expect")) == "100-continue") {
            static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
            if (!writeAll(ssl, fd, kContinue, sizeof kContinue - 1))
                return false;
        }
        // Without the header this parses "" and gives 0, so the request has no body.
        const std::size_t length = std::strtoull(request.header("content-length").c_str(), nullptr, 10);
        if (length > maxRequestBytes)
            return false;
        // Still false on the earlier failure returns. HTTP/1.0 requests never keep the connection.
        persistent = version == "HTTP/1.1" && !hasToken(request.header("connection"), "close");
        request.body = buffer.substr(headerEnd + 4);
        // Part or all of the body may have come with the head. The deadline is taken again for
        // each read, so the timeout limits a pause in the body and not its whole length.
        while (request.body.size() < length) {
            const int got = sslRetry(ssl, fd, [&] { return SSL_read(ssl, chunk, sizeof chunk); }, readDeadline());
            if (got <= 0)
                return false;
            request.body.append(chunk, static_cast<std::size_t>(got));
        }
        // With a length of 5 and "helloGET /" received, the body is "hello" and "GET /" waits in
        // rest for the next call.
        if (request.body.size() > length) {
            rest = request.body.substr(length);
            request.body.resize(length);
        }
        return true;
    }

    // Waits until the server stops or the peer closes the connection.
    void holdUntilClosed(SSL* ssl, int fd) {
        char byte;
        while (!stopping) {
            pollfd p{fd, POLLIN, 0};
            const int ready = poll(&p, 1, 50);
            if (ready < 0 && errno != EINTR)
                return;
            if (ready > 0) {
                if (p.revents & (POLLHUP | POLLERR))
                    return;
                // Reading is how the peer's close shows itself: 0 means it closed, and a byte that
                // does arrive is thrown away.
                const int got = SSL_read(ssl, &byte, 1);
                if (got == 0)
                    return;
                if (got < 0) {
                    const int error = SSL_get_error(ssl, got);
                    // These two mean that a record is not complete yet, so the connection is still
                    // open and the wait goes on.
                    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
                        return;
                }
            }
        }
    }

    // truncateAfter cuts the body but not the Content-Length: for 1000 bytes cut at 400 the client
    // is told 1000, gets 400 and sees the connection end early. The default, the largest size_t,
    // cuts nothing. False means a stop or a failed write.
    bool sendReply(SSL* ssl, int fd, const Reply& reply, std::size_t truncateAfter = static_cast<std::size_t>(-1),
                   const std::function<void()>& beforeWriting = {}, bool keepOpen = false) {
        if (!sleepFor(reply.delayBeforeHeadersMs))
            return false;
        // Runs after the delay, so a delayed request still counts as being served while it waits.
        if (beforeWriting)
            beforeWriting();
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonPhrase(reply.status) + "\r\n";
        // Without a length the client takes the closing of the connection as the body's end;
        // answer() therefore never keeps such a connection open.
        if (!reply.closeDelimited)
            head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        if (!keepOpen)
            head += "Connection: close\r\n";
        // Each entry is a complete "Name: value" line without its line end.
        for (const auto& header : reply.headers)
            head += header + "\r\n";
        head += "\r\n";
        // The head goes out on its own before the second delay, so a client can hold the headers
        // while the body is still to come.
        if (!writeAll(ssl, fd, head.data(), head.size()))
            return false;
        if (!sleepFor(reply.delayBeforeBodyMs))
            return false;
        const std::size_t bodyBytes = std::min(reply.body.size(), truncateAfter);
        return writeAll(ssl, fd, reply.body.data(), bodyBytes);
    }

    // Reads exactly size bytes, pending ones first; false when the peer goes or the server stops.
    // With a session, what other threads queued goes out while it waits, and their close or
    // drop ends the reading (false).
    bool readExact(SSL* ssl, int fd, std::string& pending, char* out, std::size_t size, Session* session = nullptr) {
        const std::size_t taken = std::min(size, pending.size());
        std::memcpy(out, pending.data(), taken);
        pending.erase(0, taken);
        out += taken;
        size -= taken;
        while (size > 0) {
            const int chunk = static_cast<int>(std::min<std::size_t>(size, 16384));
            if (!session) {
                const int got = sslRetry(ssl, fd, [&] { return SSL_read(ssl, out, chunk); });
                if (got <= 0)
                    return false;
                out += got;
                size -= static_cast<std::size_t>(got);
                continue;
            }
            // Done before each attempt to read, so queued messages go out even if the peer never
            // sends anything.
            if (!flushSession(ssl, fd, *session))
                return false;
            // Tried before polling because OpenSSL may already hold decrypted bytes, which a poll
            // of the socket would not show.
            const int got = SSL_read(ssl, out, chunk);
            if (got > 0) {
                out += got;
                size -= static_cast<std::size_t>(got);
                continue;
            }
            const int error = SSL_get_error(ssl, got);
            if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
                return false;
            // The second entry is the session's pipe: poke() ends the wait at once instead of
            // after the 50 ms slice.
            pollfd p[2] = {{fd, static_cast<short>(error == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN), 0},
                           {session->wake[0], POLLIN, 0}};
            if (stopping)
                return false;
            const int ready = poll(p, 2, 50);
            if (ready < 0 && errno != EINTR)
                return false;
            if (p[1].revents & POLLIN) {
                char drain[64];
                // Empties the non-blocking pipe; a byte left in it would make each later poll
                // return immediately.
                while (read(session->wake[0], drain, sizeof drain) > 0) {
                }
            }
        }
        return true;
    }

    // Writes what was queued for the session; false once it is to end (close or drop).
    bool flushSession(SSL* ssl, int fd, Session& session) {
        std::deque<WebSocketMessage> queued;
        unsigned closeStatus = 0;
        bool drop = false;
        {
            std::lock_guard<std::mutex> lock(session.mutex);
            // Takes the whole queue and leaves an empty one, so the slow socket writes happen
            // without the lock and senders need not wait for them. The close and drop requests are
            // read under the same lock, so a message queued before a close is sent before it.
            queued.swap(session.outbox);
            closeStatus = session.closeStatus;
            drop = session.drop;
        }
        // A drop beats everything else: the queued messages are discarded and the peer gets no
        // close frame.
        if (drop) {
            shutdown(fd, SHUT_RDWR);
            return false;
        }
        for (const WebSocketMessage& out : queued)
            if (!sendFrame(ssl, fd, out.isBinary ? 0x2 : 0x1, out.payload))
                return false;
        // The queue has gone out by now. The session ends right after the close frame, without
        // waiting for the peer's own.
        if (closeStatus != 0) {
            sendClose(ssl, fd, closeStatus);
            return false;
        }
        return true;
    }

    // A server frame: never masked, never fragmented.
    bool sendFrame(SSL* ssl, int fd, unsigned opcode, const std::string& payload) {
        std::string frame;
        // 0x80 marks the frame as the last of its message, so a text message starts with 0x81.
        frame += static_cast<char>(0x80 | opcode);
        // Up to 125 the length is this one byte. 300 becomes 126 followed by 0x01 0x2C, and from
        // 65536 on it is 127 followed by eight bytes, highest first.
        if (payload.size() < 126) {
            frame += static_cast<char>(payload.size());
        } else if (payload.size() <= 0xffff) {
            frame += static_cast<char>(126);
            frame += static_cast<char>(payload.size() >> 8);
            frame += static_cast<char>(payload.size() & 0xff);
        } else {
            frame += static_cast<char>(127);
            for (int shift = 56; shift >= 0; shift -= 8)
                frame += static_cast<char>((static_cast<std::uint64_t>(payload.size()) >> shift) & 0xff);
        }
        frame += payload;
        return writeAll(ssl, fd, frame.data(), frame.size());
    }

    bool sendClose(SSL* ssl, int fd, unsigned code) {
        std::string payload;
        // The code goes high byte first: 1002 is sent as 0x03 0xEA.
        payload += static_cast<char>(code >> 8);
        payload += static_cast<char>(code & 0xff);
        return sendFrame(ssl, fd, 0x8, payload);
    }

    // The upgrade, then messages until either side closes or the server stops.
    void serveWebSocket(SSL* ssl, int fd, const Request& request, std::string pending,
                        const WebSocketSessionHandler& handler) {
        const std::string key = request.header("sec-websocket-key");
        if (request.method != "GET" || lower(request.header("upgrade")) != "websocket" ||
            !hasToken(request.header("connection"), "upgrade") || request.header("sec-websocket-version") != "13" ||
            key.empty()) {
            Reply refusal;
            refusal.status = 400;
            refusal.body = "not a WebSocket upgrade";
            sendReply(ssl, fd, refusal);
            return;
        }
        std::string head = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Accept: " + webSocketAccept(key) + "\r\n";
        const std::string offered = request.header("sec-websocket-protocol");
        // Of the protocols offered the first is accepted: "chat, log" is answered with "chat".
        if (!offered.empty())
            head += "Sec-WebSocket-Protocol: " + trim(offered.substr(0, offered.find(','))) + "\r\n";
        head += "\r\n";

        // Stays false when there is no session limit. Such sessions are not added to webSockets
        // and go on taking a place among the ordinary connections.
        bool counted = false;
        if (maxWebSocketSessions > 0) {
            // The test and the count share one lock, so two upgrades at the same moment cannot
            // both take the last place.
            std::lock_guard<std::mutex> lock(mutex);
            counted = webSockets < maxWebSocketSessions;
            if (counted)
                ++webSockets;
            else
                ++refusedUpgrades;
        }
        if (maxWebSocketSessions > 0 && !counted) {
            Reply refusal;
            refusal.status = 503;
            refusal.body = "too many WebSocket connections";
            sendReply(ssl, fd, refusal);
            return;
        }
        // Once upgraded it no longer holds a place of the requests.
        if (counted)
            wakeAcceptLoop();
        serveUpgraded(ssl, fd, head, std::move(pending), handler);
        if (counted) {
            // current still includes this connection until serve() ends, so for that short time
            // full() counts it as an ordinary one again.
            std::lock_guard<std::mutex> lock(mutex);
            --webSockets;
        }
    }

    void serveUpgraded(SSL* ssl, int fd, const std::string& head, std::string pending,
                       const WebSocketSessionHandler& handler) {
        // Written before the session is registered, so no queued frame can get ahead of the
        // upgrade's answer.
        if (!writeAll(ssl, fd, head.data(), head.size()))
            return;
        auto session = std::make_shared<Session>();
        if (pipe2(session->wake, O_NONBLOCK | O_CLOEXEC) != 0)
            return;
        int id = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            id = nextSessionID++;
            // Registered before opened() runs, so that callback can already send to its id. The
            // mutex is released first because sending takes it again.
            sessions[id] = session;
        }
        if (handler.opened)
            handler.opened(id);
        readMessages(ssl, fd, pending, handler, id, *session);
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Removed before closed() runs, so sending to this id from there already returns
            // false.
            sessions.erase(id);
        }
        if (handler.closed)
            handler.closed(id);
    }

    // Reads frames and joins fragments into messages for the handler. It returns when the session
    // is over for whatever reason; a protocol error is answered with a close frame first.
    void readMessages(SSL* ssl, int fd, std::string& pending, const WebSocketSessionHandler& handler, int id,
                      Session& session) {
        std::string message;
        bool inMessage = false;
        bool messageBinary = false;
        for (;;) {
            unsigned char header[2];
            if (!readExact(ssl, fd, pending, reinterpret_cast<char*>(header), 2, &session))
                return;
            const bool fin = header[0] & 0x80;
            const unsigned opcode = header[0] & 0x0f;
            std::uint64_t length = header[1] & 0x7f;
            if ((header[0] & 0x70) != 0 || !(header[1] & 0x80)) {  // reserved bits, or an unmasked client frame
                sendClose(ssl, fd, 1002);
                return;
            }
            // 126 announces two more length bytes and 127 eight, highest first: 0x01 0x2C gives
            // 300.
            if (length >= 126) {
                unsigned char extended[8];
                const std::size_t bytes = length == 126 ? 2 : 8;
                if (!readExact(ssl, fd, pending, reinterpret_cast<char*>(extended), bytes, &session))
                    return;
                length = 0;
                for (std::size_t i = 0; i < bytes; ++i)
                    length = (length << 8) | extended[i];
            }
            const bool control = opcode >= 0x8;
            // Control frames must come whole and carry at most 125 bytes. Opcodes 3 to 7 and those
            // above 0xA are reserved.
            if ((control && (!fin || length > 125)) || (opcode > 0x2 && opcode < 0x8) || opcode > 0xA) {
                sendClose(ssl, fd, 1002);
                return;
            }
            // Checked before the payload is allocated. The first test also bounds length, so the
            // sum in the second cannot wrap around. Control frames are not part of the message and
            // do not add to its size.
            if (length > kMaxWebSocketMessageBytes || (!control && message.size() + length > kMaxWebSocketMessageBytes)) {
                sendClose(ssl, fd, 1009);
                return;
            }
            unsigned char mask[4];
            std::string payload(static_cast<std::size_t>(length), '\0');
            if (!readExact(ssl, fd, pending, reinterpret_cast<char*>(mask), 4, &session) ||
                !readExact(ssl, fd, pending, payload.data(), payload.size(), &session))
                return;
            // The four mask bytes are used in rotation, so payload byte 5 is undone with mask[1].
            for (std::size_t i = 0; i < payload.size(); ++i)
                payload[i] = static_cast<char>(payload[i] ^ mask[i % 4]);

            if (opcode == 0x8) {
                // The peer's code goes back; a close without one is answered without one, and
                // one whose code may not be sent (or half a code) is a protocol error.
                const unsigned code = payload.size() >= 2 ? (static_cast<unsigned char>(payload[0]) << 8) |
                                                                 static_cast<unsigned char>(payload[1])
                                                           : 0;
                // 0x03 0xE8 is 1000 and is sent back; 0x03 0xED is 1005, which gets 1002 instead.
                // Any reason text after the code is left out of the answer.
                if (payload.size() == 1 || (payload.size() >= 2 && !sendableCloseCode(code)))
                    sendClose(ssl, fd, 1002);
                else
                    sendFrame(ssl, fd, 0x8, payload.substr(0, std::min<std::size_t>(payload.size(), 2)));
                return;
            }
            // A ping may arrive between the fragments of a message. The pong repeats its payload,
            // and the message collected so far is untouched.
            if (opcode == 0x9) {
                if (!sendFrame(ssl, fd, 0xA, payload))
                    return;
                continue;
            }
            if (opcode == 0xA)
                continue;
            if ((opcode == 0x0) != inMessage) {  // a continuation outside a message, or a new one inside
                sendClose(ssl, fd, 1002);
                return;
            }
            if (opcode != 0x0) {
                inMessage = true;
                // The type is taken from the first frame, because continuation frames carry opcode
                // 0.
                messageBinary = opcode == 0x2;
                message.clear();
            }
            message += payload;
            if (!fin)
                continue;
            inMessage = false;
            // The handler runs on this connection's thread without a lock. Its answers are written
            // directly, so they go ahead of messages other threads queued meanwhile, which wait
            // for the next readExact.
            if (handler.message)
                for (const WebSocketMessage& out : handler.message(id, WebSocketMessage{std::move(message), messageBinary}))
                    if (!sendFrame(ssl, fd, out.isBinary ? 0x2 : 0x1, out.payload))
                        return;
            message.clear();
        }
    }

    // Answers one request; true when the connection may serve the client's next one.
    bool answer(SSL* ssl, int fd, Request& request, std::string& rest, bool persistent) {
        // "/a?x=1" is looked up as "/a"; the match is exact otherwise.
        const std::string route = request.path.substr(0, request.path.find('?'));
        Route copy;
        bool found = false;
        int servedBefore = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (recordRequests)
                requests.push_back(request);
            auto it = routes.find(route);
            if (it != routes.end()) {
                found = true;
                servedBefore = it->second.served++;
                // Copied so that the mutex is free while the answer is made and sent. A route
                // changed meanwhile takes effect from the next request on.
                copy = it->second;
            }
            maxServing = std::max(maxServing, ++serving);
        }
        // A request leaves the count before the first byte of its answer is written, so a
        // client that starts its next request only after an answer never overlaps it here.
        bool answered = false;
        // May run twice, from sendReply and at the end of answer(); the flag makes sure the
        // request leaves the count once.
        const std::function<void()> answering = [&] {
            std::lock_guard<std::mutex> lock(mutex);
            if (!answered)
                --serving;
            answered = true;
        };
        // Only a reply whose length is told and sent whole leaves the connection usable.
        const bool keepOpen = keepAlive && persistent;
        bool reusable = false;
        if (!found) {
            Reply notFound;
            notFound.status = 404;
            notFound.body = "not found";
            reusable = sendReply(ssl, fd, notFound, static_cast<std::size_t>(-1), answering, keepOpen) && keepOpen;
        } else {
            switch (copy.kind) {
            case Route::Kind::Reply:
                reusable = sendReply(ssl, fd, copy.reply, static_cast<std::size_t>(-1), answering,
                                     keepOpen && !copy.reply.closeDelimited) &&
                           keepOpen && !copy.reply.closeDelimited;
                break;
            case Route::Kind::Handler: {
                // Runs without the mutex, so a handler may call the server's own methods. The
                // request counts as being served meanwhile.
                const Reply reply = copy.handler(request);
                reusable = sendReply(ssl, fd, reply, static_cast<std::size_t>(-1), answering,
                                     keepOpen && !reply.closeDelimited) &&
                           keepOpen && !reply.closeDelimited;
                break;
            }
            case Route::Kind::NeverAnswer:
                holdUntilClosed(ssl, fd);
                break;
            case Route::Kind::WebSocket:
                // Bytes already read past the request are the client's first frames and go along.
                // reusable stays false, and the request counts as being served until the session
                // ends.
                serveWebSocket(ssl, fd, request, std::move(rest), copy.webSocketHandler);
                break;
            case Route::Kind::File: {
                const FileOptions& options = copy.fileOptions;
                Reply reply;
                reply.delayBeforeHeadersMs = options.delayMs;
                // A negative failFirst fails each request. With 2, the requests that find
                // servedBefore at 0 and 1 fail and the third gets the file.
                if (options.failStatus != 0 && (options.failFirst < 0 || servedBefore < options.failFirst)) {
                    reply.status = options.failStatus;
                } else {
                    // Opened again for each request, so a file changed on disk is served with its
                    // new content.
                    std::ifstream in(copy.filePath, std::ios::binary);
                    std::stringstream content;
                    content << in.rdbuf();
                    // Tests in and not content: an empty file sets the failure bit on content, yet
                    // it is still a 200. A file that cannot be opened gives 404.
                    reply.status = in ? 200 : 404;
                    reply.body = content.str();
                }
                // After a cut body the client still expects the remaining bytes, so the next
                // answer would be taken for them; the connection has to close.
                const bool whole = options.truncateAfter >= reply.body.size();
                reusable = sendReply(ssl, fd, reply, options.truncateAfter, answering, keepOpen && whole) &&
                           keepOpen && whole;
                break;
            }
            }
        }
        // Covers the routes that never call it and a stop during the delay before the headers.
        answering();
        return reusable;
    }

    void serve(int fd) {
        blockSigpipeOnThisThread();
        SSL* ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        std::string rest;
        // Shared by the handshake and the first request's head, so a slow handshake leaves less
        // time for the head.
        const Clock::time_point headDeadline = readDeadline();
        const bool accepted = sslRetry(ssl, fd, [&] { return SSL_accept(ssl); }, headDeadline) > 0;
        if (accepted && SSL_session_reused(ssl)) {
            std::lock_guard<std::mutex> lock(mutex);
            ++resumed;
        }
        bool answeredAny = false;
        bool more = accepted;
        for (bool first = true; more && !stopping; first = false) {
            Request request;
            bool persistent = false;
            // A kept connection waits for its next request as long as a new one may take.
            if (!readRequest(ssl, fd, request, first ? headDeadline : readDeadline(), rest, persistent))
                break;
            answeredAny = true;
            more = answer(ssl, fd, request, rest, persistent);
        }
        // Sends TLS's closing notice, which tells a client reading up to the close that the body
        // was not cut off. The peer's own notice is not awaited.
        if (answeredAny)
            SSL_shutdown(ssl);
        SSL_free(ssl);
        // SSL_free leaves a descriptor set with SSL_set_fd open, so it is closed here.
        close(fd);
        std::lock_guard<std::mutex> lock(mutex);
        // The place is freed after the socket is closed, and then the accept loop is told. The
        // pipe is still open, since stop() closes it after joining this thread.
        --current;
        wakeAcceptLoop();
    }

    // Joins finished threads, or all of them at a stop. They are moved to a local list under the
    // lock and joined without it, because a thread needs the mutex for its last steps and would
    // otherwise wait for the joiner forever.
    void joinFinished(bool all) {
        std::list<Connection> finished;
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (auto it = connections.begin(); it != connections.end();) {
                // Fetched before the splice, after which the iterator belongs to the other list.
                auto next = std::next(it);
                if (all || it->done)
                    finished.splice(finished.end(), connections, it);
                it = next;
            }
        }
        for (auto& connection : finished)
            connection.thread.join();
    }

    void acceptLoop() {
        blockSigpipeOnThisThread();
        while (!stopping) {
            bool waiting = false;
            {
                std::lock_guard<std::mutex> lock(mutex);
                waiting = full();
            }
            // While every place is taken the listener is not polled: peers wait in its backlog.
            pollfd fds[2] = {{waiting ? -1 : listenFd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
            // poll skips an entry whose descriptor is -1. The 100 ms limit also gets finished
            // threads joined while no peer arrives.
            const int ready = poll(fds, 2, 100);
            if (fds[1].revents & POLLIN) {
                char drain[256];
                while (read(wakePipe[0], drain, sizeof drain) > 0) {
                }
            }
            joinFinished(false);
            if (ready <= 0 || !(fds[0].revents & POLLIN))
                continue;
            const int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            // The peer may have gone between the poll and the accept; the loop just goes on.
            if (fd < 0)
                continue;
            if (keepAlive) {
                // A kept connection's small writes (a reply's head, its last record) must not
                // wait for the peer's delayed acknowledgement.
                const int on = 1;
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            }
            std::lock_guard<std::mutex> lock(mutex);
            ++current;
            ++accepted;
            maxCurrent = std::max(maxCurrent, current);
            // The socket is kept without a thread, so the peer is connected but its handshake gets
            // no answer.
            if (silent) {
                silentFds.push_back(fd);
                continue;
            }
            connections.emplace_back();
            Connection& connection = connections.back();
            // The reference stays valid until the thread is joined. Joining cannot overlap this
            // assignment: joinFinished runs on this same thread, or in stop() after this thread
            // has ended.
            connection.thread = std::thread([this, fd, &connection] {
                serve(fd);
                connection.done = true;
            });
        }
    }
};

// Writes ca.pem in each case, the file caFile() names. With OtherCA the server's certificate is
// signed by a second CA, so a client trusting ca.pem refuses it; with WrongHost the CA is right
// and the name is not.
void LoopbackHttpsServer::makeCertificates(const std::string& folder, Certificate certificate) {
    // The temporary stream closes at the end of the statement, so the file is complete before
    // openssl reads it.
    std::ofstream(folder + "/openssl.cnf") << kOpensslConfig;
    makeCA(folder, "ca", "Kalovex Test CA");
    if (certificate == Certificate::OtherCA) {
        makeCA(folder, "other-ca", "Kalovex Other CA");
        makeServerCertificate(folder, "other-ca", "v3_server");
    } else {
        makeServerCertificate(folder, "ca", certificate == Certificate::WrongHost ? "v3_wronghost" : "v3_server");
    }
}

LoopbackHttpsServer::LoopbackHttpsServer(Certificate certificate)
    : LoopbackHttpsServer(Options{certificate, std::string(), Options().maxRequestBytes, true, 0, 0, 0, false}) {}

LoopbackHttpsServer::LoopbackHttpsServer(const Options& options) : impl_(std::make_unique<Impl>()) {
    const Certificate certificate = options.certificate;
    impl_->maxRequestBytes = options.maxRequestBytes;
    impl_->recordRequests = options.recordRequests;
    impl_->headTimeoutMs = options.headTimeoutMs;
    impl_->maxConnections = options.maxConnections;
    impl_->maxWebSocketSessions = options.maxWebSocketSessions;
    impl_->keepAlive = options.keepAlive;
    if (options.folder.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "zp-https-XXXXXX").string();
        // Replaces the X's in pattern itself, which then holds the real folder name.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("LoopbackHttpsServer: cannot make a temp folder");
        impl_->folder = pattern;
    } else {
        impl_->folder = options.folder;
        impl_->ownsFolder = false;
    }
    const std::string& folder = impl_->folder;
    // Makes new keys and certificates at each construction, replacing those of an earlier run in
    // the same folder. A client must load ca.pem after this.
    makeCertificates(folder, certificate);

    impl_->ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_set_min_proto_version(impl_->ctx, TLS1_2_VERSION);
    if (SSL_CTX_use_certificate_chain_file(impl_->ctx, (folder + "/server.pem").c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(impl_->ctx, (folder + "/server.key").c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("LoopbackHttpsServer: cannot load the server certificate");

    impl_->listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free one; getsockname below reads back which.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (impl_->listenFd < 0 || bind(impl_->listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(impl_->listenFd, kListenBacklog) != 0 ||
        getsockname(impl_->listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error(std::string("LoopbackHttpsServer: cannot listen: ") + std::strerror(errno));
    impl_->port = ntohs(address.sin_port);
    if (pipe2(impl_->wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("LoopbackHttpsServer: cannot make a pipe");
    // Started last, when the settings, listener and pipe are ready. A peer that connects before
    // the loop runs waits in the backlog.
    impl_->acceptThread = std::thread([this] { impl_->acceptLoop(); });
}

LoopbackHttpsServer::~LoopbackHttpsServer() {
    // Ends the threads that still use the TLS context before it is freed.
    stop();
    if (impl_->ctx)
        SSL_CTX_free(impl_->ctx);
    if (impl_->ownsFolder) {
        // With an error code remove_all reports a failure there instead of throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(impl_->folder, ignored);
    }
}

// Must not be called from a route's handler: that runs on a connection thread, which would have to
// join itself.
void LoopbackHttpsServer::stop() {
    // The first call does the work, and a later one returns at once, as the destructor's does
    // after an explicit stop.
    if (impl_->stopping.exchange(true))
        return;
    {
        // The flag is set before the lock is taken, so a thread in sleepFor either sees it in its
        // predicate or is already waiting and gets the notification.
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->stopSignal.notify_all();
    }
    if (impl_->wakePipe[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] auto ignored = write(impl_->wakePipe[1], &byte, 1);
    }
    // Joined before the connections, so no new one can be added while they are collected.
    if (impl_->acceptThread.joinable())
        impl_->acceptThread.join();
    impl_->joinFinished(true);
    for (int fd : impl_->silentFds)
        close(fd);
    impl_->silentFds.clear();
    // Closed last, because connection threads write to the wake pipe until they end.
    for (int fd : {impl_->listenFd, impl_->wakePipe[0], impl_->wakePipe[1]})
        if (fd >= 0)
            close(fd);
    impl_->listenFd = impl_->wakePipe[0] = impl_->wakePipe[1] = -1;
}

int LoopbackHttpsServer::port() const { return impl_->port; }

// path must start with "/", as it follows the port directly.
std::string LoopbackHttpsServer::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(impl_->port) + path;
}

std::string LoopbackHttpsServer::caFile() const { return impl_->folder + "/ca.pem"; }

std::string LoopbackHttpsServer::folder() const { return impl_->folder; }

void LoopbackHttpsServer::setReply(const std::string& path, Reply reply) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    auto& route = impl_->routes[path];
    route.kind = Impl::Route::Kind::Reply;
    route.reply = std::move(reply);
}

void LoopbackHttpsServer::setHandler(const std::string& path, Handler handler) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    auto& route = impl_->routes[path];
    route.kind = Impl::Route::Kind::Handler;
    route.handler = std::move(handler);
}

void LoopbackHttpsServer::serveFile(const std::string& path, const std::string& filePath) {
    serveFile(path, filePath, FileOptions{});
}

void LoopbackHttpsServer::serveFile(const std::string& path, const std::string& filePath, FileOptions options) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    auto& route = impl_->routes[path];
    route.kind = Impl::Route::Kind::File;
    route.filePath = filePath;
    route.fileOptions = options;
    // Setting a file again starts the failFirst count afresh.
    route.served = 0;
}

void LoopbackHttpsServer::setNeverAnswer(const std::string& path) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->routes[path].kind = Impl::Route::Kind::NeverAnswer;
}

// Wraps the plain handler in a session handler that drops the id. opened and closed stay empty,
// which serveUpgraded checks before calling them.
void LoopbackHttpsServer::setWebSocketHandler(const std::string& path, WebSocketHandler handler) {
    WebSocketSessionHandler session;
    session.message = [handler = std::move(handler)](int, const WebSocketMessage& message) { return handler(message); };
    setWebSocketSessionHandler(path, std::move(session));
}

void LoopbackHttpsServer::setWebSocketSessionHandler(const std::string& path, WebSocketSessionHandler handler) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    auto& route = impl_->routes[path];
    route.kind = Impl::Route::Kind::WebSocket;
    route.webSocketHandler = std::move(handler);
}

namespace {

// The session's change under its lock, then its thread is woken; false without such a session.
template <typename Change>
bool changeSession(LoopbackHttpsServer::Impl& impl, int id, Change change) {
    std::shared_ptr<LoopbackHttpsServer::Impl::Session> session;
    {
        std::lock_guard<std::mutex> lock(impl.mutex);
        auto it = impl.sessions.find(id);
        if (it == impl.sessions.end())
            return false;
        // This share keeps the session alive after the mutex is released, even if its connection
        // ends at that moment.
        session = it->second;
    }
    {
        std::lock_guard<std::mutex> lock(session->mutex);
        change(*session);
    }
    session->poke();
    // Means that the change was handed over, not that anything reached the peer.
    return true;
}

}  // namespace

bool LoopbackHttpsServer::sendWebSocket(int id, WebSocketMessage message) {
    // Messages leave in the order they were queued.
    return changeSession(*impl_, id, [&](Impl::Session& session) { session.outbox.push_back(std::move(message)); });
}

bool LoopbackHttpsServer::closeWebSocket(int id, unsigned status) {
    return changeSession(*impl_, id, [&](Impl::Session& session) { session.closeStatus = status; });
}

bool LoopbackHttpsServer::dropWebSocket(int id) {
    return changeSession(*impl_, id, [](Impl::Session& session) { session.drop = true; });
}

// Applies to connections accepted from now on. Those taken in silence before stay unanswered after
// it is turned off.
void LoopbackHttpsServer::setSilent(bool silent) { impl_->silent = silent; }

// Returns a copy, so the caller can go through it while requests keep coming. It stays empty when
// recording is off.
std::vector<LoopbackHttpsServer::Request> LoopbackHttpsServer::requests() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->requests;
}

std::size_t LoopbackHttpsServer::requestCount() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->requests.size();
}

// Counts recorded requests with the query cut off, so "/a?x=1" counts for "/a".
std::size_t LoopbackHttpsServer::requestCount(const std::string& path) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return static_cast<std::size_t>(std::count_if(impl_->requests.begin(), impl_->requests.end(), [&](const Request& r) {
        return r.path.substr(0, r.path.find('?')) == path;
    }));
}

// The highest number open at once, silent and upgraded connections included.
int LoopbackHttpsServer::maxConcurrentConnections() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->maxCurrent;
}

int LoopbackHttpsServer::maxConcurrentRequests() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->maxServing;
}

// Stays 0 when no session limit is set, since sessions are counted just for that limit.
int LoopbackHttpsServer::currentWebSocketSessions() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->webSockets;
}

// Counts the 503 answers given at the limit; malformed upgrades, answered with 400, are not among
// them.
int LoopbackHttpsServer::refusedWebSocketUpgrades() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->refusedUpgrades;
}

int LoopbackHttpsServer::currentConnections() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->current;
}

int LoopbackHttpsServer::resumedSessions() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->resumed;
}

int LoopbackHttpsServer::acceptedConnections() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->accepted;
}

}  // namespace zploopback
