#pragma once
// A desktop for headless tests: the picker finds whatever window the test put under the
// pointer, and typed lines are recorded. A test can hold the typing of a line until it lets it
// go, to see what the forwarder does meanwhile.
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "send/chat_desktop.h"

class RecordingDesktop final : public sms::send::ChatDesktop {
 public:
  sms::send::PickedWindow WindowUnderPointer() override {
    std::lock_guard<std::mutex> hold(lock_);
    ++picks;
    return underPointer;
  }

  bool TypeLine(unsigned long window, std::string_view text) override {
    std::unique_lock<std::mutex> hold(lock_);
    ++typing_;
    if (typing_ > mostAtOnce_) mostAtOnce_ = typing_;
    ++started_;
    changed_.notify_all();
    changed_.wait(hold, [&] { return !held_; });
    lines_.emplace_back(window, std::string(text));
    --typing_;
    changed_.notify_all();
    return true;
  }

  void Rest() override {
    std::lock_guard<std::mutex> hold(lock_);
    ++rests_;
  }
  int Rests() const {
    std::lock_guard<std::mutex> hold(lock_);
    return rests_;
  }

  void Hold() {
    std::lock_guard<std::mutex> hold(lock_);
    held_ = true;
  }
  void Release() {
    std::lock_guard<std::mutex> hold(lock_);
    held_ = false;
    changed_.notify_all();
  }
  // Waits until `count` lines have begun to be typed; false after a generous deadline.
  bool WaitForStarted(int count) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, std::chrono::seconds(10), [&] { return started_ >= count; });
  }
  std::vector<std::pair<unsigned long, std::string>> Lines() const {
    std::lock_guard<std::mutex> hold(lock_);
    return lines_;
  }
  int MostAtOnce() const {
    std::lock_guard<std::mutex> hold(lock_);
    return mostAtOnce_;
  }

  sms::send::PickedWindow underPointer;
  int picks = 0;

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  bool held_ = false;
  int typing_ = 0;
  int mostAtOnce_ = 0;
  int started_ = 0;
  int rests_ = 0;
  std::vector<std::pair<unsigned long, std::string>> lines_;
};
