// The one list of the game areas' handlers. An area adds its file commands/<area>.cpp with
// a register<Area>Commands function, and one line in each list below.
#include "CommandTable.h"

namespace zpgameserver {

// These declarations stand in for a header, so each must match its area's definition in name,
// namespace and parameter. A function that is called below but defined nowhere fails at link time.
// One that is declared here but not called below still builds without an error, and this list then
// leaves its area out.
void registerSessionCommands(CommandTable& table);
void registerCollectionCommands(CommandTable& table);
void registerHomeCommands(CommandTable& table);
void registerClanCommands(CommandTable& table);
void registerClanFormCommands(CommandTable& table);
void registerEmblemCommands(CommandTable& table);
void registerCardsCommands(CommandTable& table);
void registerAccountCommands(CommandTable& table);
void registerRewardCommands(CommandTable& table);
void registerLoadoutsCommands(CommandTable& table);
void registerMergingCommands(CommandTable& table);
void registerSeasonCommands(CommandTable& table);
void registerEventStoreCommands(CommandTable& table);
void registerTriviaCommands(CommandTable& table);
void registerStoreCommands(CommandTable& table);
void registerEventCommands(CommandTable& table);
void registerCrateDataCommands(CommandTable& table);
void registerCrateCommands(CommandTable& table);
void registerTradingCommands(CommandTable& table);
void registerSpinnerCommands(CommandTable& table);
void registerStickerCommands(CommandTable& table);
void registerContestsCommands(CommandTable& table);
void registerContestEntryCommands(CommandTable& table);
void registerContestVotingCommands(CommandTable& table);
void registerStorePopupCommands(CommandTable& table);
void registerRangeCommands(CommandTable& table);
void registerProfileCommands(CommandTable& table);
void registerProfileBoardCommands(CommandTable& table);
void registerClanRewardCommands(CommandTable& table);
void registerSocialCommands(CommandTable& table);
void registerMatchCommands(CommandTable& table);

// Hands the same table by reference to each area in turn, so all of them register into one object
// that the caller owns. The areas are called by name instead of registering themselves through
// static objects, which keeps the order explicit and makes the linker pull in their code even from
// a static library. An exception from one area would end the sequence and leave the later ones
// uncalled.
void registerAllCommands(CommandTable& table)
{
    registerSessionCommands(table);
    registerCollectionCommands(table);
    registerHomeCommands(table);
    registerClanCommands(table);
    registerClanFormCommands(table);
    registerEmblemCommands(table);
    registerCardsCommands(table);
    registerAccountCommands(table);
    registerRewardCommands(table);
    registerLoadoutsCommands(table);
    registerMergingCommands(table);
    registerSeasonCommands(table);
    registerEventStoreCommands(table);
    registerTriviaCommands(table);
    registerStoreCommands(table);
    registerEventCommands(table);
    // Close names such as these two are separate functions, so dropping one as a seeming duplicate
    // would lose its registration here.
    registerCrateDataCommands(table);
    registerCrateCommands(table);
    registerTradingCommands(table);
    registerSpinnerCommands(table);
    registerStickerCommands(table);
    registerContestsCommands(table);
    registerContestEntryCommands(table);
    registerContestVotingCommands(table);
    registerStorePopupCommands(table);
    registerRangeCommands(table);
    registerProfileCommands(table);
    registerProfileBoardCommands(table);
    registerClanRewardCommands(table);
    registerSocialCommands(table);
    // The calls follow the order of the declarations above, which makes a missing line easy to
    // spot by comparing the two lists.
    registerMatchCommands(table);
}

}  // namespace zpgameserver
