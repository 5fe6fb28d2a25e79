#pragma once

// Wires the friends screen, the referrals and the incentive popup into the screens that reach
// them without including them: the home screen's friends button, the settings screen's
// referral code, the daily spinner's referral offer and the start-up chooser's social bonus.
// Called once by the game's start-up set-up.
namespace SocialFriendsSetup {
void install();
}
