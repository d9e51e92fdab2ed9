// Window side of the standalone end-to-end test, on a bare X server or under a window manager:
//
//   vardo_x11_tool wait NAME SECONDS          waits for a mapped window titled NAME, prints x y w h;
//                                             prints "watching" to stderr once it has made the
//                                             window-manager atoms (start it before the program:
//                                             see main)
//   vardo_x11_tool geometry NAME              prints x y w h of the window's client area (inside
//                                             any frame a window manager put around it)
//   vardo_x11_tool window-manager             prints the name of the running window manager;
//                                             fails while none has announced itself
//   vardo_x11_tool find-colour NAME RRGGBB    prints x y w h (window-relative) of the pixels of
//                                             exactly that colour; fails when there are none
//   vardo_x11_tool pixel NAME X Y             prints RRGGBB of the window's pixel at X, Y
//   vardo_x11_tool click NAME X Y             clicks the left button at X, Y inside the window
//   vardo_x11_tool close NAME                 asks the window to close, as a title bar's close
//                                             button would (WM_DELETE_WINDOW)

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace
{
int ignoreErrors (Display*, XErrorEvent*) { return 0; }

std::string windowTitle (Display* display, Window window)
{
    // JUCE writes WM_NAME as UTF8_STRING, which XFetchName does not read.
    for (const char* property : { "_NET_WM_NAME", "WM_NAME" })
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        std::string title;

        if (XGetWindowProperty (display, window, XInternAtom (display, property, False), 0, 1024, False, AnyPropertyType,
                                &type, &format, &count, &remaining, &data) == Success)
        {
            if (data != nullptr && type != None && format == 8 && count > 0)
                title.assign (reinterpret_cast<char*> (data), count);
            if (data != nullptr)
                XFree (data);
        }

        if (! title.empty())
            return title;
    }
    return {};
}

