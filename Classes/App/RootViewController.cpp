/*
 * Owns the GL view and the text input built on it, and registers that input with the host.
 * loadView sets up the chain of host, text input and view, and the destructor takes it down in the
 * same direction, so that no link outlives what it points at.
 */
#include "App/RootViewController.h"

#include "Foundation/Core/Director.h"
#include "Foundation/ZPMessages.h"
#include "Platform/Application.h"
#include "Platform/GLViewImpl.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostInput.h"
#include "Platform/ZCEAGLView.h"
#include "Platform/ZCEAGLViewTextInput.h"

RootViewController::RootViewController() = default;

RootViewController::~RootViewController()
{
    // The host holds a plain pointer to the text input, so it is cleared before the input is
    // destroyed. The host's input may already be gone at this point.
    if (zhost::HostInput* input = zhost::HostApplication::input())
        input->setTextInput(nullptr);
    // The text input points at the view: it goes first.
    textInput_.reset();
    if (view_ != nullptr)
        view_->release();
}

bool RootViewController::loadView()
{
    // A repeated call keeps the existing view and reports success.
    if (view_ != nullptr)
        return true;
    ZCEAGLView* view = ZCEAGLView::viewWithFrame(ZCEAGLView::getMainScreenBounds(), zcore::GLViewImpl::_pixelFormat,
                                                 zcore::GLViewImpl::_depthFormat, false, nullptr, false, 0);
    if (view == nullptr) {
        ZPLogMessage("RootViewController: the GL view could not be made");
        return false;
    }
    // The controller's own reference, given back by the release in the destructor.
    view->retain();
    view->setMultipleTouchEnabled(true);
    view_ = view;
    textInput_ = std::make_unique<ZCEAGLViewTextInput>(*view_);
    if (zhost::HostInput* input = zhost::HostApplication::input())
        input->setTextInput(textInput_.get());
    return true;
}

void RootViewController::didRotateFromInterfaceOrientation(int)
{
    zcore::GLView* glView = zcore::Director::getInstance()->getOpenGLView();
    if (glView == nullptr)
        return;
    auto* eaglView = static_cast<ZCEAGLView*>(glView->getEAGLView());
    zcore::Application* application = zcore::Application::getInstance();
    if (eaglView == nullptr || application == nullptr)
        return;
    application->applicationScreenSizeChanged(eaglView->getWidth(), eaglView->getHeight());
}
