#include "Networking/ZPNetworkThread.h"

#include <curl/curl.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <pthread.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "Foundation/Core/Director.h"
#include "Foundation/Core/Scheduler.h"
#include "Foundation/HostHandOver.h"
#include "Foundation/ZPBuild.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPRegularFile.h"

namespace zpnetwork_thread_detail {
// Bytes of stdio buffer per download file.
constexpr std::size_t kFileBufferBytes = 64 * 1024;
// A trust file larger than this is left to libcurl to read (and refuse) itself.
constexpr std::size_t kMaxTrustFileBytes = 8u << 20;

// One chosen trust file, parsed once and kept while its bytes stay the same. Network thread only.
struct TrustStore {
    std::string bytes;             // the file as it was parsed
    X509_STORE* store = nullptr;   // one reference, held here
    CURLSH* share = nullptr;       // TLS sessions made under this store, and only those
};

// The certificates (and revocation lists) of a PEM trust file's bytes, with the same lookups
// and flags libcurl gives a store it reads itself (the system folder beside the file,
// intermediates as anchors); null when the bytes hold no certificate.
X509_STORE* parseTrustFile(const std::string& bytes)
{
    X509_STORE* store = X509_STORE_new();
    BIO* input = BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()));
    STACK_OF(X509_INFO)* items = input ? PEM_X509_INFO_read_bio(input, nullptr, nullptr, nullptr) : nullptr;
    int certificates = 0;
    bool added = store && items;
    for (int i = 0; added && i < sk_X509_INFO_num(items); ++i) {
        const X509_INFO* item = sk_X509_INFO_value(items, i);
        if (item->x509) {
            added = X509_STORE_add_cert(store, item->x509) == 1;
            ++certificates;
        }
        if (added && item->crl)
            added = X509_STORE_add_crl(store, item->crl) == 1;
    }
    if (items)
        sk_X509_INFO_pop_free(items, X509_INFO_free);
    BIO_free(input);
    if (!added || certificates == 0) {
        X509_STORE_free(store);
        return nullptr;
    }
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    if (info && info->capath)
        X509_STORE_load_path(store, info->capath);
    X509_STORE_set_flags(store, X509_V_FLAG_PARTIAL_CHAIN);
    return store;
}

// libcurl's TLS context set-up: the transfer's parsed store takes the place of an empty one.
CURLcode useTrustStore(CURL*, void* context, void* store)
{
    auto* parsed = static_cast<X509_STORE*>(store);
    if (!parsed || X509_STORE_up_ref(parsed) != 1)
        return CURLE_SSL_CACERT_BADFILE;
    SSL_CTX_set_cert_store(static_cast<SSL_CTX*>(context), parsed);
    return CURLE_OK;
}

// Puts a finished download in place of target. Over an existing regular file the two are
// swapped and the old one removed, rather than renamed over: ext4 writes a file's data out at
// once when it is renamed over another (its guard for programs that never sync), a cost per
// file that downloads need not pay, since readers check what they cannot afford to find
// damaged. Either way a reader sees the old file or the new one, never neither.
bool moveIntoPlace(const std::string& temp, const std::string& target) {
    struct stat existing {};
    if (lstat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        std::remove(temp.c_str());  // the old file, now under the temporary name
        return true;
    }
    return std::rename(temp.c_str(), target.c_str()) == 0;
}

}  // namespace zpnetwork_thread_detail

namespace {

using Callback = std::function<void(const ZPNetworkResult&)>;

std::mutex& caMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& caPath() {
    static std::string path;
    return path;
}

// Trust stores that replace caPath() for one origin each.
std::map<std::string, std::string>& caPathsByOrigin() {
    static std::map<std::string, std::string> paths;
    return paths;
}

ZPNetworkResult failure(std::string text) {
    ZPNetworkResult result;
    result.error = std::move(text);
    return result;
}

std::string tooLargeText(std::size_t limit) {
    return "The reply is larger than " + std::to_string(limit) + " bytes";
}

}  // namespace

struct ZPNetworkThread::Impl {
    struct Transfer {
        RequestID id = 0;
        ZPNetworkRequest request;
        Callback callback;
        zcore::Scheduler* scheduler = nullptr;
        // Headless runs hand the reply over at a refresh fixed by when it was asked.
        zhost::HandOverTicket ticket;

