/*
 * Hands datagrams from posting threads to one sending thread through queue_, which mutex_ guards.
 * post() only appends; flush() wakes run(), which swaps the whole queue out and lets send_batch()
 * work without the lock, so posting does not wait for system calls. stop() lets the thread empty
 * the queue before joining it.
 */
#include "server/net/udp_send_queue.h"

#include <pthread.h>
#include <sys/uio.h>

#include <algorithm>
#include <array>

namespace morevanth {

namespace {

// The most datagrams passed to one sendmmsg() call; it also sizes the header arrays on the stack.
constexpr std::size_t BATCH = 64;

}  // namespace

UdpSendQueue::~UdpSendQueue() {
  stop();
}

void UdpSendQueue::start(int fd) {
  std::lock_guard lock(mutex_);
  if (running_) return;
  fd_ = fd;
  stopping_ = false;
  running_ = true;
  thread_ = std::thread([this] { run(); });
}

void UdpSendQueue::stop() {
  {
    std::lock_guard lock(mutex_);
    if (!running_) return;
    stopping_ = true;
  }
  wake_.notify_one();
  // Joined without the lock, since run() needs mutex_ to take the last datagrams and see that the
  // queue is empty.
  thread_.join();
  std::lock_guard lock(mutex_);
  running_ = false;
  queue_.clear();
}

bool UdpSendQueue::post(const sockaddr_storage& to, socklen_t to_len, std::string bytes) {
  std::lock_guard lock(mutex_);
  if (!running_ || stopping_) return false;
  if (queue_.size() >= MAX_QUEUED) {
    dropped_.fetch_add(1);
    return false;
  }
  queue_.push_back(OutgoingDatagram{to, to_len, std::move(bytes)});
  return true;
}

void UdpSendQueue::flush() {
  wake_.notify_one();
}

void UdpSendQueue::run() {
  pthread_setname_np(pthread_self(), "UDP-Send");
  std::vector<OutgoingDatagram> batch;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, everything sent
      // The cleared batch goes back as the new queue, so both vectors keep their capacity from
      // pass to pass.
      batch.swap(queue_);
    }
    send_batch(batch);
    batch.clear();
  }
}

void UdpSendQueue::send_batch(std::vector<OutgoingDatagram>& batch) {
  std::array<mmsghdr, BATCH> headers{};
  std::array<iovec, BATCH> parts{};
  std::size_t next = 0;
  while (next < batch.size()) {
    const std::size_t count = std::min(BATCH, batch.size() - next);
    for (std::size_t i = 0; i < count; ++i) {
      OutgoingDatagram& d = batch[next + i];
      // The headers point into `batch`, which must stay unchanged until sendmmsg() returns.
      parts[i] = iovec{d.bytes.data(), d.bytes.size()};
      headers[i] = mmsghdr{};
      headers[i].msg_hdr.msg_name = &d.to;
      headers[i].msg_hdr.msg_namelen = d.to_len;
      headers[i].msg_hdr.msg_iov = &parts[i];
      headers[i].msg_hdr.msg_iovlen = 1;
    }
    const int sent =
        ::sendmmsg(fd_, headers.data(), static_cast<unsigned>(count), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent <= 0) {
      // The first datagram was refused (an address gone bad, a full send
      // buffer, the socket shut down): it is lost, as a datagram may be, rather
      // than holding up the rest or stop().
      dropped_.fetch_add(1);
      ++next;
      continue;
    }
    for (int i = 0; i < sent; ++i) bytes_sent_.fetch_add(headers[static_cast<std::size_t>(i)].msg_len);
    // The kernel may take fewer than offered: of 100 datagrams, 64 are offered first, and if 10 go
    // out the next call starts at index 10.
    next += static_cast<std::size_t>(sent);
  }
}

}  // namespace morevanth
