/*
 * Tests the command-line front end. They check which host strings count as a platform host, and
 * how ParseCommandLine takes --host, --version/-V and --help/-h while handing every other argument
 * on for Qt. They also check the error text for a missing or bad host, and that the host is taken
 * from the command line first, then Config.ini, then the built-in value. The version and help
 * texts must name the version and every option. The last test writes a GBK Config.ini and checks
 * that the host entry outlives the client's own writes and is then chosen.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "net/gbk.h"
#include "session/config_file.h"

namespace {

using Action = CommandLine::Action;

// Ports are tested at both edges: 1 and 65535 pass, while 0, 65536 and six digits fail. A
// bracketed IPv6 address needs its closing bracket and hex digits. Schemes, paths, user parts,
// spaces, a leading hyphen and an empty label are all refused.
TEST(PlatformHost, AcceptsNamesAddressesAndPortsOnly) {
  const struct {
    const char* host;
    bool valid;
  } cases[] = {
      {"127.0.0.1:18080", true},
      {"127.0.0.1", true},
      {"api.example.com", true},
      {"sms-platform.example.cn:8080", true},
      {"localhost:1", true},
      {"localhost:65535", true},
      {"[::1]:18080", true},
      {"[fe80::1]", true},
      {"", false},
      {":18080", false},
      {"localhost:", false},
      {"localhost:0", false},
      {"localhost:65536", false},
      {"localhost:123456", false},
      {"localhost:80a", false},
      {"http://127.0.0.1:18080", false},  // the client adds the scheme itself
      {"127.0.0.1:18080/yui.ashx", false},
      {"user@host", false},
      {"host name", false},
      {" 127.0.0.1", false},
      {"-bad.example", false},
      {"a..b", false},
      {"[::1", false},
      {"[::1]x", false},
      {"[zz::1]", false},
  };
  // Streaming the host names the failing entry in the test output.
  for (const auto& c : cases) EXPECT_EQ(ValidPlatformHost(c.host), c.valid) << c.host;
}

// In every case rest keeps the program name first and only the arguments not taken as options, in
// their order. With both --version and -h given, Help is the action.
TEST(CommandLineParse, TakesOurOptionsAndLeavesTheRestToQt) {
  const struct {
    std::vector<std::string> args;
    Action action;
    std::optional<std::string> host;
    std::vector<std::string> rest;
  } cases[] = {
      {{"smsclient"}, Action::Run, std::nullopt, {"smsclient"}},
      {{"smsclient", "--version"}, Action::Version, std::nullopt, {"smsclient"}},
      {{"smsclient", "-V"}, Action::Version, std::nullopt, {"smsclient"}},
      {{"smsclient", "--help"}, Action::Help, std::nullopt, {"smsclient"}},
      {{"smsclient", "--version", "-h"}, Action::Help, std::nullopt, {"smsclient"}},
      {{"smsclient", "--host", "10.0.0.2:80"}, Action::Run, "10.0.0.2:80", {"smsclient"}},
      {{"smsclient", "--host=sim.local"}, Action::Run, "sim.local", {"smsclient"}},
      // The last --host counts, as with most programs.
      {{"smsclient", "--host", "a:1", "--host", "b:2"}, Action::Run, "b:2", {"smsclient"}},
      {{"smsclient", "-platform", "offscreen", "--host", "h"},
       Action::Run,
       "h",
       {"smsclient", "-platform", "offscreen"}},
  };
  for (const auto& c : cases) {
    const CommandLine got = ParseCommandLine(c.args);
    // The last argument is used as the case's label in failure output.
    EXPECT_EQ(got.action, c.action) << c.args.back();
    EXPECT_EQ(got.host, c.host) << c.args.back();
    EXPECT_EQ(got.rest, c.rest) << c.args.back();
  }
}

// Each reason is matched as a substring, so the error may carry more text around it.
TEST(CommandLineParse, RefusesAMissingOrBadHostWithAReason) {
  const struct {
    std::vector<std::string> args;
    const char* reason;
  } cases[] = {
      {{"smsclient", "--host"}, "--host needs a value"},
      {{"smsclient", "--host="}, "--host: '' is not HOST"},
      {{"smsclient", "--host", "http://x"}, "--host: 'http://x' is not HOST"},
      // A bad host is reported even when --version asks the program to stop at once.
      {{"smsclient", "--version", "--host", "a:99999"}, "--host: 'a:99999' is not HOST"},
  };
  for (const auto& c : cases) {
    const CommandLine got = ParseCommandLine(c.args);
    EXPECT_EQ(got.action, Action::Error) << c.args.back();
    // The action must be Error even when --version was also given.
    EXPECT_NE(got.error.find(c.reason), std::string::npos) << got.error;
  }
}

// A bad Config.ini value produces a warning only when it would have been used. When a valid
// command-line host shadows it, the warning stays empty, as the last case shows.
TEST(PlatformHostChoice, CommandLineThenConfigThenBuiltIn) {
  const struct {
    std::optional<std::string> commandLine;
    const char* config;
    const char* chosen;
    bool warns;
  } cases[] = {
      {std::nullopt, "", "built.in:1", false},
      {std::nullopt, "real.example.com", "real.example.com", false},
      {"127.0.0.1:18080", "real.example.com", "127.0.0.1:18080", false},
      // A broken Config.ini entry never stops the client: it falls back and says why.
      {std::nullopt, "http://real.example.com", "built.in:1", true},
      {"127.0.0.1:18080", "http://bad", "127.0.0.1:18080", false},
  };
  for (const auto& c : cases) {
    std::string warning;
    EXPECT_EQ(ChoosePlatformHost(c.commandLine, c.config, "built.in:1", &warning), c.chosen)
        << c.config;
    // A non-empty warning out-parameter means a warning was given.
    EXPECT_EQ(!warning.empty(), c.warns) << c.config;
  }
}

TEST(CommandLineTexts, NameTheVersionAndEveryOption) {
  // The exact number comes from the build; the ctest run of the program checks it.
  EXPECT_TRUE(std::regex_match(VersionText(), std::regex(R"(smsclient \d+\.\d+(\.\d+)*)")))
      << VersionText();
  const std::string help = HelpText();
  // The needles include the Config.ini key name and the file name, so the help text points users
  // to the file as well as the option.
  for (const char* needle : {"--host HOST[:PORT]", "--version", "--help", "平台地址", "Config.ini"}) {
    EXPECT_NE(help.find(needle), std::string::npos) << needle;
  }
}

}  // namespace

namespace {

// 平台地址 lives in section 信息 beside the keys the client writes at every login; those writes
// keep it, and the client finds it again on the next start.
TEST(PlatformHostInConfigIni, SurvivesTheClientsOwnWritesAndIsChosen) {
  // mkdtemp replaces the XXXXXX in place, so pattern then holds the new folder's path; a null
  // result means no folder was made.
  char pattern[] = "/tmp/config-host-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::filesystem::path folder = pattern;
  const std::filesystem::path path = folder / "Config.ini";
  {
    std::ofstream out(path, std::ios::binary);
    // The file is written in GBK with CRLF line ends, so the UTF-8 source text is converted first.
    out << sms::net::Utf8ToGbk("[信息]\r\n用户名=abc\r\n平台地址=sim.example.com:18080\r\n记住密码=1\r\n");
  }
  // The three writes below replace other keys of the same section; the host key must still read
  // back unchanged afterwards.
  const sms::session::ConfigFile config(path);
  ASSERT_TRUE(config.Write(sms::session::kConfigUserName, "def"));
  ASSERT_TRUE(config.Write(sms::session::kConfigPassword, "F00D"));
  ASSERT_TRUE(config.Write(sms::session::kConfigRemember, "0"));
  EXPECT_EQ(config.Read(sms::session::kConfigPlatformHost), "sim.example.com:18080");
  EXPECT_EQ(config.Read(sms::session::kConfigUserName), "def");
  // With no command-line host, the config value beats the default passed here.
  EXPECT_EQ(ChoosePlatformHost(std::nullopt, config.Read(sms::session::kConfigPlatformHost),
                               "127.0.0.1:18080"),
            "sim.example.com:18080");
  // Cleanup runs only if no ASSERT above has failed.
  std::filesystem::remove_all(folder);
}

}  // namespace