        CURL* easy = nullptr;
        curl_slist* headers = nullptr;
        std::string body;
        std::FILE* file = nullptr;
        // The file's stdio buffer: large, so a download reaches the disk in a few writes
        // rather than one per 4 KB. Freed after the file is closed.
        std::unique_ptr<char[]> fileBuffer;
        std::string tempPath;
        // The parsed trust store this transfer's TLS context will use (a reference of its own).
        X509_STORE* trustStore = nullptr;
        std::size_t received = 0;
        bool tooLarge = false;
        bool writeFailed = false;
        bool fileFailed = false;  // the temporary file could not be made
        char errorText[CURL_ERROR_SIZE] = {};

        ~Transfer() {
            if (easy)
                curl_easy_cleanup(easy);
            if (headers)
                curl_slist_free_all(headers);
            if (trustStore)
                X509_STORE_free(trustStore);
            discardFile();
        }

        void discardFile() {
            if (file) {
                std::fclose(file);
                file = nullptr;
            }
            if (!tempPath.empty()) {
                std::remove(tempPath.c_str());
                tempPath.clear();
            }
        }
    };

    CURLM* multi = nullptr;
    // TLS sessions shared by the transfers that trust the system store, so a later transfer to
    // the same peer resumes its session instead of a full handshake (each transfer has an easy
    // handle of its own, which alone keeps none). libcurl keys a session by host, port and the
    // transfer's TLS settings, so no check is skipped. Shares are used on the network thread
    // only, so they need no lock callbacks.
    CURLSH* share = nullptr;
    // Chosen trust files by path, each with its own share (network thread only). A file is
    // read on every transfer, and parsed again only when its bytes changed.
    std::map<std::string, zpnetwork_thread_detail::TrustStore> trustStores;
    // Shares of replaced trust stores that a transfer still used; freed once none does.
    std::vector<CURLSH*> retiredShares;
    std::thread worker;

    std::mutex mutex;
    std::list<std::unique_ptr<Transfer>> pending;  // submitted, not yet started
    std::vector<RequestID> cancelled;
    bool stopping = false;
    std::atomic<RequestID> nextID{1};

    std::list<std::unique_ptr<Transfer>> active;  // network thread only

    // Hands the result to the main thread; the callback moves out, so it can run only once.
    static void deliver(Callback callback, zcore::Scheduler* scheduler, const zhost::HandOverTicket& ticket,
                        ZPNetworkResult result) {
        if (!callback || !scheduler)
            return;
        scheduler->performFunctionInMainThread(
            ticket, [callback = std::move(callback), result = std::move(result)] { callback(result); });
    }

    static void deliver(Transfer& transfer, ZPNetworkResult result) {
        deliver(std::move(transfer.callback), transfer.scheduler, transfer.ticket, std::move(result));
    }

