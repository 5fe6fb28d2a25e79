#pragma once

// The player's horizontal recoil strength as a factor on a part's layout values: twice the
// "GunHorizontalRecoil" setting, so the default strength 0.5 (also taken when the setting is
// absent or not a finite number) leaves the layout as it is.
double horizontalRecoilScale();
