#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Core/Geometry.h"
#include "Foundation/Core/IMEDispatcher.h"
#include "Foundation/ZPRegisteredHook.h"
#include "Platform/Host/HostSurface.h"

// One platform touch as the view receives it: location in view points (origin top left,
// y downwards) and, on moves, force and maximum force (0 where none).
struct ZCTouchPoint {
    intptr_t id = 0;  // unique while the touch is down
    float x = 0.0f;
    float y = 0.0f;
    float force = 0.0f;
    float maximumPossibleForce = 0.0f;
};

namespace zhost {

// What the host's input hands touches to: the platform view (ZCEAGLView) implements it.
class HostTouchView {
public:
    // At most this many touches of one platform event reach the GL view.
    static constexpr int kMaxTouchesPerEvent = 10;

    virtual const zcore::Rect& frame() const = 0;
    // Drawable pixels per point of the frame.
    virtual float contentScaleFactor() const = 0;
    virtual void touchesBegan(const std::vector<ZCTouchPoint>& touches) = 0;
    virtual void touchesMoved(const std::vector<ZCTouchPoint>& touches) = 0;
    virtual void touchesEnded(const std::vector<ZCTouchPoint>& touches) = 0;
    virtual void touchesCancelled(const std::vector<ZCTouchPoint>& touches) = 0;

protected:
    ~HostTouchView() = default;
};

// What the host's keyboard types into: the view's text input (ZCEAGLViewTextInput).
class HostTextInput {
public:
    // False while nothing has the keyboard focus (keys are then ignored).
    virtual bool takesText() const = 0;
    virtual void syncKeyboardVisibility() = 0;
    virtual void setKeyboardVisibilityListener(std::function<void(bool shown)> listener) = 0;
    virtual void typeText(const std::string& utf8) = 0;
    virtual void composeText(const std::string& utf8) = 0;
    virtual void pressBackspace() = 0;
    virtual void pressReturn() = 0;
    virtual void paste(const std::string& utf8) = 0;
    virtual void pressControlKey(zcore::EventKeyboard::KeyCode key) = 0;

protected:
    ~HostTextInput() = default;
};

// How the host application reaches the platform's views and application, a layer above it.
// The platform registers it when the engine library loads; without it the host logs one line
// and runs with the views' own settings, no touches and no link opener.
class HostViewHook : public ZPRegisteredHook<HostViewHook> {
public:
    virtual ~HostViewHook() = default;
    // The drawable new views get and the main screen (bounds in points, pixels per point).
    virtual SurfaceKind defaultSurfaceKind() = 0;
    virtual void setDefaultSurfaceKind(SurfaceKind kind) = 0;
    virtual zcore::Rect mainScreenBounds() = 0;
    virtual float mainScreenScale() = 0;
    virtual void setMainScreen(const zcore::Rect& boundsInPoints, float scale) = 0;
    // The platform view the director draws into; null when there is none.
    virtual HostTouchView* directorView() = 0;
    // The keyboard of the director's view (what scripted typing goes to); null when there is
    // none.
    virtual HostTextInput* directorTextInput() { return nullptr; }
    // The path the application's openURL takes (empty: nothing opens).
    virtual void setURLOpener(std::function<bool(const std::string& url)> opener) = 0;

    // The registered hook; logs one line (once per process) when none is.
    static std::shared_ptr<HostViewHook> registeredOrReport();
};

}  // namespace zhost
