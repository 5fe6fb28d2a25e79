#pragma once

#include <memory>

class ZCEAGLView;
class ZCEAGLViewTextInput;

// The view controller that carries the engine's GL view: landscape only, no status bar and
// no home indicator; reports the view's size to the application after a rotation.
class RootViewController {
public:
    // Interface orientation masks: landscape right 8, landscape left 16.
    static constexpr int kLandscapeRight = 8;
    static constexpr int kLandscapeLeft = 16;

    RootViewController();
    ~RootViewController();
    RootViewController(const RootViewController&) = delete;
    RootViewController& operator=(const RootViewController&) = delete;

    // Makes the GL view over the main screen with the formats GLViewImpl::convertAttrs chose,
    // multiple touch on, and its text input, which the host's window input types into.
    // False when no drawable could be made.
    bool loadView();
    // The view loadView made (the controller holds a reference), or null.
    ZCEAGLView* view() const { return view_; }
    ZCEAGLViewTextInput* textInput() const { return textInput_.get(); }

    int supportedInterfaceOrientations() const { return kLandscapeRight | kLandscapeLeft; }
    bool shouldAutorotate() const { return true; }
    bool prefersStatusBarHidden() const { return true; }
    bool prefersHomeIndicatorAutoHidden() const { return true; }

    // After a rotation: the director's GL view's size in pixels goes to the application's
    // applicationScreenSizeChanged (nothing when there is no GL view or no application).
    void didRotateFromInterfaceOrientation(int fromInterfaceOrientation);

private:
    ZCEAGLView* view_ = nullptr;
    std::unique_ptr<ZCEAGLViewTextInput> textInput_;
};