    static size_t onData(char* data, size_t size, size_t count, void* user) {
        auto* transfer = static_cast<Transfer*>(user);
        const std::size_t bytes = size * count;
        if (transfer->received + bytes > transfer->request.maxResponseBytes) {
            transfer->tooLarge = true;
            return 0;
        }
        transfer->received += bytes;
        if (!openFile(*transfer)) {
            transfer->writeFailed = true;
            return 0;
        }
        if (transfer->file) {
            if (std::fwrite(data, 1, bytes, transfer->file) != bytes) {
                transfer->writeFailed = true;
                return 0;
            }
        } else {
            transfer->body.append(data, bytes);
        }
        if (transfer->request.onProgress) {
            curl_off_t length = -1;
            curl_easy_getinfo(transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            const std::uint64_t expected = length > 0 ? static_cast<std::uint64_t>(length) : 0;
            // On fixed hand-overs the progress comes with the reply, on the main thread, so
            // whatever shows it draws the same in every run.
            std::function<void()> report = [progress = transfer->request.onProgress, received = transfer->received,
                                            expected] { progress(received, expected); };
            if (!zhost::HostHandOver::instance().post(transfer->ticket, report, transfer->scheduler, false))
                transfer->request.onProgress(transfer->received, expected);
        }
        return bytes;
    }

    static CURLSH* newShare() {
        CURLSH* made = curl_share_init();
        if (made)
            curl_share_setopt(made, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        return made;
    }

    void freeRetiredShares() {
        retiredShares.erase(std::remove_if(retiredShares.begin(), retiredShares.end(),
                                           [](CURLSH* old) { return curl_share_cleanup(old) == CURLSHE_OK; }),
                            retiredShares.end());
    }

    // The parsed store of the trust file, parsed again when its bytes changed since; null
    // when it cannot be read or holds no certificate (libcurl then reads it and reports why).
    zpnetwork_thread_detail::TrustStore* trustStoreFor(const std::string& path) {
        using zpnetwork_thread_detail::TrustStore;
        std::string bytes;
        if (zpfile::readRegularFile(path, zpnetwork_thread_detail::kMaxTrustFileBytes, bytes) != zpfile::ReadResult::Ok)
            return nullptr;
        auto found = trustStores.find(path);
        if (found != trustStores.end() && found->second.bytes == bytes)
            return &found->second;
        X509_STORE* parsed = zpnetwork_thread_detail::parseTrustFile(bytes);
        if (!parsed)
            return nullptr;
        TrustStore fresh;
        fresh.bytes = std::move(bytes);
        fresh.store = parsed;
        fresh.share = newShare();
        if (found != trustStores.end()) {
            // Sessions made under the old bytes must not be resumed under the new ones.
            X509_STORE_free(found->second.store);
            if (found->second.share)
                retiredShares.push_back(found->second.share);
            found->second = std::move(fresh);
            freeRetiredShares();
            return &found->second;
        }
        return &trustStores.emplace(path, std::move(fresh)).first->second;
    }

    // The temporary file of a download, made once; false when it cannot be made.
    static bool openFile(Transfer& transfer) {
        const ZPNetworkRequest& request = transfer.request;
        if (request.downloadPath.empty() || transfer.file)
            return true;
        if (transfer.fileFailed)
            return false;
        transfer.fileFailed = true;
        std::error_code ignored;
        const std::filesystem::path target(request.downloadPath);
        if (target.has_parent_path())
            std::filesystem::create_directories(target.parent_path(), ignored);
        std::string temp = request.downloadPath + ".part-XXXXXX";
        const int fd = mkstemp(temp.data());
        if (fd < 0)
            return false;
        transfer.tempPath = temp;
        transfer.file = fdopen(fd, "wb");
        if (!transfer.file) {
            close(fd);
            return false;
        }
        transfer.fileBuffer = std::make_unique_for_overwrite<char[]>(zpnetwork_thread_detail::kFileBufferBytes);
        std::setvbuf(transfer.file, transfer.fileBuffer.get(), _IOFBF, zpnetwork_thread_detail::kFileBufferBytes);
        transfer.fileFailed = false;
        return true;
    }

    // Sets up the easy handle; an error text when the transfer cannot start.
    std::string start(Transfer& transfer) {
        const ZPNetworkRequest& request = transfer.request;
        CURL* easy = curl_easy_init();
        if (!easy)
            return "Cannot start the request";
        transfer.easy = easy;
        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        // Peer and host checks stay on: the request envelope carries the player's identity.
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        // Older protocol versions are refused here, whatever the system's TLS policy allows.
        curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        const std::string trusted = ZPNetworkThread::caFileForURL(request.url);
        if (trusted.empty()) {
            if (share)
                curl_easy_setopt(easy, CURLOPT_SHARE, share);
        } else if (zpnetwork_thread_detail::TrustStore* parsed = trustStoreFor(trusted);
                   parsed && X509_STORE_up_ref(parsed->store) == 1) {
            // The file parsed once stands in for libcurl reading it again for every connection.
            transfer.trustStore = parsed->store;
            curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
            curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
            // libcurl's own store cache would hand a later transfer whichever store it saw
            // first (it tells stores apart by file name only, and there is none here).
            curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
            curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &zpnetwork_thread_detail::useTrustStore);
            curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, transfer.trustStore);
            if (parsed->share)
                curl_easy_setopt(easy, CURLOPT_SHARE, parsed->share);
        } else {
            // CURLOPT_CAINFO copies the text.
            curl_easy_setopt(easy, CURLOPT_CAINFO, trusted.c_str());
        }
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // Ending a request must not wait for a name lookup that hangs.
        curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, request.totalTimeoutMs);
        if (request.stalledSeconds > 0) {
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, request.stalledSeconds);
        }
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxResponseBytes));
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorText);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::onData);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "Kalovex/1.0");
        if (request.downloadPath.empty())
            curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");

        for (const std::string& header : request.headers)
            transfer.headers = curl_slist_append(transfer.headers, header.c_str());
        if (request.method == "POST") {
            // No "100-continue" round trip: the server answers the whole body at once.
            transfer.headers = curl_slist_append(transfer.headers, "Expect:");
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
        } else {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
            curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
            curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
        }
        if (transfer.headers)
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers);

        if (curl_multi_add_handle(multi, easy) != CURLM_OK)
            return "Cannot start the request";
        return {};
    }

    ZPNetworkResult resultOf(Transfer& transfer, CURLcode code) {
        ZPNetworkResult result;
        long status = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
        result.httpStatus = status;
        if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            result.error = tooLargeText(transfer.request.maxResponseBytes);
        } else if (transfer.writeFailed) {
            result.error = "Cannot write the download file";
        } else if (code != CURLE_OK) {
            result.error = transfer.errorText[0] ? transfer.errorText : curl_easy_strerror(code);
        } else if (!openFile(transfer)) {
            result.error = "Cannot write the download file";  // a reply without a body
        }

        if (transfer.file) {
            const bool complete = result.error.empty() && status >= 200 && status < 300;
            const bool flushed = std::fclose(transfer.file) == 0;
            transfer.file = nullptr;
            if (complete && flushed && zpnetwork_thread_detail::moveIntoPlace(transfer.tempPath, transfer.request.downloadPath))
                transfer.tempPath.clear();
            else if (complete)
                result.error = "Cannot write the download file";
            transfer.discardFile();
        } else {
            result.body = std::move(transfer.body);
        }
        return result;
    }

    void finish(std::list<std::unique_ptr<Transfer>>::iterator it, ZPNetworkResult result) {
        Transfer& transfer = **it;
        if (transfer.easy)
            curl_multi_remove_handle(multi, transfer.easy);
        if (transfer.request.onEnded)
            transfer.request.onEnded(result);
        deliver(transfer, std::move(result));
        active.erase(it);
        if (!retiredShares.empty())
            freeRetiredShares();
    }

    void run() {
        // A peer that closes early must not end the process with SIGPIPE.
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &set, nullptr);

        for (;;) {
            std::list<std::unique_ptr<Transfer>> starting;
            std::vector<RequestID> cancels;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (stopping)
                    break;
                starting.swap(pending);
                cancels.swap(cancelled);
            }
            std::vector<Transfer*> started;
            while (!starting.empty()) {
                active.splice(active.end(), starting, starting.begin());
                auto it = std::prev(active.end());
                const std::string problem = start(**it);
                if (!problem.empty())
                    finish(it, failure(problem));
                else if (!(*it)->request.downloadPath.empty())
                    started.push_back(it->get());
            }
            for (RequestID id : cancels)
                for (auto it = active.begin(); it != active.end(); ++it)
                    if ((*it)->id == id) {
                        finish(it, failure("Cancelled"));
                        break;
                    }

            int running = 0;
            curl_multi_perform(multi, &running);
            // Download files are made once their connections are under way, while the peer
            // answers, rather than before.
            for (Transfer* made : started) {
                auto it = std::find_if(active.begin(), active.end(), [&](const auto& t) { return t.get() == made; });
                if (it != active.end() && !openFile(*made))
                    finish(it, failure("Cannot write the download file"));
            }
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg != CURLMSG_DONE)
                    continue;
                Transfer* done = nullptr;
                curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&done));
                const CURLcode code = message->data.result;
                for (auto it = active.begin(); it != active.end(); ++it)
                    if (it->get() == done) {
                        finish(it, resultOf(*done, code));
                        break;
                    }
            }
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }

        // Whatever is left ends with a failure, so every caller still hears back once.
        while (!active.empty())
            finish(active.begin(), failure("Cancelled: the network thread stopped"));
    }
};

