// JsonDocument against a document kept inside a script engine: a fresh engine per document,
// the root in a script variable, every access an evaluated script expression. Both do the same
// work (an 8-field request envelope, a 20-row reply read field by field); the ratios printed at
// the end compare them within this run, by CPU time (other processes share the machine).
#include <benchmark/benchmark.h>
#include <duktape.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cpu_times.h"
#include "script/json_document.h"

using namespace sms::script;

namespace {

// The eight name/value pairs BuildEnvelope and SameResults set, in this order; the last value
// carries a backslash and double quotes, so it goes through every escaping branch of
// ScriptDocument::Set and through the backslash placeholder on the way back out.
const std::vector<std::pair<std::string, std::string>> kEnvelope = {
    {"Token", "9f2c4e7a1b3d5f6e8a0c2e4f6a8b0d1c"},
    {"Name", "demo_user"},
    {"act", "PhoneGet"},
    {"ItemId", "1024"},
    {"Count", "20"},
    {"Operator", "中国移动"},
    {"Province", "广东"},
    {"Phone", "C:\\temp \"quoted\""},
};

// Member names read from every record by ReadReply and SameResults; each is a key MakeReply
// writes.
const std::vector<std::string> kFields = {"Item_ID",       "Item_Name", "Item_Price",
                                          "Item_Receiver", "Count1",    "Open"};

// Built by appending: GCC 12 warns falsely (-Wrestrict) on chains of operator+ here.
std::string RecordPath(int index, const std::string& field) {
  // Index 3 and field "Open" give [3]['Open']; ScriptDocument appends this text to da or to the
  // root expression, and the same string goes to JsonDocument.
  std::string path = "[";
  path += std::to_string(index);
  path += "]['";
  path += field;
  path += "']";
  return path;
}

// Record i gets Item_ID "10" followed by i (i=3 gives 103, i=12 gives 1012) and Item_Price i.25;
// every row also has strings and a boolean, so GetText must render non-string values as text.
std::string MakeReply() {
  std::string reply = "[";
  for (int i = 0; i < 20; ++i) {
    if (i) reply += ',';
    const std::string n = std::to_string(i);
    reply += "{\"Item_ID\":10";
    reply += n;
    reply += ",\"Item_Name\":\"项目";
    reply += n;
    reply += "\",\"Item_Price\":";
    reply += n;
    reply += ".25,\"Item_Receiver\":\"106900";
    reply += n;
    reply += "\",\"Count1\":\"";
    reply += n;
    reply += "\",\"Open\":true}";
  }
  return reply + "]";
}

// Built once before main, so constructing the reply is never part of a timed iteration.
const std::string kReply = MakeReply();

// --- the script-engine way ---------------------------------------------------------------------

const char kSupport[] =
    "function get__count(a){return (a instanceof Array)?a.length:0;}"
    "var da = {}; var __bs = '\\u2400'; var __bsre = /\\u2400/g;";

// Each call becomes script source evaluated in a Duktape heap; the document lives in the script
// variable da.
class ScriptDocument {
 public:
  ScriptDocument() { Init(); }
  ~ScriptDocument() { duk_destroy_heap(ctx_); }
  // Copying is deleted because two copies would destroy the same heap.
  ScriptDocument(const ScriptDocument&) = delete;
  ScriptDocument& operator=(const ScriptDocument&) = delete;

  // Escapes only backslash, quotes, CR and LF, enough for the value to sit inside a single-quoted
  // script literal; the path is pasted in unescaped, so it must be a valid property name.
  void Set(const std::string& path, const std::string& value) {
    std::string escaped;
    for (char c : value) {
      if (c == '\\')
        escaped += "\\\\";
      else if (c == '\'')
        escaped += "\\'";
      else if (c == '"')
        escaped += "\\\"";
      else if (c == '\r')
        escaped += "\\r";
      else if (c == '\n')
        escaped += "\\n";
      else
        escaped += c;
    }
    // Inside the engine each backslash is swapped for the __bs placeholder, so C:\temp is stored
    // with the placeholder in its place.
    Exec("da." + path + " = '" + escaped + "'.replace(/\\\\/g, __bs);");
  }
  // After stringify the placeholder becomes a single backslash again, so the text carries a bare
  // backslash where the value had one.
  std::string ToText() { return Eval("JSON.stringify(da).replace(__bsre, '\\\\')"); }
  // Parse discards the whole heap and builds a fresh one, so each parse pays for a new engine; da
  // is set to null first so a text that fails to evaluate leaves null and Parse returns false.
  bool Parse(const std::string& text) {
    duk_destroy_heap(ctx_);
    Init();
    Exec("da = null;");
    Exec("da = (" + text + ");");
    return Eval("String(da !== null && da !== undefined)") == "true";
  }
  // get__count gives 0 for a non-array; if evaluation fails Eval returns "" and std::stoi throws.
  int Count(const std::string& path) { return std::stoi(Eval("get__count(da" + path + ")")); }
  std::string GetText(const std::string& path) {
    return Eval("String(da" + path + ").replace(__bsre, '\\\\')");
  }

