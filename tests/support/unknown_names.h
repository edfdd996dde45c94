// Makes a window or unit name that the catalogue does not know fail the running test, so a typo
// in a handler's unit name cannot silently do nothing.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "ui/model.h"

using namespace sms::ui;

// For its lifetime every unknown name a model meets (on any thread) adds a failure to the
// running test; the handler it replaced comes back afterwards. Declare it first in a fixture.
class FailOnUnknownNames {
 public:
  FailOnUnknownNames()
      : previous_(SetUnknownNameHandler([](std::string_view name) {
          ADD_FAILURE() << "the window catalogue has no \"" << std::string(name) << "\"";
        })) {}
  ~FailOnUnknownNames() { SetUnknownNameHandler(std::move(previous_)); }
  FailOnUnknownNames(const FailOnUnknownNames&) = delete;
  FailOnUnknownNames& operator=(const FailOnUnknownNames&) = delete;

 private:
  UnknownNameHandler previous_;
};
