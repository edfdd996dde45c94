/*
 * Keeps the rows of both number lists in one SQLite file per data folder, keyed by user, list and
 * position. Open narrows the folder and file permissions, then OpenChecked proves the file
 * readable, creates the table and checks user_version. A damaged file is renamed aside with a time
 * stamp, its journal files are removed, and a fresh file is opened. Load and Replace each hold the
 * store's mutex, since the connection is opened with SQLITE_OPEN_NOMUTEX.
 */
#include "receive/number_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>

namespace sms::receive {
namespace {

constexpr const char* kFileName = "numbers.db";
constexpr int kSchemaVersion = 1;

// After the three key columns, the columns follow PhoneEntry columns 0 to 11 in order, which Load
// and Replace rely on when they read and bind them by index.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS kept_rows("
    " user TEXT NOT NULL, list INTEGER NOT NULL, position INTEGER NOT NULL,"
    " taken TEXT, project TEXT, port TEXT, phone TEXT, operator TEXT, region TEXT,"
    " result TEXT, status TEXT, checks TEXT, phone_id TEXT, sms TEXT, receivers TEXT,"
    " PRIMARY KEY(user, list, position))";

// Creates the file owner-only before SQLite opens it (SQLite gives its journal the mode of the
// database file), and takes group and other rights away from a file an older run left.
bool MakeOwnerOnlyFile(const std::filesystem::path& file, std::string* error) {
  // O_NOFOLLOW makes the open fail on a symbolic link; O_CREAT without O_EXCL keeps an existing
  // file, whose mode the fchmod below then narrows.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    *error = file.string() + ": " + std::strerror(errno);
    return false;
  }
  const bool ok = ::fchmod(fd, 0600) == 0;
  if (!ok) *error = file.string() + ": " + std::strerror(errno);
  ::close(fd);
  return ok;
}

bool MakeOwnerOnlyFolder(const std::filesystem::path& folder, std::string* error) {
  std::error_code ec;
  // create_directories also succeeds when the folder already exists, so the chmod runs in either
  // case.
  std::filesystem::create_directories(folder, ec);
  // Only our own folder is narrowed; its parents belong to the user's desktop.
  if (ec || ::chmod(folder.c_str(), 0700) != 0) {
    *error = folder.string() + ": " + (ec ? ec.message() : std::strerror(errno));
    return false;
  }
  return true;
}

// Local time written as year, month and day, a dash, then hour, minute and second, all in digits,
// used as the suffix of a set-aside file.
std::string StampNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  ::localtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
  return text;
}

// Opens the file and proves it readable: a file that is not a database, or a damaged one,
// fails here rather than at the first write. Null (and the reason) on failure; `damaged` tells
// a file that cannot be read from one that is only busy or too new, which must be left alone.
sqlite3* OpenChecked(const std::filesystem::path& file, std::string* error, bool* damaged) {
  *damaged = false;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  auto fail = [&](const std::string& why) -> sqlite3* {
    *error = why;
    sqlite3_close(db);
    return nullptr;
  };
  // A failed open may still hand back a handle that carries the message; fail closes it either
  // way, and sqlite3_close accepts null.
  if (rc != SQLITE_OK) return fail(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  // Waits up to two seconds for another connection's lock before a statement reports busy.
  sqlite3_busy_timeout(db, 2000);
  sqlite3_stmt* check = nullptr;
  auto unreadable = [](int code) {
    // Extended result codes keep the primary code in the low byte.
    code &= 0xff;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
  };
  rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
  if (rc != SQLITE_OK) {
    *damaged = unreadable(rc);
    return fail(sqlite3_errmsg(db));
  }
  rc = sqlite3_step(check);
  // quick_check answers a single row "ok" when the file is healthy, otherwise rows that describe
  // the problems; only the first row is read.
  const unsigned char* verdict = rc == SQLITE_ROW ? sqlite3_column_text(check, 0) : nullptr;
  const bool healthy = verdict && std::strcmp(reinterpret_cast<const char*>(verdict), "ok") == 0;
  const std::string why = verdict ? reinterpret_cast<const char*>(verdict) : sqlite3_errmsg(db);
  sqlite3_finalize(check);
  if (!healthy) {
    *damaged = verdict != nullptr || unreadable(rc);
    return fail(why);
  }
  char* message = nullptr;
  if (sqlite3_exec(db, kSchema, nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string text = message ? message : "schema";
    sqlite3_free(message);
    return fail(text);
  }
  // A store written by a newer client is not ours to read or rewrite.
  sqlite3_stmt* version = nullptr;
  int found = 0;
  if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &version, nullptr) == SQLITE_OK &&
      sqlite3_step(version) == SQLITE_ROW) {
    found = sqlite3_column_int(version, 0);
  }
  sqlite3_finalize(version);
  if (found > kSchemaVersion) return fail("written by a newer client");
  // A freshly created file reads 0 here and is stamped with the current version.
  if (found < kSchemaVersion) {
    sqlite3_exec(db, ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str(),
                 nullptr, nullptr, nullptr);
  }
  return db;
}

// Owns one prepared statement; a failed prepare leaves it null, which operator bool reports and
// which sqlite3_finalize accepts.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  explicit operator bool() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() { return stmt_; }
  void Text(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the string may be gone before the statement
    // steps.
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

std::filesystem::path DefaultDataFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // XDG_DATA_HOME counts only when it is an absolute path; otherwise HOME is tried.
  if (xdg && *xdg == '/') return std::filesystem::path(xdg) / "smsclient";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "smsclient";
  // When neither is set, Open receives this empty path and reports "no data folder".
  return {};
}

