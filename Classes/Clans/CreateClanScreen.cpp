/*
 * Runs the form that founds a clan or edits the player's present one, and sends it to the game
 * server. The static show functions set the mode and then show the one shared screen; didLoadAll
 * reads that mode to start empty or to copy the manager's clan into the boxes. While the form is
 * loaded, advanceByTime polls the tag box, and the server's reply sets tagAvailable, which the
 * send path requires. Pickers, popups and server calls answer later through callbacks that hold
 * the form weakly and skip it once it is gone. createButtonTouched validates and filters the texts
 * before choosing sendCreate or sendModify.
 */
#include "Clans/CreateClanScreen.h"

#include "Product/KaloServerCommand.h"
#include "Clans/ClanEmblemLinks.h"
#include "Clans/ClanMenuBar.h"
#include "Clans/KaloClan.h"
#include "Clans/KaloClanManager.h"
#include "Foundation/ZPMath.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "Networking/ZPUniqueID.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPRow.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPProfanityFilter.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOptionSelectScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeTextEdit.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"
#include "Widgets/NodeWebImage.h"

using nlohmann::json;

namespace create_clan_detail {
const char* const kScreen = "CreateClanScreen";
const char* const kWhiteSpace = " \t\n\v\f\r";
const zcore::Vec4 kAvailable(0.46667f, 0.6902f, 0.18039f, 1.0f);
const zcore::Vec4 kTaken(1.0f, 0.0f, 0.0f, 1.0f);
// Frame time since the last look at the tag box; one clock for the process.
float tagCheckClock = 0.0f;

// Box name, default text, profanity message part; in the order the texts are checked.
struct Box {
    const char* name;
    const char* defaultText;
    const char* checkedAs;
};
// A role box left blank sends its default text, so the four role names are never empty.
const Box kLeader{"LeaderBox", "Leader", "leader role"};
const Box kCoLeader{"CoLeaderBox", "Co-Leader", "co_leader role"};
const Box kOfficer{"OfficerBox", "Officer", "officer role"};
const Box kMember{"MemberBox", "Member", "member role"};
// These three have no default: a blank box reads as "" and then fails a length rule in
// validationFailure.
const Box kName{"ClanNameBox", "", "clan name"};
const Box kTag{"ClanTagBox", "", "clan tag"};
const Box kBio{"BioBox", "", "clan bio"};

// Shared failure end of sendCreate and sendModify. It needs no form, so the spinner goes away and
// the message shows even after the form is gone.
void failed(const std::string& failure)
{
    ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
    ZPShowMessage(failure, "ERROR");
}
}  // namespace create_clan_detail

// The option picker answers with an index into this list, so minCPTouched must offer the titles in
// this same order, and text and value must stay paired.
const std::vector<CreateClanScreen::MinCPChoice>& CreateClanScreen::minCPChoices()
{
    static const std::vector<MinCPChoice> choices = {
        {"NO MINIMUM", 0},       {"10,000", 10000},   {"25,000", 25000},   {"50,000", 50000},
        {"100,000", 100000},     {"250,000", 250000}, {"500,000", 500000}, {"1,000,000", 1000000}};
    return choices;
}

// Title i stands for opennessValues[i], which opennessPicked looks up; with the values 0, 1, 2 the
// second title sets openness 1, by request.
const std::vector<std::string>& CreateClanScreen::opennessTitles()
{
    static const std::vector<std::string> titles = {"OPEN: Anyone Can Join", "BY REQUEST: Anyone Can Request To Join",
                                                    "CLOSED: By Invite Only"};
    return titles;
}

CreateClanScreen::CreateClanScreen()
{
    cameraTransform = std::make_shared<ZPOpenGLTransformation>(zcore::Rect(0, 0, 0, 1500), 0.0f, 0.0f, false, false);
    baseResourceInfo = new ZPBaseResourceInfo("KaloMenu+CreateClanScreen");
    screenLayer = 15.5f;
    passesTouchesThrough = false;
    unloadOnStop = true;
}

