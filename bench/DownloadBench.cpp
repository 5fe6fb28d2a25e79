// 200 files of 100 KB from a loopback HTTPS server: through the download manager, and with
// the curl command-line tool fetching the same files one after the other in the same run.
//
// The loopback server comes from the test support library (tests/support). It makes its own
// app home, so nothing outside a temp folder is written.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "MainThreadPump.h"
#include "Networking/ZPDownloadManager.h"
#include "Networking/ZPNetworkThread.h"
#include "TempHome.h"
#include "TestHttpsServer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 200;
constexpr std::size_t kFileBytes = 100 * 1024;

zptest::TestHttpsServer::Options keptConnections()
{
    zptest::TestHttpsServer::Options options;
    options.keepAlive = true;
    return options;
}

struct Fixture {
    zptest::TempHome home;
    // Connections stay open between files, as a content server keeps them.
    zptest::TestHttpsServer server{keptConnections()};
    std::vector<std::string> urls;

    Fixture()
    {
        std::string content(kFileBytes, '\0');
        for (std::size_t i = 0; i < content.size(); ++i)
            content[i] = static_cast<char>('a' + (i * 7) % 26);
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "file" + std::to_string(i) + ".bin";
            const fs::path source = fs::path(server.folder()) / name;
            std::ofstream(source, std::ios::binary) << content;
            server.serveFile("/bench/" + name, source.string());
            urls.push_back(server.url("/bench/" + name));
        }
        ZPNetworkThread::setCAFile(server.caFile());
    }
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

// Seconds for the download manager to bring every file in as one group; -1 on failure.
double fetchWithManager(const std::vector<std::string>& urls)
{
    bool done = false;
    bool ok = false;
    const auto start = Clock::now();
    ZPDownloadManager::sharedManager()->downloadFilesAtURL(
        urls, 0, [&](const nlohmann::json&) { done = ok = true; },
        [&](const nlohmann::json&, const std::string&) { done = true; });
    zptest::pumpMainThreadUntil([&] { return done; }, std::chrono::seconds(120));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return ok ? seconds : -1.0;
}

// Seconds for one curl process to fetch every file in turn; -1 on failure.
double fetchWithCurl(const Fixture& f, const fs::path& outFolder)
{
    fs::create_directories(outFolder);
    const fs::path config = outFolder / "curl.config";
    {
        std::ofstream out(config);
        for (std::size_t i = 0; i < f.urls.size(); ++i)
            out << "url = \"" << f.urls[i] << "\"\noutput = \"" << (outFolder / ("f" + std::to_string(i))).string()
                << "\"\n";
    }
    std::vector<std::string> args = {"curl", "--silent", "--fail", "--cacert", f.server.caFile(), "--config",
                                     config.string()};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0)
        return -1.0;
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
}

void BM_Download200FilesOf100KB(benchmark::State& state)
{
    Fixture& f = fixture();
    double managerTotal = 0;
    double curlTotal = 0;
    for (auto _ : state) {
        const double manager = fetchWithManager(f.urls);
        const double curl = fetchWithCurl(f, fs::path(f.home.path()) / "curl-out");
        if (manager < 0 || curl < 0) {
            state.SkipWithError(manager < 0 ? "the download manager failed" : "curl failed or is missing");
            return;
        }
        state.SetIterationTime(manager);
        managerTotal += manager;
        curlTotal += curl;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["manager_s"] = managerTotal / runs;
    state.counters["curl_sequential_s"] = curlTotal / runs;
    state.counters["curl_over_manager"] = curlTotal / managerTotal;
    state.counters["connections"] = f.server.acceptedConnections();
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(kFiles * kFileBytes));
}

}  // namespace

BENCHMARK(BM_Download200FilesOf100KB)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
