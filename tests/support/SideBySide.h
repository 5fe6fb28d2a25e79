#pragma once

#include <future>
#include <iterator>
#include <type_traits>
#include <vector>

namespace zptest {

// Calls fn on every item of the range at once, each in a thread of its own, and gives back the
// results in the range's order. For whole-program runs that share nothing (each its own home):
// a run keeps about one core busy, so two side by side take little longer than one. An exception
// of any call comes out of here once every call has ended.
template <typename Range, typename Fn>
auto sideBySide(const Range& items, Fn fn)
{
    using Result = std::invoke_result_t<Fn&, decltype(*std::begin(items))>;
    std::vector<std::future<Result>> running;
    for (const auto& item : items)
        running.push_back(std::async(std::launch::async, [&fn, &item] { return fn(item); }));
    std::vector<Result> results;
    for (std::future<Result>& one : running)
        one.wait();
    for (std::future<Result>& one : running)
        results.push_back(one.get());
    return results;
}

}  // namespace zptest
