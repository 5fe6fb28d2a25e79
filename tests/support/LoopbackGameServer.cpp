/*
 * Provides game servers for tests, either inside the test process or as a separate program, each
 * with a temp folder of its own that goes when the server object does. The content helpers prepare
 * folders to start them on: they copy the shipped content first and then edit the JSON files of
 * the copy, so the source tree stays as it is. A server process counts as ready once its
 * descriptor file exists.
 */
#include "LoopbackGameServer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "TestFiles.h"
#include "TestPaths.h"

// Passed to posix_spawn, so the server program inherits the test's environment.
extern char** environ;

namespace zptest {

namespace loopback_game_server_detail {

// mkdtemp creates the folder and writes its real name over the X's in the string itself, which is
// why the pattern is what gets returned.
std::string makeTempParent() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zp-game-server-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("game server test: cannot make a temp folder");
    return pattern;
}

}  // namespace loopback_game_server_detail

std::string gameServerContentDir() {
    return sourceDir() + "/tools/game_server/content";
}

// The copy is one level deep: copy_file throws on a subfolder, so the content folder has to hold
// plain files.
std::string gameServerContentCopy(const std::string& name)
{
    namespace fs = std::filesystem;
    const std::string folder = freshFolder(name);
    for (const auto& file : fs::directory_iterator(gameServerContentDir()))
        fs::copy_file(file.path(), fs::path(folder) / file.path().filename());
    return folder;
}

std::string clanlessContentFolder(const std::string& name)
{
    const std::string folder = gameServerContentCopy(name);
    const std::string clansFile = folder + "/clans.json";
    nlohmann::json clans = nlohmann::json::parse(readFile(clansFile));
    // The clan is set in two places, for the new user's data and for new players, and both are
    // changed together.
    clans["newUserData"]["clan"] = "";
    clans["clans"]["newPlayerClan"] = "";
    writeFile(clansFile, clans.dump(2));
    dropWelcomeReward(folder);
    dropTriggeredOffers(folder);
    dropRejectedTradeNotice(folder);
    return folder;
}

std::string contentWithoutWelcomeReward(const std::string& name)
{
    const std::string folder = gameServerContentCopy(name);
    dropWelcomeReward(folder);
    dropTriggeredOffers(folder);
    dropRejectedTradeNotice(folder);
    return folder;
}

// Edits the given folder in place, so hand it a copy. Erasing a key that is not there does
// nothing, so a second call is harmless.
void dropWelcomeReward(const std::string& contentFolder)
{
    const std::string rewardsFile = contentFolder + "/rewards.json";
    nlohmann::json rewards = nlohmann::json::parse(readFile(rewardsFile));
    rewards.erase("welcomeReward");
    writeFile(rewardsFile, rewards.dump(2));
}

void dropTriggeredOffers(const std::string& contentFolder)
{
    // The triggered offers are shipped in offers.json; the event store keeps its own.
    const std::string offersFile = contentFolder + "/offers.json";
    if (!std::filesystem::exists(offersFile))
        return;
    nlohmann::json offers = nlohmann::json::parse(readFile(offersFile));
    // A missing table is created here as null, fails the array test and returns before the write,
    // leaving the file untouched.
    nlohmann::json& rows = offers["tables"]["KaloSpecialOffer"];
    if (!rows.is_array())
        return;
    nlohmann::json kept = nlohmann::json::array();
    // Keeps the rows triggered by "event" and anything that is not an object. A row without a
    // trigger reads as "" and is dropped with the other triggers.
    for (const nlohmann::json& row : rows)
        if (!row.is_object() || row.value("trigger", "") == "event")
            kept.push_back(row);
    // rows refers into offers, so this assignment changes the document written next.
    rows = std::move(kept);
    writeFile(offersFile, offers.dump(2));
}

void dropRejectedTradeNotice(const std::string& contentFolder)
{
    // The declined demo trade stays, declined without a reason the notice would show.
    const std::string tradingFile = contentFolder + "/trading.json";
    if (!std::filesystem::exists(tradingFile))
        return;
    nlohmann::json trading = nlohmann::json::parse(readFile(tradingFile));
    // As with the offers, a missing list turns up as null and ends the method before anything is
    // written.
    nlohmann::json& trades = trading["trading"]["trades"];
    if (!trades.is_array())
        return;
    for (nlohmann::json& trade : trades)
        if (trade.is_object() && trade.contains("textStream") && trade["textStream"].is_array())
            for (nlohmann::json& entry : trade["textStream"])
                if (entry.is_object())
                    entry.erase("reject");
    writeFile(tradingFile, trading.dump(2));
}

