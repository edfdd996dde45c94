// Our JSON reader against nlohmann::ordered_json's own parser held to the same depth cap (a SAX
// handler that refuses the 513th level), on replies the client really reads: a 20-row record
// page, a 1000-row page, the platform parameters (PagPara), and an object with thousands of
// members (a broken or hostile reply). Before timing, both parsers meet the reader's rules on
// texts that test them; the ratios at the end compare CPU times measured in this run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cpu_times.h"
#include "script/json_internal.h"

using namespace sms::script;

namespace {

using json_internal::Json;
using json_internal::kMaxDepth;

// nlohmann's DOM builder with a depth check in front: returning false stops the parse.
class DepthLimitedDom : public nlohmann::detail::json_sax_dom_parser<Json> {
 public:
  using Base = nlohmann::detail::json_sax_dom_parser<Json>;
  // With exceptions off, a syntax error is recorded in is_errored() instead of being thrown.
  explicit DepthLimitedDom(Json& root) : Base(root, /*allow_exceptions=*/false) {}
  // depth_ starts at 0 and is raised before the check, so the opening bracket that takes it past
  // kMaxDepth returns false and stops the parse; the short-circuit keeps the base from building
  // that level.
  bool start_object(std::size_t n) { return ++depth_ <= kMaxDepth && Base::start_object(n); }
  bool end_object() {
    // The decrement mirrors start_object, so depth_ counts only the containers currently open.
    --depth_;
    return Base::end_object();
  }
  bool start_array(std::size_t n) { return ++depth_ <= kMaxDepth && Base::start_array(n); }
  bool end_array() {
    --depth_;
    return Base::end_array();
  }

 private:
  int depth_ = 0;
};

// A false return from sax_parse, an errored handler and a thrown exception all become nullopt;
// strict mode also refuses anything after the value.
std::optional<Json> ParseNlohmann(std::string_view text) {
  try {
    Json root;
    DepthLimitedDom sax(root);
    if (!Json::sax_parse(text, &sax, nlohmann::json::input_format_t::json, /*strict=*/true)) {
      return std::nullopt;
    }
    if (sax.is_errored()) return std::nullopt;
    return root;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Gives both parsers the same static Parse, which the Parse template calls through P.
struct Ours {
  static std::optional<Json> Parse(std::string_view text) { return json_internal::ParseJson(text); }
};
struct Nlohmann {
  static std::optional<Json> Parse(std::string_view text) { return ParseNlohmann(text); }
};

// For row i: ID 100000+i, phone ending in 1000 + i%9000, and Code 100000 + (i*7)%900000; i=5 gives
// ID 100005, phone 13800001005, Code 100035. The SMS carries JSON \r\n escapes, and Memo is null.
std::string RecordPage(int rows) {
  std::string page = "[";
  for (int i = 0; i < rows; ++i) {
    if (i) page += ',';
    const std::string n = std::to_string(i);
    page += "{\"ID\":";
    page += std::to_string(100000 + i);
    page += ",\"Item_ID\":\"1024\",\"Item_Name\":\"某某网络科技";
    page += n;
    page += "\",\"Phone\":\"1380000";
    page += std::to_string(1000 + i % 9000);
    page += "\",\"Operator\":\"中国移动\",\"Area\":\"广东 深圳\",\"Price\":0.5,";
    page += "\"Get_Time\":\"2026-01-01 10:00:00\",\"Code\":\"";
    page += std::to_string(100000 + i * 7 % 900000);
    page += "\",\"Sms\":\"【某某】您的验证码是";
    page += n;
    page +=
        "，5分钟内有效，请勿泄露。\\r\\n如非本人操作请忽略。\",\"State\":\"已完成\",\"Memo\":null}";
  }
  return page + "]";
}

// Raw strings keep the \/ and \r\n escapes as JSON text for the parser to decode.
std::string PagPara() {
  return R"([{"Para_Key":"U_LoginText","Para_Value":"短信验证码平台"},)"
         R"({"Para_Key":"U_FormText","Para_Value":"短信验证码平台 - 用户端"},)"
         R"({"Para_Key":"U_Notice","Para_Value":"欢迎使用本平台。\r\n取号后几秒钟内验证码自动到达, )"
         R"(收到验证码时扣费。\r\n充值请使用自助充值页面，每个交易号只能使用一次。"},)"
         R"({"Para_Key":"U_AliPic","Para_Value":"http:\/\/127.0.0.1:18080\/pic\/alipay.png"},)"
         R"({"Para_Key":"U_ApiSite","Para_Value":"http:\/\/127.0.0.1:18080\/api.html"},)"
         R"({"Para_Key":"U_AliName","Para_Value":"平台收款账户"},)"
         R"({"Para_Key":"U_Regist","Para_Value":"1"}])";
}

// WideObject(3) gives {"k0":0,"k1":1,"k2":2}.
std::string WideObject(int members) {
  std::string text = "{";
  for (int i = 0; i < members; ++i) {
    if (i) text += ',';
    text += "\"k";
    text += std::to_string(i);
    text += "\":";
    text += std::to_string(i);
  }
  return text + "}";
}

