/*
 * Keeps the simulator's data in one SQLite database. Open first takes an exclusive flock on the
 * file so a second simulator is refused, then opens the connection. In one transaction it creates
 * the tables from kSchema, seeds them from the fixed tables on a first open, and hashes stored
 * passwords that are not yet hashes. Prepare caches compiled statements by SQL text and returns
 * Statement wrappers whose Step turns SQLite failures into StoreError, flagged busy on lock
 * contention. After such an error Recover resets the statements and rolls back an open
 * transaction; Close finalizes, closes the connection and then drops the file lock.
 */
#include "sim_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "password_hash.h"
#include "sim_data.h"

namespace platform_sim {
namespace {

// Written into meta when a store is first seeded; a store that already has the schema row is not
// seeded again.
constexpr int kSchemaVersion = 1;

// Each statement uses IF NOT EXISTS, so running the whole text on an existing store changes
// nothing; seeded prices and balances are cents and seeded creation times are milliseconds.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS users (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE COLLATE NOCASE,
  password TEXT NOT NULL,
  tel TEXT NOT NULL DEFAULT '', chname TEXT NOT NULL DEFAULT '', alipay TEXT NOT NULL DEFAULT '',
  qq TEXT NOT NULL DEFAULT '', email TEXT NOT NULL DEFAULT '',
  question TEXT NOT NULL, answer TEXT NOT NULL,
  balance INTEGER NOT NULL DEFAULT 0,
  level TEXT NOT NULL DEFAULT 'VIP0', points INTEGER NOT NULL DEFAULT 0,
  token TEXT NOT NULL DEFAULT '', token_expires INTEGER NOT NULL DEFAULT 0,
  api_name TEXT NOT NULL, created INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS users_token ON users(token);
CREATE TABLE IF NOT EXISTS projects (
  id INTEGER PRIMARY KEY, name TEXT NOT NULL, type TEXT NOT NULL, price INTEGER NOT NULL,
  receivers TEXT NOT NULL, key TEXT NOT NULL, key1 TEXT NOT NULL, code_length INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS favourites (
  user_id INTEGER NOT NULL, item_id INTEGER NOT NULL, PRIMARY KEY (user_id, item_id));
CREATE TABLE IF NOT EXISTS docking_codes (
  code TEXT PRIMARY KEY, item_id INTEGER NOT NULL, price INTEGER NOT NULL,
  create_type TEXT NOT NULL, deleted INTEGER NOT NULL, suppliers INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS user_docking (
  user_id INTEGER NOT NULL, code TEXT NOT NULL, enabled INTEGER NOT NULL, joined INTEGER NOT NULL,
  PRIMARY KEY (user_id, code));
CREATE TABLE IF NOT EXISTS rentals (
  id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL, item_id INTEGER NOT NULL,
  phone TEXT NOT NULL, operator TEXT NOT NULL, province TEXT NOT NULL, city TEXT NOT NULL,
  port TEXT NOT NULL, docking_code TEXT NOT NULL, price INTEGER NOT NULL,
  get_time INTEGER NOT NULL, arrive_at INTEGER NOT NULL, ret_time INTEGER NOT NULL DEFAULT 0,
  code TEXT NOT NULL DEFAULT '', sms TEXT NOT NULL DEFAULT '',
  state INTEGER NOT NULL DEFAULT 0, remark TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS rentals_user ON rentals(user_id, get_time);
CREATE INDEX IF NOT EXISTS rentals_phone ON rentals(phone, state);
CREATE TABLE IF NOT EXISTS sends (
  id INTEGER PRIMARY KEY, rental_id INTEGER NOT NULL, receiver TEXT NOT NULL,
  content TEXT NOT NULL, sent_at INTEGER NOT NULL, arrive_at INTEGER NOT NULL,
  delivered INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS sends_rental ON sends(rental_id);
CREATE TABLE IF NOT EXISTS blacklist (
  id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL, item_id INTEGER NOT NULL,
  phone TEXT NOT NULL, remark TEXT NOT NULL, time INTEGER NOT NULL,
  UNIQUE (user_id, item_id, phone));
CREATE TABLE IF NOT EXISTS funds (
  id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL, time INTEGER NOT NULL,
  item_id TEXT NOT NULL, item_name TEXT NOT NULL, phone TEXT NOT NULL,
  amount INTEGER NOT NULL, type INTEGER NOT NULL, remark TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS funds_user ON funds(user_id, time);
CREATE TABLE IF NOT EXISTS trade_numbers (
  trade_no TEXT PRIMARY KEY, amount INTEGER NOT NULL, used_by INTEGER);
CREATE TABLE IF NOT EXISTS recharges (
  id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL, time INTEGER NOT NULL,
  trade_no TEXT NOT NULL, amount INTEGER NOT NULL, type TEXT NOT NULL, remark TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS remarks (
  user_id INTEGER NOT NULL, day TEXT NOT NULL, count INTEGER NOT NULL, PRIMARY KEY (user_id, day));
CREATE TABLE IF NOT EXISTS applications (
  id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL, time INTEGER NOT NULL, type TEXT NOT NULL,
  name TEXT NOT NULL, receiver TEXT NOT NULL, key TEXT NOT NULL, key1 TEXT NOT NULL,
  sms_content TEXT NOT NULL);
)sql";

std::string Message(sqlite3* db) { return db != nullptr ? sqlite3_errmsg(db) : "no database"; }

// Masks extended result codes down to the primary code, so for example SQLITE_BUSY_SNAPSHOT still
// counts as busy.
bool IsBusy(int rc) { return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED; }

}  // namespace

Statement& Statement::Bind(int index, std::int64_t value) {
  sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

Statement& Statement::Bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the viewed text may end before the step; the
  // size is passed explicitly, so no NUL terminator is needed.
  sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::BindNull(int index) {
  sqlite3_bind_null(stmt_, index);
  return *this;
}

// True per row, false when done. Any other result is thrown as StoreError after a reset, which
// leaves the cached statement reusable; the message is taken before the reset.
bool Statement::Step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  StoreError error{Message(sqlite3_db_handle(stmt_)), IsBusy(rc)};
  sqlite3_reset(stmt_);
  throw error;
}

void Statement::Run() {
  while (Step()) {
  }
}

std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

// A NULL column reads as empty text. The length is read after the text, so it matches it and
// embedded NUL bytes are kept.
std::string Statement::Text(int column) const {
  const unsigned char* p = sqlite3_column_text(stmt_, column);
  if (p == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

bool Statement::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

Store::~Store() { Close(); }

// Statements are finalized before sqlite3_close, which will not close a connection that still has
// unfinalized statements. A second call finds nothing left to close.
void Store::Close() {
  for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
  cache_.clear();
  if (db_ != nullptr) {
    sqlite3_close(db_);
    db_ = nullptr;
  }
  // Closed only after SQLite's own descriptors: closing any descriptor of the file drops the
  // process's POSIX locks on it, which SQLite relies on.
  if (lock_fd_ >= 0) {
    ::close(lock_fd_);
    lock_fd_ = -1;
  }
}

// Called after a failed operation: no cached statement is left mid-step, and an open transaction
// (autocommit off) is rolled back, undoing the operation's changes.
void Store::Recover() {
  if (db_ == nullptr) return;
  for (auto& [sql, stmt] : cache_) sqlite3_reset(stmt);
  if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool Store::Open(const std::string& path, std::int64_t now_ms, int busy_timeout_ms, std::string* error) {
  Close();
  // In-memory and empty-path databases have no file to lock or restrict.
  if (path != ":memory:" && !path.empty()) {
    // Created owner-only: the store holds every account's data. SQLite gives its -wal and -shm
    // files the store's own mode.
    lock_fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock_fd_ < 0) {
      if (error != nullptr) *error = "cannot open store " + path + ": " + std::strerror(errno);
      return false;
    }
    // Two simulators on one store would each keep their own session and rental caches and hand
    // out the same resources twice: the second one is refused.
    if (flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
      if (error != nullptr) {
        *error = "store " + path + " is in use by another platform-sim; stop it or give this one another --db";
      }
      Close();
      return false;
    }
    // Also narrows a store file that already existed with wider permissions, and any leftover -wal
    // or -shm file; chmod on a missing one just fails.
    fchmod(lock_fd_, 0600);
    for (const char* suffix : {"-wal", "-shm"}) chmod((path + suffix).c_str(), 0600);
  }
  // NOMUTEX drops SQLite's own per-connection locking; the connection is used under
  // PlatformSim::Impl::store_mutex.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    if (error != nullptr) *error = "cannot open store " + path + ": " + Message(db_);
    Close();
    return false;
  }
  try {
    sqlite3_busy_timeout(db_, busy_timeout_ms);
    if (path != ":memory:") {
      Exec("PRAGMA journal_mode=WAL");
      Exec("PRAGMA synchronous=NORMAL");
    }
    Exec("PRAGMA foreign_keys=ON");
    // Schema creation, first seeding and password hashing share one transaction that is committed
    // only after all three succeed. A throw skips Commit, and the store is closed.
    Transaction tx(*this);
    CreateSchema();
    auto version = Prepare("SELECT value FROM meta WHERE key='schema'");
    // No schema row means the store was never seeded. The row is written in the same transaction
    // as the seed, so an uncommitted seed is tried again on the next open.
    bool fresh = !version.Step();
    if (fresh) {
      Seed(now_ms);
      Prepare("INSERT INTO meta(key, value) VALUES('schema', ?)").Bind(1, std::to_string(kSchemaVersion)).Run();
    }
    HashPlainPasswords();
    tx.Commit();
  } catch (const StoreError& e) {
    if (error != nullptr) *error = "cannot prepare store " + path + ": " + e.message;
    Close();
    return false;
  }
  return true;
}

// Rows are collected and the query's scope closed before any UPDATE, so no update runs while the
// SELECT is still stepping over users. Values IsPasswordHash accepts are left alone, so repeated
// opens only touch plain passwords.
void Store::HashPlainPasswords() {
  // Stores written before passwords were hashed keep them in plain text until opened here.
  std::vector<std::pair<std::int64_t, std::string>> plain;
  {
    auto q = Prepare("SELECT id, password FROM users");
    while (q.Step()) {
      std::string stored = q.Text(1);
      if (!IsPasswordHash(stored)) plain.emplace_back(q.Int(0), std::move(stored));
    }
  }
  for (const auto& [id, password] : plain) {
    Prepare("UPDATE users SET password = ? WHERE id = ?").Bind(1, HashPassword(password)).Bind(2, id).Run();
  }
}

// Each distinct SQL text is compiled once. Every Statement for that text wraps the same cached
// handle, so a second Prepare of it resets the handle and clears the bindings the first one was
// using. A compile failure throws with the SQL appended.
Statement Store::Prepare(std::string_view sql) {
  auto it = cache_.find(sql);
  if (it == cache_.end()) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
      throw StoreError{Message(db_) + " in: " + std::string(sql)};
    }
    it = cache_.emplace(std::string(sql), stmt).first;
  }
  sqlite3_reset(it->second);
  sqlite3_clear_bindings(it->second);
  return Statement(it->second);
}

void Store::Exec(std::string_view sql) {
  char* err = nullptr;
  // Copied because sqlite3_exec needs a NUL-terminated string; it runs every statement in the
  // text, which is how the multi-statement schema is applied.
  std::string text(sql);
  int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    std::string message = err != nullptr ? err : Message(db_);
    sqlite3_free(err);
    throw StoreError{message, IsBusy(rc)};
  }
}

std::int64_t Store::LastInsertId() const { return sqlite3_last_insert_rowid(db_); }
int Store::Changes() const { return sqlite3_changes(db_); }

void Store::CreateSchema() { Exec(kSchema); }

// Runs only on a fresh store, inside Open's transaction.
void Store::Seed(std::int64_t now_ms) {
  for (const auto& p : kProjects) {
    Prepare("INSERT INTO projects(id, name, type, price, receivers, key, key1, code_length) "
            "VALUES(?,?,?,?,?,?,?,?)")
        .Bind(1, p.id).Bind(2, p.name).Bind(3, p.type).Bind(4, p.price_cents)
        .Bind(5, p.receivers).Bind(6, p.key).Bind(7, p.key1).Bind(8, p.code_length)
        .Run();
  }
  for (const auto& d : kDockingCodes) {
    Prepare("INSERT INTO docking_codes(code, item_id, price, create_type, deleted, suppliers) "
            "VALUES(?,?,?,?,?,?)")
        .Bind(1, d.code).Bind(2, d.item_id).Bind(3, d.price_cents).Bind(4, d.create_type)
        .Bind(5, d.deleted ? 1 : 0).Bind(6, d.suppliers)
        .Run();
  }
  for (const auto& t : kTradeNumbers) {
    Prepare("INSERT INTO trade_numbers(trade_no, amount) VALUES(?,?)").Bind(1, t.trade_no).Bind(2, t.amount_cents).Run();
  }
  Prepare("INSERT INTO users(name, password, tel, chname, alipay, qq, email, question, answer, "
          "balance, level, points, api_name, created) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
      .Bind(1, "demo").Bind(2, HashPassword("demo123")).Bind(3, "13800138000").Bind(4, "演示用户")
      .Bind(5, "demo@example.com").Bind(6, "10001").Bind(7, "10001@qq.com")
      .Bind(8, "您的父亲姓名是？").Bind(9, "张三").Bind(10, kDemoBalanceCents)
      .Bind(11, "VIP1").Bind(12, 0).Bind(13, "api_demo_5f3a9c").Bind(14, now_ms)
      .Run();
  // Read directly after the demo user's insert, before the favourite and docking inserts that need
  // this id.
  std::int64_t demo = LastInsertId();
  for (int item : kDemoFavourites) {
    Prepare("INSERT INTO favourites(user_id, item_id) VALUES(?,?)").Bind(1, demo).Bind(2, item).Run();
  }
  // The first demo docking code is joined enabled and the second paused (enabled 0).
  for (size_t i = 0; i < kDemoDocking.size(); ++i) {
    Prepare("INSERT INTO user_docking(user_id, code, enabled, joined) VALUES(?,?,?,?)")
        .Bind(1, demo).Bind(2, kDemoDocking[i]).Bind(3, i == 0 ? 1 : 0).Bind(4, now_ms)
        .Run();
  }
}

}  // namespace platform_sim