InProcessGameServer::InProcessGameServer() : InProcessGameServer(gameServerContentDir()) {}

// Returns matching commands in the order of the kept bodies and, within one body, in the order of
// its list. Bodies that are not JSON or hold no "commands" are passed over.
std::vector<nlohmann::json> InProcessGameServer::commandsSent(const std::string& name)
{
    std::vector<nlohmann::json> found;
    for (const std::string& body : logic().requestBodies()) {
        const nlohmann::json request = nlohmann::json::parse(body, nullptr, false);
        if (!request.is_object() || !request.contains("commands"))
            continue;
        for (const nlohmann::json& command : request["commands"])
            if (command.value("command", "") == name)
                found.push_back(command);
    }
    return found;
}

// The temp folder is made in the initializer list, before the server whose folder lies below it.
InProcessGameServer::InProcessGameServer(const std::string& contentFolder)
    : parent_(loopback_game_server_detail::makeTempParent()) {
    zpgameserver::LocalGameServer::Options options;
    options.folder = parent_ + "/server";
    options.contentFolder = contentFolder;
    // The pictures the build drew, served as the program's own server serves them.
    options.webFolder = gameServerWebDir();
    options.cdnFolder = gameServerCdnDir();
    options.rowSigningFile = gameServerRowSigningFile();
    server_ = std::make_unique<zpgameserver::LocalGameServer>(options);
    // commandsSent() reads what the player sent.
    server_->logic().keepRequestBodies(true);
}

InProcessGameServer::~InProcessGameServer() {
    // The server goes first because its folder is below parent_. The error code form of remove_all
    // reports a failure without throwing, which a destructor must not do.
    server_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(parent_, ignored);
}

GameServerProcess::GameServerProcess() : GameServerProcess(gameServerContentDir()) {}

GameServerProcess::GameServerProcess(const std::string& contentFolder) : GameServerProcess(contentFolder, {}) {}

GameServerProcess::GameServerProcess(const std::string& contentFolder, const std::vector<std::string>& options)
    : parent_(loopback_game_server_detail::makeTempParent()) {
    const std::string program = gameServerProgram();
    std::vector<std::string> args = {program, "--folder", folder(), "--content", contentFolder};
    args.insert(args.end(), options.begin(), options.end());
    // argv points into the strings of args, so args is complete before the first pointer is taken
    // and must stay unchanged until the spawn. posix_spawn needs the closing null.
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string logPath = parent_ + "/server.log";
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in the order they were added: output is opened on the log first, then error
    // output is made a duplicate of it, so both share one file position and do not overwrite each
    // other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number directly and does not use -1 as a sign of failure.
    if (spawned != 0)
        throw std::runtime_error("game server test: cannot start " + program);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(descriptorPath())) {
        int status = 0;
        // With WNOHANG the call returns 0 while the program still runs. Once it returns the pid
        // the child has been collected and the number may be reused, so pid_ is cleared.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("game server test: the server program ended before it was ready");
        }
        if (std::chrono::steady_clock::now() > deadline) {
            // An object whose constructor throws gets no destructor call, so the running child has
            // to be ended here.
            stop();
            throw std::runtime_error("game server test: the server program was not ready within 30 s");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

GameServerProcess::~GameServerProcess() {
    // The program is ended and waited for before its folder is removed, so it cannot write there
    // during the removal.
    stop();
    std::error_code ignored;
    std::filesystem::remove_all(parent_, ignored);
}

std::string GameServerProcess::descriptorPath() const {
    return folder() + "/" + zpgameserver::LocalGameServer::kDescriptorName;
}

// Reads the file afresh on each call, so it can be used while the server runs and then gives what
// has been written so far.
std::string GameServerProcess::log() const {
    std::ifstream in(parent_ + "/server.log", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Can be called repeatedly: once pid_ is -1 nothing is signalled and the stored exit status
// answers again.
bool GameServerProcess::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        // A signal arriving in the test process can interrupt the wait, which is then taken up
        // again.
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        // An end by signal is stored as 128 plus its number, as shells do: SIGTERM, 15, gives 143.
        // True therefore means that the program handled the signal and exited with 0.
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = -1;
    }
    return exitStatus_ == 0;
}

}  // namespace zptest
