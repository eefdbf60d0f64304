// Link pools by connection string.
#include "db/pool.h"

#include <map>
#include <utility>

#include "db/postgres_link.h"
#include "db/sqlite_handle.h"
#include "ravochat/error.h"

namespace ravochat::db {
namespace {

constexpr std::string_view kScheme = "sqlite:";

struct Registry {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<Pool>, std::less<>> pools;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry();  // lives to the end of the process
  return *registry;
}

}  // namespace

bool NamesPostgres(std::string_view connstr) {
  for (std::string_view start : {"postgresql://", "postgres://", "host=", "dbname="}) {
    if (connstr.starts_with(start)) return true;
  }
  return false;
}

std::string Redacted(const std::string& connstr) {
  if (!NamesPostgres(connstr)) return connstr;
  std::string shown = connstr;
  // postgresql://user:password@host/...: between the first ':' after the scheme and the '@'.
  if (const std::size_t scheme = connstr.find("://"); scheme != std::string::npos) {
    const std::size_t at = connstr.find('@', scheme + 3);
    const std::size_t colon = connstr.find(':', scheme + 3);
    if (at != std::string::npos && colon < at) shown.replace(colon + 1, at - colon - 1, "***");
  }
  // password=... as a keyword (up to a blank, or quoted) or a URI parameter (up to '&').
  for (std::size_t key = shown.find("password="); key != std::string::npos;
       key = shown.find("password=", key + 1)) {
    const std::size_t value = key + 9;
    std::size_t end =
        shown[value] == '\'' ? shown.find('\'', value + 1) + 1 : shown.find_first_of(" &", value);
    if (end == 0 || end == std::string::npos) end = shown.size();
    shown.replace(value, end - value, "***");
  }
  return shown;
}

std::string PathOf(const std::string& connstr) {
  std::string_view path = connstr;
  if (path.substr(0, kScheme.size()) == kScheme) path.remove_prefix(kScheme.size());
  if (path.empty()) throw DatabaseError("connection string \"" + connstr + "\" names no file");
  return std::string(path);
}

std::unique_ptr<Link> OpenLink(const std::string& connstr) {
  if (NamesPostgres(connstr)) return std::make_unique<PostgresLink>(connstr);
  return std::make_unique<Handle>(PathOf(connstr), false);
}

std::unique_ptr<Link> Pool::Take() {
  for (;;) {
    std::unique_ptr<Link> link;
    {
      std::lock_guard lock(mutex_);
      if (idle_.empty()) break;
      link = std::move(idle_.back());
      idle_.pop_back();
    }
    // A link that died while idle (its server restarted) is closed here, outside the lock.
    if (link->Alive()) return link;
  }
  return open_();
}

void Pool::Give(std::unique_ptr<Link> link) {
  std::vector<std::unique_ptr<Link>> closing;
  const bool alive = link->Alive();
  std::lock_guard lock(mutex_);
  if (!alive) closing.swap(idle_);
  if (alive && !dropped_ && idle_.size() < kMaxIdle) idle_.push_back(std::move(link));
}

void Pool::Drop() {
  std::vector<std::unique_ptr<Link>> closing;
  {
    std::lock_guard lock(mutex_);
    dropped_ = true;
    closing.swap(idle_);
  }
}

std::shared_ptr<Pool> PoolFor(const std::string& connstr) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  auto it = registry.pools.find(connstr);
  if (it == registry.pools.end()) {
    if (!NamesPostgres(connstr)) PathOf(connstr);  // a string naming no file fails here
    auto open = [connstr] { return OpenLink(connstr); };
    it = registry.pools.emplace(connstr, std::make_shared<Pool>(open)).first;
  }
  return it->second;
}

void DropPool(const std::string& connstr) {
  std::shared_ptr<Pool> pool;
  {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    auto it = registry.pools.find(connstr);
    if (it == registry.pools.end()) return;
    pool = std::move(it->second);
    registry.pools.erase(it);
  }
  pool->Drop();
}

}  // namespace ravochat::db
