/*
 * Holds functions meant for the main thread until the refresh fixed when their request was asked.
 * ask enters a request in the open table and returns a ticket, post queues functions on that
 * request, and deliverDue walks the due requests in ask order, blocking on the condition variable
 * while an answer is missing. A request leaves the table once it is answered and drained, or when
 * disable drops it. One mutex guards the table, the requests and the settings; held functions are
 * run and destroyed with it released, since they may call back in.
 */
#include "Foundation/HostHandOver.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Foundation/HostRunLoop.h"
#include "Foundation/ZPMessages.h"

namespace zhost {

namespace hand_over_detail {

struct Entry {
    std::function<void()> fn;
    const void* owner = nullptr;
    std::uint64_t due = 0;
    HostHandOver::Sink sink = nullptr;
};

// One request, from its ask to the hand-over of its last answer.
struct Request {
    std::uint64_t asked = 0;
    std::uint64_t due = 0;
    double timeout = 0.0;
    // Invariant: no entry is added once answered; the request leaves the table when it is
    // answered and its entries have run.
    bool answered = false;
    bool abandoned = false;  // waited for in vain: its answers come when they come
    std::deque<Entry> entries;
};

// Points at the ticket inside the innermost living HandOverScope of this thread; null outside a
// scope.
thread_local const HandOverTicket* t_scopeTicket = nullptr;

}  // namespace hand_over_detail

using hand_over_detail::Entry;
using hand_over_detail::Request;

struct HostHandOver::State {
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool on = false;
    std::uint64_t latency = kDefaultNetworkLatency;
    double grace = kGraceSeconds;
    std::uint64_t nextSequence = 1;
    // By ask order, which is the hand-over order of answers due together.
    std::map<std::uint64_t, std::shared_ptr<Request>> open;
    double waited = 0.0;

    // The flag is set under the mutex that deliverDue tests it under, so a wake-up cannot slip
    // between its test and its wait. Calling this again for an answered request changes nothing.
    void release(const std::shared_ptr<Request>& request)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            request->answered = true;
        }
        changed.notify_all();
    }
};

namespace hand_over_detail {

// Shared by all copies of a ticket, so the destructor runs when the last copy goes and marks the
// request answered; entries already queued are still delivered. It takes the state's mutex, so a
// last copy must not be destroyed while that mutex is held.
struct Claim {
    std::weak_ptr<HostHandOver::State> state;
    std::shared_ptr<Request> request;

    ~Claim()
    {
        if (const std::shared_ptr<HostHandOver::State> owner = state.lock())
            owner->release(request);
    }
};

}  // namespace hand_over_detail

std::uint64_t HandOverTicket::dueRefresh() const
{
    // Read without the lock: due is set before the ticket exists and does not change afterwards.
    return claim_ ? claim_->request->due : 0;
}

HostHandOver::HostHandOver() : state_(std::make_shared<State>()) {}

HostHandOver& HostHandOver::instance()
{
    // Never destroyed: worker threads may still post while the process ends.
    static HostHandOver* const handOver = new HostHandOver();
    return *handOver;
}

void HostHandOver::enable(std::uint64_t networkLatency, double graceSeconds)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->on = true;
    state_->latency = networkLatency;
    state_->grace = graceSeconds > 0.0 ? graceSeconds : 0.0;
}

void HostHandOver::disable()
{
    std::map<std::uint64_t, std::shared_ptr<Request>> dropped;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->on = false;
        dropped.swap(state_->open);
        // Tickets still held elsewhere keep their requests alive; the mark makes post refuse them
        // even after a later enable.
        for (auto& [sequence, request] : dropped)
            request->answered = true;
    }
    // Wakes a deliverDue that is waiting, which then sees the hand-over off and returns.
    state_->changed.notify_all();
    // The held functions are destroyed here, outside the lock: a destructor may post again.
}

bool HostHandOver::enabled() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->on;
}

std::uint64_t HostHandOver::networkLatency() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->latency;
}

HandOverTicket HostHandOver::ask(Kind kind, double timeoutSeconds)
{
    const std::uint64_t asked = HostRunLoop::main().currentRefresh();
    auto request = std::make_shared<Request>();
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (!state_->on)
            return {};
        request->asked = asked;
        // With a latency of 6, a network request asked at refresh 100 is due at 106; a local one
        // is due at 101.
        request->due = asked + (kind == Kind::Network ? state_->latency : 1);
        // With the default grace of 5 s, a timeout of 10 s gives a wait of up to 15 s, and a
        // missing one gives 60 + 5 = 65 s.
        request->timeout = (timeoutSeconds > 0.0 ? timeoutSeconds : kLocalTimeoutSeconds) + state_->grace;
        state_->open.emplace(state_->nextSequence++, request);
    }
    auto claim = std::make_shared<hand_over_detail::Claim>();
    claim->state = state_;
    claim->request = std::move(request);
    return HandOverTicket(std::move(claim));
}

