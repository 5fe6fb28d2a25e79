// The event's trivia game: "GetTrivia" issues a game of the content's questions (each right
// answer's position hidden with the run's factor and addend) while an event runs and the
// player's trivia wait is over; "SubmitTrivia" grades the answers against the game the server
// issued, once, within the game's time, and grants the crate of the tier reached. The client's
// own count is never read.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "CommandTable.h"
#include "EventRules.h"

namespace zpgameserver {

using nlohmann::json;

namespace trivia_commands_detail {

constexpr const char* kTimeIsUp = "Error: The time of this trivia game is up";

const char* const kTables =
    "CREATE TABLE IF NOT EXISTS trivia_games ("
    " player TEXT PRIMARY KEY, event TEXT NOT NULL, correct TEXT NOT NULL, issuedAt INTEGER NOT NULL,"
    " submitted INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS trivia_players (player TEXT PRIMARY KEY, lastTriviaDate INTEGER NOT NULL);";

// The event's "games"."Trivia" object: "Error: No trivia game" when the event has none.
json triviaSettings(const json& event)
{
    const json settings = event_rules::gameSettings(event, "Trivia");
    if (!settings.is_object())
        throw CommandError("Error: No trivia game");
    return settings;
}

// A game's answers come within its own countdown ("GameTime", 30 s when unset), which ends the
// game and sends them, and this allowance for the questions' way there, the screen's loading
// and the answers' way back.
constexpr std::int64_t kSubmitAllowanceSeconds = 60;

std::int64_t gameSeconds(const json& settings)
{
    const auto time = settings.find("GameTime");
    return time != settings.end() && time->is_number() ? static_cast<std::int64_t>(time->get<double>()) : 30;
}

// The sum of the signed bytes of the prompt and its picture, as a 32-bit integer; the client
// takes it the same way to undo the hiding.
std::int32_t byteSum(const std::string& prompt, const std::string& promptImage)
{
    std::uint32_t sum = 0;
    for (const std::string* text : {&prompt, &promptImage})
        for (const char c : *text)
            sum += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
    return static_cast<std::int32_t>(sum);
}

std::int64_t lastTriviaDate(PlayerState& player)
{
    const json rows =
        player.store().query("SELECT lastTriviaDate FROM trivia_players WHERE player = ?", {player.playerID()});
    return rows.empty() ? 0 : rows[0]["lastTriviaDate"].get<std::int64_t>();
}

CommandResult getTrivia(CommandContext& context)
{
    const double nowMs = static_cast<double>(context.nowSeconds) * 1000.0;
    const json* event = event_rules::runningEvent(context.content, nowMs);
    if (!event)
        throw CommandError("Error: No event is running");
    const json settings = triviaSettings(*event);
    const auto minutes = settings.find("WaitMinutes");
    if (minutes == settings.end() || !minutes->is_number())
        throw CommandError("Error: Bad content");
    const double wait = minutes->get<double>() * 60.0 +
                        static_cast<double>(lastTriviaDate(context.player)) / 1000.0 -
                        static_cast<double>(context.nowSeconds);
    if (wait > 0.0)
        throw CommandError("Error: Trivia is not ready yet");

    const json& document = context.content.document();
    const auto trivia = document.find("trivia");
    if (trivia == document.end() || !trivia->is_object() || !trivia->contains("questions") ||
        !(*trivia)["questions"].is_array())
        throw CommandError("Error: Bad content");
    const std::int64_t perGame = trivia->value("questionsPerGame", std::int64_t{10});
    json questions = json::array();
    json correct = json::array();
    for (const json& question : (*trivia)["questions"]) {
        if (static_cast<std::int64_t>(questions.size()) >= perGame)
            break;
        if (!question.is_object() || !question.contains("prompt") || !question["prompt"].is_string() ||
            !question.contains("answers") || !question["answers"].is_array() || !question.contains("correct") ||
            !question["correct"].is_number_integer())
            throw CommandError("Error: Bad content");
        const std::string prompt = question["prompt"].get<std::string>();
        const std::string image = question.value("promptImage", std::string());
        const std::int64_t right = question["correct"].get<std::int64_t>();
        json sent = {{"prompt", prompt}, {"answers", question["answers"]}};
        if (!image.empty())
            sent["promptImage"] = image;
        sent["correctIndex"] = right +
                               static_cast<std::int64_t>(std::trunc(static_cast<double>(byteSum(prompt, image)) *
                                                                    context.secrets.triviaAnswerFactor)) +
                               context.secrets.triviaAnswerAddend;
        questions.push_back(std::move(sent));
        correct.push_back(right);
    }
    // A new game takes the place of one never submitted (the app may have closed mid-game).
    context.player.store().execute(
        "INSERT OR REPLACE INTO trivia_games (player, event, correct, issuedAt, submitted) VALUES (?, ?, ?, ?, 0)",
        {context.playerID, event->value("key", std::string()), correct.dump(), context.nowSeconds});
    return CommandResult::reply(std::move(questions));
}

CommandResult submitTrivia(CommandContext& context)
{
    const json rows = context.player.store().query(
        "SELECT event, correct, issuedAt, submitted FROM trivia_games WHERE player = ?", {context.playerID});
    if (rows.empty())
        throw CommandError("Error: No trivia game was issued");
    if (rows[0]["submitted"].get<std::int64_t>() != 0)
        throw CommandError("Error: This trivia game was submitted already");
    const std::string eventKey = rows[0]["event"].get<std::string>();
    const json* event = context.content.row("KaloEvent", eventKey);
    if (!event)
        throw CommandError("Error: The event has ended");
    const json settings = triviaSettings(*event);
    // Answers that come after the game's time cannot have been given within it.
    if (context.nowSeconds > rows[0]["issuedAt"].get<std::int64_t>() + gameSeconds(settings) + kSubmitAllowanceSeconds)
        throw CommandError(kTimeIsUp);
    const auto answers = context.command.find("answers");
    if (answers == context.command.end() || !answers->is_array())
        throw CommandError("Error: Malformed request");
    const json correct = json::parse(rows[0]["correct"].get<std::string>());
    if (answers->size() > correct.size())
        throw CommandError("Error: More answers than questions");
    // The game moves on only past a right answer: the i-th answer is the i-th question's.
    int right = 0;
    for (std::size_t i = 0; i < answers->size(); ++i) {
        if (!(*answers)[i].is_number_integer())
            throw CommandError("Error: Malformed request");
        if ((*answers)[i].get<std::int64_t>() != correct[i].get<std::int64_t>())
            break;
        ++right;
    }

    int reached = 0;
    if (const auto thresholds = settings.find("Thresholds"); thresholds != settings.end() && thresholds->is_array())
        for (const json& threshold : *thresholds)
            if (threshold.is_number() && threshold.get<double>() <= right)
                ++reached;
    const int tier = reached > 0 ? reached - 1 : 0;
    std::string crate;
    if (const auto rewards = settings.find("Rewards"); rewards != settings.end() && rewards->is_array()) {
        // The client lists only the rewards that name a picture; the tiers count the same way.
        std::vector<std::string> keys;
        for (const json& reward : *rewards)
            if (reward.is_object() && reward.contains("ImageKey") && reward["ImageKey"].is_string())
                keys.push_back(reward["ImageKey"].get<std::string>());
        if (tier < static_cast<int>(keys.size()))
            crate = keys[static_cast<std::size_t>(tier)];
    }
    if (!crate.empty())
        command_input::contentRow(context.content, "KaloCrate", crate, "crate");

    const std::int64_t nowMs = context.nowSeconds * 1000;
    context.player.store().execute("UPDATE trivia_games SET submitted = 1 WHERE player = ?", {context.playerID});
    context.player.store().execute("INSERT OR REPLACE INTO trivia_players (player, lastTriviaDate) VALUES (?, ?)",
                                   {context.playerID, nowMs});
    CommandResult result;
    result.clientCommands.push_back(json{{"command", "SetUserData"}, {"lastTriviaDate", nowMs}});
    if (!crate.empty())
        result.clientCommands.push_back(json{{"command", "GotReward"},
                                             {"goldCoins", 0},
                                             {"totalGoldCoins", 0},
                                             {"totalRubies", 0},
                                             {"crate", crate},
                                             {"KaloCollectableCards", json::array()},
                                             {"KaloSticker", json::array()}});
    return result;
}

}  // namespace trivia_commands_detail

void registerTriviaCommands(CommandTable& table)
{
    using namespace trivia_commands_detail;
    table.addTables(kTables, {{"trivia_games", "player = ?"}, {"trivia_players", "player = ?"}});
    table.add("GetTrivia", getTrivia);
    table.add("SubmitTrivia", submitTrivia);
    table.addUserData([](CommandContext& context, json& userData) {
        userData["lastTriviaDate"] = lastTriviaDate(context.player);
    });
}

}  // namespace zpgameserver
