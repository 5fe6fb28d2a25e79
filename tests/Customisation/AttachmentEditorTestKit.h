#pragma once

// The attachment editor's scene: the skin editor's scene (the bundled layouts, the demo pistol
// with its mounts and magazine, the real screen manager on a headless surface), with the
// launch's customise slots installed, the hub opened on the demo pistol and switched to its
// attachment tab. Touches go through the multi-touch manager's cache as the platform delivers
// them; points on the gun are found through the editor's own camera.

#include "SkinEditorTestKit.h"

#include <memory>
#include <string>

#include "Customisation/AttachmentEditorScreen.h"
#include "Customisation/CustomisationSetup.h"
#include "Items/NodeAttach.h"
#include "Items/NodeMount.h"
#include "Rendering/ZPOpenGLTransformation.h"
#include "SceneGraph/NodeActivityData.h"
#include "SceneGraph/NodeRoot.h"
#include "SceneGraph/ZPNodeController.h"
#include "Screens/ZPEasyPopupScreen.h"
#include "Screens/ZPOverlayScreen.h"
#include "Widgets/NodeTextLabel.h"

namespace attachment_editor_kit {

class AttachmentEditorScene : public skin_editor_kit::SkinEditorScene {
protected:
    void SetUp() override
    {
        SkinEditorScene::SetUp();
        if (HasFatalFailure())
            return;
        signGun("DemoPistol");
        CustomisationSetup::install();
    }
    void TearDown() override
    {
        CustomizeGunScreen::links() = CustomizeGunLinks();
        CustomizeGunScreen* hub = CustomizeGunScreen::screen();
        hub->acceptCallback = nullptr;
        hub->cancelCallback = nullptr;
        SkinEditorScene::TearDown();
    }

    // The hub on the demo pistol (or the design given), switched to the attachment editor, with
    // the gun built and the camera settled on it.
    AttachmentEditorScreen* openEditor(std::shared_ptr<ZPItem> item = nullptr)
    {
        CustomizeGunScreen* hub = CustomizeGunScreen::screen();
        CustomizeGunScreen::startCustomizeWithItem(
            item ? std::move(item) : std::make_shared<ZPItem>("KaloGun", "DemoPistol"), "SAVE", nullptr,
            [this](std::shared_ptr<ZPItem> done) { accepted.push_back(done); },
            [this](std::shared_ptr<ZPItem> back) { cancelled.push_back(back); }, nlohmann::json());
        settle();
        hub->editStack.reset();
        hub->handleNodeActivity("attachButtonTapped", nullptr, NodeActivityData());
        settle();
        AttachmentEditorScreen* editor = AttachmentEditorScreen::screen();
        for (int i = 0; i < 600 && editor->attachmentGroups.empty(); ++i) {
            frame();
            zptest::runSchedulerFor(std::chrono::milliseconds(2));
        }
        frames(100);  // the 1.3 s glide onto the gun
        return editor;
    }

    static std::shared_ptr<NodeBase> gunRoot()
    {
        auto controller = AttachmentEditorScreen::screen()->gunController;
        return controller ? std::static_pointer_cast<NodeBase>(controller->getRootNode()) : nullptr;
    }
    static std::shared_ptr<NodeAttach> attachNamed(const std::string& name)
    {
        std::shared_ptr<NodeBase> root = gunRoot();
        return root ? std::dynamic_pointer_cast<NodeAttach>(root->getFirstDescendantMatching("NodeAttach", "", "", name, "", ""))
                    : nullptr;
    }
    static std::shared_ptr<NodeMount> mountNamed(const std::string& name)
    {
        std::shared_ptr<NodeBase> root = gunRoot();
        return root ? std::dynamic_pointer_cast<NodeMount>(root->getFirstDescendantMatching("NodeMount", "", "", name, "", ""))
                    : nullptr;
    }
    // The screen point over the middle of a node's drawn picture (the node's group for an
    // attachment, which draws nothing itself).
    static zcore::Vec2 screenPointOf(const std::shared_ptr<NodeBase>& node)
    {
        AttachmentEditorScreen* editor = AttachmentEditorScreen::screen();
        zcore::Rect rect = node->getRenderBoundingRect();
        const int group = editor->findGroupOfAttachment(node);
        if (group >= 0)
            for (const auto& member : editor->attachmentGroups[static_cast<size_t>(group)])
                if (member != node && member->getRenderBoundingRect().size.width > 0)
                    rect = member->getRenderBoundingRect();
        float x = rect.getMidX(), y = rect.getMidY();
        editor->gunTransform->inverseTransformTouchPoints(x, y);
        return zcore::Vec2(x, y);
    }
    static std::string popupTitle()
    {
        auto label = std::dynamic_pointer_cast<NodeTextLabel>(
            ZPEasyPopupScreen::screen()->nodeNamed("TitleLabel", false, nullptr));
        return label ? label->getText() : "";
    }
    // Taps button index of the easy popup on screen as its button would.
    void pressPopupButton(int index)
    {
        settle();
        frames(30);
        ZPEasyPopupScreen* popup = ZPEasyPopupScreen::screen();
        std::shared_ptr<NodeBase> button = popup->nodeNamed("PopupButton" + std::to_string(index), false, nullptr);
        ASSERT_TRUE(button) << "PopupButton" << index;
        popup->handleNodeActivity("ButtonPressed", button, NodeActivityData());
    }
    static std::string fadingText() { return ZPFadingTextPopup::node ? ZPFadingTextPopup::node->getText() : ""; }
    static int removeModsFor(const std::shared_ptr<ZPItem>& item, const std::string& node)
    {
        int count = 0;
        for (const auto& mod : item->getAllModifications())
            if (mod && mod->modType == ZPItemModificationType::Remove && mod->nodeName == node)
                ++count;
        return count;
    }

    std::vector<std::shared_ptr<ZPItem>> accepted;
    std::vector<std::shared_ptr<ZPItem>> cancelled;
};

}  // namespace attachment_editor_kit