NumberStore::Opened NumberStore::Open(const std::filesystem::path& folder) {
  Opened opened;
  if (folder.empty()) {
    opened.error = "no data folder";
    return opened;
  }
  if (!MakeOwnerOnlyFolder(folder, &opened.error)) return opened;
  const std::filesystem::path file = folder / kFileName;
  if (!MakeOwnerOnlyFile(file, &opened.error)) return opened;
  std::string why;
  bool damaged = false;
  sqlite3* db = OpenChecked(file, &why, &damaged);
  // A file that is busy, too new or fails to open for any other reason is reported and left
  // untouched; only a damaged one is replaced below.
  if (!db && !damaged) {
    opened.error = file.string() + ": " + why;
    return opened;
  }
  if (!db) {
    // Keep the unreadable file for whoever wants to look at it, and start afresh.
    std::filesystem::path aside = file;
    aside += ".corrupt-" + StampNow();
    std::error_code ec;
    // When the rename fails, the damaged file stays in place and no store is made.
    std::filesystem::rename(file, aside, ec);
    if (ec) {
      opened.error = file.string() + ": " + why + "; " + ec.message();
      return opened;
    }
    // These files belong to the old database and would otherwise be taken up by the fresh file of
    // the same name; removal errors are not acted on.
    for (const char* extra : {"-journal", "-wal", "-shm"}) {
      std::filesystem::path stale = file;
      stale += extra;
      std::filesystem::remove(stale, ec);
    }
    // Set before the reopen, so the caller learns of the set-aside file even when the fresh file
    // then fails.
    opened.setAside = aside;
    if (!MakeOwnerOnlyFile(file, &opened.error)) return opened;
    db = OpenChecked(file, &why, &damaged);
    if (!db) {
      opened.error = file.string() + ": " + why;
      return opened;
    }
  }
  opened.store.reset(new NumberStore(db, file));
  return opened;
}

NumberStore::NumberStore(sqlite3* db, std::filesystem::path file)
    : db_(db), file_(std::move(file)) {}

NumberStore::~NumberStore() { sqlite3_close(db_); }

bool NumberStore::Exec(const char* sql) {
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::vector<KeptRow> NumberStore::Load(const std::string& user) {
  std::lock_guard hold(lock_);
  std::vector<KeptRow> rows;
  Statement select(db_,
                   "SELECT list, taken, project, port, phone, operator, region, result, status,"
                   " checks, phone_id, sms, receivers FROM kept_rows WHERE user = ?"
                   " ORDER BY list, position");
  if (!select) return rows;
  select.Text(1, user);
  while (sqlite3_step(select.get()) == SQLITE_ROW) {
    KeptRow row;
    // Stored as 1 for send and 0 for receive; any other value reads as the receive list.
    row.list = sqlite3_column_int(select.get(), 0) == 1 ? NumberList::Send : NumberList::Receive;
    row.cells.resize(kPhoneEntryColumns);
    for (int col = 0; col < kPhoneEntryColumns; ++col) {
      const unsigned char* text = sqlite3_column_text(select.get(), col + 1);
      if (text) row.cells[static_cast<std::size_t>(col)] = reinterpret_cast<const char*>(text);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

bool NumberStore::Replace(const std::string& user, const std::vector<KeptRow>& rows) {
  std::lock_guard hold(lock_);
  // IMMEDIATE takes the write lock at once, so no other writer can get between the delete and the
  // inserts; if the transaction cannot begin, nothing changes.
  if (!Exec("BEGIN IMMEDIATE")) return false;
  bool ok = true;
  {
    Statement erase(db_, "DELETE FROM kept_rows WHERE user = ?");
    ok = static_cast<bool>(erase);
    if (ok) {
      erase.Text(1, user);
      ok = sqlite3_step(erase.get()) == SQLITE_DONE;
    }
    Statement insert(db_,
                     "INSERT INTO kept_rows(user, list, position, taken, project, port, phone,"
                     " operator, region, result, status, checks, phone_id, sms, receivers)"
                     " VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    ok = ok && static_cast<bool>(insert);
    int position = 0;
    for (const KeptRow& row : rows) {
      if (!ok) break;
      sqlite3_reset(insert.get());
      insert.Text(1, user);
      sqlite3_bind_int(insert.get(), 2, row.list == NumberList::Send ? 1 : 0);
      // Positions count 0, 1, 2… across both lists in the given order, so Load's ORDER BY list,
      // position gives each list back in that order.
      sqlite3_bind_int(insert.get(), 3, position++);
      for (int col = 0; col < kPhoneEntryColumns; ++col) {
        const std::size_t c = static_cast<std::size_t>(col);
        // A row shorter than twelve cells is padded with empty text, and cells beyond twelve are
        // not stored.
        insert.Text(col + 4, c < row.cells.size() ? row.cells[c] : std::string());
      }
      ok = sqlite3_step(insert.get()) == SQLITE_DONE;
    }
  }
  if (!ok) {
    // The rollback restores the user's earlier rows when any delete or insert step failed.
    Exec("ROLLBACK");
    return false;
  }
  return Exec("COMMIT");
}

}  // namespace sms::receive
