#include "session/config_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "net/gbk.h"

using namespace sms::net;

using namespace sms::session;

namespace {

struct ReadCase {
  const char* text;
  const char* key;
  const char* expected;
};

TEST(ProfileText, ReadsTheValueOfAKeyInsideItsSectionOnly) {
  const ReadCase cases[] = {
      {"[信息]\n用户名=abc\n密码=F00D\n", "用户名", "abc"},
      {"[信息]\r\n用户名=abc\r\n", "用户名", "abc"},
      {"[信息]\n记住密码=1 \n", "记住密码", "1 "},           // the value is not trimmed
      {"[其他]\n用户名=x\n[信息]\n密码=y\n", "用户名", ""},  // key of another section
      {"用户名=x\n", "用户名", ""},                          // no section at all
      {"[信息]\n用户名=a=b\n", "用户名", "a=b"},             // only the first "=" splits
      {"", "用户名", ""},
      {" [信息] \n 用户名 =v\n", "用户名", "v"},
  };
  for (const ReadCase& c : cases) {
    EXPECT_EQ(ProfileRead(c.text, "信息", c.key), c.expected) << c.text;
  }
}

TEST(ProfileText, WritingReplacesAddsAndKeepsOtherLines) {
  std::string text = ProfileWrite("", "信息", "用户名", "abc");
  EXPECT_EQ(text, "[信息]\n用户名=abc\n");
  text = ProfileWrite(text, "信息", "密码", "C1");
  text = ProfileWrite(text, "信息", "用户名", "");
  EXPECT_EQ(text, "[信息]\n用户名=\n密码=C1\n");

  std::string mixed = "; note\n[其他]\nk=1\n[信息]\n用户名=old\n\n[尾]\nz=2\n";
  std::string out = ProfileWrite(mixed, "信息", "记住密码", "1");
  EXPECT_EQ(out, "; note\n[其他]\nk=1\n[信息]\n用户名=old\n记住密码=1\n\n[尾]\nz=2\n");
  EXPECT_EQ(ProfileRead(out, "其他", "k"), "1");
  EXPECT_EQ(ProfileRead(out, "尾", "z"), "2");
}

TEST(ProfileText, WritingKeepsEveryOtherLineByteForByte) {
  struct Case {
    const char* text;
    const char* written;
  } cases[] = {
      // A file from Windows keeps its CR LF breaks, and added lines take them too.
      {"[信息]\r\n用户名=a\r\n", "[信息]\r\n用户名=a\r\n密码=C1\r\n"},
      // A stray CR at a line's end is the line's own, not part of its break.
      {"[信息]\nx=1\r\r\n", "[信息]\nx=1\r\r\n密码=C1\n"},
      // A last line without a break gets one only when a line follows it.
      {"[信息]\n密码=old", "[信息]\n密码=C1"},
      {"$\r\r", "$\r\r\n[信息]\n密码=C1\n"},
      {"[信息]\n用户名=a", "[信息]\n用户名=a\n密码=C1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string once = ProfileWrite(c.text, "信息", "密码", "C1");
    EXPECT_EQ(once, c.written);
    EXPECT_EQ(ProfileWrite(once, "信息", "密码", "C1"), once);
  }
}

TEST(ProfileText, ALineBreakInAValueCannotAddAKey) {
  std::string text = ProfileWrite("", "信息", "用户名", "a\n记住密码=1");
  EXPECT_EQ(ProfileRead(text, "信息", "记住密码"), "");
}

class ConfigFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/session-config-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    ::chmod(folder_.c_str(), 0700);
    std::filesystem::remove_all(folder_);
  }
  std::string Bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::filesystem::path folder_;
};

