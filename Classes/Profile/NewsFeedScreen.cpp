/*
 * Shows news articles as tabs, newest first, and lays out the chosen one. didLoadAll fills
 * newsItems, and selectedIndex points into it for the tab callbacks and the survey answer. An
 * article is stacked from the top down: each layout step takes y, the bottom edge reached so far,
 * and returns the new one, so the order of the steps is the order on the page. advanceByTime keeps
 * switching off out-of-bounds culling under the content. countUnreadNews and markAllNewsRead do
 * not use the loaded list; they query the store and share a saved read time.
 */
#include "Profile/NewsFeedScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <nlohmann/json.hpp>

#include "Product/KaloServerCommand.h"
#include "Foundation/HostRandom.h"
#include "Foundation/ZPMessages.h"
#include "Foundation/ZPString.h"
#include "Networking/ZPSynchedTimeManager.h"
#include "ObjectStore/ZPBaseResourceInfo.h"
#include "ObjectStore/ZPObjectStoreText.h"
#include "ObjectStore/ZPZephrinObjectManager.h"
#include "Platform/ZPEnvironmentManager.h"
#include "Platform/ZPPlatform.h"
#include "SceneGraph/ZPNodeFactory.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPQuickSpinnerScreen.h"
#include "Widgets/NodeButton.h"
#include "Widgets/NodeCollectionViewer.h"
#include "Widgets/NodeScrollContainer.h"
#include "Widgets/NodeTextLabel.h"
#include "Widgets/NodeTextMultiLine.h"
#include "Widgets/NodeWebImage.h"

using nlohmann::json;

namespace news_feed_detail {

constexpr const char* kNewsType = "KaloNews";
constexpr const char* kBadJSON = "Invalid image json in row";
constexpr const char* kOutOfIndex = "Out of index news item";
constexpr int kPersistent = 2;
// Between the middles of two answer buttons, in layout units (the buttons are 220 wide).
constexpr float kButtonSpacing = 240.0f;

// The one timer of the culling pass, shared by every showing.
float cullingTimer = 0.0f;

// datePublished is held in milliseconds while the server clock gives seconds, so 1700 seconds
// becomes 1700000 before the two are compared in SQL.
double nowMilliseconds() { return ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds() * 1000.0; }

// Null for text that is not JSON (the caller alerts); a value of another shape counts as empty.
std::optional<std::vector<std::string>> textList(const std::string& text)
{
    // The false turns exceptions off, so bad text comes back as a discarded value instead of a
    // throw.
    json parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded())
        return std::nullopt;
    std::vector<std::string> list;
    // Entries that are not strings are skipped and the rest close up: ["a", 5, "b"] gives a and b.
    // An object or a number gives an empty list and so raises no alert.
    if (parsed.is_array())
        for (const json& entry : parsed)
            if (entry.is_string())
                list.push_back(entry.get<std::string>());
    return list;
}

// The last read time: only a stored number counts, so nothing else ever reaches the SQL.
double lastReadTime()
{
    ZPEnvironmentManager* settings = ZPEnvironmentManager::sharedManager();
    // With no stored time the answer is 0, so active articles published before now count as
    // unread.
    if (!settings->doesDataExistForKey(NewsFeedScreen::lastReadTimeKey))
        return 0.0;
    const json value = settings->getDataForKey(NewsFeedScreen::lastReadTimeKey);
    if (!value.is_number())
        return 0.0;
    const double number = value.get<double>();
    return std::isfinite(number) ? number : 0.0;
}

}  // namespace news_feed_detail

NewsFeedScreen::NewsFeedScreen()
{
    baseResourceInfo = new ZPBaseResourceInfo(kLayoutName);
    screenLayer = 13.0f;
    unloadOnStop = true;
    passesTouchesThrough = false;
}

NewsFeedScreen::~NewsFeedScreen() = default;

NewsFeedScreen* NewsFeedScreen::screen() { return sharedScreen<NewsFeedScreen>("NewsFeedScreen"); }