CreateClanScreen* CreateClanScreen::screen()
{
    return sharedScreen<CreateClanScreen>(create_clan_detail::kScreen);
}

CreateClanLinks& CreateClanScreen::links()
{
    static CreateClanLinks slots;
    return slots;
}

// Fields are set before the show because didLoadAll branches on modifyMode. The specialties are
// cleared there, not here.
void CreateClanScreen::showForNewClan()
{
    CreateClanScreen* form = screen();
    form->emblemLayers.clear();
    form->modifyMode = false;
    // The layout shows no minimum and an open clan: what an earlier visit picked must not be
    // sent under those texts.
    form->minCP = 0;
    form->openness = 0;
    // A tag remembered from an earlier visit would equal the same tag typed again, and
    // checkForClanTagChange would then send no request for it.
    form->lastCheckedTag.clear();
    form->showWithTransition(ZPTransitionType::LayDown);
}

void CreateClanScreen::showForModify()
{
    CreateClanScreen* form = screen();
    form->modifyMode = true;
    form->showWithTransition(ZPTransitionType::LayDown);
}

void CreateClanScreen::resetTagCheckClock() { create_clan_detail::tagCheckClock = 0.0f; }

// ---- loading ----

void CreateClanScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    // Both flags belong to one showing: a new clan's tag has to be checked again before it can be
    // sent, and backTouched asks only about changes made since this load.
    tagAvailable = false;
    changesMade = false;
    tagBox = typedNodeNamed<NodeTextEdit>(create_clan_detail::kTag.name, create_clan_detail::kScreen, false);
    if (!tagBox) {
        report("Failed to find tag edit box");
        hide();
        return;
    }
    if (!modifyMode) {
        specialties = {};
        return;
    }
    loadClan();
}

// Copies the manager's clan into fields and boxes for modify mode. Without a clan record it leaves
// the layout as it is.
void CreateClanScreen::loadClan()
{
    const std::shared_ptr<KaloClan> clan = KaloClanManager::sharedManager()->clan;
    if (!clan)
        return;
    if (auto button = typedNodeNamed<NodeButton>("CreateButton", create_clan_detail::kScreen, true))
        button->setText("SAVE CHANGES");
    // With the clan's own tag marked as checked, the next look at the box sees no change.
    // Otherwise the server would be asked about it, and finding this very clan could mark the tag
    // as taken.
    lastCheckedTag = clan->tag;
    // No request confirms the clan's own tag, so a tag of four bytes is accepted here to let
    // validationFailure pass.
    tagAvailable = clan->tag.size() == kTagBytes;
    emblemLayers = clan->getEmblemLayers();
    fillBox(create_clan_detail::kName.name, clan->name, true);
    // An existing tag is locked; only a clan without one gets an open box. The name above is
    // locked in either case.
    fillBox(create_clan_detail::kTag.name, clan->tag, !clan->tag.empty());
    // Role names read through the record, so a clan with fewer than four names shows the defaults.
    fillBox(create_clan_detail::kLeader.name, clan->getRoleName(3), false);
    fillBox(create_clan_detail::kCoLeader.name, clan->getRoleName(2), false);
    fillBox(create_clan_detail::kOfficer.name, clan->getRoleName(1), false);
    fillBox(create_clan_detail::kMember.name, clan->getRoleName(0), false);
    fillBox(create_clan_detail::kBio.name, clan->bio, false);
    minCP = clan->minCP;
    openness = clan->openness;
    setTextNode("OpennessBoxText", KaloClanManager::getOpennessText(openness), true);
    setTextNode("MinCPBoxText", ZPMath::numberToCommaSeperated(minCP), true);
    // Copies the key first and then lets setSpecialty show it; an empty key returns there at once
    // and leaves the layout's picture.
    for (size_t slot = 0; slot < specialties.size(); ++slot) {
        if (slot < clan->specialties.size())
            specialties[slot] = clan->specialties[slot];
        setSpecialty(static_cast<int>(slot), specialties[slot]);
    }
    refreshEmblem();
}

