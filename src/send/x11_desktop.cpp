// The X11 side of chat forwarding. Xlib and libxdo stay inside this file: xdo.h has no C
// linkage of its own and its Xlib macros (Bool, Status, KeyPress...) would break Qt headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern "C" {
#include <xdo.h>
}

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>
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

// Characters the keyboard lacks are typed through spare key codes (codes without symbols)
// that we bind to them. A program reads a key event through its copy of the key map, fetched
// when it handles the mapping change; if we bound the codes anew before it had read the keys
// typed with the old binding, it would read wrong characters. So a rebinding waits this long
// after the last key was sent, and a text is typed with as few rebindings as the spare codes
// allow (one, for any text with fewer new characters than there are spare codes).
constexpr std::chrono::milliseconds kRebindSettle{250};

struct Key {
  KeyCode code = 0;
  unsigned int state = 0;
};

// The key symbol of each character of a UTF-8 text, then Return. Line breaks and tabs are typed
// as blanks: in a chat window set to send on Enter they would send half a result.
std::vector<KeySym> KeySymsOfLine(std::string_view text) {
  std::vector<KeySym> syms;
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    unsigned long cp = lead;
    std::size_t length = 1;
    if (lead >= 0xF0 && lead < 0xF8) {
      length = 4;
      cp = lead & 0x07;
    } else if (lead >= 0xE0) {
      length = 3;
      cp = lead & 0x0F;
    } else if (lead >= 0xC0) {
      length = 2;
      cp = lead & 0x1F;
    } else if (lead >= 0x80) {
      cp = '?';  // a stray continuation byte
    }
    if (length > 1) {
      if (i + length > text.size()) {
        cp = '?';
        length = 1;
      } else {
        for (std::size_t k = 1; k < length; ++k) {
          cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
      }
    }
    i += length;
    if (cp == '\r' || cp == '\n' || cp == '\t') cp = ' ';
    if (cp < 0x20 || cp == 0x7F) continue;
    syms.push_back((cp < 0x7F || (cp >= 0xA0 && cp <= 0xFF)) ? cp : 0x01000000 + cp);
  }
  syms.push_back(XK_Return);
  return syms;
}

class X11Desktop final : public ChatDesktop {
 public:
  X11Desktop(Display* display, xdo_t* xdo) : display_(display), xdo_(xdo) {
    wmState_ = XInternAtom(display_, "WM_STATE", False);
    netWmName_ = XInternAtom(display_, "_NET_WM_NAME", False);
    utf8_ = XInternAtom(display_, "UTF8_STRING", False);
  }
  ~X11Desktop() override {
    Unbind();
    xdo_free(xdo_);  // made with close_display_when_freed = 0
    XCloseDisplay(display_);
  }

  // Gives the spare codes back to the keyboard once the keys typed through them have had
  // time to be read, so the user's key map carries nothing of ours between results.
  void Rest() override {
    std::lock_guard<std::mutex> hold(lock_);
    Unbind();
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
    const std::vector<KeySym> syms = KeySymsOfLine(text);

    int minCode = 0, maxCode = 0;
    XDisplayKeycodes(display_, &minCode, &maxCode);
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(minCode),
                                      maxCode - minCode + 1, &perCode);
    if (!map) return false;
    std::map<KeySym, Key> onKeyboard;
    std::vector<KeyCode> spare;
    for (int code = minCode; code <= maxCode; ++code) {
      const KeySym* column = map + static_cast<std::ptrdiff_t>(code - minCode) * perCode;
      bool empty = true;
      for (int c = 0; c < perCode; ++c) empty = empty && column[c] == NoSymbol;
      if (empty || bound_.count(static_cast<KeyCode>(code))) {
        spare.push_back(static_cast<KeyCode>(code));
        continue;
      }
      // The unshifted and the shifted symbol of each key, first key first.
      if (perCode > 0 && column[0] != NoSymbol)
        onKeyboard.emplace(column[0], Key{static_cast<KeyCode>(code), 0});
      if (perCode > 1 && column[1] != NoSymbol)
        onKeyboard.emplace(column[1], Key{static_cast<KeyCode>(code), ShiftMask});
    }
    XFree(map);

