#pragma once
// A small facade over an embedded ECMAScript engine: load script text, evaluate expressions and
// call script functions. Every failure gives the zero value (empty text, 0, false); LastError
// then describes it. A host belongs to one thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sms::script {

// One engine instance, shared by the hosts made with Copy (opaque).
struct ScriptEngine;

class ScriptHost {
 public:
  // Creates the engine with the language "JScript". When the engine cannot be created every
  // operation returns its zero value.
  ScriptHost();
  ~ScriptHost();
  ScriptHost(const ScriptHost&) = delete;
  ScriptHost& operator=(const ScriptHost&) = delete;
  ScriptHost(ScriptHost&&) noexcept;
  ScriptHost& operator=(ScriptHost&&) noexcept;

  // 0. Releases this handle's reference to the engine; the handle is inert afterwards.
  void Destroy();
  // 1. A second handle on the same engine.
  ScriptHost Copy() const;
  // 2. Runs the statement text; true when it ran without error.
  bool ExecuteStatement(std::string_view statement);
  // 3. The value of the expression as text (empty for undefined, null and on failure).
  std::string Eval(std::string_view expression);
  // 4. Discards everything loaded so far (a fresh engine; the settings stay).
  void Reset();
  // 5. Description of the error of the most recent engine call on this thread; empty after a
  //    call that succeeded.
  std::string LastError() const;
  // 6. A new reference to the engine (null for an inert handle).
  std::shared_ptr<ScriptEngine> Engine() const;
  // 7. Calls the global function with the arguments given, up to the first omitted one.
  std::string Run(std::string_view procedure, std::optional<std::string_view> a1 = std::nullopt,
                  std::optional<std::string_view> a2 = std::nullopt,
                  std::optional<std::string_view> a3 = std::nullopt,
                  std::optional<std::string_view> a4 = std::nullopt,
                  std::optional<std::string_view> a5 = std::nullopt,
                  std::optional<std::string_view> a6 = std::nullopt);
  // 8. Mode 0 selects "JScript", mode 1 "vbs" (which this engine cannot run: later calls fail
  //    with a LastError saying so), any other mode changes nothing. Returns the current language.
  std::string Language(int mode);
  // 9. Writes the time-out in milliseconds (-1, no time-out, when omitted); returns it. It is
  //    kept as a setting only: the engine offers no way to interrupt a running script.
  long Timeout(std::optional<long> milliseconds = std::nullopt);
  // 10. Writes the state when given; returns the current value.
  long State(std::optional<long> value = std::nullopt);
  // 11. Writes the flag when given; returns the current value.
  bool AllowUI(std::optional<bool> flag = std::nullopt);
  // 12. Writes the site window handle when given; returns the current value.
  std::intptr_t SitehWnd(std::optional<std::intptr_t> handle = std::nullopt);
  // 13. Adds script text (functions, globals) to the engine.
  void AddCode(std::string_view code);
  // 14. Does nothing.
  void Nothing() {}

 private:
  explicit ScriptHost(std::shared_ptr<ScriptEngine> engine);
  std::shared_ptr<ScriptEngine> engine_;
};

}  // namespace sms::script
