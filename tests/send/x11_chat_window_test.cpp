// Chat forwarding and the picker on a real X server, against windows of the test's own. Needs
// $DISPLAY (./test starts Xvfb through xvfb-run when none is set); skips without one.
#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "send/chat_desktop.h"
#include "send/chat_forwarder.h"
#include "util/utf8.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

using sms::send::ChatDesktop;
using sms::send::ChatForwarder;

// A small X client of the test's own: its windows, the pointer, and what a window was typed.
class X11Fixture : public ::testing::Test {
 protected:
  // An X server resets when its last client leaves, and refuses connections meanwhile; one
  // connection kept for the whole suite keeps the tests from meeting such a reset.
  static void SetUpTestSuite() { keeper_ = XOpenDisplay(nullptr); }
  static void TearDownTestSuite() {
    if (keeper_) XCloseDisplay(keeper_);
    keeper_ = nullptr;
  }

  void SetUp() override {
    display_ = XOpenDisplay(nullptr);
    if (!display_) {
      GTEST_SKIP() << "no X server to talk to ($DISPLAY unset or unreachable); ./test runs "
                      "this under xvfb-run";
    }
    root_ = DefaultRootWindow(display_);
    netWmName_ = XInternAtom(display_, "_NET_WM_NAME", False);
    utf8_ = XInternAtom(display_, "UTF8_STRING", False);
  }
  void TearDown() override {
    if (!display_) return;
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) XDestroyWindow(display_, *it);
    XCloseDisplay(display_);
  }

  Window Make(Window parent, int x, int y, int w, int h, const std::string& title = {},
              bool map = true) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;  // placed exactly where asked, window manager or not
    attributes.event_mask = KeyPressMask | FocusChangeMask;
    Window window = XCreateWindow(display_, parent, x, y, static_cast<unsigned>(w),
                                  static_cast<unsigned>(h), 0, CopyFromParent, InputOutput,
                                  CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
    if (!title.empty()) {
      XChangeProperty(display_, window, netWmName_, utf8_, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(title.data()),
                      static_cast<int>(title.size()));
    }
    if (map) XMapWindow(display_, window);
    XSync(display_, False);
    windows_.push_back(window);
    return window;
  }

  void PointerAt(int x, int y) {
    XWarpPointer(display_, None, root_, 0, 0, 0, 0, x, y);
    XSync(display_, False);
  }

  // Reads the key presses `window` receives until `want` has arrived or the deadline passes;
  // Return reads as "\n".
  std::string Receive(Window window, const std::string& want) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (got.size() < want.size() && std::chrono::steady_clock::now() < end) {
      if (!XPending(display_)) {
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        ::poll(&fd, 1, 50);
        continue;
      }
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(&event.xmapping);
        continue;
      }
      if (event.type != KeyPress || event.xkey.window != window) continue;
      KeySym sym = NoSymbol;
      char bytes[8];
      XLookupString(&event.xkey, bytes, sizeof bytes, &sym, nullptr);
      if (sym == XK_Return) {
        got += '\n';
      } else if (sym >= 0x01000100 && sym <= 0x0110FFFF) {
        sms::util::AppendUtf8(got, static_cast<char32_t>(sym - 0x01000000));
      } else if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) {
        sms::util::AppendUtf8(got, static_cast<char32_t>(sym));
      } else {
        got += "<?>";
      }
    }
    return got;
  }

  static inline Display* keeper_ = nullptr;
  Display* display_ = nullptr;
  Window root_ = 0;
  Atom netWmName_ = None;
  Atom utf8_ = None;
  std::vector<Window> windows_;
};

TEST_F(X11Fixture, ForwardedTextsArriveWholeWithReturnAndTheFocusStays) {
  const Window chat = Make(root_, 0, 0, 200, 100, "聊天窗口");
  const Window other = Make(root_, 220, 0, 200, 100, "别的窗口");
  XSetInputFocus(display_, other, RevertToParent, CurrentTime);
  XSync(display_, False);

  std::mutex lock;
  std::vector<std::thread> workers;
  ChatForwarder::Hooks hooks;
  hooks.readTarget = [chat] { return std::to_string(chat); };
  hooks.desktop = [] { return sms::send::OpenX11Desktop(); };
  hooks.spawn = [&](std::function<void()> work) {
    std::lock_guard<std::mutex> hold(lock);
    workers.emplace_back(std::move(work));
    return true;
  };
  std::shared_ptr<ChatForwarder> forwarder = ChatForwarder::Create(std::move(hooks));
  // Two results at once, as two pollers would hand them over.
  std::thread second([&] { forwarder->Forward("[13900000000]验证码654321"); });
  forwarder->Forward("[13800000000]您的验证码是123456");
  second.join();

  const std::string first = "[13800000000]您的验证码是123456\n";
  const std::string other2 = "[13900000000]验证码654321\n";
  const std::string got = Receive(chat, first + other2);
  {
    std::lock_guard<std::mutex> hold(lock);
    for (std::thread& worker : workers) worker.join();
  }
  EXPECT_TRUE(got == first + other2 || got == other2 + first) << got;

  // The keys borrowed for characters the keyboard lacks are given back.
  int minCode = 0, maxCode = 0, perCode = 0;
  XDisplayKeycodes(display_, &minCode, &maxCode);
  KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(minCode),
                                    maxCode - minCode + 1, &perCode);
  ASSERT_NE(map, nullptr);
  const KeySym nin = 0x01000000 + 0x60A8;  // 您
  EXPECT_EQ(std::count(map, map + (maxCode - minCode + 1) * perCode, nin), 0);
  XFree(map);

  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  EXPECT_EQ(focus, other);
}

