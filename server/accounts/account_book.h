// The claimed names as the loop thread sees them: the accounts table plus the
// claims and releases made since the last commit. Changes reach the database
// only with a save (one commit with everything else), like players' records;
// a lookup sees them at once, so a second login of a name just claimed is
// checked against the new claim.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "server/database/database.h"

namespace morevanth {

// One change for the accounts table: a claim (account set) or a release.
struct AccountChange {
  std::string username;
  std::optional<StoredAccount> account;
};

class AccountBook {
 public:
  // `database` may be null (nothing stored); it must outlive the book.
  explicit AccountBook(Database* database) : database_(database) {}

  // The account of a name, or nothing when it is not claimed. Throws
  // DatabaseError when the table cannot be read.
  std::optional<StoredAccount> find(const std::string& username) const;
  void claim(StoredAccount account);
  void release(const std::string& username);

  // The changes not yet in a commit; they count as in flight until finish_save.
  std::vector<AccountChange> begin_save();
  // After the save: on failure the in-flight changes go back, unless the
  // name changed again meanwhile.
  void finish_save(bool committed);

  // Writes changes into the database's open batch (the save's worker).
  static void write(Database& database, const std::vector<AccountChange>& changes);

 private:
  Database* database_;
  std::map<std::string, std::optional<StoredAccount>> pending_;
  std::map<std::string, std::optional<StoredAccount>> in_flight_;
};

}  // namespace morevanth
