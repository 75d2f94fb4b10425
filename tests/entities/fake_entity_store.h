// In-memory EntityStore for the registry tests: keeps rows by id, counts calls
// and can hold a writer inside save_entity until the test lets it go.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "server/entities/entity_store.h"

namespace morevanth::test {

struct StoredRow {
  int layer_id = 0;
  std::string kind;
  double x = 0.0;
  double y = 0.0;
  Map data;
};

class FakeEntityStore : public EntityStore {
 public:
  void save_entity(std::int64_t id, int layer_id, const std::string& kind, double x, double y,
                   const Map& data) override {
    std::function<void(std::int64_t)> hook;
    {
      std::lock_guard lock(mutex_);
      hook = on_save;
    }
    if (hook) hook(id);
    std::lock_guard lock(mutex_);
    rows[id] = StoredRow{layer_id, kind, x, y, data};
    ++saves;
  }

  void delete_entity(std::int64_t id) override {
    std::lock_guard lock(mutex_);
    rows.erase(id);
    ++deletes;
  }

  std::vector<Map> load_entities() override {
    std::lock_guard lock(mutex_);
    std::vector<Map> out;
    for (const auto& [id, row] : rows) {
      out.push_back(Map{{"entity_id", id},
                        {"layer_id", row.layer_id},
                        {"entity_type", row.kind},
                        {"x", row.x},
                        {"y", row.y},
                        {"data", row.data}});
    }
    for (const Map& raw : raw_rows) out.push_back(raw);
    return out;
  }

  // Rows returned by load_entities as given, after the stored ones.
  std::vector<Map> raw_rows;
  std::map<std::int64_t, StoredRow> rows;
  int saves = 0;
  int deletes = 0;
  // Runs on the writing thread before a row is stored.
  std::function<void(std::int64_t)> on_save;

 private:
  std::mutex mutex_;
};

// A one-shot gate: wait() blocks until open() was called.
class Gate {
 public:
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    cv_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
};

}  // namespace morevanth::test