    bool all = true;
    std::size_t at = 0;
    while (at < syms.size()) {
      // The longest run from `at` whose missing symbols fit into the spare codes at once.
      std::set<KeySym> missing;
      std::size_t end = at;
      for (; end < syms.size(); ++end) {
        if (onKeyboard.count(syms[end]) || missing.count(syms[end])) continue;
        if (missing.size() == spare.size()) break;
        missing.insert(syms[end]);
      }
      if (end == at) {  // no spare code at all: this character cannot be typed
        all = false;
        ++at;
        continue;
      }
      std::map<KeySym, KeyCode> codes = Bind(missing, spare, perCode);
      for (; at < end; ++at) {
        auto known = onKeyboard.find(syms[at]);
        const Key key = known != onKeyboard.end() ? known->second : Key{codes[syms[at]], 0};
        SendKey(window, attributes.root, key);
      }
      XSync(display_, False);
      lastKeys_ = std::chrono::steady_clock::now();
    }
    return all;
  }

 private:
  void Unbind() {
    if (bound_.empty()) return;
    const auto settled = lastKeys_ + kRebindSettle;
    if (std::chrono::steady_clock::now() < settled) std::this_thread::sleep_until(settled);
    KeySym none[2] = {NoSymbol, NoSymbol};
    for (const auto& entry : bound_) XChangeKeyboardMapping(display_, entry.first, 2, none, 1);
    XSync(display_, False);
    bound_.clear();
  }

  // Gives every symbol of `wanted` a spare code, keeping the codes already bound to one of them.
  std::map<KeySym, KeyCode> Bind(const std::set<KeySym>& wanted, const std::vector<KeyCode>& spare,
                                 int perCode) {
    std::map<KeySym, KeyCode> codes;
    std::set<KeyCode> taken;
    for (KeyCode code : spare) {
      auto it = bound_.find(code);
      if (it != bound_.end() && wanted.count(it->second) && !codes.count(it->second)) {
        codes[it->second] = code;
        taken.insert(code);
      }
    }
    std::vector<std::pair<KeyCode, KeySym>> changes;
    auto free = spare.begin();
    for (KeySym sym : wanted) {
      if (codes.count(sym)) continue;
      while (taken.count(*free)) ++free;
      codes[sym] = *free;
      taken.insert(*free);
      changes.emplace_back(*free, sym);
    }
    if (changes.empty()) return codes;
    const auto settled = lastKeys_ + kRebindSettle;
    if (std::chrono::steady_clock::now() < settled) std::this_thread::sleep_until(settled);
    std::vector<KeySym> column(static_cast<std::size_t>(std::max(perCode, 2)), NoSymbol);
    for (const auto& [code, sym] : changes) {
      column[0] = column[1] = sym;  // the same character with or without Shift
      XChangeKeyboardMapping(display_, code, static_cast<int>(column.size()), column.data(), 1);
      bound_[code] = sym;
    }
    XSync(display_, False);
    return codes;
  }

  void SendKey(Window window, Window root, Key key) {
    for (int type : {KeyPress, KeyRelease}) {
      XEvent event{};
      event.xkey.type = type;
      event.xkey.display = display_;
      event.xkey.window = window;
      event.xkey.root = root;
      event.xkey.subwindow = None;
      event.xkey.time = CurrentTime;
      event.xkey.x = event.xkey.y = event.xkey.x_root = event.xkey.y_root = 1;
      event.xkey.state = key.state;
      event.xkey.keycode = key.code;
      event.xkey.same_screen = True;
      XSendEvent(display_, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                 &event);
    }
  }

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
  // Spare key codes we bound, with their symbols. They stay bound from one text to the next
  // (the next one reuses or rebinds them) until the forwarder rests.
  std::map<KeyCode, KeySym> bound_;
  std::chrono::steady_clock::time_point lastKeys_{};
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