 private:
  void Init() {
    ctx_ = duk_create_heap_default();
    Exec(kSupport);
  }
  // Errors and results are both discarded.
  void Exec(const std::string& code) { duk_peval_lstring_noresult(ctx_, code.data(), code.size()); }
  std::string Eval(const std::string& code) {
    std::string out;
    // Both success and failure leave exactly one value on the stack, so the pop below keeps the
    // stack balanced; on failure the result is "".
    if (duk_peval_lstring(ctx_, code.data(), code.size()) == 0) {
      duk_size_t len = 0;
      const char* s = duk_safe_to_lstring(ctx_, -1, &len);
      out.assign(s, len);
    }
    duk_pop(ctx_);
    return out;
  }
  duk_context* ctx_ = nullptr;
};

// --- benchmarks --------------------------------------------------------------------------------

template <class Doc>
void BuildEnvelope(benchmark::State& state) {
  for (auto _ : state) {
    // A new document each iteration, so creating the heap and running kSupport are timed for
    // ScriptDocument.
    Doc doc;
    for (const auto& [name, value] : kEnvelope) doc.Set(name, value);
    std::string text = doc.ToText();
    benchmark::DoNotOptimize(text);
  }
}

template <class Doc>
void ReadReply(benchmark::State& state) {
  // Summing lengths keeps the reads observable, so they cannot be optimised away.
  std::size_t checksum = 0;
  for (auto _ : state) {
    Doc doc;
    doc.Parse(kReply);
    // An empty path counts the root array: 20 for kReply.
    const int n = doc.Count("");
    for (int i = 0; i < n; ++i) {
      for (const auto& field : kFields) {
        checksum += doc.GetText(RecordPath(i, field)).size();
      }
    }
  }
  benchmark::DoNotOptimize(checksum);
}

// Both implementations must agree on the work they are timed on.
bool SameResults() {
  JsonDocument ours;
  ScriptDocument script;
  for (const auto& [name, value] : kEnvelope) {
    ours.Set(name, value);
    script.Set(name, value);
  }
  if (ours.ToText() != script.ToText()) {
    std::fprintf(stderr, "envelopes differ:\n%s\n%s\n", ours.ToText().c_str(),
                 script.ToText().c_str());
    return false;
  }
  ours.Parse(kReply);
  script.Parse(kReply);
  if (ours.Count("") != script.Count("")) return false;
  for (int i = 0; i < ours.Count(""); ++i) {
    for (const auto& field : kFields) {
      const std::string path = RecordPath(i, field);
      if (ours.GetText(path) != script.GetText(path)) {
        std::fprintf(stderr, "%s differs\n", path.c_str());
        return false;
      }
    }
  }
  return true;
}

// Builds names such as BuildEnvelope<ScriptDocument>, matching how BENCHMARK_TEMPLATE names runs;
// a run excluded by a filter has no time and is skipped. For example, 120 µs against 2 µs prints
// 60.0x, goal met.
void PrintRatios(const CpuTimeReporter& times) {
  for (const char* work : {"BuildEnvelope", "ReadReply"}) {
    const std::optional<double> ratio =
        times.Ratio(std::string(work) + "<ScriptDocument>", std::string(work) + "<JsonDocument>");
    if (!ratio) continue;
    std::printf("%-14s script engine / JsonDocument = %.1fx (goal >= 50x: %s)\n", work, *ratio,
                *ratio >= 50 ? "met" : "NOT met");
  }
}

}  // namespace

BENCHMARK_TEMPLATE(BuildEnvelope, JsonDocument);
BENCHMARK_TEMPLATE(BuildEnvelope, ScriptDocument);
BENCHMARK_TEMPLATE(ReadReply, JsonDocument);
BENCHMARK_TEMPLATE(ReadReply, ScriptDocument);

int main(int argc, char** argv) {
  // A mismatch ends the program before any timing.
  if (!SameResults()) return 1;
  benchmark::Initialize(&argc, argv);
  CpuTimeReporter reporter;
  // The reporter records each run's CPU time and still prints the usual console table.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter);
  benchmark::Shutdown();
  return 0;
}
