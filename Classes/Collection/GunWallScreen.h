#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/Core/Vec2.h"
#include "Screens/ZPScreen.h"

class KaloCard;

// Every gun the player owns (the subscription's guns too) hung on a horizontally scrolling
// wall, each as a preview of its active design at a place of its own over tiled stone. A tap
// opens the gun's card; a long press picks the gun up, a drag moves it (sideways freely, up and
// down within the view) and lifting the finger stores the place in the gun's card, which the
// periodic sync sends on. Guns without a place take the first free slots of a two-row grid.
//
// Registered as "GunWallScreen"; modal, covers the screens below. Unloads when hidden and when
// covered, and every load builds the wall afresh from the cards. Main thread only.
class GunWallScreen : public ZPScreen {
public:
    static constexpr const char* kLayout = "KaloMenu+V3_GunWallScreen";
    // The layout's pick-up and put-down actions are filed under the name without "V3_".
    static constexpr const char* kActionSpecifier = "KaloMenu+GunWallScreen";
    static constexpr const char* kTileTexture = "KaloTileTexture+GunWall";

    GunWallScreen();
    ~GunWallScreen() override;

    static GunWallScreen* screen();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void unloadAll() override;
    // "PreviewChanged" is followed but changes nothing: the next load shows the new design.
    void gotScreenNotification(const std::string& notificationName, nlohmann::json& data) override;

    void buildWall();
    // The gun's preview and touch area at the card's place; nothing (alerted) without its row.
    void placeCard(std::shared_ptr<KaloCard> card);
    // The centre of the first slot from slot onwards that no placed preview touches; slot
    // ends one past the slot answered.
    zcore::Vec2 nextFreeWallPosition(int& slot);
    void fitBackgroundToWall();
    // Depth of a gun's preview from its "length" text in millimetres: length / 30 within
    // 7..32; no number there: 7.
    static float depthForLength(const std::string& length);

    std::shared_ptr<NodeBase> scroller;
    std::shared_ptr<NodeBase> repeatingBackground;
    std::shared_ptr<NodeBase> autoResizingBackground;
    std::shared_ptr<NodeBase> centerPoint;
    std::vector<std::shared_ptr<KaloCard>> wallCards;
    std::vector<std::shared_ptr<NodeBase>> wallPreviews;

private:
    // The slot grid of the view: centres of the first column and the top row, the column and
    // row steps and a slot's half sizes.
    struct WallGrid {
        int columnWidth = 0;
        int rowHeight = 0;
        int firstX = 0;
        int topY = 0;
        float halfWidth = 0.0f;
        float halfHeight = 0.0f;
    };
    WallGrid wallGrid() const;
    void longPress(const std::shared_ptr<NodeBase>& touch, int state, zcore::Vec2 delta);
    std::shared_ptr<ZPOpenGLTransformation> viewTransform() const;
};
