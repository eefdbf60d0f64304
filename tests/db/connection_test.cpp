// Both backends: opening and pooling, statements with bound values, recordsets; SQLite's
// files and PostgreSQL's lost connections; the statements' translation into its dialect.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "core/convert.h"
#include "db/pool.h"
#include "db/postgres_dialect.h"
#include "ravochat/database.h"
#include "ravochat/error.h"
#include "support/error_text.h"
#include "support/temp_database.h"

namespace ravochat::db {
namespace {

using testing::Backend;
using testing::ErrorText;
using testing::TempDatabase;

std::unique_ptr<Connection> OpenTemp(const TempDatabase& temp) {
  return Connection::Open(temp.connstr(), SystemClock::Instance());
}

// A test on an empty temporary database of each backend.
class Connections : public ::testing::TestWithParam<Backend> {
 protected:
  bool Postgres() const { return temp.backend() == Backend::kPostgres; }

  TempDatabase temp{false, testing::ReachableBackend(GetParam())};
};

TEST(Connection, AMissingFileOrAnUnreachableServerFailsNamingItAndNoEmptyDatabaseIsMade) {
  std::string path = (std::filesystem::temp_directory_path() / "ravochat-no-such.db").string();
  std::filesystem::remove(path);
  EXPECT_EQ(ErrorText<DatabaseError>([&] { Connection::Open(path, SystemClock::Instance()); }),
            "cannot open database \"" + path + "\": unable to open database file");
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(ErrorText<DatabaseError>([] { Connection::Open("sqlite:", SystemClock::Instance()); }),
            "connection string \"sqlite:\" names no file");
  EXPECT_EQ(ErrorText<DatabaseError>([] {
              Connection::Open("postgresql://u:secret@127.0.0.1:1/chat", SystemClock::Instance());
            }),
            "cannot connect to PostgreSQL at 127.0.0.1:1: Connection refused");
}

TEST(Connection, APlainPathAndTheSqlitePrefixOpenTheSameFileInWalMode) {
  TempDatabase temp;
  temp.Exec("INSERT INTO sysparam (alias, body) VALUES ('maxtalk', '100')");
  std::string path = temp.connstr().substr(std::string("sqlite:").size());
  auto conn = Connection::Open(path, SystemClock::Instance());
  EXPECT_EQ(conn->Execute("SELECT body FROM sysparam").Field("body"), Value("100"));
  EXPECT_EQ(temp.Scalar("PRAGMA journal_mode"), "wal");
}

TEST_P(Connections, AClosedConnectionHandsItsHandleOnAndOpenOnesHaveTheirOwn) {
  // A temporary table lives in one handle only, so seeing it proves the handle was reused.
  OpenTemp(temp)->Execute("CREATE TEMP TABLE marker (x integer)");
  auto first = OpenTemp(temp);
  EXPECT_NO_THROW(first->Execute("SELECT x FROM marker"));
  EXPECT_THROW(OpenTemp(temp)->Execute("SELECT x FROM marker"), DatabaseError);
}

TEST_P(Connections, AFailingStatementNamesTheStatementAndTheReason) {
  auto conn = OpenTemp(temp);
  auto error_of = [&](std::string_view sql, std::vector<Value> params = {}) {
    return ErrorText<DatabaseError>([&] { conn->Execute(sql, params); });
  };
  // User names are unique without regard to letter case.
  conn->Execute("INSERT INTO \"user\" (username) VALUES ('abc')");
  const struct {
    std::string_view sql;
    std::vector<Value> params;
    std::string sqlite, postgres;  // the reason each gives
  } kCases[] = {
      {"SELECT * FROM nosuch", {}, "no such table: nosuch", "relation \"nosuch\" does not exist"},
      {"INSERT INTO \"user\" (username) VALUES (?)",
       {"ABC"},
       "UNIQUE constraint failed: user.username",
       "duplicate key value violates unique constraint \"user_username\""},
      {"SELECT * FROM room WHERE ID=?", {}, "it takes 1 values, 0 were given", ""},
      {"SELECT 1; DELETE FROM room",
       {},
       "the text holds more than one statement",
       "cannot insert multiple commands into a prepared statement"},
      {"SELECT ? AS v", {Value::Array(2)}, "value 1 is an array and cannot be bound", ""},
  };
  for (const auto& c : kCases) {
    const std::string reason = Postgres() && !c.postgres.empty() ? c.postgres : c.sqlite;
    EXPECT_EQ(error_of(c.sql, c.params),
              "statement \"" + std::string(c.sql) + "\" failed: " + reason);
  }
  // The cached statement was reset after the failed binding.
  EXPECT_EQ(conn->Execute("SELECT ? AS v", {7}).Field("v"), Value(7));
}

TEST_P(Connections, ValuesOfEveryKindAreBoundAndReadBackAndAQuoteChangesNoStatement) {
  auto conn = OpenTemp(temp);
  const std::string name = "a'b' OR '1'='1";
  conn->Execute("INSERT INTO \"user\" (username, passwd) VALUES ('plain', 'x'), (?, ?)",
                {name, "it's"});
  Recordset rs = conn->Execute("SELECT passwd FROM \"user\" WHERE username=?", {name});
  EXPECT_EQ(rs.Field("passwd"), Value("it's"));
  rs.MoveNext();
  EXPECT_TRUE(rs.Eof());
  rs = conn->Execute("SELECT ? AS i, ? AS d, ? AS b", {42, 2.5, true});
  EXPECT_EQ(rs.Field("i"), Value(42));
  EXPECT_EQ(rs.Field("d"), Value(2.5));
  EXPECT_EQ(rs.Field("b"), Value(1));
  // Texts and dates take the type of the column they go into.
  Date date = convert::FromCivil({2026, 12, 6, 8, 9, 7});
  const std::string insert = "INSERT INTO record (stype, occ_time, occ_env) VALUES (?, ?, ?)";
  conn->Execute(insert, {1, date, "文字"});
  conn->Execute(insert, {2, Value(), Value::Null()});
  rs = conn->Execute("SELECT occ_time, occ_env FROM record ORDER BY stype");
  EXPECT_EQ(rs.Field("occ_time"), Value("2026-12-06 08:09:07"));
  EXPECT_EQ(rs.Field("occ_env"), Value("文字"));
  rs.MoveNext();
  EXPECT_TRUE(rs.Field("occ_time").IsNull());
  EXPECT_TRUE(rs.Field("occ_env").IsNull());
}

TEST_P(Connections, ManyDifferentStatementsOnOneHandleAllRun) {
  auto conn = OpenTemp(temp);
  for (int i = 0; i < 600; ++i) {
    ASSERT_EQ(conn->Execute("SELECT " + std::to_string(i) + " AS v").Field("v"), Value(i));
  }
  EXPECT_EQ(conn->Execute("SELECT 0 AS v").Field("v"), Value(0));
}

TEST_P(Connections, ConcurrentWritersEachOnTheirOwnConnectionLoseNoRow) {
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([this, t] {
      for (int i = 0; i < 50; ++i) {
        OpenTemp(temp)->Execute(
            "INSERT INTO record (stype, occ_time, occ_env) VALUES (?, now(), ?)",
            {t, std::to_string(i)});
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  EXPECT_EQ(temp.Scalar("SELECT count(*) FROM record"), "200");
}

// Every recordset here outlives the connection that made it.
TEST_P(Connections, RowsAreReadFrontToBackByAnyCaseOfTheirNamesAndNotBeyond) {
  temp.Exec("INSERT INTO scrollad (ID, ad_title, ad_link) VALUES (1, 'a', 'x'), (2, 'b', NULL)");
  Recordset rs = OpenTemp(temp)->Execute("SELECT * FROM scrollad ORDER BY ID DESC");
  EXPECT_FALSE(rs.Bof());
  EXPECT_EQ(rs.Field("AD_TITLE"), Value("b"));
  EXPECT_TRUE(rs.Field("ad_link").IsNull());
  rs.MoveNext();
  EXPECT_EQ(rs.Field("id"), Value(1));
  EXPECT_EQ(rs.FieldAt(1), Value("a"));
  rs.MoveNext();
  EXPECT_TRUE(rs.Eof());
  EXPECT_FALSE(rs.Bof());
  rs = OpenTemp(temp)->Execute("SELECT * FROM room");
  EXPECT_TRUE(rs.Eof() && rs.Bof());
  rs = OpenTemp(temp)->Execute("SELECT 1 AS one");
  EXPECT_EQ(ErrorText<DatabaseError>([&] { rs.Field("two"); }), "the result has no field \"two\"");
  EXPECT_EQ(ErrorText<DatabaseError>([&] { rs.FieldAt(1); }), "the result has no field 1");
  rs.MoveNext();
  EXPECT_EQ(ErrorText<DatabaseError>([&] { rs.Field("one"); }),
            "field \"one\" read with no current record");
  EXPECT_EQ(ErrorText<DatabaseError>([&] { rs.MoveNext(); }), "move past the last record");
  rs = OpenTemp(temp)->Execute("SELECT 1 AS one");
  rs.Close();
  EXPECT_TRUE(rs.Eof());
}

INSTANTIATE_TEST_SUITE_P(Db, Connections, testing::kBothBackends, testing::BackendName);

// Which database a connection string names, and how it is shown without its password.
TEST(Connection, ConnectionStringsNameTheirDatabaseAndHideTheirPassword) {
  const struct {
    std::string connstr;
    bool postgres;
    std::string shown;
  } kCases[] = {
      {"postgresql://chat:s3:t@db/chat", true, "postgresql://chat:***@db/chat"},
      {"postgres://chat@db/chat?password=x&a=b", true, "postgres://chat@db/chat?password=***&a=b"},
      {"host=db password=s3cret dbname=c", true, "host=db password=*** dbname=c"},
      {"dbname=c password='a b'", true, "dbname=c password=***"},
      {"data/password=x.db", false, "data/password=x.db"},
      {"sqlite:host=h", false, "sqlite:host=h"},
      {"hostname.db", false, "hostname.db"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(NamesPostgres(c.connstr), c.postgres) << c.connstr;
    EXPECT_EQ(Redacted(c.connstr), c.shown);
  }
}

// A server that ends a connection (a restart, an administrator) fails the statement that
// needed it; the pool replaces that connection and the idle ones the server ended too.
TEST(Connection, ALostPostgresConnectionFailsItsStatementAndIsReplaced) {
  if (testing::ReachableBackend(Backend::kPostgres) != Backend::kPostgres) return;
  TempDatabase temp(false, Backend::kPostgres);
  auto pid_of = [](Connection& conn) { return conn.Execute("SELECT pg_backend_pid()").FieldAt(0); };
  auto terminate = [&](const Value& pid) {
    OpenTemp(temp)->Execute("SELECT pg_terminate_backend(CAST(? AS integer), 5000)", {pid});
  };
  auto idle = OpenTemp(temp);
  const Value idle_pid = pid_of(*idle);
  idle.reset();
  auto busy = OpenTemp(temp);  // takes the idle one
  terminate(pid_of(*busy));
  EXPECT_THAT(ErrorText<DatabaseError>([&] { busy->Execute("SELECT 1"); }),
              ::testing::HasSubstr("statement \"SELECT 1\" failed: "));
  busy.reset();
  auto next = OpenTemp(temp);
  EXPECT_NE(pid_of(*next), idle_pid);
  EXPECT_EQ(next->Execute("SELECT count(*) AS n FROM room").Field("n"), Value(0));
}

TEST(PostgresDialect, TranslatesOutsideQuotedTextsAndNamesOnly) {
  const struct {
    std::string_view sql, text;
    std::size_t values, nows;
  } kCases[] = {
      {"UPDATE user SET out_time=? WHERE username=?",
       "UPDATE \"user\" SET out_time=$1 WHERE username=$2", 2, 0},
      {"SELECT * FROM \"user\" WHERE username=? COLLATE NOCASE and x=?",
       "SELECT * FROM \"user\" WHERE username=$1  and x=$2", 2, 0},
      {"DELETE FROM record WHERE datediff('d',occ_time,NOW ( ))>? AND now()<>?",
       "DELETE FROM record WHERE datediff('d',occ_time,$3)>$1 AND $4<>$2", 2, 2},
      {"SELECT 'user?' AS \"now()\", users, username, nowhere FROM x WHERE a='it''s ?'",
       "SELECT 'user?' AS \"now()\", users, username, nowhere FROM x WHERE a='it''s ?'", 0, 0},
      {"SELECT * FROM ip_lock WHERE ? like '%'||ip||'%'",
       "SELECT * FROM ip_lock WHERE $1 like '%'||ip||'%'", 1, 0},
  };
  for (const auto& c : kCases) {
    const PostgresStatement statement = ToPostgres(c.sql);
    EXPECT_EQ(statement.text, c.text);
    EXPECT_EQ(statement.values, c.values) << c.sql;
    EXPECT_EQ(statement.nows, c.nows) << c.sql;
  }
}

}  // namespace
}  // namespace ravochat::db
