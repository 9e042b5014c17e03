// The time from launching a program to its window showing text in a given
// area, seen from outside the program: this X client starts it on the same
// display and, every millisecond, looks for its mapped top-level window by
// title, then reads the area's pixels from the X server until they show
// text: near-black pixels on a light background. Prints the program's process id, the window
// id and both times in milliseconds; the program keeps running, its output
// sent to /dev/null.
// Usage: first_paint TITLE X Y WIDTH HEIGHT PROGRAM [ARGS...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <csignal>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto GiveUpAfter = std::chrono::seconds(30);
constexpr int TextPixelsWanted = 50;
constexpr unsigned long NearBlack = 96;
constexpr unsigned long NearWhite = 160;

struct Area {
    int x, y, width, height;
};

// A window read while it is being unmapped or resized gives an error: ignore it.
int IgnoreError(Display*, XErrorEvent*)
{
    return 0;
}

std::optional<Window> MappedWindowTitled(Display* display, const char* title)
{
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return std::nullopt;
    std::optional<Window> found;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        char* name = nullptr;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
            XFetchName(display, children[i], &name) && std::strcmp(name, title) == 0)
            found = children[i];
        if (name) XFree(name);
    }
    if (children) XFree(children);
    return found;
}

unsigned long Channel(unsigned long pixel, unsigned long mask)
{
    return ((pixel & mask) >> std::countr_zero(mask)) * 255 / (mask >> std::countr_zero(mask));
}

bool IsNear(unsigned long pixel, const XImage& image, bool black)
{
    for (unsigned long mask : {image.red_mask, image.green_mask, image.blue_mask})
        if (black ? Channel(pixel, mask) >= NearBlack : Channel(pixel, mask) <= NearWhite) return false;
    return true;
}

// Text on a light background: enough near-black pixels among mostly light
// ones. A window not yet drawn shows black, an empty grid light alone.
bool ShowsText(Display* display, Window window, const Area& area)
{
    XImage* image = XGetImage(display, window, area.x, area.y, area.width, area.height, AllPlanes, ZPixmap);
    if (!image) return false;
    int dark = 0, light = 0;
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            dark += IsNear(pixel, *image, true);
            light += IsNear(pixel, *image, false);
        }
    XDestroyImage(image);
    return dark >= TextPixelsWanted && light >= area.width * area.height / 2;
}

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 7) {
        std::fprintf(stderr, "usage: first_paint TITLE X Y WIDTH HEIGHT PROGRAM [ARGS...]\n");
        return 2;
    }
    const char* title = argv[1];
    const Area area{std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5])};
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "first_paint: no display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreError);

    const Clock::time_point launch = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // Our output carries the figures alone; the program's goes nowhere.
        const int nowhere = open("/dev/null", O_WRONLY);
        dup2(nowhere, STDOUT_FILENO);
        close(nowhere);
        execvp(argv[6], argv + 6);
        _exit(127);
    }
    std::optional<Window> window;
    double mappedMs = 0;
    while (MillisecondsSince(launch) < std::chrono::duration<double, std::milli>(GiveUpAfter).count()) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            std::fprintf(stderr, "first_paint: %s ended before painting\n", argv[6]);
            return 1;
        }
        if (!window && (window = MappedWindowTitled(display, title))) mappedMs = MillisecondsSince(launch);
        if (window && ShowsText(display, *window, area)) {
            const double paintedMs = MillisecondsSince(launch);
            std::printf("pid %d\nwindow %lu\nmapped_ms %.1f\npainted_ms %.1f\n", pid, *window, mappedMs, paintedMs);
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::fprintf(stderr, "first_paint: no window titled %s with text in its area\n", title);
    kill(pid, SIGTERM);
    return 1;
}
