#include "SeededDraws.h"

#include <array>

#include <nlohmann/json.hpp>

namespace zpgameserver::seeded_draws {

namespace seeded_draws_detail {

// FNV-1a: a hash that is the same in every build, unlike std::hash.
std::uint64_t textHash(const std::string& text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char byte : text) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace seeded_draws_detail

std::uint64_t systemSeed()
{
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) | device();
}

std::int64_t registrationOrder(CommandContext& context)
{
    // The accounts table's row numbers grow with each registration and are never reused
    // while the newest account stays.
    const nlohmann::json rows =
        context.player.store().query("SELECT rowid AS place FROM accounts WHERE player_id = ?", {context.playerID});
    return rows.empty() || !rows[0]["place"].is_number_integer() ? 0 : rows[0]["place"].get<std::int64_t>();
}

std::mt19937 generatorFor(CommandContext& context, const std::string& what)
{
    const std::uint64_t order = static_cast<std::uint64_t>(registrationOrder(context));
    const std::uint64_t hash = seeded_draws_detail::textHash(what);
    const std::array<std::uint32_t, 6> words = {
        static_cast<std::uint32_t>(context.drawSeed), static_cast<std::uint32_t>(context.drawSeed >> 32),
        static_cast<std::uint32_t>(order),            static_cast<std::uint32_t>(order >> 32),
        static_cast<std::uint32_t>(hash),             static_cast<std::uint32_t>(hash >> 32)};
    std::seed_seq sequence(words.begin(), words.end());
    return std::mt19937(sequence);
}

}  // namespace zpgameserver::seeded_draws