void CreateClanScreen::fillBox(const std::string& boxName, const std::string& text, bool disable)
{
    auto box = typedNodeNamed<NodeTextEdit>(boxName, create_clan_detail::kScreen, true);
    if (!box)
        return;
    box->setDisabled(disable);
    box->setText(text);
}

// checkForClanTagChange returns while tagBox is null, so frames that arrive after unloading do not
// read a box of the old layout.
void CreateClanScreen::unloadAll()
{
    ZPScreen::unloadAll();
    tagBox.reset();
}

std::string CreateClanScreen::textOfBox(const std::string& boxName, const std::string& defaultText)
{
    auto box = typedNodeNamed<NodeTextEdit>(boxName, create_clan_detail::kScreen, false);
    if (!box) {
        report("Failed to find text edit box " + boxName);
        return defaultText;
    }
    const std::string text = ZPString::trim(box->text, create_clan_detail::kWhiteSpace);
    return text.empty() ? defaultText : text;
}

// ---- the tag check ----

void CreateClanScreen::advanceByTime(float seconds)
{
    ZPScreen::advanceByTime(seconds);
    create_clan_detail::tagCheckClock += seconds;
    // The clock starts again at 0 and drops the surplus, so one frame makes at most one check.
    // With frames of 0.1 s it reaches 0.4 on the fourth, passes 0.35 and looks at the box.
    if (create_clan_detail::tagCheckClock > kTagCheckInterval) {
        create_clan_detail::tagCheckClock = 0.0f;
        checkForClanTagChange();
    }
}

// Compares the box with the last text dealt with and asks the server only about a text of exactly
// four bytes. Typing "ABCD" slowly, letter by letter, records the shorter texts with no request,
// then sends one for "ABCD"; deleting the D clears the status label and the availability.
void CreateClanScreen::checkForClanTagChange()
{
    if (!tagBox)
        return;
    const std::string text = tagBox->text;
    if (text == lastCheckedTag)
        return;
    if (lastCheckedTag.size() == kTagBytes && text.size() != kTagBytes) {
        tagAvailable = false;
        setTextNode("ClanTagStatusLabel", "", false);
        // The new text counts as checked, so typing the old tag again asks anew.
        lastCheckedTag = text;
        return;
    }
    if (text.size() < kTagBytes) {
        lastCheckedTag = text;
        tagAvailable = false;
        return;
    }
    // While a request is running, the new text is not recorded, so a later look finds it still
    // changed and asks then. This keeps at most one request under way.
    if (text.size() != kTagBytes || tagCheckInFlight)
        return;
    // Recorded before the request goes out, so the looks that follow do not ask for the same tag
    // again.
    lastCheckedTag = text;
    tagCheckInFlight = true;
    std::weak_ptr<ZPScreen> self = shared_from_this();
    KaloServerCommand::getClan(
        text, false,
        [self](const json& reply) {
            if (auto form = std::static_pointer_cast<CreateClanScreen>(self.lock()))
                form->tagCheckAnswered(reply);
        },
        [self](const json&, const std::string& failure) {
            auto form = std::static_pointer_cast<CreateClanScreen>(self.lock());
            if (!form)
                return;
            // Forgetting the tag makes the next look see a change and ask again, so a failed
            // request is repeated while the tag stays in the box.
            form->tagCheckInFlight = false;
            form->lastCheckedTag.clear();
            report(failure);
        });
}

void CreateClanScreen::tagCheckAnswered(const json& reply)
{
    tagCheckInFlight = false;
    if (reply.is_null()) {
        showTagAvailable();
        tagAvailable = true;
        return;
    }
    // The lookup runs only on an object, and dateModified must be a number before it is read, so
    // an odd reply ends as a taken tag instead of an exception.
    const auto clan = reply.is_object() ? reply.find("clan") : reply.end();
    const bool readable = clan != reply.end() && clan->is_object() && clan->contains("dateModified") &&
                          (*clan)["dateModified"].is_number();
    if (!readable) {
        report("Exception looking at date for other clan");
        showTagTaken();
        tagAvailable = false;
        return;
    }
    const double modified = (*clan)["dateModified"].get<double>();
    // Server seconds become milliseconds to match dateModified. kStaleClanMs is 2,592,000,000 ms,
    // that is 30 days: a clan last modified 31 days ago frees its tag, one modified 29 days ago
    // keeps it.
    const double nowMs = ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() * 1000.0;
    if (nowMs > modified + kStaleClanMs) {
        showTagAvailable();
        tagAvailable = true;
    } else {
        showTagTaken();
        tagAvailable = false;
    }
}

