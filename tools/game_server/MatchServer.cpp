/*
 * Runs range matches over UDP on the loopback address, with one worker thread that receives
 * datagrams, judges the players' hits, plays the bots and sends the game state. startMatch() opens
 * the socket and starts the thread on first use, then files the match under its session, by which
 * later datagrams find it. The worker and the public methods share their state under mutex_, and
 * the methods ending in Locked expect it to be held. A match runs either on the steady clock,
 * ticked by the worker, or on the first player's state packets, each worth one fixed frame. A
 * finished match stays in the map so that its results can still be read.
 */
#include "MatchServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <stdexcept>

#include "GameServerLogic.h"
#include "RunSecrets.h"

// readAt and writeAt copy a number's bytes as they lie in memory, so the packets have
// little-endian fields only on a little-endian host.
static_assert(std::endian::native == std::endian::little, "the match packets are written in place");

namespace zpgameserver {

namespace match_server_detail {

// The sizes follow from the field offsets used below. Both incoming packets begin with 4 bytes of
// header, two texts of 64 and a key of 8, which is 140. The game state is 12 + 4 * 80 = 332 and
// the results are 4 + 4 * 76 = 308, so both have room for exactly four participants, the limit
// that startMatch() enforces.
constexpr std::size_t kStateSize = 156;
constexpr std::size_t kHitSize = 168;
constexpr std::size_t kGameStateSize = 332;
constexpr std::size_t kMessageSize = 92;
constexpr std::size_t kShowMessageSize = 134;
constexpr std::size_t kResultsSize = 308;

// memcpy is used because an offset in a datagram need not be aligned for T. Nothing is
// bounds-checked here: the caller must have compared the packet's size first.
template <typename T>
T readAt(const unsigned char* data, std::size_t offset)
{
    T value;
    std::memcpy(&value, data + offset, sizeof value);
    return value;
}

template <typename T>
void writeAt(unsigned char* data, std::size_t offset, T value)
{
    std::memcpy(data + offset, &value, sizeof value);
}

std::string textAt(const unsigned char* data, std::size_t offset, std::size_t size)
{
    const char* field = reinterpret_cast<const char*>(data + offset);
    // A field without a terminator is read to its full size and no further.
    return std::string(field, ::strnlen(field, size));
}

void writeText(unsigned char* data, std::size_t offset, std::size_t size, const std::string& text)
{
    // At most size - 1 bytes are copied and no terminator is written, so the buffer must have been
    // zeroed beforehand. An ID in a 64-byte field is cut after 63 bytes.
    std::memcpy(data + offset, text.data(), std::min(text.size(), size - 1));
}

void writeHeader(unsigned char* data, std::size_t size, uint16_t type)
{
    writeAt<uint16_t>(data, 0, static_cast<uint16_t>(size));
    writeAt<uint16_t>(data, 2, type);
}

// A datagram's text as a log shows it: control and non-ASCII bytes as '?'.
std::string printableText(const std::string& text)
{
    std::string shown = text;
    for (char& c : shown)
        if (c < 0x20 || c > 0x7e)
            c = '?';
    return shown;
}

bool sameAddress(const sockaddr_in& a, const sockaddr_in& b)
{
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// A session ID drawn from a seeded generator: the same seed gives the same sessions.
std::string seededSession(std::mt19937& random)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // The bounds are inclusive and sizeof counts the terminator: 62 characters make a size of 63,
    // and 61 is the last index.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    std::string session;
    for (int i = 0; i < 16; ++i)
        session += kAlphabet[pick(random)];
    return session;
}

// The game's seeded draw: one multiply-with-carry step from the seed, in [0, 1), as a float.
float seededRand(uint32_t seed)
{
    uint32_t w = seed ^ 521288629u;
    uint32_t z = seed ^ 362436069u;
    // Unsigned arithmetic wraps by definition, and this step relies on it. The result must stay
    // the same bit for bit, because showsOf() computes from it when the targets come up.
    z = 36969u * (z & 0xFFFFu) + (z >> 16);
    w = 18000u * (w & 0xFFFFu) + (w >> 16);
    return static_cast<float>(static_cast<double>((z << 16) + w) * 2.328306435996595e-10);
}

// The judge's allowance for the clocks: a client's clock trails the server's by the way there
// (its time is the last game state's, moved on by its own clock), and its hit comes the way
// back, so a hit may name a target a little before it comes up and after its drop ended.
constexpr double kEarlySeconds = 0.1;
constexpr double kLateSeconds = 0.35;
// Hits reach us this much closer together than they were fired, at most: the way here varies.
constexpr double kArrivalSpread = 0.04;
// A layout's counts are bounded by the match's length; this bounds a show count that is not.
constexpr std::size_t kMostShows = 4096;

int saturatedSum(int a, int b)
{
    // The sum is formed in 64 bits since overflow of an int is undefined; a score at the maximum
    // simply stays there.
    const int64_t sum = static_cast<int64_t>(a) + b;
    return static_cast<int>(std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace match_server_detail

// All that one match keeps, used under mutex_. The order of people is fixed by startMatch(),
// players before bots. It decides each participant's slot in the state and results packets, and
// the first entry is the player whose frames drive a followed clock.
struct MatchServer::Match {
    struct Participant {
        std::string id;
        bool bot = false;
        // Set together with the address by the player's first accepted state packet; from then on,
        // packets from another address are refused. Bots stay unbound and are never sent anything.
        bool bound = false;
        sockaddr_in address{};
        float aimYaw = 0.0f;
        float aimPitch = 0.0f;
        float lastShotTime = 0.0f;
        int score = 0;
        int targetsHit = 0;
        int shotsFired = 0;
        // Sequence numbers already spent by judged hits, scored or not.
        std::set<int> sequences;
        double nextBotHit = 0.0;
        double hitCredit = 0.0;    // hits the gun allows now: the rounds it can have fired
        double hitCreditAt = 0.0;  // as of this time of the shooting phase
    };
    std::string session;
    std::string key;
    int targetCount = 0;
    std::vector<Target> targets;
    std::vector<std::vector<Show>> shows;  // per target
    std::vector<int> lastScoredShow;       // per target: the show hit last, -1 for none
    double hitCapacity = 1.0;      // a full magazine, and what may come closer together than fired
    double refillPerSecond = 1.0;  // a magazine a reload
    int64_t mostShots = 0;         // what the gun can fire in the whole match: a hit's sequence is below it
    int botPoints = 10;
    Timings timings;
    double start = 0.0;
    double nextTick = 0.0;
    double followedClock = 0.0;  // the first player's frames so far, when the clock follows them
    std::vector<std::vector<unsigned char>> heldEchoes;  // until the next answer, when it follows
    // The last game state as sent, used to answer the other players when the clock follows the
    // first one.
    std::vector<unsigned char> lastState;
    bool shootingAnnounced = false;
    bool over = false;
    std::vector<Participant> people;
    // Steers only the bots' choice of target. Whether a player's hit counts is decided by the
    // shows, not by this set.
    std::set<int> knockedDown;
    std::mt19937 random;

    bool follows() const { return timings.frameSeconds > 0.0; }

    // Seconds into the shooting phase (negative while the players wait).
    double shootingTime(double reading) const { return reading - start - timings.waitSeconds; }

    // The show of a target that a hit at this time of the shooting phase falls in, the first
    // one not hit yet where two overlap; -1 when the target is not up, -2 when it was hit.
    int showAt(int target, double time) const
    {
        // A show from 2.0 to 3.0 takes hits from 1.9 to 3.35. If the next one starts at 3.2, a hit
        // at 3.15 falls in both: it goes to the first, or to the second if the first is already
        // spent. The loop stops at the first show that starts too late, so the list must be in
        // order of start.
        int found = -1;
        const std::vector<Show>& list = shows[static_cast<std::size_t>(target)];
        for (std::size_t k = 0; k < list.size() && list[k].from - match_server_detail::kEarlySeconds <= time; ++k) {
            if (time > list[k].until + match_server_detail::kLateSeconds)
                continue;
            // Only the index of the last scored show is kept, so scoring show 3 also closes shows
            // 0 to 2.
            if (static_cast<int>(k) > lastScoredShow[static_cast<std::size_t>(target)])
                return static_cast<int>(k);
            found = -2;
        }
        return found;
    }

    Participant* human(const std::string& id)
    {
        // Bots are passed over, so no datagram can act under a bot's ID. The pointer stays good
        // because people does not change once the match is open.
        for (Participant& person : people)
            if (!person.bot && person.id == id)
                return &person;
        return nullptr;
    }
};

MatchServer::MatchServer(std::string signingText) : MatchServer(std::move(signingText), Timings()) {}

MatchServer::MatchServer(std::string signingText, Timings timings)
    : signingText_(std::move(signingText)), timings_(timings)
{
}

MatchServer::~MatchServer()
{
    // The write wakes the worker out of poll. It must be joined before the descriptors are closed,
    // since it uses them without the lock. If no match was ever started there is no thread to
    // join.
    if (worker_.joinable()) {
        const uint64_t one = 1;
        (void)::write(wakeDescriptor_, &one, sizeof one);
        worker_.join();
    }
    if (descriptor_ >= 0)
        ::close(descriptor_);
    if (wakeDescriptor_ >= 0)
        ::close(wakeDescriptor_);
}

std::string MatchServer::connectionKey(const std::string& levelHash, const std::string& session,
                                       const std::string& signingText)
{
    // The key is the first eight hex digits of the digest, which binds a player's packets to one
    // level and one session.
    return GameServerLogic::digestMD5(levelHash + "--" + session + signingText).substr(0, 8);
}

std::string MatchServer::hitSignature(const std::string& session, int targetNumber, int sequence, int points,
                                      const std::string& signingText)
{
    // Target, sequence and points all enter the digest, so changing one of them breaks the
    // signature. The separators keep target 1 with sequence 23 apart from target 12 with sequence
    // 3.
    return GameServerLogic::digestMD5(session + "--" + std::to_string(targetNumber) + "--" + std::to_string(sequence) +
                                      "--" + std::to_string(points) + signingText)
        .substr(0, 8);
}

uint32_t MatchServer::scheduleSeed(const std::string& session)
{
    // Eight hex digits are 32 bits, so the value always fits; a digest that begins with 0000002a
    // gives 42.
    return static_cast<uint32_t>(std::stoul(GameServerLogic::digestMD5(session).substr(0, 8), nullptr, 16));
}

// The target node's cycle, laid out in advance: it comes up when the game time passes its next
// change, stays up its show time, drops over its transition and stays down its hide time, as
// many shows as its count draws. A hit drops it early but moves no later show, so the shows
// hold whoever hits. Every sum is in single precision, as the node keeps its times.
std::vector<MatchServer::Show> MatchServer::showsOf(const Target& target, int index, uint32_t seed)
{
    using match_server_detail::seededRand;
    const uint32_t base = seed + static_cast<uint32_t>(index) * 100u;
    // The count is cut to a whole number: with showCount 3, showCountRandom 2 and a draw of 0.5 it
    // is 3 + 0.5 * 1.999 * 2 = 4.999, so 4 shows.
    const double drawnCount = static_cast<double>(target.showCount) +
                              static_cast<double>(seededRand(base + 13u)) * 1.999 * static_cast<double>(target.showCountRandom);
    // The comparison is made in double before the cast, because casting a value outside the range
    // of int is undefined. A NaN fails both comparisons and gives no shows.
    const int maxShows = drawnCount >= static_cast<double>(match_server_detail::kMostShows)
                             ? static_cast<int>(match_server_detail::kMostShows)
                             : drawnCount > 0.0 ? static_cast<int>(drawnCount) : 0;
    const double drop = std::max(0.0, static_cast<double>(target.transitionTime));
    float next = target.startDelay + target.startDelayRandom * seededRand(base + 65000u);
    std::vector<Show> shows;
    // With a start delay of 1, a show time of 2, a hide time of 3, a transition of 0.5 and no
    // random parts, the shows are 1 to 3.5 and 6 to 8.5. The drop lengthens a show's end but is
    // not added to next, so it overlaps the hide time.
    for (int done = 0; done < maxShows; ++done) {
        const uint32_t cycle = static_cast<uint32_t>(done) * 13u + static_cast<uint32_t>(index) * 100u + seed;
        const float up = next;
        next += target.showTime + target.showTimeRandom * seededRand(cycle + 1300u);
        shows.push_back(Show{static_cast<double>(up), static_cast<double>(next) + drop});
        next += target.hideTime + target.hideTimeRandom * seededRand(cycle);
    }
    return shows;
}

double MatchServer::now() const
{
    // The steady clock does not jump when the system time is set. Its origin is arbitrary, so only
    // differences between readings mean anything.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The sink is called with mutex_ held, so it must not call back into a method that takes the lock.
void MatchServer::setLogSink(std::function<void(const std::string&)> sink)
{
    std::lock_guard<std::mutex> lock(mutex_);
    logSink_ = std::move(sink);
}

void MatchServer::log(const std::string& line)
{
    // mutex_ is held by every caller.
    if (logSink_)
        logSink_(line);
    else
        std::fprintf(stderr, "match server: %s\n", line.c_str());
}

// Each match copies the timings when it opens, so a change here reaches later matches only.
void MatchServer::setTimings(const Timings& timings)
{
    std::lock_guard<std::mutex> lock(mutex_);
    timings_ = timings;
}

uint16_t MatchServer::port() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return port_;
}

void MatchServer::openSocketLocked()
{
    // All matches share one socket, one port and one worker; after the first match this returns at
    // once.
    if (descriptor_ >= 0)
        return;
    const int descriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        throw std::runtime_error(std::string("match server: no UDP socket: ") + std::strerror(errno));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname reads back after the bind.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // errno is saved first because close may overwrite it.
        const int error = errno;
        ::close(descriptor);
        throw std::runtime_error(std::string("match server: cannot bind 127.0.0.1: ") + std::strerror(error));
    }
    const int wake = ::eventfd(0, EFD_CLOEXEC);
    if (wake < 0) {
        ::close(descriptor);
        throw std::runtime_error("match server: no eventfd");
    }
    // The members are set only after every descriptor has been obtained, so a failed attempt
    // leaves the server unopened and the next match tries again. The new thread waits at mutex_
    // until startMatch() lets go of it.
    descriptor_ = descriptor;
    wakeDescriptor_ = wake;
    port_ = ntohs(address.sin_port);
    worker_ = std::thread(&MatchServer::run, this);
}

MatchServer::Started MatchServer::startMatch(const Setup& setup)
{
    // Four participants are the limit because the packets have four slots. The negated comparison
    // also refuses a reload time that is NaN.
    if (setup.playerIds.empty() || setup.botIds.empty() || setup.botIds.size() > 3 ||
        setup.playerIds.size() + setup.botIds.size() > 4 || setup.targets.empty() || setup.magazineRounds < 1 ||
        !(setup.reloadSeconds > 0.0))
        throw std::invalid_argument("match server: a match has players, one to three bots, at most four in all, "
                                    "targets, and guns that fire");
    std::lock_guard<std::mutex> lock(mutex_);
    openSocketLocked();
    auto match = std::make_unique<Match>();
    // The number of matches opened is added so that the matches of one run get different sessions
    // while a rerun repeats them: seed 7 gives 7 for the first match and 8 for the second.
    if (timings_.seed != 0) {
        std::mt19937 sessions(timings_.seed + matchesOpened_);
        match->session = match_server_detail::seededSession(sessions);
    } else {
        match->session = randomPhrase(16);
    }
    ++matchesOpened_;
    match->key = connectionKey(setup.levelHash, match->session, signingText_);
    match->targetCount = static_cast<int>(setup.targets.size());
    match->targets = setup.targets;
    // The game seeds its target schedules with the match ID, which is the session.
    const uint32_t seed = scheduleSeed(match->session);
    for (std::size_t i = 0; i < setup.targets.size(); ++i)
        match->shows.push_back(showsOf(setup.targets[i], static_cast<int>(i), seed));
    match->lastScoredShow.assign(setup.targets.size(), -1);
    // Every press fires at once, so a whole magazine may score together; the next one comes a
    // reload later. What the gun has fired is all that may score.
    match->refillPerSecond = setup.magazineRounds / setup.reloadSeconds;
    // A gun with 10 rounds and a reload of 2 seconds refills 5 hits a second and has a capacity of
    // 10 + 0.04 * 5 = 10.2. With a wait of 10 and a play time of 60 seconds, mostShots is 10 + 70
    // * 5 = 360.
    match->hitCapacity = setup.magazineRounds + match_server_detail::kArrivalSpread * match->refillPerSecond;
    // The client numbers its hits from 0, one a shot at most, and may shoot while it waits.
    match->mostShots = static_cast<int64_t>(std::min(
        2.0e9, std::ceil(setup.magazineRounds + (timings_.waitSeconds + timings_.playSeconds) * match->refillPerSecond)));
    match->botPoints = setup.botPoints;
    match->timings = timings_;
    // A followed match counts its own frames from 0, the others start at the present reading.
    // Everything later works on differences from start, so both kinds share the same code.
    match->start = match->follows() ? 0.0 : now();
    match->nextTick = match->start;
    match->random.seed(timings_.seed != 0 ? timings_.seed : static_cast<unsigned>(std::hash<std::string>()(match->session)));
    for (const std::string& id : setup.playerIds)
    {
        Match::Participant player;
        player.id = id;
        // A player starts with a full magazine's credit, counted from the beginning of the
        // shooting phase.
        player.hitCredit = match->hitCapacity;
        match->people.push_back(std::move(player));
    }
    for (const std::string& id : setup.botIds) {
        Match::Participant bot;
        bot.id = id;
        bot.bot = true;
        match->people.push_back(std::move(bot));
    }
    // Bots hit at uneven intervals of half to one and a half times the set one: with 4 seconds, 2
    // to 6 seconds apart.
    std::uniform_real_distribution<double> spread(0.5, 1.5);
    for (Match::Participant& person : match->people)
        if (person.bot)
            person.nextBotHit = match->start + match->timings.waitSeconds + match->timings.botHitEverySeconds * spread(match->random);
    Started started{match->session, port_};
    log("match " + match->session + " opened for " + std::to_string(setup.playerIds.size()) + " player(s) and " +
        std::to_string(setup.botIds.size()) + " bot(s)");
    matches_.emplace(match->session, std::move(match));
    return started;
}

int64_t MatchServer::pairingDraw(int64_t nowSeconds) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Without a seed the caller's time is the draw. With one it is a number below 1000000 that
    // depends on the matches opened so far, so repeated calls give the same number until another
    // match opens.
    if (timings_.seed == 0)
        return nowSeconds;
    std::mt19937 draw(timings_.seed + matchesOpened_);
    return static_cast<int64_t>(draw() % 1000000u);
}

std::vector<MatchServer::AcceptedHit> MatchServer::acceptedHits() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A copy is returned, so the caller can read it while the worker goes on adding hits.
    return accepted_;
}

std::vector<MatchServer::Refusal> MatchServer::refusals() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return refusals_;
}