// The largest viewable window with that title. Under a window manager the program's window is
// not a child of the root but of the frame the manager put around it, so the whole tree is searched.
void findLargest (Display* display, Window parent, const std::string& name, Window& best, long& bestArea)
{
    Window root = 0, parentOfParent = 0, *children = nullptr;
    unsigned int count = 0;

    if (! XQueryTree (display, parent, &root, &parentOfParent, &children, &count))
        return;

    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes;
        if (! XGetWindowAttributes (display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;

        if (windowTitle (display, children[i]) == name)
        {
            const long area = (long) attributes.width * attributes.height;
            if (area > bestArea)
            {
                bestArea = area;
                best = children[i];
            }
        }
        else
        {
            findLargest (display, children[i], name, best, bestArea);
        }
    }

    if (children != nullptr)
        XFree (children);
}

Window findWindow (Display* display, const std::string& name)
{
    Window best = 0;
    long bestArea = 0;
    findLargest (display, DefaultRootWindow (display), name, best, bestArea);
    return best;
}

bool geometry (Display* display, Window window, int& x, int& y, int& w, int& h)
{
    XWindowAttributes attributes;
    if (! XGetWindowAttributes (display, window, &attributes))
        return false;
    Window child = 0;
    XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
    w = attributes.width;
    h = attributes.height;
    return true;
}

int findColour (Display* display, Window window, unsigned long rgb)
{
    int x = 0, y = 0, w = 0, h = 0;
    if (! geometry (display, window, x, y, w, h))
        return 1;

    XImage* image = XGetImage (display, window, 0, 0, (unsigned int) w, (unsigned int) h, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 1;

    int left = w, top = h, right = -1, bottom = -1;
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px)
            if ((XGetPixel (image, px, py) & 0xffffff) == rgb)
            {
                left = std::min (left, px);
                right = std::max (right, px);
                top = std::min (top, py);
                bottom = std::max (bottom, py);
            }

    XDestroyImage (image);
    if (right < 0)
        return 1;

    std::printf ("%d %d %d %d\n", left, top, right - left + 1, bottom - top + 1);
    return 0;
}

int pixel (Display* display, Window window, int px, int py)
{
    int x = 0, y = 0, w = 0, h = 0;
    if (! geometry (display, window, x, y, w, h) || px < 0 || py < 0 || px >= w || py >= h)
        return 1;

    XImage* image = XGetImage (display, window, px, py, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 1;

    std::printf ("%06lx\n", XGetPixel (image, 0, 0) & 0xffffff);
    XDestroyImage (image);
    return 0;
}

int click (Display* display, Window window, int cx, int cy)
{
    int x = 0, y = 0, w = 0, h = 0;
    if (! geometry (display, window, x, y, w, h))
        return 1;

    XTestFakeMotionEvent (display, -1, x + cx, y + cy, CurrentTime);
    XFlush (display);
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XFlush (display);
    std::this_thread::sleep_for (std::chrono::milliseconds (60));
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XFlush (display);
    return 0;
}

// A window manager that follows the desktop conventions names a window of its own on the root
// (_NET_SUPPORTING_WM_CHECK) once it has taken over the display.
int printWindowManager (Display* display)
{
    auto readWindow = [display] (Window from, const char* property) -> Window
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        Window result = 0;
        if (XGetWindowProperty (display, from, XInternAtom (display, property, False), 0, 1, False, XA_WINDOW, &type,
                                &format, &count, &remaining, &data) == Success)
        {
            if (data != nullptr && format == 32 && count == 1)
                result = (Window) *reinterpret_cast<unsigned long*> (data);
            if (data != nullptr)
                XFree (data);
        }
        return result;
    };

    const Window check = readWindow (DefaultRootWindow (display), "_NET_SUPPORTING_WM_CHECK");
    if (check == 0 || readWindow (check, "_NET_SUPPORTING_WM_CHECK") != check)
        return 1;

    std::printf ("%s\n", windowTitle (display, check).c_str());
    return 0;
}

int close (Display* display, Window window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &event);
    XFlush (display);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2 || (argc < 3 && std::strcmp (argv[1], "window-manager") != 0))
    {
        std::fprintf (stderr, "usage: see the top of VardoX11Tool.cpp\n");
        return 2;
    }

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::fprintf (stderr, "no display\n");
        return 2;
    }
    XSetErrorHandler (ignoreErrors);

    // A window manager would have made these atoms long ago. JUCE looks them up only if they
    // already exist when it starts, and on a bare server they do not, so the program would ignore
    // the close request. Every command makes them; run "wait" before starting the program.
    for (const char* atom : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING" })
        XInternAtom (display, atom, False);
    XSync (display, False);

    const std::string command = argv[1];
    const std::string name = argc > 2 ? argv[2] : "";
    int result = 1;

    if (command == "window-manager")
    {
        result = printWindowManager (display);
    }
    else if (command == "wait" && argc == 4)
    {
        std::fprintf (stderr, "watching\n");
        std::fflush (stderr);

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (std::atof (argv[3]));
        Window window = 0;
        while ((window = findWindow (display, name)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (100));

        int x = 0, y = 0, w = 0, h = 0;
        if (window != 0 && geometry (display, window, x, y, w, h))
        {
            std::printf ("%d %d %d %d\n", x, y, w, h);
            result = 0;
        }
    }
    else if (Window window = findWindow (display, name); window == 0)
    {
        std::fprintf (stderr, "no window named %s\n", name.c_str());
    }
    else if (command == "geometry")
    {
        int x = 0, y = 0, w = 0, h = 0;
        if (geometry (display, window, x, y, w, h))
        {
            std::printf ("%d %d %d %d\n", x, y, w, h);
            result = 0;
        }
    }
    else if (command == "find-colour" && argc == 4)
    {
        result = findColour (display, window, std::strtoul (argv[3], nullptr, 16));
    }
    else if (command == "pixel" && argc == 5)
    {
        result = pixel (display, window, std::atoi (argv[3]), std::atoi (argv[4]));
    }
    else if (command == "click" && argc == 5)
    {
        result = click (display, window, std::atoi (argv[3]), std::atoi (argv[4]));
    }
    else if (command == "close")
    {
        result = close (display, window);
    }
    else
    {
        std::fprintf (stderr, "unknown command\n");
        result = 2;
    }

    XCloseDisplay (display);
    return result;
}