void CreateClanScreen::showTagAvailable()
{
    if (auto label = setTextNode("ClanTagStatusLabel", "CLAN TAG AVAILABLE", false))
        label->setColor(create_clan_detail::kAvailable);
}

void CreateClanScreen::showTagTaken()
{
    if (auto label = setTextNode("ClanTagStatusLabel", "TAG ALREADY TAKEN", false))
        label->setColor(create_clan_detail::kTaken);
}

// ---- activities ----

bool CreateClanScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase>, const NodeActivityData&)
{
    if (activity == "backButtonTapped") {
        backTouched();
    } else if (activity == "minCPBoxTouched") {
        minCPTouched();
        changesMade = true;
    } else if (activity == "opennessBoxTouched") {
        opennessTouched();
        changesMade = true;
    } else if (activity == "sepcialty1Touched") {
        specialtyTouched(0);
    } else if (activity == "sepcialty2Touched") {
        specialtyTouched(1);
    } else if (activity == "sepcialty3Touched") {
        specialtyTouched(2);
    } else if (activity == "emblemButtonTapped") {
        emblemTouched();
    } else if (activity == "createButtonTapped") {
        createButtonTouched();
    } else {
        return false;
    }
    return true;
}

// Closes at once for a new clan or when nothing was changed; otherwise the popup decides, and
// button 1, DISCARD, closes the form.
void CreateClanScreen::backTouched()
{
    if (!modifyMode || !changesMade) {
        hideWithTransition(ZPTransitionType::PickUp);
        return;
    }
    std::weak_ptr<ZPScreen> self = shared_from_this();
    ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
        "DISCARD CHANGES", "Are you sure you want to discard your changes?", {"CANCEL", "DISCARD"},
        [self](int button) {
            if (auto form = self.lock(); form && button == 1)
                form->hideWithTransition(ZPTransitionType::PickUp);
        });
}

void CreateClanScreen::minCPTouched()
{
    std::vector<std::string> titles;
    for (const MinCPChoice& choice : minCPChoices())
        titles.push_back(choice.text);
    std::weak_ptr<ZPScreen> self = shared_from_this();
    ZPOptionSelectScreen::ShowWithTitles("SET MINIMUM CP", titles, {}, true, [self](std::string, int index) {
        if (auto form = std::static_pointer_cast<CreateClanScreen>(self.lock()))
            form->minCPPicked(index);
    });
}

// A negative index keeps the old value. Index 3 sets minCP to 50000 and shows it with separators,
// while index 0 sets 0 and shows "None".
void CreateClanScreen::minCPPicked(int index)
{
    if (index < 0)
        return;
    const auto& choices = minCPChoices();
    if (static_cast<size_t>(index) >= choices.size()) {
        report("Bad Points Index");
        return;
    }
    minCP = choices[static_cast<size_t>(index)].value;
    setTextNode("MinCPBoxText", minCP == 0 ? std::string("None") : ZPMath::numberToCommaSeperated(minCP), true);
}

void CreateClanScreen::opennessTouched()
{
    std::weak_ptr<ZPScreen> self = shared_from_this();
    ZPOptionSelectScreen::ShowWithTitles("SET CLAN OPENNESS", opennessTitles(), {}, true,
                                         [self](std::string, int index) {
                                             if (auto form = std::static_pointer_cast<CreateClanScreen>(self.lock()))
                                                 form->opennessPicked(index);
                                         });
}

