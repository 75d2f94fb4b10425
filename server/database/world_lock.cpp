/*
 * Claims a world folder for one process by taking a non-blocking exclusive flock on a file in it,
 * then writing its process id there. A second process fails at once and reads that id for its
 * message. The flock alone decides ownership; the file's presence or text does not.
 */
#include "server/database/world_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace morevanth {

namespace {

// Gives "unknown" for an empty, unreadable or non-numeric file, which can happen when the holder
// has truncated it but not yet written its id.
std::string read_holder(int fd) {
  char buf[32] = {};
  const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  std::string text = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  for (char c : text) {
    if (c < '0' || c > '9') return "unknown";
  }
  return text.empty() ? "unknown" : text;
}

}  // namespace

WorldLock::WorldLock(const std::filesystem::path& folder) {
  const std::filesystem::path absolute = std::filesystem::absolute(folder);
  const std::filesystem::path file = absolute / FILE_NAME;
  // There is no O_TRUNC because the file is opened before the lock is won, and truncating would
  // erase the holder's id. O_CLOEXEC keeps an executed child program from inheriting the
  // descriptor and with it the lock.
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    throw std::runtime_error("cannot open the world lock " + file.string() + ": " + std::strerror(errno));
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, since reading the holder and closing the file can overwrite errno.
    const int error = errno;
    const std::string holder = read_holder(fd_);
    ::close(fd_);
    fd_ = -1;
    if (error == EWOULDBLOCK) {
      throw WorldInUse("the world in " + absolute.string() + " is in use by another server (process id " +
                       holder + "); stop it first or start this one in another folder");
    }
    throw std::runtime_error("cannot lock the world " + file.string() + ": " + std::strerror(error));
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  // Emptied first so a shorter id leaves no old digits: 99 written over 12345 would leave 45 on a
  // second line.
  if (::ftruncate(fd_, 0) == 0) {
    // The process id is only information for a second server's message.
    [[maybe_unused]] const ssize_t written = ::pwrite(fd_, pid.data(), pid.size(), 0);
  }
}

WorldLock::~WorldLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace morevanth