TEST_F(X11Fixture, ALongTextOfCharactersTheKeyboardLacksArrivesWhole) {
  // Eighty characters, none twice: more than a keyboard has spare keys for, so they are bound
  // in turns.
  const std::string text =
      "天地玄黄宇宙洪荒日月盈昃辰宿列张寒来暑往秋收冬藏闰余成岁律吕调阳云腾致雨露结为霜金生"
      "丽水玉出昆冈剑号巨阙珠称夜光果珍李柰菜重芥姜海咸河淡鳞潜羽翔龙师火帝鸟官人皇";
  const Window chat = Make(root_, 0, 0, 200, 100, "聊天窗口");
  std::shared_ptr<ChatDesktop> desktop = sms::send::OpenX11Desktop();
  ASSERT_TRUE(desktop);
  std::thread typing([&] { EXPECT_TRUE(desktop->TypeLine(chat, text + "\n!")); });
  const std::string got = Receive(chat, text + " !\n");
  typing.join();
  EXPECT_EQ(got, text + " !\n");  // a line break inside the text is typed as a blank
}

TEST_F(X11Fixture, ADesktopTypesIntoNoWindowThatIsGone) {
  std::shared_ptr<ChatDesktop> desktop = sms::send::OpenX11Desktop();
  ASSERT_TRUE(desktop);
  const Window gone = Make(root_, 0, 0, 50, 50);
  XDestroyWindow(display_, gone);
  windows_.pop_back();
  XSync(display_, False);
  EXPECT_FALSE(desktop->TypeLine(gone, "测试"));
  EXPECT_FALSE(desktop->TypeLine(0, "测试"));
}

TEST_F(X11Fixture, ThePickerFindsTheWindowUnderThePointer) {
  std::shared_ptr<ChatDesktop> desktop = sms::send::OpenX11Desktop();
  ASSERT_TRUE(desktop);
  // A program's window with child windows of its own; children are created bottom first.
  const Window program = Make(root_, 10, 10, 400, 300, "QQ群：测试群");
  const Window smallBelow = Make(program, 20, 20, 60, 40, "小控件");
  Make(program, 20, 20, 30, 20, "隐藏", /*map=*/false);  // smaller still, but not visible
  Make(program, 200, 200, 10, 10, "别处");               // smaller, but not under the pointer
  const Window bigOnTop = Make(program, 0, 0, 300, 200, "大控件");
  // A window manager's frame around a client window that carries WM_STATE.
  const Window frame = Make(root_, 500, 10, 200, 200);
  const Window client = Make(frame, 0, 30, 200, 170, "框架里的窗口");
  const Atom wmState = XInternAtom(display_, "WM_STATE", False);
  const long normal[2] = {NormalState, 0};
  XChangeProperty(display_, client, wmState, wmState, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(normal), 2);
  XSync(display_, False);

  struct Case {
    const char* where;
    int x, y;
    Window want;
    const char* title;
  };
  const Case cases[] = {
      {"over two children: the smaller visible one below the top one", 40, 40, smallBelow,
       "小控件"},
      {"over one child only", 250, 150, bigOnTop, "大控件"},
      {"over the program's window itself", 380, 280, program, "QQ群：测试群"},
      {"over a frame's title bar: the client inside", 600, 15, client, "框架里的窗口"},
      {"over the client inside the frame", 600, 100, client, "框架里的窗口"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    PointerAt(c.x, c.y);
    const sms::send::PickedWindow picked = desktop->WindowUnderPointer();
    EXPECT_TRUE(picked.ok);
    EXPECT_EQ(picked.id, c.want);
    EXPECT_EQ(picked.title, c.title);
  }
}

}  // namespace