ZPNetworkThread::ZPNetworkThread() : impl_(std::make_unique<Impl>()) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    impl_->multi = curl_multi_init();
    impl_->share = Impl::newShare();
    impl_->worker = std::thread([this] { impl_->run(); });
}

ZPNetworkThread::~ZPNetworkThread() {
    shutdown();
    curl_multi_cleanup(impl_->multi);
    // Every easy handle is gone with the worker, so no share is in use any more.
    if (impl_->share)
        curl_share_cleanup(impl_->share);
    impl_->freeRetiredShares();
    for (auto& [path, trust] : impl_->trustStores) {
        X509_STORE_free(trust.store);
        if (trust.share)
            curl_share_cleanup(trust.share);
    }
    // libcurl's global state stays: other code may still use libcurl while statics go.
}

ZPNetworkThread& ZPNetworkThread::shared() {
    static ZPNetworkThread instance;
    return instance;
}

bool ZPNetworkThread::isHttpsURL(const std::string& url) {
    static const char kScheme[] = "https://";
    if (url.size() <= sizeof kScheme - 1)
        return false;
    for (std::size_t i = 0; i < sizeof kScheme - 1; ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i])
            return false;
    return true;
}

ZPNetworkThread::RequestID ZPNetworkThread::submit(ZPNetworkRequest request, std::function<void(const ZPNetworkResult&)> onMainThread) {
    const RequestID id = impl_->nextID++;
    zcore::Director* director = zcore::Director::getInstance();
    zcore::Scheduler* scheduler = director ? director->getScheduler() : nullptr;

    std::string problem;
    if (!isHttpsURL(request.url))
        problem = "Only https addresses are allowed";
    else if (request.method != "GET" && request.method != "POST")
        problem = "Unsupported request method";

    auto transfer = std::make_unique<Impl::Transfer>();
    transfer->id = id;
    transfer->request = std::move(request);
    transfer->callback = std::move(onMainThread);
    transfer->scheduler = scheduler;
    transfer->ticket = zhost::HostHandOver::instance().ask(
        zhost::HostHandOver::Kind::Network, static_cast<double>(transfer->request.totalTimeoutMs) / 1000.0);
    if (problem.empty()) {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        if (impl_->stopping) {
            problem = "Cancelled: the network thread stopped";
        } else {
            impl_->pending.push_back(std::move(transfer));
        }
    }
    if (!problem.empty()) {
        Impl::deliver(*transfer, failure(problem));
        return id;
    }
    curl_multi_wakeup(impl_->multi);
    return id;
}

