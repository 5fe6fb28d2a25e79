#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ObjectStore/ZPRow.h"
#include "Screens/ZPScreen.h"
#include "Widgets/NodeCollectionViewerDelegate.h"

class NodeCollectionViewer;
class SelectedAttachmentDetails;
class ZPItem;
class ZPNodeController;
class ZPResourcePackage;

// The modal picker of an attachment for the gun the attachment editor edits: one section per
// attachment type, with previews, check marks on those already on the gun and card markers on
// those the player may not use yet. A button switches between the standard list (no card
// needed, plus the gun's removed factory parts under "Standard") and the charm list (unlocked
// by collectable cards). A usable pick installs its packages when needed, goes to the editor
// as SelectedAttachmentDetails and closes the screen. Registered as
// "AttachmentSelectionScreen"; layer 25, unloads when hidden. Main thread only.
class AttachmentSelectionScreen : public ZPScreen, public NodeCollectionViewerDelegate {
public:
    // Gets the pick, or null when the player went back without one.
    using DetailsReceiver = std::function<void(std::shared_ptr<SelectedAttachmentDetails>)>;

    AttachmentSelectionScreen();
    ~AttachmentSelectionScreen() override;

    static AttachmentSelectionScreen* screen();
    // screenData: of it only "UnlockAllAttachments" is read. allowedAttachmentRows: the rows a
    // contest allows; empty means no limit. The editor passes its receiveSelectedAttachment as
    // receiver; without one a pick is logged and dropped.
    static void showForItem(std::shared_ptr<ZPNodeController> editorNodeController, const std::string& gunKey,
                            std::shared_ptr<ZPItem> gunItem, const nlohmann::json& screenData,
                            const std::vector<ZPRow>& allowedAttachmentRows, DetailsReceiver receiver = nullptr);

    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node,
                            const NodeActivityData& data) override;
    void didLoadAll() override;
    void unloadAll() override;

    void itemWasTapped(int flatIndex, int section, int indexInSection, NodeCollectionViewer* viewer) override;
    void populateCellWithItem(int flatIndex, int section, int indexInSection, std::string cellType,
                              NodeVector& nodes, NodeCollectionViewer* viewer) override;
    void populateTitleCellWithItem(int section, std::string cellType, std::string title, NodeVector& nodes,
                                   NodeCollectionViewer* viewer) override;
    void getCollectionDetails(std::vector<NodeCollectionSection>& sections, NodeNameLists& cellNodeNames,
                              NodeNameLists& titleNodeNames, NodeCollectionViewer* viewer) override;

    // The attachment types (ascending byte order) the gun can take in that list.
    std::set<std::string> getAttachmentTypes(bool charmList);
    // Type -> array of entries (see the .cpp for the entry keys); a type without a fitting
    // attachment keeps an empty array. Empty without a card of the gun.
    nlohmann::json setupAttachmentData(const std::set<std::string>& types, bool charmList);

    // data: {"AttachmentType": type, "AttachmentNumber": index} into the standard list.
    void tapAttachment(const nlohmann::json& data);
    void userSelectedUnlockedAttachment(const nlohmann::json& entry);
    // Null details: back without a pick.
    void closeWithAttachmentDetails(std::shared_ptr<SelectedAttachmentDetails> details);
    // nodes: the cell's root, then the nodes of cellNodeNames.
    void populateAttachmentCell(const nlohmann::json& entry, const NodeVector& nodes);
    void createExternalAttachmentPreview(const nlohmann::json& entry, const std::shared_ptr<NodeBase>& cellNode);
    void createInternalAttachmentPreview(const nlohmann::json& entry, const std::shared_ptr<NodeBase>& cellNode);
    void buildStandardSections();
    void buildCharmSections();

    static constexpr const char* kLayoutName = "KaloMenu+AttachmentSelectionScreen_Modern";

    float previewFitFraction = 0.55f;
    float previewLayer = 5000.0f;
    float previewLift = 0.05f;
    std::string cellLayout3 = "AttachmentCell3";
    std::string cellLayout4 = "AttachmentCell4";
    std::string cellLayout5 = "AttachmentCell5";
    std::string cellLayout6 = "AttachmentCell6";
    std::string defaultCellLayout = "AttachmentCell4";
    std::vector<std::string> cellNodeNames = {"AttachCell", "AttachLabel", "Lock",
                                              "Checkmark",  "CardNode",    "AttachBackground"};
    std::vector<std::string> titleNodeNames = {"ColumnTitle"};
    nlohmann::json typeCellLayouts;
    bool showingCharms = false;
    bool charmsRequested = false;
    std::string gunKey;
    std::string gunBaseResourceID;
    nlohmann::json standardData;
    std::vector<std::string> standardSectionTypes;
    std::vector<nlohmann::json> standardSectionEntries;
    nlohmann::json charmData;
    std::vector<std::string> charmSectionTypes;
    std::vector<nlohmann::json> charmSectionEntries;
    std::shared_ptr<ZPNodeController> editorNodeController;
    std::shared_ptr<ZPResourcePackage> layoutPackage;
    std::shared_ptr<ZPItem> gunItem;
    std::vector<ZPRow> allowedAttachmentRows;
    std::shared_ptr<NodeCollectionViewer> collectionViewer;
    std::vector<NodeCollectionSection> sections;
    DetailsReceiver detailsReceiver;
};
