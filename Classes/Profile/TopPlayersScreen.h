#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Screens/ZPScreen.h"
#include "Widgets/NodeCustomTableView.h"

// A ranked table of players another screen has fetched (the contests' star charts): place,
// name, stars and a star in the team's colour per row, rows striped, the player's own row red;
// a row opens that player's profile above the table. Registered as "TopPlayersScreen" and kept
// for the process; modal, and every showing loads the layout afresh. Main thread only.
class TopPlayersScreen : public ZPScreen, public NodeCustomTableViewDelegate {
public:
    static constexpr const char* kLayoutName = "KaloMenu+TopPlayersScreen";

    TopPlayersScreen();
    ~TopPlayersScreen() override;

    static TopPlayersScreen* screen();
    // Takes the three over and shows the table with LayDown; the caller has removed its own
    // spinner request.
    static void showWithData(const std::string& title, const std::string& starsKey, nlohmann::json players);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;

    void itemWasTapped(int index, std::shared_ptr<NodeCustomTableView> table) override;
    void populateCellWithItem(int index, std::shared_ptr<NodeBase> cell,
                              std::shared_ptr<NodeCustomTableView> table) override;
    int itemCount(std::shared_ptr<NodeCustomTableView> table) override;
    void createCell(std::shared_ptr<NodeBase> cell, std::shared_ptr<NodeCustomTableView> table) override;

    std::string title;
    // The summary key whose integer the "Stars" column shows ("monthStars" or "stars").
    std::string starsKey;
    nlohmann::json players = nlohmann::json::array();
};