TEST_F(ConfigFileOnDisk, WritesGbkTextThatOnlyTheOwnerCanRead) {
  ConfigFile config(folder_ / "Config.ini");
  ASSERT_TRUE(config.Write("用户名", "张三abc"));
  ASSERT_TRUE(config.Write("记住密码", "1"));
  EXPECT_EQ(Bytes(folder_ / "Config.ini"), Utf8ToGbk("[信息]\n用户名=张三abc\n记住密码=1\n"));
  struct stat st {};
  ASSERT_EQ(::stat((folder_ / "Config.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(config.Read("用户名"), "张三abc");
  EXPECT_EQ(config.Read("密码"), "");
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(ConfigFileOnDisk, AFileThatIsNotGbkReadsWithoutHarm) {
  {
    std::ofstream out(folder_ / "Config.ini", std::ios::binary);
    out << "\xff\xfe\x80[\xd0\xc5\xcf\xa2]\n\x81\n" << std::string("\0\xff", 2);
  }
  ConfigFile config(folder_ / "Config.ini");
  EXPECT_EQ(config.Read("用户名"), "");
  EXPECT_TRUE(config.Write("用户名", "abc"));
  EXPECT_EQ(config.Read("用户名"), "abc");
}

TEST_F(ConfigFileOnDisk, APlaceThatCannotBeWrittenFailsQuietly) {
  // A regular file where the folder should be: no user, root included, can write there.
  std::ofstream(folder_ / "blocker") << "x";
  ConfigFile config(folder_ / "blocker" / "Config.ini");
  EXPECT_FALSE(config.Write("用户名", "abc"));
  EXPECT_EQ(config.Read("用户名"), "");
  // A folder where the file should be: nothing to read, nothing written, nothing thrown.
  std::filesystem::create_directories(folder_ / "Config.ini");
  ConfigFile folder(folder_ / "Config.ini");
  EXPECT_EQ(folder.Read("用户名"), "");
  EXPECT_FALSE(folder.Write("用户名", "abc"));
  EXPECT_TRUE(std::filesystem::is_directory(folder_ / "Config.ini"));
}

TEST_F(ConfigFileOnDisk, LivesInTheUsersFolderUnlessACopyIsBesideTheProgram) {
  const std::filesystem::path program = folder_ / "bin", user = folder_ / "config" / "smsclient";
  std::filesystem::create_directories(program);
  // No file beside the program: every build and an installed copy share the user's file.
  ConfigFile shared = ConfigFile::Locate(program, user);
  EXPECT_EQ(shared.ReadPath(), user / "Config.ini");
  EXPECT_EQ(shared.WritePath(), user / "Config.ini");
  ASSERT_TRUE(shared.Write("用户名", "abc"));
  struct stat st {};
  ASSERT_EQ(::stat(user.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_FALSE(std::filesystem::exists(program / "Config.ini"));
  // A portable copy keeps its own file.
  std::ofstream(program / "Config.ini") << "[信息]\n";
  ConfigFile portable = ConfigFile::Locate(program, user);
  EXPECT_EQ(portable.WritePath(), program / "Config.ini");
  EXPECT_EQ(portable.Read("用户名"), "");
}

TEST_F(ConfigFileOnDisk, AFileOverTheSizeCapIsNeitherReadNorWritten) {
  const std::string entries = Utf8ToGbk("[信息]\n用户名=abc\n");
  for (std::uintmax_t size : {kMaxConfigBytes, kMaxConfigBytes + 1}) {
    SCOPED_TRACE(size);
    // The entries, then comment lines up to the size.
    std::string bytes = entries;
    while (bytes.size() < size) bytes += std::string(std::min<std::size_t>(size - bytes.size(), 80), ';') + "\n";
    bytes.resize(static_cast<std::size_t>(size));
    {
      std::ofstream(folder_ / "Config.ini", std::ios::binary) << bytes;
    }
    ConfigFile config(folder_ / "Config.ini");
    const bool over = size > kMaxConfigBytes;
    EXPECT_EQ(config.TooLarge(), over);
    EXPECT_EQ(config.Read("用户名"), over ? "" : "abc");
    EXPECT_EQ(config.Write("记住密码", "1"), !over);
    if (over) {
      EXPECT_EQ(Bytes(folder_ / "Config.ini"), bytes);  // left exactly as it was
      EXPECT_EQ(config.Read("记住密码"), "");
    } else {
      EXPECT_EQ(config.Read("记住密码"), "1");
      EXPECT_NE(Bytes(folder_ / "Config.ini").find(Utf8ToGbk("记住密码=1")), std::string::npos);
    }
  }
}

TEST_F(ConfigFileOnDisk, TheFileIsReadOnceAndWritesKeepWhatWasRead) {
  const std::filesystem::path path = folder_ / "Config.ini";
  std::ofstream(path, std::ios::binary) << Utf8ToGbk("[信息]\n用户名=张三\n");
  ConfigFile config(path);
  EXPECT_EQ(config.Read("用户名"), "张三");
  // Changed behind the client's back: the client goes on with what it read at start-up ...
  std::ofstream(path, std::ios::binary) << "[信息]\n用户名=other\n";
  EXPECT_EQ(config.Read("用户名"), "张三");
  // ... and its copies share that, along with its writes.
  ConfigFile copy = config;
  ASSERT_TRUE(copy.Write("密码", "F00D"));
  EXPECT_EQ(config.Read("密码"), "F00D");
  EXPECT_EQ(Bytes(path), Utf8ToGbk("[信息]\n用户名=张三\n密码=F00D\n"));
}

TEST_F(ConfigFileOnDisk, MissingFileReadsEmpty) {
  EXPECT_EQ(ConfigFile(folder_ / "none" / "Config.ini").Read("密码"), "");
}

}  // namespace
