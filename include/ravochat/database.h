// Database access: a connection that runs statements and a forward-only recordset.
// Values from visitors are always bound as parameters ("?" in the statement text).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ravochat/clock.h"
#include "ravochat/value.h"

namespace ravochat::db {

class Recordset {
 public:
  class Impl;
  explicit Recordset(std::unique_ptr<Impl> impl);
  Recordset(Recordset&&) noexcept;
  Recordset& operator=(Recordset&&) noexcept;
  ~Recordset();

  // True when no record is current: past the last one, or the result was empty.
  bool Eof() const;
  // True when the result holds no record at all.
  bool Bof() const;
  // The current record's column `name` (ASCII case ignored); a database null is a
  // null Value. Throws DatabaseError for an unknown column or when at the end.
  Value Field(std::string_view name) const;
  // The current record's column `index`, counted from 0 in the statement's order. Throws
  // DatabaseError when there is no such column or when at the end.
  Value FieldAt(std::size_t index) const;
  // Moves to the next record. Throws DatabaseError when already at the end.
  void MoveNext();
  // Releases the rows; Eof() is true afterwards.
  void Close();

 private:
  std::unique_ptr<Impl> impl_;
};

class Connection {
 public:
  class Impl;
  // Opens the database that `connstr` names: PostgreSQL for a "postgresql://" or
  // "postgres://" URI or a libpq keyword string beginning with "host=" or "dbname=";
  // SQLite for anything else (a file path, or "sqlite:" and a path). now() in statements
  // reads `clock` on both. Throws DatabaseError when it cannot be opened; for PostgreSQL one
  // line naming the server and the reason. Connections are pooled per connection string:
  // opening costs no file open or login, and a pooled connection that was lost is replaced.
  static std::unique_ptr<Connection> Open(const std::string& connstr, const Clock& clock);

  explicit Connection(std::unique_ptr<Impl> impl);
  ~Connection();

  // Runs `sql` with `params` bound to its "?" in order and returns its result, positioned
  // on the first record. Statements are written in one dialect (datediff() and now(), the
  // table name user unquoted, COLLATE NOCASE) and translated for PostgreSQL. Throws
  // DatabaseError naming the statement and the database's message when it fails, also when
  // the connection to the server was lost (the pool then opens a new one next time).
  Recordset Execute(std::string_view sql, const std::vector<Value>& params = {});

 private:
  std::unique_ptr<Impl> impl_;
};

// The statements `conn` runs between the construction and Commit, made one transaction:
// all of them take effect or, when the object is destroyed uncommitted (an exception),
// none. Plain BEGIN, COMMIT and ROLLBACK, which every backend understands.
class Transaction {
 public:
  // Throws DatabaseError when the transaction cannot begin.
  explicit Transaction(Connection& conn);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  // Throws DatabaseError when the commit fails; the statements are rolled back then.
  void Commit();

 private:
  Connection& conn_;
  bool open_ = true;
};

// Creates the database that `connstr` names with every table of the chat and the
// default rows that make a new chat work at once: a new SQLite file (with its folder), or
// the tables in an existing, empty PostgreSQL database. Throws DatabaseError, also when the
// database already holds the tables, which then stay as they were.
void CreateDatabase(const std::string& connstr);

// Adds to the existing database of `connstr` the tables that a database made by an earlier
// version lacks; changes nothing in one that has them. Throws DatabaseError.
void UpgradeDatabase(const std::string& connstr);

// Writes a consistent copy of the database that `connstr` names to the file `dest`,
// while other connections go on reading and writing it (SQLite's online backup). The copy
// appears under `dest` only when complete, replacing any file there; restoring is copying
// it back while the server is stopped. Throws DatabaseError naming the file that failed.
void BackupDatabase(const std::string& connstr, const std::string& dest);

// `connstr` as it may be shown or logged: a password in it ("postgresql://user:secret@...",
// "password=secret") replaced by "***".
std::string Redacted(const std::string& connstr);

// Creates the database as CreateDatabase does when it is missing: a SQLite file that does
// not exist, or a PostgreSQL database without the chat's tables. Returns true when it made
// it. Throws DatabaseError.
bool EnsureDatabase(const std::string& connstr);

}  // namespace ravochat::db