bool MatchServer::isMatchOver(const std::string& session) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = matches_.find(session);
    return found != matches_.end() && found->second->over;
}

std::optional<std::vector<MatchServer::ResultEntry>> MatchServer::results(const std::string& session) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = matches_.find(session);
    // An unknown session and a match still running both give no table.
    if (found == matches_.end() || !found->second->over)
        return std::nullopt;
    std::vector<ResultEntry> table;
    for (const Match::Participant& person : found->second->people)
        table.push_back(ResultEntry{person.id, person.bot, person.score, person.targetsHit, person.shotsFired});
    return table;
}

void MatchServer::run()
{
    std::vector<unsigned char> buffer(65536);
    for (;;) {
        int timeoutMs = 50;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            double next = -1.0;
            // Followed matches are left out, as incoming packets advance them and not the timer.
            for (const auto& entry : matches_)
                if (!entry.second->over && !entry.second->follows() && (next < 0.0 || entry.second->nextTick < next))
                    next = entry.second->nextTick;
            // An overdue tick gives a timeout of 0, a distant one 50 ms. Rounding up avoids waking
            // just before the tick is due. A match opened during the poll is noticed within those
            // 50 ms.
            if (next >= 0.0)
                timeoutMs = std::clamp(static_cast<int>(std::ceil((next - now()) * 1000.0)), 0, 50);
        }
        // The descriptors are read without the lock: they are set before this thread starts and
        // closed only after it has been joined.
        pollfd waits[2] = {{descriptor_, POLLIN, 0}, {wakeDescriptor_, POLLIN, 0}};
        const int ready = ::poll(waits, 2, timeoutMs);
        if (ready < 0 && errno != EINTR)
            return;
        if (waits[1].revents != 0)
            return;
        if (ready > 0 && (waits[0].revents & POLLIN)) {
            // Everything queued is handled before the tick, so hits that have already arrived are
            // judged first. mutex_ must not be held here, since handleDatagram() takes it for each
            // datagram.
            for (;;) {
                sockaddr_in sender{};
                socklen_t senderLength = sizeof sender;
                const long received = ::recvfrom(descriptor_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                                 reinterpret_cast<sockaddr*>(&sender), &senderLength);
                if (received < 0)
                    break;
                handleDatagram(buffer.data(), static_cast<std::size_t>(received), &sender);
            }
        }
        std::lock_guard<std::mutex> lock(mutex_);
        tickLocked(now());
    }
}