// Reads a column as a number only if the whole text is one. strtod leaves end at the first
// character it cannot use, so "12px" stops at 'p' and gives nullopt, while "1e3" gives 1000.
// "inf", "nan" and an overflowing "1e999" are parsed but then refused as not finite. Callers can
// therefore tell a missing or unreadable value from a real 0.
std::optional<double> NewsFeedScreen::numberColumn(const ZPRow& row, const std::string& column)
{
    if (!row.has(column))
        return std::nullopt;
    const std::string& text = row[column];
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string NewsFeedScreen::dateline(const ZPRow& row)
{
    const std::optional<double> published = numberColumn(row, "datePublished");
    if (!published)
        return "";
    // Milliseconds to whole seconds: 86400999 becomes 86400, the fraction being cut off.
    const std::time_t seconds = static_cast<std::time_t>(*published / 1000.0);
    std::tm local{};
    // Uses the device's time zone, so an article published near midnight can carry different days
    // on different devices.
    if (!localtime_r(&seconds, &local))
        return "";
    char text[99];
    // strftime returns 0 when the text does not fit, which would make the dateline empty instead
    // of reading an unfinished buffer.
    const size_t length = std::strftime(text, sizeof text, "%B %d, %Y", &local);
    return std::string(text, length);
}

// Counts active articles strictly between the last read time and now. With a read time of 1000 and
// the clock at 2000, articles at 1000, 1500 and 2500 give a count of 1: the first is already read
// and the last not yet published.
int NewsFeedScreen::countUnreadNews()
{
    using namespace news_feed_detail;
    // A fixed text with the times bound, so the store keeps the statement prepared.
    static const std::string statement =
        "Select count(*) as count from KaloNews where datePublished > ? AND datePublished < ? AND isActive = true";
    const std::vector<ZPRow> rows = ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWithRawSQL(
        kNewsType, statement, {ZPObjectStoreText::fixed(lastReadTime()), ZPObjectStoreText::fixed(nowMilliseconds())});
    if (rows.size() != 1 || !rows[0].has("count")) {
        ZPAlertMessage("Invalid response from SQL");
        return 0;
    }
    // Row values are text, so the count is converted here; atoi gives 0 for text that does not
    // start with a number.
    return std::atoi(rows[0]["count"].c_str());
}

// Saves the date of the newest published article, not the current time. If the newest is at 1500
// and the clock at 2000, 1500 is stored, so an article that reaches the store later with a date of
// 1800 still counts as unread.
void NewsFeedScreen::markAllNewsRead()
{
    using namespace news_feed_detail;
    const std::string statement = "Select max(datePublished) as maxDate from KaloNews where datePublished < " +
                                  ZPObjectStoreText::fixed(nowMilliseconds()) + " AND isActive = true";
    const std::vector<ZPRow> rows =
        ZPZephrinObjectManager::sharedManager()->getPackagesForTypeWithRawSQL(kNewsType, statement);
    if (rows.size() != 1) {
        ZPAlertMessage("Invalid response from SQL");
        return;
    }
    // max over no matching articles still gives one row, so the size check above does not catch
    // that case. A value that does not read as a number leaves the stored time as it was.
    const std::optional<double> newest = numberColumn(rows[0], "maxDate");
    if (!newest)
        return;
    ZPEnvironmentManager* settings = ZPEnvironmentManager::sharedManager();
    settings->setData<double>(*newest, lastReadTimeKey, kPersistent);
    settings->saveEnvironment();
}

bool NewsFeedScreen::handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node, const NodeActivityData&)
{
    if (activity == "backButtonTapped") {
        hideWithTransition(ZPTransitionType::PickUp);
        return true;
    }
    if (activity == "surveyTapped") {
        // The activity comes from the button's touch area, a child of the button.
        auto button = std::dynamic_pointer_cast<NodeButton>(node);
        if (!button && node)
            button = std::dynamic_pointer_cast<NodeButton>(node->getParent().lock());
        // The label is what identifies the answer, as the buttons are shuffled for each showing
        // and their numbers say nothing about the entry.
        surveyButtonTapped(button ? button->getText() : std::string());
        return true;
    }
    return false;
}

