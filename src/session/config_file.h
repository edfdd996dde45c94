#pragma once
// Config.ini: the settings the client keeps between runs. One section, 信息, with the keys
// 用户名, 密码 (the password's cipher text, never the plain password) and 记住密码. The file is
// GBK text, as the platform's other clients write it.
#include <filesystem>
#include <string>

namespace sms::session {

inline constexpr const char* kConfigSection = "信息";
inline constexpr const char* kConfigUserName = "用户名";
inline constexpr const char* kConfigPassword = "密码";
inline constexpr const char* kConfigRemember = "记住密码";
// "1": the number lists are kept between runs and come back after the same user's next login.
// Off unless set, since it writes the user's numbers to disk and adds rows at login.
inline constexpr const char* kConfigKeepNumbers = "保留号码";

// Pure profile-text operations on UTF-8 text, so the file handling below stays thin.
// A missing section or key reads as the empty text. The value is everything after the first
// "=", untouched: "1 " is not "1".
std::string ProfileRead(const std::string& text, const std::string& section,
                        const std::string& key);
// Returns the text with key=value set inside section, adding the section or key when absent
// and leaving every other line as it was.
std::string ProfileWrite(const std::string& text, const std::string& section,
                         const std::string& key, const std::string& value);

class ConfigFile {
 public:
  // Reads and writes exactly this file.
  explicit ConfigFile(std::filesystem::path path);
  // The user's Config.ini ($XDG_CONFIG_HOME/smsclient, or ~/.config/smsclient), so every build
  // and an installed copy share one remembered account; a Config.ini that already exists beside
  // the program (a portable copy) is used instead.
  static ConfigFile Default();
  // The same choice for given folders (Default passes the program's and the user's).
  static ConfigFile Locate(const std::filesystem::path& programFolder,
                           const std::filesystem::path& userFolder);

  // Section 信息. Failures read as the empty text.
  std::string Read(const std::string& key) const;
  // Writes with owner-only permissions (the file holds the password's cipher text). Replaces
  // the file in one step so a crash never leaves it half written. False when it could not be
  // written; callers do not report that.
  bool Write(const std::string& key, const std::string& value) const;

  const std::filesystem::path& ReadPath() const { return readPath_; }
  const std::filesystem::path& WritePath() const { return writePath_; }

 private:
  ConfigFile(std::filesystem::path readPath, std::filesystem::path writePath);
  std::filesystem::path readPath_;
  std::filesystem::path writePath_;
};

}  // namespace sms::session
