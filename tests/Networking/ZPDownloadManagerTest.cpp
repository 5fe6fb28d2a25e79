#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "MainThreadPump.h"
#include "Networking/ZPDownloadManager.h"
#include "Networking/ZPNetworkThread.h"
#include "ObjectStore/ZPFileManager.h"
#include "TestHttpsServer.h"
#include "TestFiles.h"

using zptest::readFile;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Every file name in the folder, recursively, relative to it.
std::set<std::string> filesBelow(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (it->is_regular_file())
            names.insert(fs::relative(it->path(), folder).string());
    }
    return names;
}

class ZPDownloadManagerTest : public ::testing::Test {
protected:
    // The callbacks of one request, counted. Shared with the callbacks, so a download that
    // outlives its test (the held one) never touches a freed fixture.
    struct Request {
        int successes = 0;
        int failures = 0;
        std::string message;
    };

    void SetUp() override
    {
        ZPNetworkThread::setCAFile(server.caFile());
        filesBefore = filesBelow(storageFolder());
    }

    static fs::path storageFolder() { return fs::path(ZPFileManager::getStoragePathForFile("x")).parent_path(); }

    // Files of the storage folder that this test made.
    std::set<std::string> newFilesInStorage() const
    {
        std::set<std::string> added;
        for (const std::string& name : filesBelow(storageFolder()))
            if (filesBefore.count(name) == 0)
                added.insert(name);
        return added;
    }

    // Serves `size` bytes whose content names the route, and returns its URL.
    std::string serve(const std::string& path, std::size_t size = 1000,
                      zptest::TestHttpsServer::FileOptions options = {})
    {
        std::string content = "file " + path + "\n";
        while (content.size() < size)
            content += static_cast<char>('a' + content.size() % 26);
        content.resize(size);
        const fs::path source = fs::path(server.folder()) / ("source" + std::to_string(servedCount++));
        std::ofstream(source, std::ios::binary) << content;
        contents[path] = content;
        server.serveFile(path, source.string(), options);
        return server.url(path);
    }

    void download(const std::string& name, std::vector<std::string> urls, int priority = 0)
    {
        auto request = std::make_shared<Request>();
        requests[name] = request;
        const std::thread::id mainThread = std::this_thread::get_id();
        ZPDownloadManager::sharedManager()->downloadFilesAtURL(
            std::move(urls), priority,
            [request, mainThread](const nlohmann::json& value) {
                EXPECT_TRUE(value.is_null());
                EXPECT_EQ(std::this_thread::get_id(), mainThread);
                ++request->successes;
            },
            [request, mainThread](const nlohmann::json& value, const std::string& message) {
                EXPECT_TRUE(value.is_null());
                EXPECT_EQ(std::this_thread::get_id(), mainThread);
                ++request->failures;
                request->message = message;
            });
    }

    const Request& result(const std::string& name) { return *requests.at(name); }

    bool ended(const std::string& name) const
    {
        auto it = requests.find(name);
        return it != requests.end() && it->second->successes + it->second->failures > 0;
    }
    bool pumpUntilEnded(const std::vector<std::string>& names)
    {
        return zptest::pumpMainThreadUntil([&] {
            for (const std::string& name : names)
                if (!ended(name))
                    return false;
            return true;
        });
    }

    // Server paths in the order their requests arrived.
    std::vector<std::string> requestOrder() const
    {
        std::vector<std::string> order;
        for (const auto& request : server.requests())
            order.push_back(request.path);
        return order;
    }

    zptest::TestHttpsServer server;
    std::set<std::string> filesBefore;
    std::map<std::string, std::shared_ptr<Request>> requests;
    std::map<std::string, std::string> contents;
    int servedCount = 0;
};


