#pragma once

// The player's horizontal recoil strength as a factor on a part's layout values: twice the
// "GunHorizontalRecoil" setting, so the default strength 0.5 leaves the layout as it is. A part
// says what an absent setting means (absentScale); a value that is not a finite number counts
// as the default strength.
double horizontalRecoilScale(double absentScale = 1.0);
