#pragma once

#include <cstddef>
#include <memory>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "Foundation/Core/IMEDispatcher.h"
#include "SceneGraph/NodeBase.h"
#include "Screens/ZPiOSKeyboardBridgeNode.h"

class NodeTextLabel;
class NodeTouch;

// The text entry field: a white box in a grey frame, a grey placeholder while it is empty,
// the typed text left-aligned and an optional "length/limit" counter. A tap opens the
// platform keyboard through the keyboard bridge, whose edits come back through setText; the
// engine's text-input dispatcher can also attach it and feed it characters and backspaces.
// The frame is red while the field is the keyboard's target.
//
// Text is kept as well-formed UTF-8: the limit cuts, the filter keeps and backspace removes
// whole characters, so whatever a screen reads from `text` can be sent on as JSON.
class NodeTextEdit : public NodeBase, public zcore::IMEDelegate, public ZPiOSKeyboardBridgeNode {
public:
    NodeTextEdit(const nlohmann::json& description, std::string name,
                 const std::shared_ptr<ZPBaseResourceInfo>& baseResource, std::string spriteMapResourceID,
                 std::string clusterID);
    // Closes the keyboard (whichever field it edits) and leaves the dispatcher.
    ~NodeTextEdit() override;

    // A tap from the touch area: an enabled field starts editing; a disabled one declines.
    bool handleNodeActivity(std::string activity, std::shared_ptr<NodeBase> node, const NodeActivityData& data) override;
    ZP_NODE_TYPE(NodeTextEdit, NodeBase)
    void setRenderEnabled(bool value) override;
    bool setNodeValue(const nlohmann::json& value, const std::string& key) override;
    // The field's own sprite is always the plain "1x1", sized by the layout.
    void setupWithParent(const nlohmann::json& description, std::weak_ptr<NodeBase>& parent) override;
    void onClusterLoaded() override;

    // ---- input method ----
    bool attachWithIME() override;
    bool detachWithIME() override;
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void didAttachWithIME() override;
    void didDetachWithIME() override;
    // Appends the characters (up to a NUL), drops line breaks, then applies the field's rules.
    void insertText(const char* chars, std::size_t length) override;
    void deleteBackward() override;
    const std::string& getContentText() override { return text; }

    // The text path of the keyboard bridge and of screens: limit, upper case, allowed
    // characters, then the counter, placeholder and text children follow.
    void setText(std::string value) override;
    void setTitleText(std::string value);
    // -1 is no limit; any other value shows the counter (made on first use).
    void setLengthLimit(int value);
    void setDisabled(bool value);
    // A secret field (a password) shows one "*" per character and asks the keyboard to mask
    // its field; `text` keeps what was typed. Off by default.
    void setSecret(bool value);
    bool isSecureTextEntry() override { return secret; }
    void updateLengthText();

    void createTouchNode();
    void createBackgroundBox();
    void createTitleTextNode();
    void createTextNode();
    void createLimitTextNode();

    int getLengthLimit() const { return lengthLimit; }
    bool getUppercaseOnly() const { return uppercaseOnly; }
    bool getIsSelected() const { return isSelected; }
    bool getDisabled() const { return disabled; }
    const std::string& getTitleText() const { return titleText; }
    const std::set<std::string>& getAllowedCharacters() const { return allowedCharacters; }

    // Public: screens read it when they need the field's text.
    std::string text;

    std::shared_ptr<NodeBase> backgroundNode;
    std::shared_ptr<NodeTouch> touchNode;
    std::shared_ptr<NodeTextLabel> titleNode;
    std::shared_ptr<NodeTextLabel> textNode;
    std::shared_ptr<NodeTextLabel> limitNode;

private:
    void readAllowedCharacters(const nlohmann::json& value);
    // Steps shared by setText and insertText once `text` holds the raw input.
    void applyRulesAndRefresh();
    void showTitleIfEmpty();
    // What the text child shows: the text, or its mask for a secret field.
    std::string shownText() const;

    std::string titleText;
    int lengthLimit = -1;
    bool uppercaseOnly = false;
    // One entry per character (its UTF-8 bytes).
    std::set<std::string> allowedCharacters;
    bool isSelected = false;
    bool disabled = false;
    bool secret = false;
};