// The index is checked against opennessValues, the list it is used on, and the box shows the
// manager's short text for the stored value, such as "By Request" for 1.
void CreateClanScreen::opennessPicked(int index)
{
    if (index < 0)
        return;
    if (static_cast<size_t>(index) >= opennessValues.size()) {
        report("Bad Openness Index");
        return;
    }
    openness = opennessValues[static_cast<size_t>(index)];
    setTextNode("OpennessBoxText", KaloClanManager::getOpennessText(openness), true);
}

void CreateClanScreen::specialtyTouched(int slot)
{
    const auto& select = links().selectSpecialty;
    if (!select) {
        ZPLogMessage("CreateClanScreen: no link is installed for the specialty picker; nothing changes.");
        return;
    }
    changesMade = true;
    std::set<std::string> chosen;
    for (const std::string& key : specialties)
        if (!key.empty())
            chosen.insert(key);
    std::weak_ptr<ZPScreen> self = shared_from_this();
    select(chosen, [self, slot](std::string key) {
        if (auto form = std::static_pointer_cast<CreateClanScreen>(self.lock()))
            form->setSpecialty(slot, key);
    });
}

// Stores and shows one specialty; slots 0 to 2 match the nodes numbered 1 to 3. Both loadClan and
// the picker's answer come through here.
void CreateClanScreen::setSpecialty(int slot, const std::string& key)
{
    if (slot < 0 || slot > 2)
        return;
    // No key names no row: the picker's back keeps the slot as it was.
    if (key.empty())
        return;
    const ZPRow row = ZPZephrinObjectManager::sharedManager()->getPackageForType("KaloClanSpecialties", key);
    const std::string n = std::to_string(slot + 1);
    auto image = typedNodeNamed<NodeWebImage>("Specialty" + n + "Image", create_clan_detail::kScreen, false);
    // A picked key is stored only when its row exists and there is an image to show it on, so the
    // slot otherwise keeps its earlier key.
    if (!image || !row.exists)
        return;
    specialties[static_cast<size_t>(slot)] = key;
    auto label = typedNodeNamed<NodeTextMultiLine>("Specialty" + n + "Label", create_clan_detail::kScreen, false);
    image->setRenderEnabled(true);
    if (label) {
        label->setRenderEnabled(true);
        label->setText(row["name"]);
    }
    image->swapToImage("KaloClanSpecialties", key);
}

void CreateClanScreen::emblemTouched()
{
    const auto& edit = modifyMode ? links().editEmblem : links().editEmblemForNewClan;
    if (!edit) {
        ZPLogMessage("CreateClanScreen: no link is installed for the emblem editor; nothing changes.");
        return;
    }
    changesMade = true;
    std::weak_ptr<ZPScreen> self = shared_from_this();
    // The editor gets the current layers and answers with a full replacement list, which is then
    // drawn. Without an answer the layers stay as they were.
    edit(emblemLayers, [self](std::vector<std::string> layers) {
        if (auto form = std::static_pointer_cast<CreateClanScreen>(self.lock())) {
            form->emblemLayers = std::move(layers);
            form->refreshEmblem();
        }
    });
}

void CreateClanScreen::refreshEmblem()
{
    if (auto emblem = nodeNamed("Emblem", false, nullptr))
        if (!ClanEmblemCalls::setEmblemLayers(emblem, emblemLayers))
            reportWrongNodeType("Emblem", create_clan_detail::kScreen);
}

// ---- sending ----

std::string CreateClanScreen::validationFailure(const std::string& tag, const std::string& name,
                                                const std::string& bio) const
{
    // The rules run in this order and the first that fails gives the text, so a form with several
    // gaps names one at a time.
    for (const std::string& key : specialties)
        if (key.empty())
            return "You must select 3 Specialties for your clan";
    if (emblemLayers.empty() || emblemLayers.size() > 5)
        return "You must create an emblem for your clan";
    if (tag.size() != kTagBytes)
        return "Your clan tag must be exactly 4 characters long";
    if (!tagAvailable)
        return "The tag you selected is already in use";
    // Sizes are bytes of the trimmed text, so a letter that takes two bytes in UTF-8 counts as
    // two. A bio passes from 6 to 300 bytes.
    if (name.size() < kMinNameBytes)
        return "Your clan name must be at least 2 characters long";
    if (bio.size() < kMinBioBytes)
        return "Your clan bio must be at least 6 characters long";
    if (bio.size() > kMaxBioBytes)
        return "Your clan bio must be under 300 characters long";
    return "";
}