bool HostHandOver::post(const HandOverTicket& ticket, std::function<void()>& fn, const void* owner, bool last,
                        std::uint64_t later, Sink sink)
{
    if (!ticket || !fn)
        return false;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        Request& request = *ticket.claim_->request;
        if (!state_->on || request.answered)
            return false;
        // fn is moved from only here, past every refusal, so a caller told false can still use it.
        // A request due at 106 with later = 3 puts the entry at 109.
        request.entries.push_back(Entry{std::move(fn), owner, request.due + later, sink});
        if (last)
            request.answered = true;
    }
    state_->changed.notify_all();
    return true;
}

void HostHandOver::answer(const HandOverTicket& ticket)
{
    if (ticket)
        state_->release(ticket.claim_->request);
}

bool HostHandOver::postInScope(std::function<void()>& fn, const void* owner, Sink sink)
{
    const HandOverTicket* ticket = hand_over_detail::t_scopeTicket;
    // Not marked as last, because a scope may post several functions; its destructor gives the
    // answer. An empty ticket in scope makes post return false.
    return ticket && post(*ticket, fn, owner, false, 0, sink);
}

void HostHandOver::deliverDue(std::uint64_t refresh)
{
    // Sequence numbers are collected, not iterators, because the functions run below may change
    // the table. Requests asked meanwhile are left to a later call.
    std::vector<std::uint64_t> due;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (!state_->on)
            return;
        for (const auto& [sequence, request] : state_->open)
            if (request->due <= refresh)
                due.push_back(sequence);
    }
    for (const std::uint64_t sequence : due) {
        // Taken once per request, so repeated waits for its further answers share one timeout.
        const auto waitStart = std::chrono::steady_clock::now();
        for (;;) {
            Entry entry;
            {
                std::unique_lock<std::mutex> lock(state_->mutex);
                const auto found = state_->open.find(sequence);
                if (found == state_->open.end())
                    break;  // dropped by disable() meanwhile
                Request& request = *found->second;
                // An abandoned request is not waited for again, so it holds up the loop only once.
                if (request.entries.empty() && !request.answered && !request.abandoned) {
                    const auto deadline = waitStart + std::chrono::duration<double>(request.timeout);
                    const auto waiting = std::chrono::steady_clock::now();
                    const bool arrived = state_->changed.wait_until(lock, deadline, [&] {
                        return !request.entries.empty() || request.answered || !state_->on;
                    });
                    // HostRunLoop::runOnce subtracts this total from its own work time.
                    state_->waited += std::chrono::duration<double>(std::chrono::steady_clock::now() - waiting).count();
                    if (!state_->on)
                        return;
                    if (!arrived) {
                        request.abandoned = true;
                        char seconds[32];
                        std::snprintf(seconds, sizeof seconds, "%g", request.timeout);
                        ZPLogMessage("HostHandOver: a request asked at refresh " + std::to_string(request.asked) +
                                     " is not answered within " + seconds +
                                     " s; its answer is handed over when it comes");
                    }
                }
                // Empty and unanswered here means abandoned: the request stays in the table and is
                // looked at again on the next call.
                if (request.entries.empty()) {
                    if (request.answered)
                        state_->open.erase(found);
                    break;
                }
                // Only the front is tested, which keeps posting order: an entry due at 106 behind
                // one due at 109 also waits until 109.
                if (request.entries.front().due > refresh)
                    break;  // a later answer of the same request: its own refresh comes

                // Taken out of the queue before the lock is released, so the function can call
                // ask, post or dropOwner without deadlock.
                entry = std::move(request.entries.front());
                request.entries.pop_front();
            }
            if (entry.sink) {
                entry.sink(entry.owner, std::move(entry.fn));
                continue;
            }
            // One failing answer must not cost the others their turn.
            try {
                entry.fn();
            } catch (const std::exception& e) {
                ZPLogMessage(std::string("HostHandOver: a function handed to the main thread failed: ") + e.what());
            } catch (...) {
                ZPLogMessage("HostHandOver: a function handed to the main thread failed with an unknown exception");
            }
        }
    }
}

void HostHandOver::dropOwner(const void* owner)
{
    // Declared outside the locked block so that the functions are destroyed after unlocking; one
    // of them may hold the last copy of a ticket, whose release locks the same mutex.
    std::vector<Entry> dropped;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        for (auto& [sequence, request] : state_->open) {
            auto& entries = request->entries;
            for (auto it = entries.begin(); it != entries.end();) {
                // Only entries go. The request stays open, and if unanswered it is still waited
                // for.
                if (it->owner == owner) {
                    dropped.push_back(std::move(*it));
                    it = entries.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }
}

double HostHandOver::waitedSeconds() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->waited;
}

std::size_t HostHandOver::heldCount() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    // Counts requests, not functions: one request with three entries counts as 1.
    return state_->open.size();
}

HandOverScope::HandOverScope(HandOverTicket ticket)
    : ticket_(std::move(ticket)), outer_(hand_over_detail::t_scopeTicket)
{
    // The pointer leads into this object, so scopes must end on the thread that made them, in
    // reverse order of creation.
    hand_over_detail::t_scopeTicket = &ticket_;
}

HandOverScope::~HandOverScope()
{
    hand_over_detail::t_scopeTicket = outer_;
    HostHandOver::instance().answer(ticket_);
}

const HandOverTicket* HandOverScope::current()
{
    return hand_over_detail::t_scopeTicket;
}

}  // namespace zhost