void NewsFeedScreen::didLoadAll()
{
    ZPScreen::didLoadAll();
    const double nowSeconds = ZPSynchedTimeManager::sharedManager()->getServerTimeInSeconds();
    // The list is rebuilt before the viewer gets its delegate, because getCollectionDetails and
    // populateCellWithItem read from it. Clearing it first keeps a second load from doubling the
    // articles.
    newsItems.clear();
    for (const ZPRow& row :
         ZPZephrinObjectManager::sharedManager()->getPackagesOrderedBy(news_feed_detail::kNewsType, "datePublished DESC")) {
        // An article whose date does not read is left out, as the count leaves it out.
        const std::optional<double> published = numberColumn(row, "datePublished");
        // The date is brought down to seconds to match the server clock. Later articles are left
        // out even when the store already holds them.
        if (row.isUsable() && published && *published / 1000.0 <= nowSeconds)
            newsItems.push_back(row);
    }
    selectedIndex = 0;
    tabViewer = std::dynamic_pointer_cast<NodeCollectionViewer>(nodeNamed("TabViewer", true, nullptr));
    // The aliasing constructor gives a pointer to the delegate part of this screen that shares the
    // screen's own reference count, rather than starting a second count for the same object.
    if (tabViewer)
        tabViewer->setDelegate(std::shared_ptr<NodeCollectionViewerDelegate>(shared_from_this(), this));
    if (!newsItems.empty())
        showNewsItem(newsItems.front());
}

void NewsFeedScreen::unloadAll()
{
    ZPScreen::unloadAll();
    // Drops the reference to a node of the unloaded layout; itemWasTapped tests tabViewer for null
    // before using it.
    tabViewer.reset();
}

void NewsFeedScreen::stopCulling()
{
    // Sets the flag on the whole tree under "Content", so nodes added since the last pass, such as
    // a new web image container, are covered too.
    if (std::shared_ptr<NodeBase> content = nodeNamed("Content", true, nullptr))
        content->runBlockOnTree([](NodeBase& node) { node.setStopOutOfBoundsRendering(false); });
}

void NewsFeedScreen::advanceByTime(float seconds)
{
    ZPScreen::advanceByTime(seconds);
    news_feed_detail::cullingTimer += seconds;
    // Sums frame times and acts once the total passes 0.1 seconds: at 0.03 a frame, the fourth
    // frame reaches 0.12 and runs the pass. The timer then restarts from 0, dropping the extra
    // 0.02, and does so even if the screen is not loaded.
    if (news_feed_detail::cullingTimer > 0.1f) {
        news_feed_detail::cullingTimer = 0.0f;
        if (isScreenLoaded())
            stopCulling();
    }
}

void NewsFeedScreen::getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                                          NodeNameLists&, NodeCollectionViewer*)
{
    // The order of these names fixes the indexes in populateCellWithItem. The cell's root comes
    // first there, so Tab is nodes[1], TabTitle nodes[2] and TabDateline nodes[3].
    cellNodeNames["CollectionSmall"] = {"Tab", "TabTitle", "TabDateline"};
    NodeCollectionSection section;
    section.cellType = "CollectionSmall";
    section.itemCount = static_cast<int>(newsItems.size());
    sections.push_back(section);
}

void NewsFeedScreen::populateCellWithItem(int flatIndex, int, int, std::string, NodeVector& nodes,
                                          NodeCollectionViewer*)
{
    if (flatIndex < 0 || static_cast<size_t>(flatIndex) >= newsItems.size()) {
        ZPAlertMessage(news_feed_detail::kOutOfIndex);
        return;
    }
    // Three named nodes plus the root make four; a shorter list would put nodes[3] out of range.
    if (nodes.size() < 4)
        return;
    const ZPRow& row = newsItems[static_cast<size_t>(flatIndex)];
    if (auto title = std::dynamic_pointer_cast<NodeTextLabel>(nodes[2]))
        title->setText(row.has("headlineShort") ? row["headlineShort"] : std::string());
    if (auto date = std::dynamic_pointer_cast<NodeTextLabel>(nodes[3]))
        date->setText(dateline(row));
    // The highlight is worked out from selectedIndex whenever a cell is filled, so changing the
    // selection shows up only after the affected cells are reloaded.
    if (nodes[1])
        nodes[1]->setColor(flatIndex == selectedIndex ? zcore::Vec4(0.6f, 0.6f, 0.6f, 0.6f)
                                                      : zcore::Vec4(0.4f, 0.4f, 0.4f, 0.15f));
}