void MatchServer::refuseLocked(const std::string& session, const std::string& playerId, const std::string& reason)
{
    // The refusal keeps the texts as received; only the log line has them made printable.
    refusals_.push_back(Refusal{session, playerId, reason});
    log("refused a datagram of session \"" + match_server_detail::printableText(session) + "\", player \"" +
        match_server_detail::printableText(playerId) + "\": " + reason);
}

void MatchServer::handleDatagram(const unsigned char* data, std::size_t size, const void* senderAddress)
{
    using namespace match_server_detail;
    const sockaddr_in& sender = *static_cast<const sockaddr_in*>(senderAddress);
    std::lock_guard<std::mutex> lock(mutex_);
    if (size < 4) {
        refuseLocked("", "", "too small");
        return;
    }
    const uint16_t length = readAt<uint16_t>(data, 0);
    const uint16_t type = readAt<uint16_t>(data, 2);
    const std::size_t expected = type == 2 ? kStateSize : type == 3 ? kHitSize : 0;
    if (expected == 0) {
        refuseLocked("", "", "unknown packet type " + std::to_string(type));
        return;
    }
    // Both the size the packet states and the size received must match. The fixed offsets read
    // from here on lie inside the data because of this check.
    if (length != expected || size != expected) {
        refuseLocked("", "", "size mismatch");
        return;
    }
    const std::string playerId = textAt(data, 4, 64);
    const std::string session = textAt(data, 68, 64);
    auto found = matches_.find(session);
    if (found == matches_.end()) {
        refuseLocked(session, playerId, "unknown session");
        return;
    }
    Match& match = *found->second;
    Match::Participant* player = match.human(playerId);
    if (!player) {
        refuseLocked(session, playerId, "not a player of the session");
        return;
    }
    const std::string key(reinterpret_cast<const char*>(data + 132), 8);
    if (!GameServerLogic::constantTimeEqual(key, match.key)) {
        refuseLocked(session, playerId, "wrong connection key");
        return;
    }
    if (player->bound && !sameAddress(player->address, sender)) {
        refuseLocked(session, playerId, "sent from another address than the player's");
        return;
    }
    if (match.over) {
        refuseLocked(session, playerId, "the match is over");
        return;
    }
    // A state packet gets this far only with the right key, so a wrong key cannot claim the
    // player's address. The reported shot count goes into the results, but hits are judged by
    // hitCredit instead.
    if (type == 2) {
        if (!player->bound) {
            player->bound = true;
            player->address = sender;
        }
        player->aimYaw = readAt<float>(data, 140);
        player->aimPitch = readAt<float>(data, 144);
        player->shotsFired = readAt<int32_t>(data, 148);
        player->lastShotTime = readAt<float>(data, 152);
        // The first player's packet advances the clock by one frame and is answered with a full
        // tick. Another player's packet moves nothing and gets the last state again, or no answer
        // before the first tick.
        if (match.follows()) {
            if (player == &match.people.front()) {
                match.followedClock += match.timings.frameSeconds;
                tickMatchLocked(match, match.followedClock, true);
            } else if (!match.lastState.empty()) {
                (void)::sendto(descriptor_, match.lastState.data(), match.lastState.size(), 0,
                               reinterpret_cast<const sockaddr*>(&sender), sizeof sender);
            }
        }
        return;
    }
    if (!player->bound) {
        refuseLocked(session, playerId, "a hit before the player's first state");
        return;
    }
    const int target = readAt<int32_t>(data, 144);
    const int sequence = readAt<int32_t>(data, 152);
    const int points = readAt<int32_t>(data, 156);
    const std::string signature(reinterpret_cast<const char*>(data + 160), 8);
    // The signature is checked over the numbers exactly as received, before any of them is used to
    // judge the hit.
    if (!GameServerLogic::constantTimeEqual(signature, hitSignature(session, target, sequence, points, signingText_))) {
        refuseLocked(session, playerId, "wrong hit signature");
        return;
    }
    if (player->sequences.count(sequence) != 0) {
        refuseLocked(session, playerId, "repeated sequence " + std::to_string(sequence));
        return;
    }
    // Sequences the gun cannot reach are refused unkept, so what a player's hits keep is bounded.
    if (sequence < 0 || sequence >= match.mostShots) {
        refuseLocked(session, playerId, "sequence " + std::to_string(sequence) + " is past the shots the player's gun can fire");
        return;
    }
    if (target < 0 || target >= match.targetCount) {
        refuseLocked(session, playerId, "target " + std::to_string(target) + " is outside the level");
        return;
    }
    // From here on the hit is judged: its sequence is spent, scored or not, so that a refused
    // hit cannot be sent again once it would be allowed.
    player->sequences.insert(sequence);
    const double reading = match.follows() ? match.followedClock : now();
    const double time = match.shootingTime(reading);
    const Target& aimed = match.targets[static_cast<std::size_t>(target)];
    const std::string named = "target " + std::to_string(target);
    if (time < 0.0) {
        refuseLocked(session, playerId, "a hit before the shooting phase");
        return;
    }
    if (points != aimed.points) {
        refuseLocked(session, playerId, named + " scores " + std::to_string(aimed.points) + ", not " + std::to_string(points));
        return;
    }
    // The show is only looked up here; it is marked as spent below, after the credit check has
    // passed too.
    const int show = match.showAt(target, time);
    if (show == -1) {
        refuseLocked(session, playerId, named + " is not up");
        return;
    }
    if (show == -2) {
        refuseLocked(session, playerId, named + " was already hit while up");
        return;
    }
    // With a capacity of 10.2 and 5 hits a second, ten hits at 1.0 leave 0.2. At 1.1 the credit is
    // 0.7 and the hit is refused; at 1.2 it is 1.2 and the hit counts. A refusal leaves the stored
    // credit and its time untouched.
    const double credit = std::min(match.hitCapacity, player->hitCredit + (time - player->hitCreditAt) * match.refillPerSecond);
    if (credit < 1.0) {
        refuseLocked(session, playerId, "hits faster than the player's gun fires");
        return;
    }
    player->hitCredit = credit - 1.0;
    player->hitCreditAt = time;
    match.lastScoredShow[static_cast<std::size_t>(target)] = show;
    player->score = saturatedSum(player->score, points);
    player->targetsHit += 1;
    match.knockedDown.insert(target);
    accepted_.push_back(AcceptedHit{session, playerId, target, sequence, points, signature});

    const double remaining = match.timings.waitSeconds + match.timings.playSeconds - (reading - match.start);
    unsigned char message[kMessageSize] = {};
    writeHeader(message, sizeof message, 22);
    writeAt<int32_t>(message, 4, target);
    writeAt<int32_t>(message, 8, points);
    writeAt<float>(message, 24, static_cast<float>(remaining));
    writeText(message, 28, 64, playerId);
    // Following the players, the echo goes with the next answer, so it lands at a fixed frame.
    if (match.follows())
        match.heldEchoes.emplace_back(message, message + sizeof message);
    else
        sendToPlayersLocked(match, message, sizeof message);
}

