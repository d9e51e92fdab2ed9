#include "support/DisplayFocus.h"

// Xlib stays in this file: its macros (None, Bool, Status ...) would collide with the tests' names.
#include <X11/Xlib.h>

namespace displayfocus
{
namespace
{
Window toWindow (void* nativeWindow)
{
    return (Window) reinterpret_cast<unsigned long> (nativeWindow);
}

} // namespace

bool isShown (void* nativeWindow)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    XWindowAttributes attributes {};
    const bool shown = XGetWindowAttributes (display, toWindow (nativeWindow), &attributes) != 0
                       && attributes.map_state == IsViewable;
    XCloseDisplay (display);
    return shown;
}

void moveTo (void* nativeWindow)
{
    if (auto* display = XOpenDisplay (nullptr))
    {
        XSetInputFocus (display, toWindow (nativeWindow), RevertToParent, CurrentTime);
        XSync (display, False);
        XCloseDisplay (display);
    }
}
} // namespace displayfocus
