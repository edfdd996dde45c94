/*
 * Reads the client's arguments before Qt starts and checks platform endpoint strings.
 * ParseCommandLine takes out --version/-V, --help/-h and --host, which it checks with
 * ValidPlatformHost, and passes every other argument on in rest. AnswerWithoutWindow then turns a
 * Version, Help or Error action into printed text and an exit status, or returns none so the
 * client runs. ChoosePlatformHost applies the same check to the Config.ini value when it picks the
 * endpoint.
 */
#include "app/command_line.h"

#include <cstdio>
#include <cstdlib>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlnum(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The length test comes before strtol, so the number can never overflow. Leading zeros pass:
// "08080" is five digits and gives 8080. "0" and "65536" fail the range test.
bool ValidPort(std::string_view port) {
  if (port.empty() || port.size() > 5) return false;
  for (char c : port) {
    if (!IsDigit(c)) return false;
  }
  const long value = std::strtol(std::string(port).c_str(), nullptr, 10);
  return value >= 1 && value <= 65535;
}

// Labels of letters, digits and inner hyphens, joined by single dots (an IPv4 address is such a
// name too; libcurl tells the two apart).
bool ValidName(std::string_view name) {
  // Each pass takes the text from start up to the next dot, or to the end, as one label. After the
  // last label, start is size + 1 and the loop ends. For "a.b": the first label is "a" and start
  // becomes 2; then "b" is read and start becomes 4. A leading dot, a trailing dot ("a." leaves an
  // empty label at start 2) or a doubled dot all give an empty label and fail.
  if (name.empty() || name.size() > 253) return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t dot = name.find('.', start);
    if (dot == std::string_view::npos) dot = name.size();
    const std::string_view label = name.substr(start, dot - start);
    if (label.empty() || label.size() > 63) return false;
    if (label.front() == '-' || label.back() == '-') return false;
    for (char c : label) {
      if (!IsAlnum(c) && c != '-') return false;
    }
    start = dot + 1;
  }
  return true;
}

bool ValidIpv6(std::string_view address) {
  if (address.size() < 2) return false;
  int colons = 0;
  for (char c : address) {
    if (c == ':') {
      ++colons;
    } else if (!IsHex(c) && c != '.') {
      return false;
    }
  }
  return colons >= 2 && colons <= 7;
}

}  // namespace

bool ValidPlatformHost(std::string_view host) {
  std::string_view name = host;
  std::string_view port;
  bool hasPort = false;
  // In the bracketed form the port may only follow ']' after a colon. "[::1]:8080" checks "::1"
  // and then "8080". "[::1]" alone is accepted. "[]" gives an empty inside, which ValidIpv6
  // refuses for its size.
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    if (!ValidIpv6(host.substr(1, close - 1))) return false;
    const std::string_view after = host.substr(close + 1);
    if (after.empty()) return true;
    if (after.front() != ':') return false;
    return ValidPort(after.substr(1));
  }
  // The split is at the first colon. An unbracketed IPv6 address such as "::1" therefore leaves an
  // empty name and fails. "a:b:c" leaves the port "b:c", which fails on its colon.
  if (const std::size_t colon = host.find(':'); colon != std::string_view::npos) {
    name = host.substr(0, colon);
    port = host.substr(colon + 1);
    hasPort = true;
  }
  return ValidName(name) && (!hasPort || ValidPort(port));
}

// The program name goes into rest first so that the vector handed to Qt still starts with it. fail
// marks the result as an error and returns a copy of it.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine result;
  if (!args.empty()) result.rest.push_back(args.front());
  auto fail = [&result](std::string message) {
    result.action = CommandLine::Action::Error;
    result.error = std::move(message);
    return result;
  };
  bool version = false;
  bool help = false;
  // An error returns at once, so the arguments after it are never looked at. For example, a bad
  // --host followed by --help still ends in Error. A repeated --host overwrites the one before it,
  // so the last one wins.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--version" || arg == "-V") {
      version = true;
    } else if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--host" || arg.rfind("--host=", 0) == 0) {
      std::string value;
      if (arg == "--host") {
        if (i + 1 >= args.size()) return fail("--host needs a value: --host HOST[:PORT]");
        value = args[++i];
      } else {
        value = arg.substr(7);
      }
      if (!ValidPlatformHost(value)) {
        return fail("--host: '" + value +
                    "' is not HOST or HOST:PORT (a name or address, a port of 1 to 65535, "
                    "no http:// and no path)");
      }
      result.host = std::move(value);
    } else {
      // Unknown arguments are kept in order here; main reports any that Qt does not take.
      result.rest.push_back(arg);
    }
  }
  // Help wins over the version, and both over running: either is asked for to be read.
  if (help) {
    result.action = CommandLine::Action::Help;
  } else if (version) {
    result.action = CommandLine::Action::Version;
  }
  return result;
}

// A bad command line exits with 2, and --version or --help exits with 0. Run falls through to
// none.
std::optional<int> AnswerWithoutWindow(const CommandLine& command) {
  switch (command.action) {
    case CommandLine::Action::Version:
      std::printf("%s\n", VersionText().c_str());
      return 0;
    case CommandLine::Action::Help:
      std::fputs(HelpText().c_str(), stdout);
      return 0;
    case CommandLine::Action::Error:
      std::fprintf(stderr, "smsclient: %s\nTry 'smsclient --help'.\n", command.error.c_str());
      return 2;
    case CommandLine::Action::Run:
      break;
  }
  return std::nullopt;
}

std::string VersionNumber() { return SMS_VERSION; }

std::string VersionText() { return "smsclient " + VersionNumber(); }

// The built-in endpoint shown here is SMS_PLATFORM_HOST, the same macro main passes to
// ChoosePlatformHost as its last fallback.
std::string HelpText() {
  std::string text = "Usage: smsclient [--host HOST[:PORT]] [Qt options]\n";
  text += "       smsclient --version | --help\n\n";
  text += "The SMS code client.\n\n";
  text += "  --host HOST[:PORT]  platform endpoint to use, for example 127.0.0.1:18080 for a\n";
  text += "                      local platform-sim; overrides 平台地址 in section [信息] of\n";
  text += "                      Config.ini, which overrides the built-in endpoint (";
  text += SMS_PLATFORM_HOST;
  text += ")\n";
  text += "  -V, --version       print the version and exit\n";
  text += "  -h, --help          print this help and exit\n\n";
  text += "Config.ini is read from $XDG_CONFIG_HOME/smsclient (~/.config/smsclient), or from\n";
  text += "beside the program when one is there.\n";
  return text;
}

std::string ChoosePlatformHost(const std::optional<std::string>& commandLine,
                               const std::string& configValue, const std::string& builtIn,
                               std::string* warning) {
  if (commandLine) return *commandLine;
  if (!configValue.empty()) {
    if (ValidPlatformHost(configValue)) return configValue;
    if (warning != nullptr) {
      *warning = "Config.ini: 平台地址 '" + configValue + "' is not HOST or HOST:PORT; using " +
                 builtIn;
    }
  }
  return builtIn;
}