void MatchServer::sendToPlayersLocked(Match& match, const void* data, std::size_t size)
{
    // Players who have not yet sent a state have no address and are skipped. A failed send is not
    // retried.
    for (const Match::Participant& person : match.people)
        if (!person.bot && person.bound)
            (void)::sendto(descriptor_, data, size, 0, reinterpret_cast<const sockaddr*>(&person.address),
                           sizeof person.address);
}

void MatchServer::tickLocked(double reading)
{
    for (auto& entry : matches_)
        if (!entry.second->follows())
            tickMatchLocked(*entry.second, reading, false);
}

void MatchServer::tickMatchLocked(Match& match, double reading, bool answer)
{
    using namespace match_server_detail;
    // An answer to the first player's packet ignores nextTick, because in a followed match every
    // such packet gets its reply.
    if (match.over || (!answer && reading < match.nextTick))
        return;
    // Counting from this reading and not from the missed time means a late worker sends one tick,
    // not a burst of them.
    match.nextTick = reading + match.timings.tickSeconds;
    // The held echoes go out before the state, and on the last tick before the results, so no
    // accepted hit loses its echo.
    for (const std::vector<unsigned char>& echo : match.heldEchoes)
        sendToPlayersLocked(match, echo.data(), echo.size());
    match.heldEchoes.clear();
    const double elapsed = reading - match.start;
    const double remaining = match.timings.waitSeconds + match.timings.playSeconds - elapsed;
    if (remaining <= 0.0) {
        unsigned char results[kResultsSize] = {};
        writeHeader(results, sizeof results, 24);
        std::size_t offset = 4;
        for (const Match::Participant& person : match.people) {
            writeText(results, offset, 64, person.id);
            writeAt<int32_t>(results, offset + 64, person.score);
            writeAt<int32_t>(results, offset + 68, person.targetsHit);
            writeAt<int32_t>(results, offset + 72, person.shotsFired);
            offset += 76;
        }
        sendToPlayersLocked(match, results, sizeof results);
        match.over = true;
        log("match " + match.session + " ended");
        return;
    }
    const bool shooting = elapsed >= match.timings.waitSeconds;
    if (shooting && !match.shootingAnnounced) {
        unsigned char show[kShowMessageSize] = {};
        writeHeader(show, sizeof show, 23);
        writeText(show, 6, 128, "SHOOT!");
        sendToPlayersLocked(match, show, sizeof show);
        match.shootingAnnounced = true;
    }
    std::uniform_real_distribution<double> spread(0.5, 1.5);
    // The bots look about where the first player looks: the level's view is not known here.
    const auto lead = std::find_if(match.people.begin(), match.people.end(),
                                   [](const Match::Participant& person) { return !person.bot; });
    const double leadYaw = lead != match.people.end() ? lead->aimYaw : 0.0;
    const double leadPitch = lead != match.people.end() ? lead->aimPitch : 0.0;
    int botNumber = 0;
    for (Match::Participant& bot : match.people) {
        if (!bot.bot)
            continue;
        ++botNumber;
        // The bot number shifts the phase, so several bots sway around the first player's aim
        // without moving together.
        bot.aimYaw = static_cast<float>(leadYaw + 0.2 * std::sin(reading * 0.7 + botNumber));
        bot.aimPitch = static_cast<float>(leadPitch + 0.1 * std::cos(reading * 0.5 + botNumber));
        if (!shooting || reading < bot.nextBotHit)
            continue;
        bot.nextBotHit = reading + match.timings.botHitEverySeconds * spread(match.random);
        // Emptying the set when every target is down guarantees that standing is not empty below;
        // otherwise its size minus one would wrap around. A match has at least one target.
        if (static_cast<int>(match.knockedDown.size()) >= match.targetCount)
            match.knockedDown.clear();  // the level stands its targets up again
        std::vector<int> standing;
        for (int target = 0; target < match.targetCount; ++target)
            if (match.knockedDown.count(target) == 0)
                standing.push_back(target);
        const int target = standing[std::uniform_int_distribution<std::size_t>(0, standing.size() - 1)(match.random)];
        match.knockedDown.insert(target);
        // A bot's hit on a target that is up takes that show from the players, as their echo
        // knocks it down on every device.
        const int show = match.showAt(target, match.shootingTime(reading));
        // Outside a show, or in one already spent, the bot still scores and its echo still goes
        // out; just no show is taken from the players.
        if (show >= 0)
            match.lastScoredShow[static_cast<std::size_t>(target)] = show;
        bot.score = saturatedSum(bot.score, match.botPoints);
        bot.targetsHit += 1;
        bot.shotsFired += 1;
        bot.lastShotTime = static_cast<float>(remaining);
        unsigned char message[kMessageSize] = {};
        writeHeader(message, sizeof message, 22);
        writeAt<int32_t>(message, 4, target);
        writeAt<int32_t>(message, 8, match.botPoints);
        writeAt<float>(message, 24, static_cast<float>(remaining));
        writeText(message, 28, 64, bot.id);
        sendToPlayersLocked(match, message, sizeof message);
    }
    // With fewer than four participants the remaining slots stay zero, since the buffer starts
    // zeroed and the packet keeps its fixed size.
    unsigned char state[kGameStateSize] = {};
    writeHeader(state, sizeof state, 21);
    writeAt<float>(state, 4, static_cast<float>(remaining));
    writeAt<float>(state, 8, static_cast<float>(match.timings.playSeconds));
    std::size_t offset = 12;
    for (const Match::Participant& person : match.people) {
        writeText(state, offset, 64, person.id);
        writeAt<float>(state, offset + 64, person.aimYaw);
        writeAt<float>(state, offset + 68, person.aimPitch);
        writeAt<float>(state, offset + 72, person.lastShotTime);
        writeAt<int32_t>(state, offset + 76, person.score);
        offset += 80;
    }
    sendToPlayersLocked(match, state, sizeof state);
    match.lastState.assign(state, state + sizeof state);
}

}  // namespace zpgameserver
