#pragma once
// The client's command line, read before Qt starts so --version and --help work without a
// display, and the choice of the platform endpoint among the command line, Config.ini and the
// built-in host.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CommandLine {
  enum class Action { Run, Version, Help, Error };
  Action action = Action::Run;
  // --host HOST[:PORT], already checked.
  std::optional<std::string> host;
  // What went wrong, for Action::Error (one line, no program name).
  std::string error;
  // Every argument that is not ours, in order, with the program name first: Qt takes its own
  // (-platform, -style ...) from these.
  std::vector<std::string> rest;
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);

// For --version, --help and a bad command line: prints the answer (the error on stderr) and
// returns the exit status, 0 or 2. None when the client is to run.
std::optional<int> AnswerWithoutWindow(const CommandLine& command);

// The project's version, "0.1".
std::string VersionNumber();
// "smsclient 0.1".
std::string VersionText();
// The usage text for --help, ending in a newline.
std::string HelpText();

// True for "host" or "host:port": a DNS name, an IPv4 address or a bracketed IPv6 address, and a
// port of 1 to 65535. No scheme, path, user or blank: the client adds "http://" and the path.
bool ValidPlatformHost(std::string_view host);

// The endpoint to use: the command line's, else Config.ini's when valid, else the built-in one.
// A Config.ini value that is not valid is skipped with a warning in `warning`.
std::string ChoosePlatformHost(const std::optional<std::string>& commandLine,
                               const std::string& configValue, const std::string& builtIn,
                               std::string* warning = nullptr);
