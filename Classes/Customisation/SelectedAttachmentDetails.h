#pragma once

#include <memory>
#include <string>

class NodeMount;
class ZPNodeController;

// The attachment the player picked in the selection screen, on its way to the attachment
// editor. External: an item of its own ("KaloAttachment+<key>") hung on a mount of the gun;
// internal: a node of the gun's own package that was removed and is put back. Only an
// external record gets a mount, and then always with its orientation name and position 0.5.
class SelectedAttachmentDetails {
public:
    SelectedAttachmentDetails(std::shared_ptr<ZPNodeController> nodeController, bool isExternal,
                              std::string attachNodeName, std::string baseResourceID, std::string gunBaseResourceID,
                              std::string attachMountName);

    // External records: the first valid mount of the gun that holds nothing yet, else the
    // first candidate at all. Without any candidate it logs one line and leaves mount null.
    void selectInitialMount();

    bool isExternal = false;
    // Fraction of the rail mount's width (0 to 1).
    float railPosition = 0.0f;
    // Internal: the mount node that holds the node; empty for external records.
    std::string attachMountName;
    // External: always "Attach"; internal: the attachment's node name.
    std::string attachNodeName;
    // External: "KaloAttachment+<key>"; internal: the gun's base resource ID.
    std::string baseResourceID;
    std::string gunBaseResourceID;
    // "Up", "Down", "Left", "Right", "Front", "Back"; empty until a mount is chosen.
    std::string mountOrientation;
    // The attachment editor's controller, holding the gun's node tree.
    std::shared_ptr<ZPNodeController> nodeController;
    std::shared_ptr<NodeMount> mount;
};
