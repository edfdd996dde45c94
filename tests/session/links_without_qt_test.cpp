// The session workflows are written against the window model only: this executable links the
// session library and everything it needs, and no Qt library may be loaded into it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "session/install.h"

using namespace sms::session;

namespace {

TEST(SessionLibrary, LinksAndRunsWithoutQt) {
  // Take the address of the entry point so the whole workflow code is linked in.
  volatile auto install = &InstallSession;
  ASSERT_NE(install, nullptr);
  std::ifstream maps("/proc/self/maps");
  ASSERT_TRUE(maps.good());
  std::string loaded{std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>()};
  ASSERT_NE(loaded.find("libc"), std::string::npos);  // the listing names shared libraries
  EXPECT_EQ(loaded.find("libQt"), std::string::npos);
}

}  // namespace
