#pragma once

// The store's popups (starter pack, gold pass offer, popup ads) and the card store schedule in
// other areas' link slots and the start-up chooser's steps, with the home showcase's way into
// the store at a set; the launch installs them once.
namespace StorePopupsSetup {
void install();
} // namespace StorePopupsSetup
