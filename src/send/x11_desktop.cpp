// The X11 side of chat forwarding. Xlib and libxdo stay inside this file: xdo.h has no C
// linkage of its own and its Xlib macros (Bool, Status, KeyPress...) would break Qt headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern "C" {
#include <xdo.h>
}

#include <cstdlib>
#include <mutex>
#include <vector>

#include "send/chat_desktop.h"

namespace sms::send {
namespace {

// Xlib's default error handler ends the process. A window may vanish between our lookup and
// our use of it at any time, so every X error here is only a failed step, never fatal.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

void PrepareXlib() {
  static std::once_flag once;
  std::call_once(once, [] {
    XInitThreads();
    XSetErrorHandler(IgnoreXError);
  });
}

// Pause between two typed characters. Characters missing from the keyboard map are typed
// through a scratch key that libxdo rebinds for each of them; the pause lets the target read
// the new binding before it is taken back.
constexpr useconds_t kKeyDelayUs = 12000;

class X11Desktop final : public ChatDesktop {
 public:
  X11Desktop(Display* display, xdo_t* xdo) : display_(display), xdo_(xdo) {
    wmState_ = XInternAtom(display_, "WM_STATE", False);
    netWmName_ = XInternAtom(display_, "_NET_WM_NAME", False);
    utf8_ = XInternAtom(display_, "UTF8_STRING", False);
  }
  ~X11Desktop() override {
    xdo_free(xdo_);  // made with close_display_when_freed = 0
    XCloseDisplay(display_);
  }

  PickedWindow WindowUnderPointer() override {
    std::lock_guard<std::mutex> hold(lock_);
    PickedWindow picked;
    picked.ok = true;
    picked.id = Pick();
    if (picked.id != 0) picked.title = Title(picked.id);
    return picked;
  }

  bool TypeLine(unsigned long window, std::string_view text) override {
    std::lock_guard<std::mutex> hold(lock_);
    XWindowAttributes attributes;
    if (window == 0 || !XGetWindowAttributes(display_, window, &attributes)) return false;
    const std::string line(text);
    // A target other than CURRENTWINDOW makes libxdo send the key events to that window
    // directly: nothing is raised and the focus stays where the user has it. "\n" is not an
    // Enter for every toolkit, so the line ends with the Return key itself.
    bool typed = line.empty() || xdo_enter_text_window(xdo_, window, line.c_str(), kKeyDelayUs) == 0;
    typed = xdo_send_keysequence_window(xdo_, window, "Return", kKeyDelayUs) == 0 && typed;
    XSync(display_, False);
    return typed;
  }

 private:
  bool HasWmState(Window w) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display_, w, wmState_, 0, 0, False, AnyPropertyType,
                                          &type, &format, &count, &after, &data);
    if (data) XFree(data);
    return status == Success && type != None;
  }

  // The client window (the one carrying WM_STATE) somewhere below `frame`, 0 when none.
  Window ClientBelow(Window frame) {
    Window client = 0;
    if (xdo_find_window_client(xdo_, frame, &client, XDO_FIND_CHILDREN) != 0) return 0;
    return client;
  }

  // Windows picks the deepest window at the pointer, then, inside a program's window, prefers
  // the smallest visible sibling below it that also holds the pointer. On X11 a program's
  // top-level window is its client window (the one with WM_STATE), or a child of the root when
  // no window manager runs; what lies below it is the program's own child windows.
  Window Pick() {
    const Window root = DefaultRootWindow(display_);
    Window rootReturn = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(display_, root, &rootReturn, &child, &rootX, &rootY, &x, &y, &mask) ||
        child == None) {
      return 0;
    }
    std::vector<Window> chain{child};
    for (;;) {
      Window below = None;
      if (!XQueryPointer(display_, chain.back(), &rootReturn, &below, &rootX, &rootY, &x, &y,
                         &mask) ||
          below == None) {
        break;
      }
      chain.push_back(below);
    }
    std::size_t client = chain.size();
    for (std::size_t i = 0; i < chain.size(); ++i) {
      if (HasWmState(chain[i])) {
        client = i;
        break;
      }
    }
    if (client == chain.size()) {
      // Over a window manager's frame (its title bar, its border): the program's window is the
      // client inside the frame.
      if (Window inside = ClientBelow(chain.front())) return inside;
      client = 0;  // no window manager: the root's child is the program's window
    }
    const Window deepest = chain.back();
    if (chain.size() - 1 <= client) return chain[client];
    return SmallestSiblingAtPointer(deepest, chain[chain.size() - 2], rootX, rootY);
  }

  Window SmallestSiblingAtPointer(Window start, Window parent, int rootX, int rootY) {
    int px = 0, py = 0;
    Window unused = 0;
    if (!XTranslateCoordinates(display_, DefaultRootWindow(display_), parent, rootX, rootY, &px,
                               &py, &unused)) {
      return start;
    }
    Window rootReturn = 0, parentReturn = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, parent, &rootReturn, &parentReturn, &children, &count)) return start;
    std::vector<Window> stack(children, children + count);  // bottom to top
    if (children) XFree(children);

    Window best = start;
    unsigned long bestArea = Area(start);
    std::size_t at = 0;
    while (at < stack.size() && stack[at] != start) ++at;
    // Following in z-order means lower in the stack, which is earlier in XQueryTree's order.
    for (std::size_t i = at; i-- > 0;) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(display_, stack[i], &a) || a.map_state != IsViewable) continue;
      const int right = a.x + a.width + 2 * a.border_width;
      const int bottom = a.y + a.height + 2 * a.border_width;
      if (px < a.x || py < a.y || px >= right || py >= bottom) continue;
      const unsigned long area = static_cast<unsigned long>(a.width) * a.height;
      if (area < bestArea) {
        best = stack[i];
        bestArea = area;
      }
    }
    return best;
  }

  unsigned long Area(Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display_, w, &a)) return ~0ul;
    return static_cast<unsigned long>(a.width) * a.height;
  }

  std::string Title(Window w) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, w, netWmName_, 0, 4096, False, utf8_, &type, &format, &count,
                           &after, &data) == Success &&
        data && type == utf8_ && format == 8) {
      std::string title(reinterpret_cast<const char*>(data), count);
      XFree(data);
      return title;
    }
    if (data) XFree(data);
    XTextProperty property{};
    if (!XGetWMName(display_, w, &property) || !property.value) return {};
    std::string title;
    char** list = nullptr;
    int pieces = 0;
    if (Xutf8TextPropertyToTextList(display_, &property, &list, &pieces) >= Success && list) {
      for (int i = 0; i < pieces; ++i) title += list[i];
      XFreeStringList(list);
    }
    XFree(property.value);
    return title;
  }

  std::mutex lock_;  // one connection, used by the window thread and the typing worker
  Display* display_;
  xdo_t* xdo_;
  Atom wmState_ = None;
  Atom netWmName_ = None;
  Atom utf8_ = None;
};

}  // namespace

std::shared_ptr<ChatDesktop> OpenX11Desktop(const char* display) {
  const char* name = display ? display : std::getenv("DISPLAY");
  if (!name || !*name) return nullptr;
  PrepareXlib();
  Display* connection = XOpenDisplay(name);
  if (!connection) return nullptr;
  xdo_t* xdo = xdo_new_with_opened_display(connection, name, 0);
  if (!xdo) {
    XCloseDisplay(connection);
    return nullptr;
  }
  return std::make_shared<X11Desktop>(connection, xdo);
}

}  // namespace sms::send