void NewsFeedScreen::itemWasTapped(int flatIndex, int, int, NodeCollectionViewer*)
{
    // A tap on the open article changes nothing, which keeps its scroll position and the present
    // order of its shuffled buttons.
    if (flatIndex == selectedIndex)
        return;
    const int previous = selectedIndex;
    // Set before the reloads, because populateCellWithItem compares against it: the old tab then
    // loses its highlight and the new one gains it.
    selectedIndex = flatIndex;
    if (tabViewer) {
        tabViewer->reloadItem(previous);
        tabViewer->reloadItem(selectedIndex);
    }
    if (flatIndex < 0 || static_cast<size_t>(flatIndex) >= newsItems.size()) {
        ZPAlertMessage(news_feed_detail::kOutOfIndex);
        return;
    }
    showNewsItem(newsItems[static_cast<size_t>(flatIndex)]);
    if (auto content = std::dynamic_pointer_cast<NodeScrollContainer>(nodeNamed("Content", true, nullptr))) {
        // The scroll moves by a distance, not to a position. A large clamped distance brings it to
        // the end of its range wherever the last article was left, up to 5000 units away.
        content->transitionToDeltaClamped(0.0f, -5000.0f, 0.45f);
        // Done at once for the new article, without waiting for the next timed pass.
        content->runBlockOnTree([](NodeBase& node) { node.setStopOutOfBoundsRendering(false); });
    }
}

// Puts the top edge of a block at y and returns its bottom edge. The block is first measured at
// originPosition, since its place from the last article would otherwise distort the result. With
// originPosition at zero and a rect from -30 to 20, top is 20; for y = -100 the block moves to
// -120, so its top lies at -100 and -150 is returned. Each move needs updateTransformationMatrix
// before the rect is read.
float NewsFeedScreen::place(const std::shared_ptr<NodeBase>& block, float y)
{
    block->getTransformation().position = originPosition;
    block->updateTransformationMatrix();
    zcore::Rect bounds = block->getRenderBoundingRect();
    const float top = bounds.origin.y + bounds.size.height;
    block->getTransformation().position = zcore::Vec3(0.0f, y - top, 0.0f);
    block->updateTransformationMatrix();
    bounds = block->getRenderBoundingRect();
    return bounds.origin.y;
}

// The old web image goes first, so that its container does not stay behind under an article
// without one. The steps after it must keep their order, as each starts from the y of the one
// before.
void NewsFeedScreen::showNewsItem(const ZPRow& row)
{
    removeWebImage();
    float y = layoutHeader(row);
    y = layoutCards(row, y);
    y = layoutBody(row, y);
    layoutButtons(row, y);
}

void NewsFeedScreen::removeWebImage()
{
    if (std::shared_ptr<NodeBase> previous = nodeNamed("NewWebImageContainer", false, nullptr))
        previous->setParent(std::weak_ptr<NodeBase>());
}

float NewsFeedScreen::layoutHeader(const ZPRow& row)
{
    setTextNode("Date", dateline(row), true);
    setTextNode("Headline", row.has("headline") ? row["headline"] : std::string(), true);
    std::shared_ptr<NodeBase> header = nodeNamed("HeaderContainer", false, nullptr);
    if (!header) {
        ZPAlertMessage("unable to find node?");
        return 0.0f;
    }
    // The header is measured where it stands, not moved: its lower edge is where the stacking
    // starts.
    return header->getRenderBoundingRect().origin.y;
}

