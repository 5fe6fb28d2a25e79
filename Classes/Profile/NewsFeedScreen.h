#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Core/Vec3.h"
#include "ObjectStore/ZPRow.h"
#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

class NodeCollectionViewer;

// The articles of "KaloNews": one tab per article, newest first, and the selected article's
// header, web image, cards, body and link or survey buttons. Also owns the home badge's
// unread count ("NewsLastMSReadTime"). Registered as "NewsFeedScreen"; unloads when hidden,
// so every showing reads the table again. Main thread only.
class NewsFeedScreen : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    static constexpr const char* kLayoutName = "KaloMenu+NewsFeedScreen";
    static constexpr const char* lastReadTimeKey = "NewsLastMSReadTime";

    NewsFeedScreen();
    ~NewsFeedScreen() override;

    static NewsFeedScreen* screen();

    // Active articles published after the last read time and before now.
    int countUnreadNews();
    // Stores the newest active publication time before now as the last read time and saves.
    void markAllNewsRead();

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void unloadAll() override;
    void advanceByTime(float seconds) override;

    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    void surveyButtonTapped(const std::string& answer);
    void showNewsItem(const ZPRow& row);

    // A survey key this short names a link article, for the labels and the taps alike.
    static bool isLinkArticle(const std::string& surveyKey) { return surveyKey.size() < 3; }
    // A column read as a finite decimal number; empty or any other text gives nothing.
    static std::optional<double> numberColumn(const ZPRow& row, const std::string& column);
    // "%B %d, %Y" in local time; "" for a date that does not parse.
    static std::string dateline(const ZPRow& row);

    const zcore::Vec3 offscreenPosition{10000.0f, 0.0f, 0.0f};
    const zcore::Vec3 originPosition{0.0f, 0.0f, 0.0f};
    int selectedIndex = 0;
    std::shared_ptr<NodeCollectionViewer> tabViewer;
    std::vector<ZPRow> newsItems;
    // The button texts of the shown article as laid out (the shuffled order).
    std::vector<std::string> shownButtons;

private:
    void removeWebImage();
    float layoutHeader(const ZPRow& row);
    float layoutWebImage(const ZPRow& row, float y);
    float layoutCards(const ZPRow& row, float y);
    float layoutBody(const ZPRow& row, float y);
    float layoutButtons(const ZPRow& row, float y);
    float place(const std::shared_ptr<NodeBase>& block, float y);
    void stopCulling();
};
