#pragma once

// What the customise runs share: the script's way from the home screen to the demo pistol's
// skin editor, and the check that the saved design came back from the server into the store.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

#include <nlohmann/json.hpp>

#include "KalovexRun.h"
#include "RunRecords.h"

namespace customise_run_kit {

// On a 1334 x 750 surface: the collection ("gunsTapped"), the search for "demo", the demo
// pistol's card and its "PAINT" button, ending once the skin editor is shown.
inline const char* const kToTheSkinEditor = R"(@1 await screen.shown screen HomeScreenV2
+300 down 1 262 645
+2 up 1 262 645
+0 await screen.shown screen CollectionScreen
+60 down 1 389 50
+2 up 1 389 50
+60 down 1 1097 50
+2 up 1 1097 50
+0 await screen.shown screen ZPInputScreen
+40 down 1 667 275
+2 up 1 667 275
+10 text "demo"
+10 down 1 817 525
+2 up 1 817 525
+90 down 1 429 353
+2 up 1 429 353
+0 await screen.shown screen GunCardScreen
+120 down 1 1067 175
+2 up 1 1067 175
+0 await screen.shown screen SkinEditorScreen
)";

// The run's store holds the "KaloLoadouts" row the server answered the save with, whose
// design is the one sent.
inline void expectStoredLoadout(const zptest::ProgramRun& run, const nlohmann::json& save, const nlohmann::json& design)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((run.home + "/Library/com.kalovex.game/Assets/db/primary.db").c_str(), &db,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    const auto row =
        zptest::storedRow(db, "KaloLoadouts", "DemoPistol--" + std::to_string(save.value("loadoutIndex", 0)));
    sqlite3_close(db);
    ASSERT_TRUE(row.count("loadout")) << "the server's loadout row";
    EXPECT_EQ(nlohmann::json::parse(row.at("loadout"), nullptr, false), design) << row.at("loadout");
}

}  // namespace customise_run_kit