void ZPNetworkThread::cancel(RequestID id) {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        for (auto it = impl_->pending.begin(); it != impl_->pending.end(); ++it)
            if ((*it)->id == id) {
                Impl::deliver(**it, failure("Cancelled"));
                impl_->pending.erase(it);
                return;
            }
        impl_->cancelled.push_back(id);
    }
    curl_multi_wakeup(impl_->multi);
}

void ZPNetworkThread::setCAFile(const std::string& path) {
#if ZP_DEVELOPMENT_BUILD
    std::lock_guard<std::mutex> lock(caMutex());
    caPath() = path;
#else
    // A shipped game trusts the system's store only.
    (void)path;
    ZPLogMessage("ZPNetworkThread: setCAFile is for development builds; the system trust store stays");
#endif
}

std::string ZPNetworkThread::caFile() {
    std::lock_guard<std::mutex> lock(caMutex());
    return caPath();
}

bool ZPNetworkThread::setCAFileForOrigin(const std::string& origin, const std::string& path) {
#if ZP_DEVELOPMENT_BUILD
    std::lock_guard<std::mutex> lock(caMutex());
    if (path.empty())
        caPathsByOrigin().erase(originOf(origin));
    else
        caPathsByOrigin()[originOf(origin)] = path;
    return true;
#else
    (void)origin;
    (void)path;
    ZPLogMessage("ZPNetworkThread: setCAFileForOrigin is for development builds; the system trust store stays");
    return false;
#endif
}

std::string ZPNetworkThread::caFileForURL(const std::string& url) {
    std::lock_guard<std::mutex> lock(caMutex());
    auto forOrigin = caPathsByOrigin().find(originOf(url));
    return forOrigin != caPathsByOrigin().end() ? forOrigin->second : caPath();
}

std::string ZPNetworkThread::originOf(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos)
        return std::string();
    const auto end = url.find_first_of("/?#", scheme + 3);
    std::string origin = url.substr(0, end);
    for (char& c : origin)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return origin;
}

void ZPNetworkThread::shutdown() {
    std::list<std::unique_ptr<Impl::Transfer>> notStarted;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        if (impl_->stopping)
            return;
        impl_->stopping = true;
        notStarted.swap(impl_->pending);
    }
    curl_multi_wakeup(impl_->multi);
    if (impl_->worker.joinable())
        impl_->worker.join();
    for (auto& transfer : notStarted)
        Impl::deliver(*transfer, failure("Cancelled: the network thread stopped"));
}