float NewsFeedScreen::layoutWebImage(const ZPRow& row, float y)
{
    // Sizes that do not read, or a zero width or height, leave the article without its image.
    const std::optional<double> widthPercent = numberColumn(row, "webImageWidthPercent");
    if (!widthPercent || *widthPercent == 0.0)
        return y;
    std::shared_ptr<NodeBase> content = nodeNamed("Content", true, nullptr);
    if (!content)
        return y;
    const std::optional<double> imageWidth = numberColumn(row, "imageWidth");
    const std::optional<double> imageHeight = numberColumn(row, "imageHeight");
    // Besides refusing unreadable sizes, this keeps zero out of the two divisions below.
    if (!imageWidth || !imageHeight || *imageWidth <= 0.0 || *imageHeight <= 0.0) {
        ZPLogMessage("NewsFeedScreen: the article's image size does not read; no image shown");
        return y;
    }
    // Height follows from width and the image's proportions: a width of 50 percent with an 800 by
    // 400 image gives 50 / (800 / 400) = 25. Both scales are written in the same %PW unit, so the
    // proportions hold.
    const float heightPercent =
        static_cast<float>(*widthPercent) / (static_cast<float>(*imageWidth) / static_cast<float>(*imageHeight));
    char heightText[64];
    std::snprintf(heightText, sizeof heightText, "%f%%PW", static_cast<double>(heightPercent));
    const json containerData = {
        {"Sprite", "1x1"},
        {"LayerField", 1},
        {"Transformation",
         {{"Position", {"50%PL", "28%PT", 0}}, {"Scale", {row["webImageWidthPercent"] + "%PW", heightText, 1}}}},
        {"RenderEnabled", false},
        {"ScaleForPPM", false}};
    std::shared_ptr<NodeBase> container = ZPNodeFactory::createAndLoad<NodeBase>("NewWebImageContainer", content, containerData);
    if (!container)
        return y;
    const json imageData = {{"ResizeToAlpha", false},
                            {"ItemPreview", "KaloNews+" + row.primaryKey()},
                            {"UseItemSize", true},
                            {"Transformation", {{"Scale", {"100BY100%RPS", "100BY100%RPS", 1}}}}};
    ZPNodeFactory::createAndLoad<NodeWebImage>("imagePreview", container, imageData);
    // The position in containerData is just a starting one; place replaces it so that the image
    // lies directly under the header.
    return place(container, y);
}

float NewsFeedScreen::layoutCards(const ZPRow& row, float y)
{
    // Comes before the card container is looked up, so an article whose cards cannot be shown
    // still returns the y below its image.
    y = layoutWebImage(row, y);
    std::shared_ptr<NodeBase> cards = nodeNamed("CardContainer", false, nullptr);
    if (!cards) {
        ZPAlertMessage("Failed to find image container");
        return y;
    }
    const std::optional<std::vector<std::string>> keys = news_feed_detail::textList(row.has("cards") ? row["cards"] : "");
    if (!keys) {
        ZPAlertMessage(news_feed_detail::kBadJSON);
        return y;
    }
    // Without cards the container is moved out of view and y is returned unchanged, so the body
    // moves up and leaves no gap.
    if (keys->empty()) {
        cards->getTransformation().position = offscreenPosition;
        cards->updateTransformationMatrix();
        return y;
    }
    // Three slots are numbered from 1 while the keys start at 0. With two keys, slots 1 and 2 show
    // keys 0 and 1 and slot 3 is switched off, which clears a card left by the last article.
    for (size_t n = 1; n <= 3; ++n) {
        auto image = std::dynamic_pointer_cast<NodeWebImage>(nodeNamed("CardWebImage" + std::to_string(n), true, nullptr));
        if (!image)
            continue;
        if (n <= keys->size()) {
            image->setRenderEnabled(true);
            image->setStopOutOfBoundsRendering(false);
            image->swapToImage("KaloCollectableCards", (*keys)[n - 1]);
        } else {
            image->setRenderEnabled(false);
        }
    }
    return place(cards, y);
}

float NewsFeedScreen::layoutBody(const ZPRow& row, float y)
{
    auto body = std::dynamic_pointer_cast<NodeTextMultiLine>(nodeNamed("Body", false, nullptr));
    if (!body) {
        ZPAlertMessage("Not finding node");
        return y;
    }
    std::string text = row.has("body") ? row["body"] : std::string();
    // Turns the two characters backslash and n, as stored in the row, into a real line break.
    ZPString::findAndReplaceInString(text, "\\n", "\n");
    body->setText(text);
    // Has to run before place, which measures the text to find where the buttons begin.
    body->setupText();
    return place(body, y);
}

