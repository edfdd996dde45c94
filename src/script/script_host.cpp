#include "script/script_host.h"

#include <duktape.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace sms::script {

namespace {

// The engine only reaches this on errors outside any protected call, which this file never
// makes; there is nothing sound left to do.
void FatalHandler(void*, const char*) {
  std::abort();
}

duk_context* CreateHeap() {
  return duk_create_heap(nullptr, nullptr, nullptr, nullptr, FatalHandler);
}

constexpr const char* kJScript = "JScript";
constexpr const char* kVbs = "vbs";

// What the most recent engine call on this thread left behind.
thread_local std::string t_last_error;

// --- protected trampolines: no C++ object with a destructor lives in these frames, because the
// engine leaves them by longjmp when the script throws.

struct Source {
  const char* text;
  duk_size_t length;
};

duk_ret_t EvalTrampoline(duk_context* ctx, void* udata) {
  const auto* src = static_cast<const Source*>(udata);
  duk_eval_lstring(ctx, src->text, src->length);
  return 1;
}

struct Call {
  const char* name;  // NUL-terminated
  const char* const* args;
  const duk_size_t* lengths;
  duk_idx_t count;
};

duk_ret_t RunTrampoline(duk_context* ctx, void* udata) {
  const auto* call = static_cast<const Call*>(udata);
  duk_push_global_object(ctx);
  duk_get_prop_string(ctx, -1, call->name);
  if (!duk_is_callable(ctx, -1)) {
    return duk_error(ctx, DUK_ERR_TYPE_ERROR, "'%s' is not a function", call->name);
  }
  for (duk_idx_t i = 0; i < call->count; ++i) {
    duk_push_lstring(ctx, call->args[i], call->lengths[i]);
  }
  duk_call(ctx, call->count);
  return 1;
}

// Text of the value on top of the stack, which is popped.
std::string PopText(duk_context* ctx) {
  std::string out;
  if (!duk_is_undefined(ctx, -1) && !duk_is_null(ctx, -1)) {
    duk_size_t len = 0;
    const char* s = duk_safe_to_lstring(ctx, -1, &len);
    if (s != nullptr) out.assign(s, len);
  }
  duk_pop(ctx);
  return out;
}

}  // namespace

struct ScriptEngine {
  duk_context* ctx = CreateHeap();
  std::string language = kJScript;
  long timeout = 10000;
  long state = 0;
  bool allow_ui = true;
  std::intptr_t site_hwnd = 0;

  ScriptEngine() = default;
  ScriptEngine(const ScriptEngine&) = delete;
  ScriptEngine& operator=(const ScriptEngine&) = delete;
  ~ScriptEngine() {
    if (ctx != nullptr) duk_destroy_heap(ctx);
  }

  // Checks that a script can run; records why not.
  bool Ready() {
    if (ctx == nullptr) {
      t_last_error = "The script engine could not be created.";
      return false;
    }
    if (language != kJScript) {
      t_last_error = "The script language \"" + language + "\" is not available; only " + kJScript +
                     " can run.";
      return false;
    }
    return true;
  }

  // Runs a trampoline; on success the result is on top of the stack and true is returned, on
  // failure the error text is recorded and nothing is left on the stack.
  bool Protected(duk_safe_call_function fn, void* udata) {
    const duk_int_t rc = duk_safe_call(ctx, fn, udata, 0, 1);
    if (rc == DUK_EXEC_SUCCESS) {
      t_last_error.clear();
      return true;
    }
    t_last_error = PopText(ctx);
    if (t_last_error.empty()) t_last_error = "Script error.";
    return false;
  }
};

ScriptHost::ScriptHost() {
  auto engine = std::make_shared<ScriptEngine>();
  if (engine->ctx != nullptr) engine_ = std::move(engine);
}
ScriptHost::ScriptHost(std::shared_ptr<ScriptEngine> engine) : engine_(std::move(engine)) {}
ScriptHost::~ScriptHost() = default;
ScriptHost::ScriptHost(ScriptHost&&) noexcept = default;
ScriptHost& ScriptHost::operator=(ScriptHost&&) noexcept = default;

