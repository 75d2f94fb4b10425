// Outgoing datagrams of the UDP channel, sent by their own thread. The
// simulation hands a whole players_update pass over in microseconds; the
// "UDP-Send" thread passes it to the kernel in batches (sendmmsg), so the step
// does not wait for a system call per receiver.
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace morevanth {

struct OutgoingDatagram {
  sockaddr_storage to{};
  socklen_t to_len = 0;
  std::string bytes;
};

class UdpSendQueue {
 public:
  // More waiting than this and new datagrams are dropped: a receiver that
  // cannot keep up loses snapshots, as it would on the wire, not server memory.
  static constexpr std::size_t MAX_QUEUED = 8192;

  UdpSendQueue() = default;
  ~UdpSendQueue();
  UdpSendQueue(const UdpSendQueue&) = delete;
  UdpSendQueue& operator=(const UdpSendQueue&) = delete;

  // Starts the thread sending on `fd` (which must outlive stop()).
  void start(int fd);
  // Sends what is queued, then ends the thread. Safe to call twice.
  void stop();

  // False when the queue is full or stopped. The datagram waits for flush():
  // waking the sender in the middle of a step would let it take the step's core.
  bool post(const sockaddr_storage& to, socklen_t to_len, std::string bytes);
  // Wakes the sender for everything posted so far.
  void flush();

  std::uint64_t bytes_sent() const { return bytes_sent_.load(); }
  std::uint64_t datagrams_dropped() const { return dropped_.load(); }

 private:
  void run();
  void send_batch(std::vector<OutgoingDatagram>& batch);

  int fd_ = -1;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<OutgoingDatagram> queue_;
  bool stopping_ = false;
  bool running_ = false;
  std::atomic<std::uint64_t> bytes_sent_{0};
  std::atomic<std::uint64_t> dropped_{0};
};

}  // namespace morevanth
