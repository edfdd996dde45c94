#pragma once
// Config.ini: the settings the client keeps between runs. One section, 信息, with the keys
// 用户名, 密码 (the password's cipher text, never the plain password) and 记住密码, the
// switches 桌面通知, 到码复制 and 保留号码 ("1" on, "0" off), and the optional 平台地址. The file
// is GBK text, as the platform's other clients write it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace sms::session {

inline constexpr const char* kConfigSection = "信息";
inline constexpr const char* kConfigUserName = "用户名";
inline constexpr const char* kConfigPassword = "密码";
inline constexpr const char* kConfigRemember = "记住密码";
// Desktop notifications on arrival: on unless "0".
inline constexpr const char* kConfigNotify = "桌面通知";
// Each arriving code put on the clipboard: off unless "1".
inline constexpr const char* kConfigCopyOnArrival = "到码复制";
// Optional: the platform endpoint (HOST or HOST:PORT) instead of the built-in one; the command
// line's --host wins over it. The client only reads it.
inline constexpr const char* kConfigPlatformHost = "平台地址";

// Three short entries make a Config.ini of well under a kilobyte. A file over this size is not
// the client's (or is damaged): it is ignored, neither read nor overwritten, and the user is
// told with kConfigTooLargeText followed by the file's path.
inline constexpr std::uintmax_t kMaxConfigBytes = 64 * 1024;
inline constexpr const char* kConfigTooLargeText =
    "配置文件超过 64 KB，已忽略：记住的账号和密码不会读取，也不会保存。请删除或改小此文件：";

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

  // The file is read once, at the first Read, Write or TooLarge, and kept; writes update what
  // is kept. Copies of a ConfigFile share it.

  // Section 信息. Failures read as the empty text.
  std::string Read(const std::string& key) const;
  // Writes with owner-only permissions (the file holds the password's cipher text). Replaces
  // the file in one step so a crash never leaves it half written. False when it could not be
  // written (or the file is too large, which leaves it untouched); callers do not report that.
  bool Write(const std::string& key, const std::string& value) const;
  // True when the file is over kMaxConfigBytes and therefore ignored.
  bool TooLarge() const;
  // The file that was read: WritePath once it exists, ReadPath before.
  std::filesystem::path LoadedPath() const;

  const std::filesystem::path& ReadPath() const { return readPath_; }
  const std::filesystem::path& WritePath() const { return writePath_; }

 private:
  ConfigFile(std::filesystem::path readPath, std::filesystem::path writePath);
  struct Cache;
  Cache& Loaded() const;
  std::filesystem::path readPath_;
  std::filesystem::path writePath_;
  std::shared_ptr<Cache> cache_;
};

}  // namespace sms::session
