#pragma once

// The bundled screens drawn into a real window under a private X server: the view, its GL
// view for the director, the keyboard's field and the host input that feeds SDL events to it.

#include <SDL2/SDL.h>

#include <cstring>
#include <memory>

#include "BundledScreensKit.h"
#include "Foundation/Core/AutoreleasePool.h"
#include "Platform/GLViewImpl.h"
#include "Platform/Host/HostInput.h"
#include "Platform/ZCEAGLView.h"
#include "Platform/ZCEAGLViewTextInput.h"
#include "XvfbServer.h"

namespace zptest::screens {

class ScreensInAWindow : public BundledScreensFixture {
protected:
    void setUpDisplay() override
    {
        server = std::make_unique<zptest::XvfbServer>();
        ASSERT_TRUE(server->ok()) << server->error();
        savedKind = ZCEAGLView::getDefaultSurfaceKind();
        ZCEAGLView::setDefaultSurfaceKind(zhost::SurfaceKind::Window);
        const zcore::Rect frame(0, 0, kWidth, kHeight);
        ZCEAGLView::setMainScreen(frame, 1.0f);
        view = ZCEAGLView::viewWithFrame(frame, kEAGLColorFormatRGBA8, 0x88F0, false, nullptr, false, 0);
        ASSERT_NE(view, nullptr) << "no window";
        view->setMultipleTouchEnabled(true);
        view->addToWindow();
        glview = zcore::GLViewImpl::createWithEAGLView(view);
        ASSERT_NE(glview, nullptr);
        keyboard = std::make_unique<ZCEAGLViewTextInput>(*view);
        input = std::make_unique<zhost::HostInput>();
        input->setView(view);
        input->setTextInput(keyboard.get());
    }

    void attachGLView() override { zcore::Director::getInstance()->setOpenGLView(glview); }

    void TearDown() override
    {
        BundledScreensFixture::TearDown();
        input.reset();
        keyboard.reset();
        if (zcore::s_SharedDirector != nullptr)
            zcore::Director::getInstance()->purgeDirector();
        ZCEAGLView::setDefaultSurfaceKind(savedKind);
    }

    // A tap at a point of the window (pixels from the top left), as the view hands it over.
    void tap(float x, float y)
    {
        ZPMultiTouchManager::sharedManager()->addTouchEventToCache(ZPTouchEvent::Began, {{7, zcore::Vec2(x, y)}});
        ZPMultiTouchManager::sharedManager()->addTouchEventToCache(ZPTouchEvent::Ended, {{7, zcore::Vec2(x, y)}});
        frame();
    }

    // Typing: the text as SDL delivers it, through the host input's event loop.
    void type(const char* utf8)
    {
        SDL_Event event;
        std::memset(&event, 0, sizeof event);
        event.type = SDL_TEXTINPUT;
        std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        input->pollEvents(0);
    }

    // The X server outlives the window: the pool drains the view before the server stops.
    std::unique_ptr<zptest::XvfbServer> server;
    zcore::AutoreleasePool pool;
    ZCEAGLView* view = nullptr;
    zcore::GLViewImpl* glview = nullptr;
    std::unique_ptr<ZCEAGLViewTextInput> keyboard;
    std::unique_ptr<zhost::HostInput> input;
    zhost::SurfaceKind savedKind{};
};

}  // namespace zptest::screens
