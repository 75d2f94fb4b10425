/*
 * Layers unsaved account changes over the database. claim and release write to pending_,
 * begin_save moves those entries to in_flight_ and hands out copies for write, and finish_save
 * then drops them or puts them back. In both maps a name without an account marks a release.
 */
#include "server/accounts/account_book.h"

namespace morevanth {

std::optional<StoredAccount> AccountBook::find(const std::string& username) const {
  // Newest layer first. A released name is found here with an empty value, so the search ends
  // before its old row can be loaded.
  if (auto it = pending_.find(username); it != pending_.end()) return it->second;
  if (auto it = in_flight_.find(username); it != in_flight_.end()) return it->second;
  if (database_ == nullptr) return std::nullopt;
  return database_->load_account(username);
}

void AccountBook::claim(StoredAccount account) {
  std::string name = account.username;
  pending_.insert_or_assign(std::move(name), std::move(account));
}

void AccountBook::release(const std::string& username) {
  pending_.insert_or_assign(username, std::nullopt);
}

std::vector<AccountChange> AccountBook::begin_save() {
  for (auto& [name, change] : pending_) in_flight_.insert_or_assign(name, std::move(change));
  pending_.clear();
  std::vector<AccountChange> out;
  out.reserve(in_flight_.size());
  // Copied rather than moved, because find still reads in_flight_ while the save runs.
  for (const auto& [name, change] : in_flight_) out.push_back(AccountChange{name, change});
  return out;
}

void AccountBook::finish_save(bool committed) {
  if (!committed) {
    for (auto& [name, change] : in_flight_) pending_.try_emplace(name, std::move(change));
  }
  in_flight_.clear();
}

void AccountBook::write(Database& database, const std::vector<AccountChange>& changes) {
  for (const AccountChange& change : changes) {
    if (change.account) {
      database.save_account(*change.account);
    } else {
      database.delete_account(change.username);
    }
  }
}

}  // namespace morevanth
