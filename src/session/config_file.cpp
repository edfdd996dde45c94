#include "session/config_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <vector>

#include "net/gbk.h"

using namespace sms::net;

namespace sms::session {

namespace {

std::string TrimBlanks(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// A line of the file and the line break that ends it ("\n", "\r\n", or on the last line
// possibly "\r" or nothing). Keeping the break lets a write give back every other line byte
// for byte, whichever system wrote the file.
struct Line {
  std::string text;
  std::string end;
};

std::vector<Line> Lines(const std::string& text) {
  std::vector<Line> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    Line line{text.substr(start, nl == std::string::npos ? std::string::npos : nl - start), {}};
    if (!line.text.empty() && line.text.back() == '\r') {
      line.text.pop_back();
      line.end = "\r";
    }
    if (nl != std::string::npos) line.end += '\n';
    lines.push_back(std::move(line));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

// The break of the file's first ended line, so added lines match the file's own.
std::string LineBreakOf(const std::vector<Line>& lines) {
  for (const Line& line : lines)
    if (line.end.ends_with('\n')) return line.end;
  return "\n";
}

// A last line without its break gets one before another line follows it.
void EndLine(Line& line, const std::string& lineBreak) {
  if (line.end.empty()) line.end = lineBreak;
  if (!line.end.ends_with('\n')) line.end += '\n';
}

// "[name]" with optional blanks around it; returns false for any other line.
bool SectionName(const std::string& line, std::string& name) {
  std::string t = TrimBlanks(line);
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
  name = TrimBlanks(t.substr(1, t.size() - 2));
  return true;
}

bool KeyLine(const std::string& line, const std::string& key, std::string* value) {
  size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  if (TrimBlanks(line.substr(0, eq)) != key) return false;
  if (value) *value = line.substr(eq + 1);
  return true;
}

// One line per entry: a value with a line break would otherwise start a key of its own.
std::string OneLine(const std::string& value) {
  std::string out = value;
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

// Anything but a readable regular file reads as no file; a read error never escapes. At most
// limit + 1 bytes are read, so a file over the limit shows as such without being taken in.
bool ReadBytes(const std::filesystem::path& path, std::string& bytes, std::size_t limit) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  try {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.resize(limit + 1);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return !in.bad();
  } catch (const std::exception&) {
    bytes.clear();
    return false;
  }
}

bool WritableFolder(const std::filesystem::path& folder) {
  return !folder.empty() && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

std::filesystem::path ProgramFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path();
}

std::filesystem::path UserConfigFolder() {
  // The desktop's own rule: $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
    return std::filesystem::path(xdg) / "smsclient";
  const passwd* pw = ::getpwuid(::getuid());
  if (!pw || !pw->pw_dir || !*pw->pw_dir) return {};
  return std::filesystem::path(pw->pw_dir) / ".config" / "smsclient";
}

}  // namespace

std::string ProfileRead(const std::string& text, const std::string& section,
                        const std::string& key) {
  bool inSection = false;
  for (const Line& line : Lines(text)) {
    std::string name;
    if (SectionName(line.text, name)) {
      inSection = name == section;
      continue;
    }
    std::string value;
    if (inSection && KeyLine(line.text, key, &value)) return value;
  }
  return {};
}

std::string ProfileWrite(const std::string& text, const std::string& section,
                         const std::string& key, const std::string& value) {
  std::vector<Line> lines = Lines(text);
  const std::string lineBreak = LineBreakOf(lines);
  const std::string entry = key + "=" + OneLine(value);
  bool inSection = false;
  bool sectionFound = false;
  size_t insertAt = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string name;
    if (SectionName(lines[i].text, name)) {
      if (inSection) break;  // end of our section
      inSection = name == section;
      if (inSection) {
        sectionFound = true;
        insertAt = i + 1;
      }
      continue;
    }
    if (!inSection) continue;
    if (KeyLine(lines[i].text, key, nullptr)) {
      lines[i].text = entry;
      insertAt = std::string::npos;
      break;
    }
    if (!TrimBlanks(lines[i].text).empty()) insertAt = i + 1;
  }
  if (insertAt != std::string::npos) {
    if (!sectionFound) {
      if (!lines.empty()) EndLine(lines.back(), lineBreak);
      lines.push_back({"[" + section + "]", lineBreak});
      insertAt = lines.size();
    }
    if (insertAt > 0) EndLine(lines[insertAt - 1], lineBreak);
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), Line{entry, lineBreak});
  }
  std::string out;
  for (const Line& line : lines) out += line.text + line.end;
  return out;
}

