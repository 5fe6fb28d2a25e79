/*
 * Counts the end and swap calls, then runs the optional hook for each.
 */
#include "FakeGLView.h"

#include <new>

namespace zptest {

FakeGLView* FakeGLView::create(float width, float height)
{
    auto* view = new (std::nothrow) FakeGLView();
    if (!view)
        return nullptr;
    view->setFrameSize(width, height);
    view->autorelease();
    return view;
}

void FakeGLView::end()
{
    ++ends;
    if (onEnd)
        onEnd();
    // Comes last because it may destroy this view, and the hook with it.
    release();
}

void FakeGLView::swapBuffers()
{
    ++swaps;
    if (onSwap)
        onSwap();
}

}  // namespace zptest