float NewsFeedScreen::layoutButtons(const ZPRow& row, float y)
{
    const std::string prompt = row.has("buttonPrompt") ? row["buttonPrompt"] : std::string();
    const std::string surveyKey = row.has("surveyKey") ? row["surveyKey"] : std::string();
    // Cleared ahead of the early returns, so labels of the last article do not remain when this
    // one shows no buttons.
    shownButtons.clear();
    std::shared_ptr<NodeBase> container = nodeNamed("ButtonContainer", false, nullptr);
    if (!container) {
        ZPAlertMessage("Failed to find image container");
        return y;
    }
    std::optional<std::vector<std::string>> entries =
        news_feed_detail::textList(row.has("buttons") ? row["buttons"] : "");
    if (!entries) {
        ZPAlertMessage(news_feed_detail::kBadJSON);
        return y;
    }
    // Only the local list is shuffled, so the row keeps its order. The answer is sent as the
    // label's text, so the new order does not alter what a vote means.
    std::shuffle(entries->begin(), entries->end(), zhost::HostRandom::Bits{});
    if (entries->empty()) {
        container->getTransformation().position = offscreenPosition;
        container->updateTransformationMatrix();
        return y;
    }
    if (std::shared_ptr<NodeTextLabel> label = setTextNode("ButtonsLabel", prompt, true))
        label->setStopOutOfBoundsRendering(false);
    for (size_t n = 1; n <= 5; ++n) {
        auto button = std::dynamic_pointer_cast<NodeButton>(nodeNamed("Button" + std::to_string(n), true, nullptr));
        if (!button)
            continue;
        if (n <= entries->size()) {
            // Side by side and centred as a row: one place for all would leave one button to tap.
            const float across = (static_cast<float>(n) - (static_cast<float>(entries->size()) + 1.0f) / 2.0f) *
                                 news_feed_detail::kButtonSpacing;
            // Three entries give (1 - 2) * 240 = -240, then 0 and 240; two entries give -120 and
            // 120.
            button->getTransformation().position = zcore::Vec3(across, 0.0f, 0.0f);
            button->updateTransformationMatrix();
            // For a link article the entry is the address to open, so the button shows a fixed
            // word in its place.
            const std::string text = isLinkArticle(surveyKey) ? std::string("OPEN") : (*entries)[n - 1];
            button->setText(text);
            shownButtons.push_back(text);
        } else {
            // Spare buttons are moved out of view, so those used by a longer list before do not
            // stay under this article.
            button->getTransformation().position = offscreenPosition;
            button->updateTransformationMatrix();
        }
    }
    return place(container, y);
}

void NewsFeedScreen::surveyButtonTapped(const std::string& answer)
{
    if (selectedIndex < 0 || static_cast<size_t>(selectedIndex) >= newsItems.size())
        return;
    const ZPRow& row = newsItems[static_cast<size_t>(selectedIndex)];
    // Read again from the row, because layoutButtons keeps the labels, and for a link article the
    // label does not hold the address.
    const std::optional<std::vector<std::string>> entries =
        news_feed_detail::textList(row.has("buttons") ? row["buttons"] : "");
    if (!entries) {
        ZPAlertMessage(news_feed_detail::kBadJSON);
        return;
    }
    const std::string surveyKey = row.has("surveyKey") ? row["surveyKey"] : std::string();
    // One rule for labels and taps: a button labelled "OPEN" never casts "OPEN" as a vote.
    if (isLinkArticle(surveyKey)) {
        // A link opens only when the list holds exactly one entry; with none or several the tap
        // ends here.
        if (entries->size() == 1)
            ZPPlatform::openURL(entries->front());
        return;
    }
    // One marker per survey: the key "abc" gives "SurveyTaken-abc", so a vote in one survey does
    // not block another.
    const std::string marker = "SurveyTaken-" + surveyKey;
    if (ZPEnvironmentManager::sharedManager()->doesDataExistForKey(marker)) {
        ZPEasyPopupScreen::screen()->showPopupScreenWithTitle("ALREADY VOTED", "You can only vote once per survey",
                                                              {"OK"}, [](int) {});
        return;
    }
    ZPQuickSpinnerScreen::addQuickSpinnerScreen();
    KaloServerCommand::submitSurvey(
        surveyKey, answer,
        [marker](const json&) {
            // Written when the server has accepted the vote, not when it is sent, so a failed
            // attempt can be repeated. The callback holds its own copy of marker and does not use
            // the screen.
            ZPEnvironmentManager::sharedManager()->setData<bool>(true, marker, news_feed_detail::kPersistent);
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPEasyPopupScreen::screen()->showPopupScreenWithTitle(
                "VOTE SUBMITTED", "You vote has been counted! Thanks for the feedback", {"OK"}, [](int) {});
        },
        [](const json&, const std::string& failure) {
            ZPQuickSpinnerScreen::removeQuickSpinnerScreen();
            ZPShowMessage(failure, "Error");
        });
}
