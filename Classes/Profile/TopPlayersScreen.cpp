/*
 * Shows players handed over by another screen as a striped table. showWithData stores the title,
 * stars key and players in the shared screen before showing it, and didLoadAll makes the screen
 * the table's delegate. In that role it gives the length in itemCount, builds a row's labels and
 * star in createCell, and fills them for one index in populateCellWithItem. The records are raw
 * JSON, so a field's type is checked before its text is shown; a missing or unfit name or star
 * count leaves its label untouched.
 */
#include "Profile/TopPlayersScreen.h"

#include <cstdint>
#include <utility>

#include "Foundation/ZPMath.h"
#include "Networking/ZPIdentityManager.h"
#include "Networking/ZPUserObject.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "Profile/KaloPlayerListRows.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Widgets/NodeTextLabel.h"

using nlohmann::json;

namespace top_players_detail {

const zcore::Vec4 kLightRow(0.8f, 0.8f, 0.8f, 0.9f);
const zcore::Vec4 kDarkRow(0.25f, 0.25f, 0.25f, 0.9f);
const zcore::Vec4 kOwnRow(0.8f, 0.2f, 0.2f, 0.9f);
const zcore::Vec4 kDarkText(0.25f, 0.25f, 0.25f, 1.0f);
const zcore::Vec4 kLightText(0.8f, 0.8f, 0.8f, 1.0f);
// Hydra, Kraken, Phoenix.
const zcore::Vec4 kTeamColours[] = {{0.19f, 0.85f, 0.12f, 1.0f}, {0.25f, 0.32f, 0.95f, 1.0f}, {0.92f, 0.08f, 0.08f, 1.0f}};
const zcore::Vec4 kNoTeam(0.0f, 0.0f, 0.0f, 0.0f);

std::shared_ptr<NodeBase> descendant(const std::shared_ptr<NodeBase>& cell, const std::string& name)
{
    return cell->getFirstDescendantMatching("", "", "", name, "", "");
}

// Empty when there is no current user.
std::string currentUserID()
{
    const std::shared_ptr<ZPUserObject> user = ZPIdentityManager::sharedManager()->currentUser;
    return user ? user->UserID : std::string();
}

}  // namespace top_players_detail

TopPlayersScreen::TopPlayersScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(kLayoutName);
    screenLayer = 12.0f;
    passesTouchesThrough = false;
    unloadOnStop = true;
}

TopPlayersScreen::~TopPlayersScreen() = default;

TopPlayersScreen* TopPlayersScreen::screen() { return sharedScreen<TopPlayersScreen>("TopPlayersScreen"); }

// The fields must be set before the show call, because didLoadAll reads the title and the table
// takes its rows from players.
void TopPlayersScreen::showWithData(const std::string& title, const std::string& starsKey, json players)
{
    TopPlayersScreen* shown = screen();
    shown->title = title;
    shown->starsKey = starsKey;
    shown->players = std::move(players);
    shown->showWithTransition(ZPTransitionType::LayDown);
}

bool TopPlayersScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity != "closeButtonTapped")
        return false;
    hideWithTransition(ZPTransitionType::PickUp);
    return true;
}

void TopPlayersScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    // The aliasing constructor shares ownership with the screen's existing pointer while pointing
    // at its delegate part. A new shared_ptr made from this alone would have a second count and
    // delete the screen twice.
    if (auto table = std::dynamic_pointer_cast<NodeCustomTableView>(nodeNamed("CustomTable", true, nullptr)))
        table->setDelegate(std::shared_ptr<NodeCustomTableViewDelegate>(shared_from_this(), this));
    setTextNode("TopBarLabel", title, true);
}

int TopPlayersScreen::itemCount(std::shared_ptr<NodeCustomTableView>) { return KaloPlayerListRows::sizeOf(players); }

