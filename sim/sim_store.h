#pragma once
// The simulator's SQLite store: a thin wrapper (one connection, statements cached by their SQL)
// plus the schema and the seeded demo data.

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform_sim {

// A cached statement in use. It is reset when it goes out of scope and whenever a step fails, so
// no statement stays active after the code that ran it is done: an active statement would keep
// its transaction from ever committing.
class Statement {
 public:
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~Statement() {
    if (stmt_ != nullptr) sqlite3_reset(stmt_);
  }
  Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement& operator=(Statement&&) = delete;
  Statement& Bind(int index, std::int64_t value);
  Statement& Bind(int index, int value) { return Bind(index, static_cast<std::int64_t>(value)); }
  Statement& Bind(int index, std::string_view value);
  Statement& Bind(int index, const char* value) { return Bind(index, std::string_view(value)); }
  Statement& Bind(int index, const std::string& value) { return Bind(index, std::string_view(value)); }
  Statement& BindNull(int index);
  // Steps once: true while a row is available. Throws StoreError on failure.
  bool Step();
  // Runs a statement that returns no rows.
  void Run();
  std::int64_t Int(int column) const;
  std::string Text(int column) const;
  bool IsNull(int column) const;

 private:
  sqlite3_stmt* stmt_;
};

struct StoreError {
  std::string message;
  bool busy = false;  // another connection holds the lock the operation needed
};

class Store {
 public:
  Store() = default;
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Opens the file (or ":memory:"), creates the schema and seeds it when it is new. A file store
  // is made owner-only and is served by one simulator at a time: a store another simulator has
  // open is refused. busy_timeout_ms is how long an operation waits for a lock that another
  // process holds before it is refused.
  bool Open(const std::string& path, std::int64_t now_ms, int busy_timeout_ms, std::string* error);
  void Close();
  // Resets every statement and ends a transaction left open, so the next operation starts clean
  // whatever an earlier failure left behind.
  void Recover();

  // A reset, cached statement for this SQL. Valid until the next Prepare of the same SQL.
  Statement Prepare(std::string_view sql);
  void Exec(std::string_view sql);
  std::int64_t LastInsertId() const;
  int Changes() const;

 private:
  void CreateSchema();
  void Seed(std::int64_t now_ms);
  void HashPlainPasswords();

  sqlite3* db_ = nullptr;
  int lock_fd_ = -1;  // held open with an exclusive lock while a file store is served
  std::map<std::string, sqlite3_stmt*, std::less<>> cache_;
};

// Runs a transaction on the store: rolled back unless Commit() was called, so a failure half
// way leaves nothing half-written. It takes the write lock at its start (IMMEDIATE): a deferred
// transaction that reads first and writes later fails at once, without waiting, when another
// process writes in between.
class Transaction {
 public:
  explicit Transaction(Store& store) : store_(store) { store_.Prepare("BEGIN IMMEDIATE").Run(); }
  ~Transaction() {
    if (!done_) {
      try {
        store_.Prepare("ROLLBACK").Run();
      } catch (const StoreError&) {
      }
    }
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit() {
    store_.Prepare("COMMIT").Run();
    done_ = true;
  }

 private:
  Store& store_;
  bool done_ = false;
};

}  // namespace platform_sim
