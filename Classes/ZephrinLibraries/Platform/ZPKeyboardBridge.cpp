/*
 * Hands out the one process-wide bridge: the installed one, or a function-local neutral instance
 * when none is set.
 */
#include "Platform/ZPKeyboardBridge.h"

namespace {

ZPKeyboardBridge* s_installed = nullptr;

}  // namespace

ZPKeyboardBridge& ZPKeyboardBridge::shared()
{
    static ZPKeyboardBridge neutral;
    return s_installed != nullptr ? *s_installed : neutral;
}

void ZPKeyboardBridge::install(ZPKeyboardBridge* bridge)
{
    s_installed = bridge;
}
