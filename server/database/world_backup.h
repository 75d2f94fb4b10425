// Live copies of the world file: SQLite's VACUUM INTO on a connection of its
// own, which reads the last committed state while the server keeps writing,
// and pruning of old copies.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace morevanth {

// "world-YYYYmmdd-HHMMSS.db" for a local time; with `serial` > 0 a "-N" is
// added before ".db" (for a second copy within the same second).
std::string backup_file_name(std::time_t when, int serial = 0);

// The backup files in `dir` (names made by backup_file_name), oldest first.
std::vector<std::filesystem::path> list_backups(const std::filesystem::path& dir);

// Writes a consistent copy of the committed contents of the database at
// `database_path` to a new file `target` (which must not exist): the copy is
// written under a temporary name and renamed when complete, so a crash never
// leaves a half copy under a backup name. Throws DatabaseError.
void write_backup_copy(const std::filesystem::path& database_path, const std::filesystem::path& target);

// Removes the oldest backups in `dir` beyond the newest `keep`; answers how many
// were removed. Other files are never touched.
int prune_backups(const std::filesystem::path& dir, int keep);

// Makes `dir` if needed, picks a free name for `when` in it, writes the copy
// and prunes to `keep`. Answers the path of the new copy. Throws on failure.
std::filesystem::path make_backup(const std::filesystem::path& database_path,
                                  const std::filesystem::path& dir, std::time_t when, int keep);

}  // namespace morevanth
