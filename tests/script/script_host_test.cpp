#include "script/script_host.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace sms::script;

namespace {

TEST(ScriptHostTest, SyntaxErrorIsReportedAndTheNextStatementRuns) {
  ScriptHost host;
  EXPECT_FALSE(host.ExecuteStatement("var x = ;"));
  EXPECT_NE(host.LastError(), "");
  EXPECT_TRUE(host.ExecuteStatement("var x = 40;"));
  EXPECT_EQ(host.LastError(), "");
  EXPECT_EQ(host.Eval("x + 2"), "42");

  EXPECT_EQ(host.Eval("undefinedName.member"), "");
  EXPECT_NE(host.LastError().find("ReferenceError"), std::string::npos) << host.LastError();
  EXPECT_EQ(host.Eval("throw new Error('custom')"), "");
  EXPECT_NE(host.LastError().find("custom"), std::string::npos) << host.LastError();
  // Runaway recursion is an error, not a crash.
  EXPECT_FALSE(host.ExecuteStatement("function f() { return 1 + f(); } f();"));
  EXPECT_NE(host.LastError(), "");
}

TEST(ScriptHostTest, EvalConvertsValuesToText) {
  ScriptHost host;
  struct Case {
    const char* expression;
    const char* text;
  };
  const Case cases[] = {
      {"'a' + 'b'", "ab"},
      {"1 / 4", "0.25"},
      {"[1, 'x', null]", "1,x,"},
      {"({})", "[object Object]"},
      {"null", ""},
      {"undefined", ""},
      {"'中文'.length", "2"},
      {"true && false", "false"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(host.Eval(c.expression), c.text);
    EXPECT_EQ(host.LastError(), "");
  }
}

TEST(ScriptHostTest, RunPassesArgumentsUpToTheFirstOmittedOne) {
  ScriptHost host;
  host.AddCode(
      "function args() { return arguments.length + ':' + "
      "Array.prototype.join.call(arguments, '|'); }");
  ASSERT_EQ(host.LastError(), "");
  struct Case {
    std::optional<std::string_view> a[6];
    const char* result;
  };
  const Case cases[] = {
      {{}, "0:"},
      {{"1"}, "1:1"},
      {{"1", "2", std::nullopt, "4"}, "2:1|2"},
      {{"1", "2", "3", "4", "5", "6"}, "6:1|2|3|4|5|6"},
      {{"", "x"}, "2:|x"},
      {{std::nullopt, "2"}, "0:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    EXPECT_EQ(host.Run("args", c.a[0], c.a[1], c.a[2], c.a[3], c.a[4], c.a[5]), c.result);
  }
  EXPECT_EQ(host.Run("noSuchFunction", "a"), "");
  EXPECT_NE(host.LastError(), "");
}

TEST(ScriptHostTest, CopySharesTheEngineAndResetDiscardsIt) {
  ScriptHost host;
  ASSERT_TRUE(host.ExecuteStatement("var shared = 'yes';"));
  ScriptHost copy = host.Copy();
  EXPECT_EQ(copy.Eval("shared"), "yes");
  EXPECT_EQ(copy.Engine(), host.Engine());

  ScriptHost other;
  EXPECT_EQ(other.Eval("typeof shared"), "undefined");

  copy.Reset();
  EXPECT_EQ(host.Eval("typeof shared"), "undefined");

  copy.Destroy();
  EXPECT_EQ(copy.Engine(), nullptr);
  EXPECT_EQ(host.Eval("1 + 1"), "2");
}

TEST(ScriptHostTest, PropertiesAndLanguage) {
  ScriptHost host;
  EXPECT_EQ(host.Language(5), "JScript");
  EXPECT_EQ(host.Timeout(), -1);
  EXPECT_EQ(host.Timeout(3000), 3000);
  EXPECT_EQ(host.State(), 0);
  EXPECT_EQ(host.State(1), 1);
  EXPECT_EQ(host.State(), 1);
  EXPECT_FALSE(host.AllowUI(false));
  EXPECT_FALSE(host.AllowUI());
  EXPECT_EQ(host.SitehWnd(1234), 1234);
  EXPECT_EQ(host.SitehWnd(), 1234);

  // The engine runs only JScript: another language makes every evaluation fail clearly.
  EXPECT_EQ(host.Language(1), "vbs");
  EXPECT_EQ(host.Language(7), "vbs");
  EXPECT_FALSE(host.ExecuteStatement("var a = 1;"));
  EXPECT_NE(host.LastError().find("vbs"), std::string::npos) << host.LastError();
  EXPECT_EQ(host.Eval("1"), "");
  EXPECT_EQ(host.Language(0), "JScript");
  EXPECT_EQ(host.Eval("1"), "1");
}

TEST(ScriptHostTest, DestroyedHostGivesZeroValues) {
  ScriptHost host;
  host.Destroy();
  host.Nothing();
  EXPECT_FALSE(host.ExecuteStatement("var a = 1;"));
  EXPECT_NE(host.LastError(), "");
  EXPECT_EQ(host.Eval("1"), "");
  EXPECT_EQ(host.Run("f", "a"), "");
  EXPECT_EQ(host.Language(0), "");
  EXPECT_EQ(host.Timeout(5), 0);
  EXPECT_EQ(host.State(3), 0);
  EXPECT_FALSE(host.AllowUI(true));
  EXPECT_EQ(host.SitehWnd(9), 0);
  EXPECT_EQ(host.Copy().Eval("1"), "");
}

}  // namespace