void ScriptHost::Destroy() {
  engine_.reset();
}

ScriptHost ScriptHost::Copy() const {
  return ScriptHost(engine_);
}

bool ScriptHost::ExecuteStatement(std::string_view statement) {
  if (!engine_) {
    t_last_error = "The script engine could not be created.";
    return false;
  }
  if (!engine_->Ready()) return false;
  Source src{statement.data(), statement.size()};
  if (!engine_->Protected(EvalTrampoline, &src)) return false;
  duk_pop(engine_->ctx);
  return true;
}

std::string ScriptHost::Eval(std::string_view expression) {
  if (!engine_) {
    t_last_error = "The script engine could not be created.";
    return {};
  }
  if (!engine_->Ready()) return {};
  Source src{expression.data(), expression.size()};
  if (!engine_->Protected(EvalTrampoline, &src)) return {};
  return PopText(engine_->ctx);
}

void ScriptHost::Reset() {
  if (!engine_) return;
  if (engine_->ctx != nullptr) duk_destroy_heap(engine_->ctx);
  engine_->ctx = CreateHeap();
  if (engine_->ctx != nullptr) {
    t_last_error.clear();
  } else {
    t_last_error = "The script engine could not be created.";
  }
}

std::string ScriptHost::LastError() const {
  return t_last_error;
}

std::shared_ptr<ScriptEngine> ScriptHost::Engine() const {
  return engine_;
}

std::string ScriptHost::Run(std::string_view procedure, std::optional<std::string_view> a1,
                            std::optional<std::string_view> a2, std::optional<std::string_view> a3,
                            std::optional<std::string_view> a4, std::optional<std::string_view> a5,
                            std::optional<std::string_view> a6) {
  if (!engine_) {
    t_last_error = "The script engine could not be created.";
    return {};
  }
  if (!engine_->Ready()) return {};
  const std::string name(procedure);
  const char* args[6];
  duk_size_t lengths[6];
  duk_idx_t count = 0;
  // Arguments stop at the first one left out.
  for (const auto* a : {&a1, &a2, &a3, &a4, &a5, &a6}) {
    if (!a->has_value()) break;
    args[count] = (*a)->data();
    lengths[count] = (*a)->size();
    ++count;
  }
  Call call{name.c_str(), args, lengths, count};
  if (!engine_->Protected(RunTrampoline, &call)) return {};
  return PopText(engine_->ctx);
}

std::string ScriptHost::Language(int mode) {
  if (!engine_) return {};
  if (mode == 0) engine_->language = kJScript;
  if (mode == 1) engine_->language = kVbs;
  return engine_->language;
}

long ScriptHost::Timeout(std::optional<long> milliseconds) {
  if (!engine_) return 0;
  engine_->timeout = milliseconds.value_or(-1);
  return engine_->timeout;
}

long ScriptHost::State(std::optional<long> value) {
  if (!engine_) return 0;
  if (value) engine_->state = *value;
  return engine_->state;
}

bool ScriptHost::AllowUI(std::optional<bool> flag) {
  if (!engine_) return false;
  if (flag) engine_->allow_ui = *flag;
  return engine_->allow_ui;
}

std::intptr_t ScriptHost::SitehWnd(std::optional<std::intptr_t> handle) {
  if (!engine_) return 0;
  if (handle) engine_->site_hwnd = *handle;
  return engine_->site_hwnd;
}

void ScriptHost::AddCode(std::string_view code) {
  if (!engine_) {
    t_last_error = "The script engine could not be created.";
    return;
  }
  if (!engine_->Ready()) return;
  Source src{code.data(), code.size()};
  if (engine_->Protected(EvalTrampoline, &src)) duk_pop(engine_->ctx);
}

}  // namespace sms::script