struct ConfigFile::Cache {
  std::mutex mutex;  // the file may be read on one thread while another writes it
  bool loaded = false;
  bool tooLarge = false;
  std::filesystem::path from;  // the file that was read
  std::string text;  // UTF-8 text of the file as last read or written
};

ConfigFile::ConfigFile(std::filesystem::path path)
    : readPath_(path), writePath_(path), cache_(std::make_shared<Cache>()) {}

ConfigFile::ConfigFile(std::filesystem::path readPath, std::filesystem::path writePath)
    : readPath_(std::move(readPath)),
      writePath_(std::move(writePath)),
      cache_(std::make_shared<Cache>()) {}

// Called with the cache's mutex held. The file written last wins: the user's folder once a
// portable copy's entries were carried there.
ConfigFile::Cache& ConfigFile::Loaded() const {
  Cache& cache = *cache_;
  if (cache.loaded) return cache;
  cache.loaded = true;
  std::error_code ec;
  cache.from = std::filesystem::exists(writePath_, ec) ? writePath_ : readPath_;
  std::string bytes;
  if (!ReadBytes(cache.from, bytes, kMaxConfigBytes)) return cache;
  if (bytes.size() > kMaxConfigBytes) {
    cache.tooLarge = true;
    return cache;
  }
  cache.text = GbkToUtf8(bytes);
  return cache;
}

bool ConfigFile::TooLarge() const {
  std::lock_guard lock(cache_->mutex);
  return Loaded().tooLarge;
}

std::filesystem::path ConfigFile::LoadedPath() const {
  std::lock_guard lock(cache_->mutex);
  return Loaded().from;
}

ConfigFile ConfigFile::Default() { return Locate(ProgramFolder(), UserConfigFolder()); }

ConfigFile ConfigFile::Locate(const std::filesystem::path& programFolder,
                              const std::filesystem::path& userFolder) {
  std::filesystem::path beside = programFolder / "Config.ini";
  std::error_code ec;
  const bool portable = !programFolder.empty() && std::filesystem::exists(beside, ec);
  if (userFolder.empty()) return ConfigFile(beside);
  if (!portable) return ConfigFile(userFolder / "Config.ini");
  // A portable copy keeps its file beside the program; one that cannot be written there is
  // still read from there until the first write goes to the user's folder.
  if (WritableFolder(programFolder) && ::access(beside.c_str(), W_OK) == 0)
    return ConfigFile(beside);
  return ConfigFile(beside, userFolder / "Config.ini");
}

std::string ConfigFile::Read(const std::string& key) const {
  std::lock_guard lock(cache_->mutex);
  return ProfileRead(Loaded().text, kConfigSection, key);
}

bool ConfigFile::Write(const std::string& key, const std::string& value) const {
  std::lock_guard lock(cache_->mutex);
  Cache& cache = Loaded();
  // Whatever that file is, it is not ours to replace.
  if (cache.tooLarge) return false;
  std::error_code ec;
  std::string text = ProfileWrite(cache.text, kConfigSection, key, value);
  std::string out = Utf8ToGbk(text);

  std::filesystem::path folder = writePath_.parent_path();
  if (!folder.empty()) {
    std::filesystem::create_directories(folder, ec);
    if (!ec && folder.filename() == "smsclient") ::chmod(folder.c_str(), 0700);
  }
  std::string temp = writePath_.string() + ".XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());  // created 0600
  if (fd < 0) return false;
  bool ok = true;
  const char* p = out.data();
  size_t left = out.size();
  while (ok && left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && ok;
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(name.data(), writePath_.c_str()) == 0;
  if (!ok) ::unlink(name.data());
  // Kept as it will read back (a character GBK lacks is now a "?").
  if (ok) cache.text = GbkToUtf8(out);
  return ok;
}

}  // namespace sms::session
