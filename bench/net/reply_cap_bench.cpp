// Peak memory of the client while a server hands it a 50 MB answer, against the same client
// fetching a small reply, both in this run. The server makes its answers up while sending
// them, so the figures are the client's alone.
//
// The peak resident size (VmHWM) is reset before each measurement where the kernel allows it
// (/proc/self/clear_refs); otherwise the small exchanges run first and the peak only grows.
// Last, for scale, a plain libcurl fetch with no cap reads the same 50 MB to the end.
#include <curl/curl.h>
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "net/connection_request.h"
#include "net/http_request.h"
#include "protocol/api_call.h"
#include "support/streaming_server.h"

using namespace sms::net;
using namespace sms::protocol;

namespace {

constexpr std::size_t kHuge = std::size_t{50} << 20;
constexpr double kMiB = 1024.0 * 1024.0;

// A field of /proc/self/status in bytes ("VmHWM", "VmRSS"); -1 when unreadable.
double StatusBytes(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) * 1024.0;
  }
  return -1;
}

bool ResetPeak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.flush();
  return static_cast<bool>(out);
}

double LifetimeMaxRss() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

struct Figures {
  double peak = 0;   // VmHWM after the exchange
  double after = 0;  // VmRSS after the exchange
  std::size_t got = 0;
};

template <typename Exchange>
Figures Measure(bool canReset, Exchange exchange) {
  if (canReset) ResetPeak();
  Figures f;
  f.got = exchange();
  f.peak = StatusBytes("VmHWM");
  f.after = StatusBytes("VmRSS");
  return f;
}

std::size_t Reply(const std::string& url) {
  return ApiCallRaw(url, "{\"act\":\"PagPara\"}").size();
}

std::size_t Picture(const std::string& url) {
  ConnectionRequest request;
  request.url = url;
  return SendConnectionRequest(request).body.size();
}

size_t Collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

std::size_t Uncapped(const std::string& url) {
  std::string body;
  CURL* h = curl_easy_init();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  curl_easy_perform(h);
  curl_easy_cleanup(h);
  return body.size();
}

void Print(const char* what, const Figures& f, const Figures& base) {
  std::printf("%-40s got %9zu B  peak %7.1f MiB (%+6.1f MiB, x%.2f)  after %7.1f MiB (%+6.1f MiB)\n",
              what, f.got, f.peak / kMiB, (f.peak - base.peak) / kMiB, f.peak / base.peak,
              f.after / kMiB, (f.after - base.after) / kMiB);
}

}  // namespace

int main() {
  InitHttpTransport();
  StreamingServer server;
  const std::string small = server.base() + "/length/2000";
  const std::string huge = std::to_string(kHuge);
  const bool canReset = ResetPeak();
  std::printf("peak reset per measurement: %s\n", canReset ? "yes" : "no (peaks only grow)");

  // Warm up: thread-local transport, libcurl's set-up, the server's threads.
  for (int i = 0; i < 3; ++i) Reply(small);
  const Figures base = Measure(canReset, [&] { return Reply(small); });
  std::printf("%-40s got %9zu B  peak %7.1f MiB  after %7.1f MiB\n", "baseline: 2000-byte reply",
              base.got, base.peak / kMiB, base.after / kMiB);
  const Figures smallPicture =
      Measure(canReset, [&] { return Picture(server.base() + "/length/400000"); });
  Print("400 KB picture", smallPicture, base);
  for (const char* framing : {"length", "close", "chunked"}) {
    const std::string url = server.base() + "/" + framing + "/" + huge;
    Print(("50 MB reply, " + std::string(framing)).c_str(),
          Measure(canReset, [&] { return Reply(url); }), base);
  }
  for (const char* framing : {"length", "chunked"}) {
    const std::string url = server.base() + "/" + framing + "/" + huge;
    Print(("50 MB picture, " + std::string(framing)).c_str(),
          Measure(canReset, [&] { return Picture(url); }), base);
  }
  Print("for scale: plain libcurl, no cap", Measure(canReset, [&] {
          return Uncapped(server.base() + "/chunked/" + huge);
        }),
        base);
  std::printf("lifetime ru_maxrss: %.1f MiB\n", LifetimeMaxRss() / kMiB);
  return 0;
}