void TopPlayersScreen::createCell(std::shared_ptr<NodeBase> cell, std::shared_ptr<NodeCustomTableView>)
{
    if (!cell)
        return;
    // One description serves the three labels in turn: a key set for one stays for the next.
    json label = json::parse(R"({"Transformation": {"Position": {"X": "3.0%PL", "Y": 0}}, "Text": "1st",
        "MaxLength": "58%PSW", "FontSize": "35%PSH", "Font": "StandardNoShadow", "TextAlignment": 0})");
    ZPNodeFactory::createAndLoad<NodeTextLabel>("Place", cell, label);
    label["Transformation"]["Position"]["X"] = "50.0%PL";
    label["Text"] = "User Name";
    label["TextAlignment"] = 1;
    ZPNodeFactory::createAndLoad<NodeTextLabel>("Name", cell, label);
    label["Transformation"]["Position"]["X"] = "10.0%PR";
    label["Text"] = "100";
    label["TextAlignment"] = 0;
    ZPNodeFactory::createAndLoad<NodeTextLabel>("Stars", cell, label);
    // Parsed once and shared, since it is never changed; label above is altered between uses and
    // so is built anew for each cell.
    static const json star = json::parse(R"({"Sprite": "desaturatedStar",
        "Transformation": {"Position": {"X": "13.0%PR", "Y": 0}, "Scale": ["60%PSH", "60%PSH", 1]}})");
    ZPNodeFactory::createAndLoad<NodeBase>("StarIcon", cell, star);
}

void TopPlayersScreen::populateCellWithItem(int index, std::shared_ptr<NodeBase> cell,
                                            std::shared_ptr<NodeCustomTableView>)
{
    using namespace top_players_detail;
    if (!cell)
        return;
    const std::string me = currentUserID();
    const bool even = index % 2 == 0;
    zcore::Vec4 cellColour = even ? kLightRow : kDarkRow;
    const zcore::Vec4 textColour = even ? kDarkText : kLightText;
    // A static null value gives the reference below something lasting to bind to when the index is
    // outside the list. Such a row still gets its stripe and place, but no name or stars.
    static const json none;
    const bool inList = players.is_array() && index >= 0 && static_cast<size_t>(index) < players.size();
    const json& player = inList ? players[static_cast<size_t>(index)] : none;
    const bool isObject = player.is_object();

    // The first team's colour serves only records without a "team" key. With the key, 2 picks
    // kTeamColours[1], while 0, 4 or a non-integer gives the fully transparent kNoTeam.
    zcore::Vec4 starColour = kTeamColours[0];
    if (isObject && player.contains("team")) {
        // On a const json, operator[] must not be used with a missing key, so contains comes first
        // here and for the fields below.
        const json& team = player["team"];
        const std::int64_t number = team.is_number_integer() ? team.get<std::int64_t>() : 0;
        starColour = number >= 1 && number <= 3 ? kTeamColours[number - 1] : kNoTeam;
    }
    // Replaces the stripe only; the text colour still follows the even or odd index.
    if (isObject && player.contains("ID") && player["ID"] == json(me))
        cellColour = kOwnRow;
    cell->setColor(cellColour);

    if (auto place = std::dynamic_pointer_cast<NodeTextLabel>(descendant(cell, "Place"))) {
        // Rows count from 0 and places from 1, so index 0 is first. The place comes from the
        // position in the list, not from the record, and equal star counts do not share one.
        place->setText(ZPMath::numberToOrdinal(index + 1));
        place->setColor(textColour);
    }
    if (auto name = std::dynamic_pointer_cast<NodeTextLabel>(descendant(cell, "Name"))) {
        if (isObject && player.contains("name") && player["name"].is_string()) {
            name->setText(player["name"].get<std::string>());
            name->setColor(textColour);
        }
    }
    if (auto stars = std::dynamic_pointer_cast<NodeTextLabel>(descendant(cell, "Stars"))) {
        if (isObject && player.contains(starsKey) && player[starsKey].is_number_integer()) {
            stars->setText(std::to_string(static_cast<std::int32_t>(player[starsKey].get<std::int64_t>())));
            stars->setColor(textColour);
        }
    }
    if (std::shared_ptr<NodeBase> icon = descendant(cell, "StarIcon"))
        icon->setColor(starColour);
}

// The index is checked again against the current list. A record without a string "ID" opens
// nothing, and the table is not hidden by a tap.
void TopPlayersScreen::itemWasTapped(int index, std::shared_ptr<NodeCustomTableView>)
{
    if (!players.is_array() || index < 0 || static_cast<size_t>(index) >= players.size())
        return;
    const json& player = players[static_cast<size_t>(index)];
    if (player.is_object() && player.contains("ID") && player["ID"].is_string())
        KaloPlayerListRows::openProfile(player["ID"].get<std::string>());
}