// Reads the boxes once and passes the same strings to validation, the profanity filter and the
// send, so what was checked is what goes out. The spinner appears only after both checks, because
// it is the server's answer that removes it.
void CreateClanScreen::createButtonTouched()
{
    using namespace create_clan_detail;
    const std::string leader = textOfBox(kLeader.name, kLeader.defaultText);
    const std::string coLeader = textOfBox(kCoLeader.name, kCoLeader.defaultText);
    const std::string officer = textOfBox(kOfficer.name, kOfficer.defaultText);
    const std::string member = textOfBox(kMember.name, kMember.defaultText);
    const std::string name = textOfBox(kName.name, kName.defaultText);
    const std::string tag = textOfBox(kTag.name, kTag.defaultText);
    const std::string bio = textOfBox(kBio.name, kBio.defaultText);

    const std::string failure = validationFailure(tag, name, bio);
    if (!failure.empty()) {
        // Logged too: the player's only sign is a text that fades.
        ZPLogMessage("CreateClanScreen: not sent: " + failure);
        ZPFadingTextPopup::showText(failure);
        return;
    }
    const std::pair<const Box*, const std::string*> written[] = {{&kLeader, &leader}, {&kCoLeader, &coLeader},
                                                                 {&kOfficer, &officer}, {&kMember, &member},
                                                                 {&kName, &name},       {&kTag, &tag},
                                                                 {&kBio, &bio}};
    for (const auto& [box, text] : written)
        if (ZPProfanityFilter::checkForProfanity(*text)) {
            ZPShowMessage(std::string("Placing offensive content in the ") + box->checkedAs +
                              " can result in a permanent ban. Revise and try it again.",
                          "PROFANITY DETECTED");
            return;
        }

    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    // The index is the role number, from 0 for member to 3 for leader, the same order loadClan
    // reads with getRoleName.
    const std::vector<std::string> roleNames = {member, officer, coLeader, leader};
    if (modifyMode)
        sendModify(tag, roleNames, bio);
    else
        sendCreate(name, tag, roleNames, bio);
}

// The name is not among the arguments, matching its locked box in modify mode. Success removes the
// spinner even if the form is gone; a failure leaves the form open for another try.
void CreateClanScreen::sendModify(const std::string& tag, const std::vector<std::string>& roleNames,
                                  const std::string& bio)
{
    std::weak_ptr<ZPScreen> self = shared_from_this();
    KaloServerCommand::modifyClan(
        tag, {specialties.begin(), specialties.end()}, minCP, openness, emblemLayers, roleNames, bio,
        [self](const json&) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            if (auto form = self.lock())
                form->hideWithTransition(ZPTransitionType::PickUp);
        },
        [](const json&, const std::string& failure) { create_clan_detail::failed(failure); });
}

void CreateClanScreen::sendCreate(const std::string& name, const std::string& tag,
                                  const std::vector<std::string>& roleNames, const std::string& bio)
{
    std::weak_ptr<ZPScreen> self = shared_from_this();
    KaloServerCommand::createClan(
        name, tag, ZPUniqueID::uuidString(), {specialties.begin(), specialties.end()}, minCP, openness, "global",
        emblemLayers, roleNames, bio,
        [self](const json& reply) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            KaloClanManager* manager = KaloClanManager::sharedManager();
            // The record is stored before connect, so the first "UpdateClan" message updates it
            // instead of starting from an empty one.
            manager->setClan(reply);
            // The temporary shared pointer lives to the end of this statement, which keeps the
            // form alive during the switch.
            ClanMenuBar::screen()->switchToTab(1, self.lock().get());
            manager->connect();
        },
        [](const json&, const std::string& failure) { create_clan_detail::failed(failure); });
}
