// platform-sim: serves the simulated platform until interrupted.

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform_sim.h"

namespace {

// Prints the option summary; main sends it to stdout for --help and to stderr after an unknown
// option, and only the exit status differs between the two.
void Usage(FILE* to) {
  std::fprintf(to,
               "usage: platform-sim [--listen HOST:PORT] [--db FILE|:memory:] [--code-delay MIN-MAX]\n"
               "                    [--lenient-captcha] [--fault RATE[,KIND...]]\n"
               "  --listen HOST:PORT   address to serve on (default 127.0.0.1:18080; port 0 picks one)\n"
               "  --db FILE            SQLite store, created and seeded on first use, owner-only;\n"
               "                       one platform-sim serves a store at a time\n"
               "                       (default platform-sim.db; :memory: keeps nothing)\n"
               "  --code-delay MIN-MAX seconds until a code or receipt arrives (default 3-8)\n"
               "  --lenient-captcha    accept any captcha text; GET /sim/captcha?id=ID shows a captcha\n"
               "  --fault RATE[,KIND...]\n"
               "                       spoil a share RATE (0 to 1) of the answers, to try a client\n"
               "                       against a misbehaving platform; KINDs (default all):\n"
               "                       refuse (close, no reply), late (after 20 s), drop-mid-body,\n"
               "                       html-500, garbage, bad-encoding (invalid GBK/UTF-8),\n"
               "                       extra-fields, missing-fields, empty\n"
               "Demo account: demo / demo123.\n");
}

// Reads either "MIN-MAX" or one number of seconds into milliseconds, and a single number sets both
// ends. For example, "3-8" stops strtod at '-', reads 8 and stores 3000 and 8000, while "2.5"
// stores 2500 for both ends.
bool ParseDelay(const char* text, PlatformSimOptions& o) {
  char* end = nullptr;
  double lo = std::strtod(text, &end);
  double hi = lo;
  if (end == text) return false;
  if (*end == '-') {
    const char* rest = end + 1;
    hi = std::strtod(rest, &end);
    if (end == rest) return false;
  }
  // Refuses trailing text after the number, a negative minimum, a maximum below the minimum and a
  // maximum above an hour; "8-3" fails on hi < lo.
  if (*end != '\0' || lo < 0 || hi < lo || hi > 3600) return false;
  // The cast truncates toward zero, so 0.0015 s becomes 1 ms.
  o.code_delay_min_ms = static_cast<int>(lo * 1000);
  o.code_delay_max_ms = static_cast<int>(hi * 1000);
  return true;
}

// Splits at the last colon so that a host containing colons keeps them: "::1:9000" gives host
// "::1" and port 9000. An empty host (colon at 0) is refused, and port 0 is accepted.
bool ParseListen(const std::string& text, PlatformSimOptions& o) {
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string port = text.substr(colon + 1);
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
  int p = std::atoi(port.c_str());
  // The five-digit limit still lets "99999" through; this bound catches it.
  if (p > 65535) return false;
  o.host = text.substr(0, colon);
  o.port = p;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  PlatformSimOptions options;
  options.db_path = "platform-sim.db";
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Consumes the next argument by advancing i, so the loop never sees it as an option; a missing
    // value exits with status 2, like every other usage error here.
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "platform-sim: %s needs a value\n", arg.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--listen") {
      if (!ParseListen(value(), options)) {
        std::fprintf(stderr, "platform-sim: --listen wants HOST:PORT\n");
        return 2;
      }
    } else if (arg == "--db") {
      options.db_path = value();
    } else if (arg == "--code-delay") {
      if (!ParseDelay(value(), options)) {
        std::fprintf(stderr, "platform-sim: --code-delay wants MIN-MAX seconds, for example 3-8\n");
        return 2;
      }
    } else if (arg == "--fault") {
      std::string why;
      if (!ParseSimFaults(value(), &options.faults, &why)) {
        std::fprintf(stderr, "platform-sim: --fault: %s\n", why.c_str());
        return 2;
      }
    } else if (arg == "--lenient-captcha") {
      options.lenient_captcha = true;
    } else if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return 0;
    } else {
      std::fprintf(stderr, "platform-sim: unknown option %s\n", arg.c_str());
      Usage(stderr);
      return 2;
    }
  }
  // Only these three literal spellings count as local; any other host still serves, with a
  // warning.
  if (options.host != "127.0.0.1" && options.host != "localhost" && options.host != "::1") {
    std::fprintf(stderr, "platform-sim: warning: serving on %s, reachable beyond this machine\n", options.host.c_str());
  }

  // Every open connection is a descriptor: take the most the system allows, so that many idle
  // connections only make the server drop the idlest, not turn new clients away.
  rlimit files{};
  // Only the soft limit is raised, up to the hard limit; the result of setrlimit is ignored, so on
  // failure the server runs with the limit it had.
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  // Signals are taken by sigwait below, so the server threads never see them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // This must come before Start: threads inherit the signal mask of the thread that creates them,
  // so blocking later would let a server thread take SIGINT with its default action instead of
  // sigwait below.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  PlatformSim sim;
  std::string error;
  if (!sim.Start(options, &error)) {
    std::fprintf(stderr, "platform-sim: %s\n", error.c_str());
    return 1;
  }
  // Port() is printed rather than options.port, so that with port 0 the line shows the port
  // actually bound.
  std::printf("platform-sim: serving http://%s:%d/yui.ashx (store %s, codes after %g-%g s%s)\n",
              options.host.c_str(), sim.Port(), options.db_path.c_str(), options.code_delay_min_ms / 1000.0,
              options.code_delay_max_ms / 1000.0, options.lenient_captcha ? ", any captcha accepted" : "");
  if (options.faults.rate > 0) {
    std::string kinds;
    // An empty kind list means every kind, as the help text says.
    for (SimFault kind : options.faults.kinds.empty() ? AllSimFaults() : options.faults.kinds) {
      kinds += std::string(kinds.empty() ? "" : ", ") + SimFaultName(kind);
    }
    std::printf("platform-sim: spoiling %g%% of the answers (%s)\n", options.faults.rate * 100, kinds.c_str());
  }
  // Flushed because stdout is fully buffered when it is not a terminal, and a process reading the
  // pipe needs the serving line now.
  std::fflush(stdout);
  int sig = 0;
  // Blocks until SIGINT or SIGTERM; any of them leads to Stop and exit status 0.
  sigwait(&signals, &sig);
  std::printf("platform-sim: stopping\n");
  sim.Stop();
  return 0;
}
