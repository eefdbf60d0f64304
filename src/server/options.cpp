// Parsing of the command line: "--name value" or "--name=value", repeatable --chat.
#include "options.h"

#include <charconv>
#include <string_view>

namespace ravochat::server {
namespace {

unsigned ParseUnsigned(std::string_view option, std::string_view text, unsigned max) {
  unsigned n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n > max) {
    throw UsageError("--" + std::string(option) + ": not a number up to " + std::to_string(max) +
                     ": " + std::string(text));
  }
  return n;
}

// "host:port" or ":port" or "port".
void ParseListen(std::string_view text, Options& options) {
  const auto colon = text.rfind(':');
  std::string_view port = text;
  if (colon != std::string_view::npos) {
    if (colon > 0) options.host = std::string(text.substr(0, colon));
    port = text.substr(colon + 1);
  }
  options.port = static_cast<std::uint16_t>(ParseUnsigned("listen", port, 65535));
}

// A chat prefix becomes part of the URL and of every application key.
void CheckChatPrefix(std::string_view prefix) {
  for (char c : prefix) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-';
    if (!ok) throw UsageError("--chat: letters, digits, '_' and '-' only: " + std::string(prefix));
  }
  if (prefix == "admin") throw UsageError("--chat: the prefix admin is reserved");
}

void Apply(std::string_view name, const std::string& value, Options& options) {
  if (name == "listen") {
    ParseListen(value, options);
  } else if (name == "db") {
    options.db = value;
  } else if (name == "state") {
    if (!value.starts_with("redis://") && !value.starts_with("unix:")) {
      throw UsageError("--state: redis://HOST:PORT[/DB] or unix:/path/to/redis.sock expected: " +
                       value);
    }
    options.state = value;
  } else if (name == "site") {
    options.site = value;
  } else if (name == "threads") {
    options.threads = ParseUnsigned(name, value, 256);
    if (options.threads == 0) throw UsageError("--threads: at least 1");
  } else if (name == "per-address") {
    options.connections_per_address = ParseUnsigned(name, value, 1000000);
  } else if (name == "max-channels") {
    options.max_channels = ParseUnsigned(name, value, 10000000);
  } else if (name == "chat") {
    CheckChatPrefix(value);
    options.chats.push_back(value);
  } else if (name == "set") {
    const auto eq = value.find('=');
    if (eq == 0 || eq == std::string::npos)
      throw UsageError("--set: ALIAS=VALUE expected: " + value);
    options.settings.emplace_back(value.substr(0, eq), value.substr(eq + 1));
  } else if (name == "admin-token") {
    options.admin_token = value;
  } else if (name == "trust-proxy") {
    if (!options.trusted_proxies.Add(value))
      throw UsageError("--trust-proxy: ADDR[/BITS],... expected: " + value);
  } else if (name == "from") {
    options.copy_from = value;
  } else if (name == "encoding") {
    options.encoding = value;
  } else if (name == "access-log") {
    options.access_log = value;
  } else {
    throw UsageError("unknown option --" + std::string(name));
  }
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& args, const std::string& default_site) {
  Options options;
  options.site = default_site;
  std::size_t first = 0;
  if (!args.empty() && args[0] == "backup") {
    if (args.size() < 2 || args[1].starts_with("--")) throw UsageError("backup needs a DEST");
    options.backup_to = args[1];
    first = 2;
  } else if (!args.empty() && args[0] == "import") {
    if (args.size() < 2 || args[1].starts_with("--")) throw UsageError("import needs a FOLDER");
    options.import_from = args[1];
    first = 2;
  } else if (!args.empty() && args[0] == "copy") {
    options.copy = true;
    first = 1;
  } else if (!args.empty() && args[0] == "reload") {
    options.reload = true;
    first = 1;
  }
  for (std::size_t i = first; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    if (arg == "--set-admin-password") {
      options.set_admin_password = true;
      continue;
    }
    if (arg == "--skip-bad" || arg == "--merge") {
      (arg == "--merge" ? options.merge : options.skip_bad) = true;
      continue;
    }
    if (!arg.starts_with("--")) throw UsageError("unexpected argument " + std::string(arg));
    arg.remove_prefix(2);
    const auto eq = arg.find('=');
    if (eq != std::string_view::npos) {
      Apply(arg.substr(0, eq), std::string(arg.substr(eq + 1)), options);
    } else if (i + 1 < args.size()) {
      Apply(arg, args[++i], options);
    } else {
      throw UsageError("--" + std::string(arg) + " needs a value");
    }
  }
  if (options.chats.empty()) options.chats.push_back("");
  if (options.threads == 0) options.threads = options.state.empty() ? 4 : 16;
  if (options.reload && options.state.empty()) {
    throw UsageError("reload needs --state: a server without it reloads on its settings page");
  }
  if (options.copy && options.copy_from.empty()) {
    throw UsageError("copy needs --from SOURCE, the database to copy");
  }
  return options;
}