TEST_F(ZPDownloadManagerTest, AnEmptyListFailsAtOnceWithNoURLS)
{
    download("empty", {});
    EXPECT_EQ(result("empty").failures, 1);
    EXPECT_EQ(result("empty").successes, 0);
    EXPECT_EQ(result("empty").message, "No URLS");
    zptest::pumpMainThreadFor(50ms);
    EXPECT_EQ(result("empty").failures, 1);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(ZPDownloadManagerTest, RequestsForTheSameURLSetShareOneGroupAndEachCallbackRunsOnce)
{
    const std::string a = serve("/files/a.png", 5000);
    const std::string b = serve("/files/b.png", 70000, {.delayMs = 50});
    download("first", {a, b});
    download("second", {b, a});

    ASSERT_TRUE(pumpUntilEnded({"first", "second"}));
    zptest::pumpMainThreadFor(100ms);
    for (const char* name : {"first", "second"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(result(name).successes, 1);
        EXPECT_EQ(result(name).failures, 0);
    }
    EXPECT_EQ(server.requestCount("/files/a.png"), 1u);
    EXPECT_EQ(server.requestCount("/files/b.png"), 1u);
    EXPECT_EQ(readFile(storageFolder() / "a.png"), contents["/files/a.png"]);
    EXPECT_EQ(readFile(storageFolder() / "b.png"), contents["/files/b.png"]);
    EXPECT_EQ(ZPDownloadManager::storagePathForURL(a), (storageFolder() / "a.png").string());
}

TEST_F(ZPDownloadManagerTest, OneFailingFileFailsEveryCallbackOfTheGroupOnceAndLeavesNoFile)
{
    struct FailureCase {
        const char* name;
        zptest::TestHttpsServer::FileOptions options;
    };
    const std::vector<FailureCase> cases = {
        {"server error", {.failStatus = 500}},
        {"not found", {.failStatus = 404}},
        {"body cut short", {.truncateAfter = 20000}},
    };
    const std::string good = serve("/files/good.bin", 3000);
    int index = 0;
    for (const FailureCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::string fileName = "bad" + std::to_string(index++) + ".bin";
        const std::string bad = serve("/files/" + fileName, 100000, testCase.options);
        const std::string first = std::string(testCase.name) + " 1";
        const std::string second = std::string(testCase.name) + " 2";
        download(first, {good, bad});
        download(second, {bad, good});

        ASSERT_TRUE(pumpUntilEnded({first, second}));
        zptest::pumpMainThreadFor(100ms);
        for (const std::string& name : {first, second}) {
            EXPECT_EQ(result(name).failures, 1) << name;
            EXPECT_EQ(result(name).successes, 0) << name;
            EXPECT_EQ(result(name).message, "Failed to download file") << name;
        }
        EXPECT_FALSE(fs::exists(storageFolder() / fileName));
    }
    // Nothing but finished files is left behind: no partial or temporary file.
    for (const std::string& name : newFilesInStorage())
        EXPECT_EQ(name, "good.bin");
}

TEST_F(ZPDownloadManagerTest, FailedAddressesAreLoggedWithoutTheirQueryOrFragment)
{
    const std::string missing = serve("/files/missing.png", 100, {.failStatus = 404});
    std::string log = zptest::capturedStdout([&] {
        download("tokened", {missing + "?token=s3cret&user=u1#part"});
        ASSERT_TRUE(pumpUntilEnded({"tokened"}));
    });
    EXPECT_NE(log.find("Download failed (HTTP 404): " + missing + "\n"), std::string::npos) << log;
    log += zptest::capturedStdout([&] {
        download("refused", {"http://127.0.0.1/x.png?token=s3cret"});
        ASSERT_TRUE(pumpUntilEnded({"refused"}));
    });
    EXPECT_NE(log.find("usable name: http://127.0.0.1/x.png\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
}

TEST_F(ZPDownloadManagerTest, WaitingFilesGoByPriorityThenLatestRequest)
{
    // One slot is held for the whole test, the other by a file that ends at the first pump,
    // so the waiting files then go one by one and the server sees them in the chosen order.
    server.setNeverAnswer("/hold");
    const std::string quick = serve("/quick");
    download("hold", {server.url("/hold")});
    // The held file reaches the server first: its connection's thread may otherwise be slower
    // than the quick file and the first waiting one together.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (server.requestCount("/hold") == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
    ASSERT_EQ(server.requestCount("/hold"), 1u);
    download("quick", {quick});
    // A slot that frees is filled at once, so the waiting files are all queued first.
    ZPDownloadManager::sharedManager()->requestDownloadPause();

    download("c", {serve("/c")}, 1);
    download("d", {serve("/d")}, 1);
    download("e", {serve("/e")}, 1);
    download("f", {serve("/f")}, 0);
    download("g", {serve("/g")}, 3);
    download("f again", {server.url("/f")}, 7);  // raised to the max of 0 and 7
    download("f lower", {server.url("/f")}, 2);  // stays 7
    ZPDownloadManager::sharedManager()->resetRequestTimeForFilesAtURL({server.url("/c")});
    ZPDownloadManager::sharedManager()->restartDownload();

    ASSERT_TRUE(pumpUntilEnded({"c", "d", "e", "f", "f again", "f lower", "g"}));
    const std::vector<std::string> order = requestOrder();
    ASSERT_EQ(order.size(), 7u);
    EXPECT_EQ(std::set<std::string>(order.begin(), order.begin() + 2), (std::set<std::string>{"/hold", "/quick"}));
    EXPECT_EQ(std::vector<std::string>(order.begin() + 2, order.end()),
              (std::vector<std::string>{"/f", "/g", "/c", "/e", "/d"}));
    EXPECT_EQ(server.requestCount("/f"), 1u);
    EXPECT_EQ(result("f again").successes, 1);
    EXPECT_EQ(result("f lower").successes, 1);
    EXPECT_LE(server.maxConcurrentRequests(), 2);
}

TEST_F(ZPDownloadManagerTest, NeverMoreThanTwoDownloadsAtATime)
{
    std::vector<std::string> urls;
    for (int i = 0; i < 10; ++i)
        urls.push_back(serve("/many/" + std::to_string(i) + ".bin", 20000, {.delayMs = 30}));
    download("single", {urls[0]});
    download("many", urls, 5);

    ASSERT_TRUE(pumpUntilEnded({"single", "many"}));
    EXPECT_EQ(result("many").successes, 1);
    EXPECT_EQ(server.requestCount(), 10u);
    EXPECT_EQ(server.maxConcurrentRequests(), 2);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(fs::exists(storageFolder() / (std::to_string(i) + ".bin"))) << i;
}

// A file that ends gives its slot to the next one on the network thread: the queue moves on
// while the main thread is busy, and the callbacks still wait for the main thread.
TEST_F(ZPDownloadManagerTest, FreedSlotsAreFilledWithoutWaitingForTheMainThread)
{
    std::vector<std::string> urls;
    for (int i = 0; i < 6; ++i)
        urls.push_back(serve("/busy/" + std::to_string(i) + ".bin", 20000));
    download("busy", urls);

    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (server.requestCount() < urls.size() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(server.requestCount(), urls.size());
    EXPECT_FALSE(ended("busy"));

    ASSERT_TRUE(pumpUntilEnded({"busy"}));
    EXPECT_EQ(result("busy").successes, 1);
    EXPECT_LE(server.maxConcurrentRequests(), 2);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(readFile(storageFolder() / (std::to_string(i) + ".bin")), contents["/busy/" + std::to_string(i) + ".bin"]) << i;
}

// Peers that accept a download and then send nothing fail their files and free both slots,
// so a third file is fetched long before the total timeout.
TEST_F(ZPDownloadManagerTest, SilentPeersFreeTheirSlots)
{
    ZPDownloadManager::setStalledPeerSeconds(1);
    server.setNeverAnswer("/silent-a");
    server.setNeverAnswer("/silent-b");
    download("a", {server.url("/silent-a")}, 9);
    download("b", {server.url("/silent-b")}, 9);
    download("third", {serve("/third")});

    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(pumpUntilEnded({"a", "b", "third"}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(result("a").failures, 1);
    EXPECT_EQ(result("b").failures, 1);
    EXPECT_EQ(result("third").successes, 1);
    EXPECT_EQ(readFile(storageFolder() / "third"), contents["/third"]);
    EXPECT_EQ(newFilesInStorage(), std::set<std::string>{"third"});
}

TEST_F(ZPDownloadManagerTest, PauseStopsNewStartsAndRestartResumes)
{
    ZPDownloadManager* manager = ZPDownloadManager::sharedManager();
    const std::string slowA = serve("/slow-a", 1000, {.delayMs = 100});
    const std::string slowB = serve("/slow-b", 1000, {.delayMs = 100});
    const std::string later = serve("/later");

    download("running", {slowA, slowB});
    download("later", {later});  // queued behind the two running files
    manager->requestDownloadPause();

    // The running files finish; nothing new starts while paused.
    ASSERT_TRUE(pumpUntilEnded({"running"}));
    zptest::pumpMainThreadFor(150ms);
    EXPECT_EQ(result("running").successes, 1);
    EXPECT_EQ(server.requestCount("/later"), 0u);
    EXPECT_FALSE(ended("later"));

    // A request made while paused waits too.
    const std::string paused = serve("/paused");
    download("paused", {paused});
    zptest::pumpMainThreadFor(100ms);
    EXPECT_EQ(server.requestCount("/paused"), 0u);

    manager->restartDownload();
    ASSERT_TRUE(pumpUntilEnded({"later", "paused"}));
    EXPECT_EQ(result("later").successes, 1);
    EXPECT_EQ(result("paused").successes, 1);
    EXPECT_EQ(readFile(storageFolder() / "later"), contents["/later"]);
}

TEST(ZPDownloadManagerNames, StorageNameIsTheCleanedLastComponentOfTheDecodedPath)
{
    struct NameCase {
        std::string url;
        std::string expected;  // "" = the file cannot be stored
    };
    const std::string longName(200, 'n');
    const std::vector<NameCase> cases = {
        {"https://h/a/b/c.png", "c.png"},
        {"https://h:8443/c.png?v=1/2#x/y", "c.png"},
        {"https://h/img@2x+v-1_a.png", "img@2x+v-1_a.png"},
        {"https://h/a%20b%41.png", "abA.png"},
        {"https://h/..%2f..%2fetc%2fpasswd", "passwd"},
        {"https://h/x/%2e%2e%2fy", "y"},
        {"https://h/../y", "y"},
        {"https://h/a%5c..%5cb", "a.b"},
        {"https://h/.hidden", "hidden"},
        {"https://h/a..b...png", "a.b.png"},
        {"https://h/x%00y%0a.png", "xy.png"},
        {"https://h/caf%C3%A9.png", "caf.png"},
        {"https://h/%zz.png", "zz.png"},
        {"https://h/" + longName, longName},
        {"https://h/" + longName + "x", ""},
        {"https://h/a/..", ""},
        {"https://h/a/%2e%2e", ""},
        {"https://h/a/%2F", ""},
        {"https://h/", ""},
        {"https://h", ""},
        {"https://h?q=/a.png", ""},
    };
    for (const NameCase& testCase : cases) {
        SCOPED_TRACE(testCase.url);
        const std::string name = ZPDownloadManager::storageFileNameForURL(testCase.url);
        EXPECT_EQ(name, testCase.expected);
        const std::string path = ZPDownloadManager::storagePathForURL(testCase.url);
        if (testCase.expected.empty()) {
            EXPECT_EQ(path, "");
        } else {
            EXPECT_EQ(path, ZPFileManager::getStoragePathForFile(testCase.expected));
        }
    }
}

TEST(ZPDownloadManagerNames, OnlyHttpsURLsHaveAStoragePath)
{
    EXPECT_NE(ZPDownloadManager::storagePathForURL("HTTPS://h/a.png"), "");
    for (const char* url : {"http://h/a.png", "ftp://h/a.png", "file:///etc/a.png", "h/a.png", "https:/h/a.png"})
        EXPECT_EQ(ZPDownloadManager::storagePathForURL(url), "") << url;
}

TEST_F(ZPDownloadManagerTest, HostileNamesNeverWriteOutsideTheStorageFolder)
{
    // The server answers these raw paths; the client sends them as written.
    const std::string encodedUp = serve("/x/%2e%2e%2fescaped1");
    const std::string encodedSlash = serve("/x/..%2F..%2Fescaped2");
    const std::string backslash = serve("/x/..%5C..%5Cescaped3");
    download("encoded up", {encodedUp});
    download("encoded slash", {encodedSlash});
    download("backslash", {backslash});
    ASSERT_TRUE(pumpUntilEnded({"encoded up", "encoded slash", "backslash"}));
    for (const char* name : {"encoded up", "encoded slash", "backslash"})
        EXPECT_EQ(result(name).successes, 1) << name;

    // Refused without asking the server: plain http, a name too long, a name that is nothing.
    const std::string tooLong = serve("/" + std::string(250, 'L'));
    download("http", {"http://127.0.0.1:" + std::to_string(server.port()) + "/x/plain"});
    download("too long", {tooLong});
    download("no name", {serve("/x/%2e%2e")});
    download("mixed", {serve("/x/fine"), serve("/x/%2F")});
    ASSERT_TRUE(pumpUntilEnded({"http", "too long", "no name", "mixed"}));
    zptest::pumpMainThreadFor(100ms);
    for (const char* name : {"http", "too long", "no name", "mixed"}) {
        EXPECT_EQ(result(name).failures, 1) << name;
        EXPECT_EQ(result(name).successes, 0) << name;
        EXPECT_EQ(result(name).message, "Failed to download file") << name;
    }
    EXPECT_EQ(server.requestCount(), 3u);

    // Everything written is a flat file of the storage folder; its parent gained nothing.
    EXPECT_EQ(newFilesInStorage(), (std::set<std::string>{"escaped1", "escaped2", "escaped3"}));
    for (const char* name : {"escaped1", "escaped2", "escaped3", "plain"}) {
        EXPECT_FALSE(fs::exists(storageFolder().parent_path() / name)) << name;
        EXPECT_FALSE(fs::exists(storageFolder().parent_path().parent_path() / name)) << name;
    }
}

// A content server that keeps its connections open carries every file after the first two
// on connections already made, and a file fetched again replaces the one stored before it.
TEST_F(ZPDownloadManagerTest, KeptConnectionsCarryTheLaterFilesAndAgainReplaceStoredOnes)
{
    zptest::TestHttpsServer::Options options;
    options.keepAlive = true;
    zptest::TestHttpsServer kept(options);
    ZPNetworkThread::setCAFileForOrigin(kept.url("/"), kept.caFile());
    std::vector<std::string> urls;
    std::vector<fs::path> sources;
    for (int i = 0; i < 8; ++i) {
        sources.push_back(fs::path(kept.folder()) / ("kept" + std::to_string(i)));
        std::ofstream(sources.back(), std::ios::binary) << std::string(30000, char('a' + i));
        kept.serveFile("/kept/k" + std::to_string(i) + ".bin", sources.back().string());
        urls.push_back(kept.url("/kept/k" + std::to_string(i) + ".bin"));
    }
    download("first", urls);
    ASSERT_TRUE(pumpUntilEnded({"first"}));
    EXPECT_EQ(result("first").successes, 1);

    for (int i = 0; i < 8; ++i)
        std::ofstream(sources[i], std::ios::binary) << "second " << i;
    download("again", urls);
    ASSERT_TRUE(pumpUntilEnded({"again"}));
    EXPECT_EQ(result("again").successes, 1);
    ZPNetworkThread::setCAFileForOrigin(kept.url("/"), "");

    EXPECT_EQ(kept.requestCount(), 16u);
    EXPECT_LE(kept.acceptedConnections(), 2);
    std::set<std::string> names;
    for (int i = 0; i < 8; ++i) {
        names.insert("k" + std::to_string(i) + ".bin");
        EXPECT_EQ(readFile(storageFolder() / ("k" + std::to_string(i) + ".bin")), "second " + std::to_string(i)) << i;
    }
    EXPECT_EQ(newFilesInStorage(), names);  // no temporary file is left behind
}

// A folder standing where a download would land stays as it is: the download fails.
TEST_F(ZPDownloadManagerTest, AFolderInTheWayOfADownloadIsKeptAndTheFileFails)
{
    const fs::path folder = storageFolder() / "taken.bin";
    fs::create_directories(folder);
    std::ofstream(folder / "inside") << "kept";
    download("taken", {serve("/x/taken.bin")});
    ASSERT_TRUE(pumpUntilEnded({"taken"}));
    EXPECT_EQ(result("taken").failures, 1);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(readFile(folder / "inside"), "kept");
    EXPECT_EQ(newFilesInStorage(), std::set<std::string>{"taken.bin/inside"});
    fs::remove_all(folder);
}

// The tests share the fixtures' unnamed namespace: in a unity batch a test class outside it
// would derive from a type with internal linkage.
}  // namespace
