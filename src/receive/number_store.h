#pragma once
// The small SQLite store that keeps the rows of both number lists between runs, per user, so
// rented numbers still waiting for their code come back after the next login. The file holds
// phone numbers and codes: its folder is created owner-only (0700) and the file is 0600.
//
// A store file SQLite cannot read is not fatal: Open renames it aside and starts a fresh one,
// and says so, so the client keeps running with the numbers of this run.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "receive/phone_entry.h"

struct sqlite3;

namespace sms::receive {

// One kept row: its list and its twelve cells as the list shows them.
struct KeptRow {
  NumberList list = NumberList::Receive;
  std::vector<std::string> cells;

  bool operator==(const KeptRow&) const = default;
};

// $XDG_DATA_HOME/smsclient, or ~/.local/share/smsclient; empty when neither is known.
std::filesystem::path DefaultDataFolder();

class NumberStore {
 public:
  // What Open found. `store` is null only when not even a fresh file could be made (`error`
  // says why). `setAside` names the unreadable file moved out of the way, if there was one.
  struct Opened {
    std::unique_ptr<NumberStore> store;
    std::filesystem::path setAside;
    std::string error;
  };
  // Opens (creating folder and file as needed) `folder`/numbers.db.
  static Opened Open(const std::filesystem::path& folder);

  ~NumberStore();
  NumberStore(const NumberStore&) = delete;
  NumberStore& operator=(const NumberStore&) = delete;

  // The rows kept for `user`, the receive list's first, each list from its top row down.
  std::vector<KeptRow> Load(const std::string& user);
  // Makes `rows` (in the order Load gives them back) all that is kept for `user`, in one
  // transaction; other users' rows stay. False when it could not be written.
  bool Replace(const std::string& user, const std::vector<KeptRow>& rows);

  const std::filesystem::path& File() const { return file_; }

 private:
  NumberStore(sqlite3* db, std::filesystem::path file);
  bool Exec(const char* sql);

  std::mutex lock_;
  sqlite3* db_;
  std::filesystem::path file_;
};

}  // namespace sms::receive
