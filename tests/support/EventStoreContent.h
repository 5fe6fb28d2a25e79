#pragma once

#include <string>

namespace zptest {

// A fresh copy (folder name) of the shipped game server content whose new players get no welcome
// reward and 300 event currency, with one event running ("DemoEvent", the bundled event package's key, currency "Tokens") and one
// over ("Winter") in place of any shipped events, and these "KaloEventStoreItem" rows:
//   SpringBanner  120, the banner "NeonBanner" (rarity 7)   SpringTitle  80, the title "Ace"
//   SpringCard     60, the card "DemoMP5Rare"                SpringCrate 200, three demo cards
//   WinterBanner   10, the banner "FrostBanner" of "Winter"  SpringBroken: a cost that is no number
// and the owned banner "KaloProfileBanner+OldBanner" that every player has.
std::string eventStoreContentFolder(const std::string& name);

}  // namespace zptest
