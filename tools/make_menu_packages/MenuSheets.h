#pragma once
// The sprite sheets, sounds and pictures the menu packages are made of.
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace menu_sheets {

constexpr int kCell = 16;
constexpr int kColumns = 8;
constexpr int kLargeCell = 128;

using RGBA = std::array<unsigned char, 4>;

struct Sprite {
    std::string name;
    std::function<RGBA(int x, int y)> pixel; // x from the left, y from the top of the cell
    int size = 0;                            // the frame's side (0: the cell's); the whole cell is still painted so filtering never bleeds
    int cell = kCell;                        // the cell's side, a power of two
    int height = 0;                          // the frame's height (0: its side)
};

// One slice of a box with a two-pixel border on its outer sides: location 0..8 row by row
// from the top left, as the nine-slice node numbers them.
Sprite slice(const std::string& name, int location, RGBA fill, RGBA border);
// A sprite sheet (texture per multiplier and one frame table) named resourceID in outDir.
bool writeSheet(const std::filesystem::path& outDir, const std::string& resourceID, const std::vector<Sprite>& sprites,
                const std::vector<int>& multipliers = {1});
bool writeSheetPackage(const std::filesystem::path& outDir, const std::string& resourceID,
                       const std::vector<Sprite>& sprites, const std::string& dataYaml, const std::string& title,
                       const std::vector<int>& multipliers = {1, 2, 4});
Sprite spinnerSprite();
bool inRoundedRect(int x, int y, int w, int h, int r);
bool inStar(int x, int y, int side);
Sprite colorWheelSprite();
std::vector<Sprite> gunCardSprites();
bool writeClick(const std::filesystem::path& path);
bool writeTone(const std::filesystem::path& path, double hertz, double decay, int milliseconds);
bool writeOrbPackage(const std::filesystem::path& outDir, const std::string& resourceID);
bool writeLogoSheets(const std::filesystem::path& outDir, const std::string& menu);
bool writeEmblemBack(const std::filesystem::path& outDir);

}  // namespace menu_sheets