std::string UsageText() {
  return "Usage: ravochat-server [options]\n"
         "       ravochat-server backup DEST [--db PATH]\n"
         "       ravochat-server --db PATH --set-admin-password\n"
         "       ravochat-server reload --state ADDRESS [--db PATH] [--chat PREFIX ...]\n"
         "       ravochat-server import FOLDER [--db PATH] [--encoding gbk|utf-8] [--skip-bad]\n"
         "                       [--merge]\n"
         "       ravochat-server copy --from SOURCE [--db PATH] [--merge]\n"
         "Serves the chat and its site over HTTP, or writes a consistent copy of the\n"
         "database to DEST while the chat runs (restore by copying it back), or loads the\n"
         "settings again for every server sharing the chats' state, or imports the CSV\n"
         "files of an existing installation (user.csv, room.csv, ... as mdb-export writes\n"
         "them), or copies every table of the database SOURCE into the database, in one\n"
         "transaction each.\n\n"
         "  --listen HOST:PORT   address to listen on (default 127.0.0.1:8080)\n"
         "  --db PATH|URI        SQLite database file, created when missing (default\n"
         "                       data/chat.db), or PostgreSQL: postgresql://user:password@host/db\n"
         "                       or host=... dbname=...; its tables are made when it has none\n"
         "  --state ADDRESS      keep the chats' state and the visitors' sessions in Redis,\n"
         "                       shared by every process given the same ADDRESS:\n"
         "                       redis://HOST:PORT[/DB] or unix:/path/to/redis.sock\n"
         "                       (default: in this process's memory)\n"
         "  --site DIR           folder of the static site (default: the site of the build)\n"
         "  --threads N          worker threads (default 4, with --state 16)\n"
         "  --per-address N      open connections allowed to one client address; 0 for\n"
         "                       no limit (default 64)\n"
         "  --max-channels N     push channels (chat windows told of lines at once) open at\n"
         "                       once; windows past it poll every 6 seconds (default 50000)\n"
         "  --chat PREFIX        host a chat with this key prefix, served under /PREFIX/;\n"
         "                       repeatable; the first is also served at / (default: one\n"
         "                       chat with the empty prefix)\n"
         "  --set ALIAS=VALUE    store the configuration row ALIAS in the database before\n"
         "                       loading (for example --set maxpeople=500); repeatable\n"
         "  --admin-token TEXT   open /admin/backup.asp, for a script taking backups, to\n"
         "                       loopback requests carrying token=TEXT (default: closed);\n"
         "                       every other administration page asks for the operator\n"
         "                       (see --set-admin-password)\n"
         "  --set-admin-password read the operator's new password from standard input (one\n"
         "                       line; twice from a terminal), store its hash and exit;\n"
         "                       with a password, the administration site /admin/ asks\n"
         "                       for it from any address (without one: loopback only)\n"
         "  --trust-proxy ADDR[/BITS],...\n"
         "                       reverse proxies whose X-Forwarded-For names the visitor;\n"
         "                       repeatable (default: none)\n"
         "  --access-log FILE    append an access-log line per request to FILE, reopened on\n"
         "                       SIGHUP; - for standard error (default: no access lines)\n"
         "  --encoding NAME      import: the CSV files' encoding, gbk or utf-8 (default:\n"
         "                       detected)\n"
         "  --skip-bad           import: leave out the rows that cannot be read and list\n"
         "                       them in FOLDER/refused.csv (default: stop, change nothing)\n"
         "  --merge              import, copy: add to a database that holds users already,\n"
         "                       keeping its rows of the same name or ID\n"
         "  --from SOURCE        copy: the database to copy, a SQLite file or PostgreSQL\n"
         "  --help               this text\n";
}

}  // namespace ravochat::server