const std::map<std::string, std::string>& Replies() {
  // Built on the first call and shared by registration in main and by PrintRatios; std::map
  // iterates the names in sorted order.
  static const std::map<std::string, std::string> replies = {
      {"Page20", RecordPage(20)},
      {"Page1000", RecordPage(1000)},
      {"PagPara", PagPara()},
      {"Wide5000", WideObject(5000)},
  };
  return replies;
}

template <class P>
void Parse(benchmark::State& state, const std::string& reply) {
  std::size_t size = 0;
  for (auto _ : state) {
    std::optional<Json> v = P::Parse(reply);
    // size() counts the top level's elements or members; summing it keeps every parse's result in
    // use.
    size += v ? v->size() : 0;
    benchmark::DoNotOptimize(v);
  }
  benchmark::DoNotOptimize(size);
  // Reports throughput as the reply's bytes times the iteration count.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(reply.size()));
}

// The reader's rules: which texts each parser lets through.
bool SameRules() {
  struct Case {
    const char* rule;
    std::string text;
    bool accept;
  };
  // Each case pairs a text with whether the reader should accept it; a case passes only when both
  // parsers match that expectation.
  const std::vector<Case> cases = {
      {"lone high surrogate", R"(["\ud800"])", false},
      {"lone low surrogate", R"(["\udc00x"])", false},
      {"surrogate pair", R"(["\ud83d\ude00"])", true},
      {"invalid UTF-8 (overlong)", "[\"\xC0\xAF\"]", false},
      {"invalid UTF-8 (bytes)", "[\"\xff\xfe\"]", false},
      {"encoded surrogate", "[\"\xED\xA0\x80\"]", false},
      {"number too large", "1e400", false},
      {"number too small", "[1e-400]", true},
      {"512 levels", std::string(512, '[') + std::string(512, ']'), true},
      {"513 levels", std::string(513, '[') + std::string(513, ']'), false},
      {"100000 open brackets", std::string(100000, '['), false},
      {"byte-order mark", "\xEF\xBB\xBF[1]", true},
      {"repeated name", R"({"a":1,"b":2,"a":3})", true},
      {"raw control character", "[\"a\tb\"]", false},
      {"trailing NUL", std::string("[\"a\"]\0", 6), false},
      {"script literal", "{'a':'b'}", false},
      {"trailing comma", "[1,]", false},
  };
  bool same = true;
  for (const Case& c : cases) {
    const bool ours = Ours::Parse(c.text).has_value();
    const bool theirs = Nlohmann::Parse(c.text).has_value();
    std::string outcome;
    // Values are compared only when both parsers accept a text the rule expects to be accepted.
    if (ours && theirs && c.accept) {
      // Compared as the client writes them: nlohmann keeps integers, ours keeps doubles.
      const std::string a = json_internal::SerialiseForOutput(*Ours::Parse(c.text));
      const std::string b = json_internal::SerialiseForOutput(*Nlohmann::Parse(c.text));
      outcome = a == b ? "same value" : "VALUES DIFFER";
      if (outcome != "same value") same = false;
    }
    std::printf("%-24s ours %-7s nlohmann+depth %-7s %s\n", c.rule, ours ? "accepts" : "refuses",
                theirs ? "accepts" : "refuses", outcome.c_str());
    if (ours != c.accept || theirs != c.accept) same = false;
  }
  std::printf("rules: %s\n\n", same ? "both parsers agree with the reader's rules"
                                    : "the parsers DIFFER on the rules above");
  return same;
}

// Divides the nlohmann time by ours: 3.0 ms against 1.5 ms prints 2.00x.
void PrintRatios(const CpuTimeReporter& times) {
  for (const auto& [name, text] : Replies()) {
    const std::optional<double> ratio =
        times.Ratio("Parse/" + name + "/Nlohmann", "Parse/" + name + "/Ours");
    if (!ratio) continue;
    std::printf("%-10s (%7zu bytes) nlohmann+depth / ours = %.2fx\n", name.c_str(), text.size(),
                *ratio);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The result is only printed; the benchmarks are registered and run whether or not the rules
  // agree.
  SameRules();
  benchmark::Initialize(&argc, argv);
  for (const auto& [name, text] : Replies()) {
    // The lambda keeps a reference into the static map, which lasts for the whole program; names
    // like Parse/Page20/Ours are the ones PrintRatios looks up.
    benchmark::RegisterBenchmark(("Parse/" + name + "/Ours").c_str(),
                                 [&text = text](benchmark::State& s) { Parse<Ours>(s, text); });
    benchmark::RegisterBenchmark(("Parse/" + name + "/Nlohmann").c_str(),
                                 [&text = text](benchmark::State& s) { Parse<Nlohmann>(s, text); });
  }
  CpuTimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter);
  benchmark::Shutdown();
  return 0;
}
