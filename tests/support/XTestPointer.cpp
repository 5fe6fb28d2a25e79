/*
 * Drives the mouse of an X display through the XTEST extension and reads a window's pixels back.
 * The constructor opens the connection; if that fails it leaves the reason in error_ and does not
 * set display_. findWindow has to succeed before moveTo or grab have an effect, since it fills
 * window_, width_ and height_, which they use. Searches that time out put the windows they saw
 * last into error_.
 */
#include "XTestPointer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <string>
#include <thread>

namespace zptest {

namespace x_test_pointer_detail {

Display* display(void* opened)
{
    return static_cast<Display*>(opened);
}

// The first mapped child of the root of the given size; seen lists every child's size.
Window findMapped(Display* x, int width, int height, std::string& seen)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    // A return of 0 means the query failed and there is no child list to free.
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count) == 0)
        return 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes(x, children[i], &attributes) == 0)
            continue;
        // Windows of the wrong size or not viewable are listed too, so a failed search can say
        // what was there.
        seen += " " + std::to_string(attributes.width) + "x" + std::to_string(attributes.height) +
                (attributes.map_state == IsViewable ? "" : " (not viewable)");
        if (attributes.map_state == IsViewable && attributes.width == width && attributes.height == height)
            found = children[i];
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

// True when a mapped child of the root has the title; seen lists the titles there are.
bool hasMappedNamed(Display* x, const std::string& title, std::string& seen)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    bool found = false;
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count) == 0)
        return false;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes {};
        XTextProperty name {};
        // WM_NAME in any encoding (SDL writes UTF-8 text, which XFetchName refuses); the
        // titles looked for are ASCII.
        if (XGetWindowAttributes(x, children[i], &attributes) == 0 || attributes.map_state != IsViewable ||
            XGetWMName(x, children[i], &name) == 0 || name.value == nullptr)
            continue;
        // nitems gives the length, so the text need not end in a zero byte.
        const std::string text(reinterpret_cast<const char*>(name.value), name.nitems);
        seen += " \"" + text + "\"";
        found = title == text;
        XFree(name.value);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

// Asks `look` every tenth of a second for up to `seconds`; seen is cleared before each ask
// and keeps what the last one saw.
template <class Look>
bool pollFor(double seconds, std::string& seen, Look look)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Looks at least once, even when seconds is 0. With 0.25 seconds and a quick look it asks at
    // about 0, 0.1 and 0.2 seconds, sleeps once more and gives up.
    do {
        seen.clear();
        if (look())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

}  // namespace x_test_pointer_detail

using x_test_pointer_detail::display;

XTestPointer::XTestPointer()
{
    Display* x = XOpenDisplay(nullptr);
    if (x == nullptr) {
        error_ = "cannot open the X display";
        return;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(x, &eventBase, &errorBase, &major, &minor)) {
        error_ = "the X server has no XTEST extension";
        // The destructor closes only display_, which is not set yet, so x has to be closed here.
        XCloseDisplay(x);
        return;
    }
    display_ = x;
}

XTestPointer::~XTestPointer()
{
    if (display_ != nullptr)
        XCloseDisplay(display(display_));
}

bool XTestPointer::findWindow(int width, int height, double seconds)
{
    if (display_ == nullptr)
        return false;
    std::string seen;
    const bool found = x_test_pointer_detail::pollFor(seconds, seen, [&] {
        // Each ask overwrites window_, so a search that fails also forgets the window found before
        // it, and moveTo and grab then do nothing.
        window_ = x_test_pointer_detail::findMapped(display(display_), width, height, seen);
        return window_ != 0;
    });
    if (found) {
        width_ = width;
        height_ = height;
        return true;
    }
    error_ = "no viewable " + std::to_string(width) + "x" + std::to_string(height) + " window; the windows:" + seen;
    return false;
}

bool XTestPointer::hasWindowNamed(const std::string& title, double seconds)
{
    if (display_ == nullptr)
        return false;
    std::string seen;
    if (x_test_pointer_detail::pollFor(seconds, seen, [&] {
            return x_test_pointer_detail::hasMappedNamed(display(display_), title, seen);
        }))
        return true;
    error_ = "no viewable window titled \"" + title + "\"; the titled windows:" + seen;
    return false;
}

void XTestPointer::moveTo(int x, int y)
{
    Display* d = display(display_);
    if (d == nullptr || window_ == 0)
        return;
    int rootX = 0, rootY = 0;
    Window child = 0;
    // Motion events take root coordinates: with the window's corner at (100, 50), the point (10,
    // 20) becomes (110, 70). Translating on each call follows a window that has moved.
    XTranslateCoordinates(d, window_, DefaultRootWindow(d), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(d, DefaultScreen(d), rootX, rootY, CurrentTime);
    // XSync sends the buffered request and waits until the server has handled it, so the pointer
    // is in place before a following press.
    XSync(d, False);
}

// Needs no window: button 1 goes down wherever the pointer is, and stays down until release.
void XTestPointer::press()
{
    if (Display* d = display(display_)) {
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XSync(d, False);
    }
}

void XTestPointer::release()
{
    if (Display* d = display(display_)) {
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XSync(d, False);
    }
}

void XTestPointer::click(int x, int y)
{
    moveTo(x, y);
    press();
    // Without the pause press and release would reach the server back to back.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release();
}

PngImage XTestPointer::grab()
{
    PngImage image;
    Display* d = display(display_);
    if (d == nullptr || window_ == 0)
        return image;
    // The X protocol wants the window viewable and the rectangle on the screen. The size is the
    // one given to findWindow, not asked for again.
    XImage* pixels = XGetImage(d, window_, 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_), AllPlanes,
                               ZPixmap);
    if (pixels == nullptr)
        return image;
    image.width = width_;
    image.height = height_;
    image.rgba.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const unsigned long value = XGetPixel(pixels, x, y);
            unsigned char* out = image.rgba.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
            // The shifts fit masks of 0xff0000, 0xff00 and 0xff: the value 0xff8040 gives 255,
            // 128, 64.
            out[0] = static_cast<unsigned char>((value & pixels->red_mask) >> 16);
            out[1] = static_cast<unsigned char>((value & pixels->green_mask) >> 8);
            out[2] = static_cast<unsigned char>(value & pixels->blue_mask);
            out[3] = 255;
        }
    XDestroyImage(pixels);
    return image;
}

}  // namespace zptest
