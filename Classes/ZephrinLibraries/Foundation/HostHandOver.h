#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace zhost {

namespace hand_over_detail {
struct Claim;
}

// A request's place in the ordered hand-over: made on the main thread when the request is
// asked, carried with it to the thread that answers it. An empty ticket (the default, and
// every ticket while the hand-over is off) hands results over as they come. Copies share one
// claim; when the last copy goes without an answer (a request dropped unanswered), the main
// thread stops waiting for it.
class HandOverTicket {
public:
    HandOverTicket() = default;
    explicit operator bool() const { return claim_ != nullptr; }
    // The refresh at which the answer is handed over (0 for an empty ticket).
    std::uint64_t dueRefresh() const;

private:
    friend class HostHandOver;
    explicit HandOverTicket(std::shared_ptr<hand_over_detail::Claim> claim) : claim_(std::move(claim)) {}
    std::shared_ptr<hand_over_detail::Claim> claim_;
};

// Makes a headless run repeatable: what another thread hands to the main thread (a reply,
// a download, a decoded image or sound) runs at a refresh fixed by when it was asked, never
// at whatever refresh the wall clock lets it arrive.
//
// A request asked at refresh R is handed over at R + the network latency (network requests)
// or at R + 1 (local loads). When that refresh comes and the answer has not, the main thread
// waits for it in wall time (the virtual clock stands still), at most the request's own
// timeout and a grace; an answer later than that stops being waited for, logs one line and
// is handed over when it comes. Answers due at one refresh run in the order they were asked,
// and the answers of one request in the order they were posted.
//
// Off by default (window runs, tests that pump a scheduler): ask() gives empty tickets and
// post() hands back every function to the caller's own queue.
class HostHandOver {
public:
    enum class Kind { Network, Local };
    // Where a held function goes when its refresh comes (a queue of the owner's, such as the
    // scheduler's); without one it runs there and then.
    using Sink = void (*)(const void* owner, std::function<void()> fn);

    static constexpr std::uint64_t kDefaultNetworkLatency = 6;
    // Extra wall time beyond a request's own timeout, for its failure to come back.
    static constexpr double kGraceSeconds = 5.0;
    // The wait for a local load, which has no timeout of its own.
    static constexpr double kLocalTimeoutSeconds = 60.0;

    static HostHandOver& instance();

    // Turns the ordered hand-over on (a headless run) with this network latency in refreshes
    // and this grace beyond each request's timeout.
    void enable(std::uint64_t networkLatency = kDefaultNetworkLatency, double graceSeconds = kGraceSeconds);
    // Off again; whatever is held is dropped unrun, like the queues at the end of a run.
    void disable();
    bool enabled() const;
    std::uint64_t networkLatency() const;

    // Any thread (the main thread for a repeatable order): a ticket for a request asked now,
    // answered within timeoutSeconds of wall time (non-positive: kLocalTimeoutSeconds) and the grace.
    // Empty while the hand-over is off.
    HandOverTicket ask(Kind kind, double timeoutSeconds = 0.0);

    // Any thread: holds fn for the ticket's refresh. With last, the request is answered:
    // the main thread waits for nothing more from it. False (fn untouched) for an empty
    // ticket, an answered one, or while off: the caller hands fn over its usual way.
    // owner: whose queue fn stands in (dropOwner drops it with that queue); may be null.
    // later: refreshes after the ticket's own (an answer that stands for a wait, such as a
    // back-off after a failure). sink: where fn goes at its refresh (see Sink).
    bool post(const HandOverTicket& ticket, std::function<void()>& fn, const void* owner, bool last = true,
              std::uint64_t later = 0, Sink sink = nullptr);
    // The request is answered without (more) results.
    void answer(const HandOverTicket& ticket);
    // Posts on this thread go under the innermost ticket of a HandOverScope (see below).
    bool postInScope(std::function<void()>& fn, const void* owner, Sink sink = nullptr);

    // Loop thread: runs everything due by this refresh, waiting for answers that are late.
    void deliverDue(std::uint64_t refresh);
    // Drops the held functions of one owner unrun (its queue is going away).
    void dropOwner(const void* owner);

    // Wall seconds deliverDue has waited for late answers so far (loop thread).
    double waitedSeconds() const;

    // Requests asked and not yet handed over (for tests and the run's end).
    std::size_t heldCount() const;

    struct State;

private:
    HostHandOver();
    std::shared_ptr<State> state_;
};

// On a worker thread: while it lives, functions this thread posts to the main thread (the
// scheduler's queue, the run loop) go under the ticket; at its end the ticket is answered.
class HandOverScope {
public:
    explicit HandOverScope(HandOverTicket ticket);
    ~HandOverScope();
    HandOverScope(const HandOverScope&) = delete;
    HandOverScope& operator=(const HandOverScope&) = delete;

    static const HandOverTicket* current();

private:
    HandOverTicket ticket_;
    const HandOverTicket* outer_;
};

}  // namespace zhost
