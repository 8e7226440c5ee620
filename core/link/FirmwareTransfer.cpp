/*
 * Sends a firmware image as a strict exchange: a start message, the numbered blocks, then an end
 * message, where a missing reply marker ends the transfer. TransferImage checks the size, opens an
 * UpdateLink and drives its three send methods in that order. Open has to come first, because it
 * finds the local address that the start message carries. Blocks are not repeated, and the cancel
 * flag is polled between steps and during the waits for a first reply.
 */
#include "link/FirmwareTransfer.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace km730s {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::size_t kReadBytes = 64;  // one read of a reply
constexpr std::size_t kStartReplyCap = 256;
constexpr std::size_t kReplyCap = 512;
constexpr int kMaxCollected = 64;  // datagrams per reply collection
constexpr int kMaxDrainReads = 25;
constexpr int kMaxEndSends = 5;
constexpr int kStartSilenceReads = 100;    // 100 empty reads 50 ms apart end the start reply
constexpr int kMaxStrangersPerRead = 256;  // a flood from elsewhere cannot hold a read for ever
constexpr milliseconds kStartReplyLimit{16000};
constexpr milliseconds kBlockReplyLimit{6000};
constexpr milliseconds kEndReplyLimit{400000};

void Sleep(int ms) { std::this_thread::sleep_for(milliseconds(ms)); }

UpdateResult Fail(std::string reason, std::string reply = {}) {
  return {false, kUpdateFailedText, std::move(reason), std::move(reply)};
}

}  // namespace

UpdateLink::UpdateLink(const Endpoint& receiver, const std::atomic<bool>* cancel, DatagramObserver observer)
    : receiver_(receiver), cancel_(cancel) {
  socket_.SetObserver(std::move(observer));
}

bool UpdateLink::Open(std::string* error) {
  if (!GetLocalAddress(local_)) {
    if (error) *error = "the local address cannot be determined";
    return false;
  }
  std::string reason;
  // The start message names this same address and the receiver's port number as the place to reply
  // to, so the socket must be bound to exactly that pair.
  if (!socket_.Open(local_, receiver_.port, &reason)) {
    if (error) *error = "Winsock error! (" + reason + ")";
    return false;
  }
  return true;
}

void UpdateLink::Append(std::string& text, const Datagram& d, std::size_t cap) const {
  // Text ends at the first NUL, which drops padding; without a NUL, find gives npos and the whole
  // datagram is taken.
  const std::string piece = d.data.substr(0, d.data.find('\0'));
  // Once text has reached cap, further pieces are dropped, so a marker beyond cap is not found.
  if (text.size() < cap) text.append(piece, 0, cap - text.size());
}

std::optional<Datagram> UpdateLink::ReceiveReply(int timeoutMs) {
  // Only the receiver being updated may answer: anyone else could make a
  // refused or unanswered update look successful.
  const auto deadline = Clock::now() + milliseconds(timeoutMs);
  // The deadline is shared by the whole loop, so datagrams from other senders use up the time
  // instead of extending it.
  for (int strangers = 0; strangers < kMaxStrangersPerRead; ++strangers) {
    // Clamped at 0, so a passed deadline, or a timeout of 0, still makes one read without a
    // negative wait.
    const auto left = std::max<long long>(0, std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count());
    auto d = socket_.Receive(static_cast<int>(left), kReadBytes);
    if (!d || d->from == receiver_) return d;
  }
  return std::nullopt;
}

// Waits in slices of at most 100 ms, so a cancel is noticed soon even within the 400 s limit of
// the end reply. Empty means either timeout or cancel; callers tell them apart with Cancelled().
std::optional<Datagram> UpdateLink::WaitFirst(milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!Cancelled()) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    if (auto d = ReceiveReply(static_cast<int>(std::min<long long>(left, 100)))) return d;
  }
  return std::nullopt;
}

// Clears the socket's old datagrams first, for at most 25 reads with 200 ms pauses (5 s), so that
// an old "%S" is not taken for this reply. The marker is searched in the joined text, which finds
// it even when two datagrams split it.
bool UpdateLink::SendUpdateStart(uint32_t blocks, uint32_t bytes) {
  const std::string message = BuildUpdateStart(blocks, bytes, local_, receiver_.port);
  // Whatever is still queued belongs to an earlier exchange.
  for (int i = 0; i < kMaxDrainReads && socket_.Receive(0, kReadBytes); ++i) Sleep(200);
  socket_.SendTo(receiver_, message);
  Sleep(10);
  auto d = WaitFirst(kStartReplyLimit);
  if (!d) return false;
  std::string reply;
  // The receiver may answer in several datagrams: collect until 5 s of silence.
  for (int collected = 0; d && collected < kMaxCollected && !Cancelled(); ++collected) {
    Append(reply, *d, kStartReplyCap);
    Sleep(20);
    d = ReceiveReply(0);
    for (int empty = 0; !d && empty < kStartSilenceReads && !Cancelled(); ++empty) d = ReceiveReply(50);
  }
  return reply.find("%S") != std::string::npos;
}

// Nine pieces with 20 ms pauses, 50 ms after the last and 50 ms after the first reply datagram
// make at least 280 ms a block. An image of 1024 blocks therefore takes close to five minutes.
bool UpdateLink::SendUpdateBlock(uint32_t number, const UpdateBlock& block) {
  for (const std::string& piece : SplitIntoPieces(BuildUpdateBlock(number, block))) {
    socket_.SendTo(receiver_, piece);
    Sleep(20);
  }
  Sleep(50);
  auto d = WaitFirst(kBlockReplyLimit);
  if (!d) return false;
  std::string reply;
  for (int collected = 0; d && collected < kMaxCollected; ++collected) {
    Append(reply, *d, kReplyCap);
    Sleep(50);
    // Unlike the start reply, collection ends at the first empty read, because waiting for silence
    // here would be paid for with every block.
    d = ReceiveReply(0);
  }
  return reply.find("%Y") != std::string::npos;
}

bool UpdateLink::SendUpdateEnd(std::string& replyText) {
  const std::string message = BuildUpdateEnd();
  bool sent = false;
  // Repeats only a send that the local socket did not take in full; a message lost on the way is
  // not sent again.
  for (int i = 0; i < kMaxEndSends && !sent; ++i) {
    sent = socket_.SendTo(receiver_, message) == static_cast<long>(message.size());
  }
  if (!sent) return false;
  Sleep(10);
  auto d = WaitFirst(kEndReplyLimit);
  if (!d) return false;
  std::string reply;
  for (int collected = 0; d && collected < kMaxCollected; ++collected) {
    Append(reply, *d, kReplyCap);
    Sleep(20);
    d = ReceiveReply(0);
  }
  // Only a reply that carries the marker is shown to the user; anything else is a plain failure.
  const std::size_t at = reply.find("%U");
  // Set before the verdict, so that after a false return the caller can tell a refusal (text
  // present) from a missing reply (empty).
  replyText = at == std::string::npos ? std::string() : reply.substr(at);
  return UpdateEndAccepted(reply);
}

UpdateResult TransferImage(std::span<const uint8_t> image, const UpdateOptions& options) {
  if (auto refusal = RefuseImageSize(image.size())) return Fail("image refused: " + *refusal);
  UpdateLink link(options.receiver, options.cancel, options.observer);
  std::string error;
  if (!link.Open(&error)) return Fail(error);
  // The start message and the progress count blocks with image bytes, while blocks may hold one
  // more for the checksum. A 2048-byte image announces 2, sends 3 and ends its progress at 2 of 2.
  const uint32_t dataBlocks = DataBlockCount(image.size());
  const std::vector<UpdateBlock> blocks = BuildTransferBlocks(image);
  if (!link.SendUpdateStart(dataBlocks, static_cast<uint32_t>(image.size()))) {
    return Fail(link.Cancelled() ? "cancelled" : "no start reply (\"%S\") from " + options.receiver.ToString());
  }
  if (options.onProgress) options.onProgress(0, dataBlocks);
  for (uint32_t k = 0; k < blocks.size(); ++k) {
    if (link.Cancelled()) return Fail("cancelled");
    if (!link.SendUpdateBlock(k, blocks[k])) {
      // Stopped while it waited: not the receiver's fault.
      if (link.Cancelled()) return Fail("cancelled");
      return Fail("no reply (\"%Y\") to block " + std::to_string(k) + " of " + std::to_string(blocks.size()));
    }
    // The checksum-only block after a whole number of blocks does not move it.
    if (k < dataBlocks && options.onProgress) options.onProgress(k + 1, dataBlocks);
  }
  // A cancel during the last block must still keep the end message from going out.
  if (link.Cancelled()) return Fail("cancelled");
  std::string reply;
  if (!link.SendUpdateEnd(reply)) {
    if (link.Cancelled()) return Fail("cancelled");
    if (reply.empty()) return Fail("no end reply (\"%U\") from " + options.receiver.ToString());
    return Fail("the receiver refused the image: " + reply, reply);
  }
  return {true, kUpdateSucceededText, {}, {}};
}

UpdateResult TransferImage(const std::string& path, const UpdateOptions& options) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail("cannot open " + path);
  // Read at most one byte past the limit: enough to refuse a larger image.
  std::vector<uint8_t> image;
  char c;
  while (image.size() <= kMaxUpdateBytes && in.get(c)) image.push_back(static_cast<uint8_t>(c));
  // Reaching the end of the file sets eofbit and failbit but not badbit, so bad() singles out real
  // read errors.
  if (in.bad()) return Fail("cannot read " + path);
  if (image.size() > kMaxUpdateBytes) {
    in.seekg(0, std::ios::end);
    const auto size = static_cast<std::size_t>(in.tellg());
    // The full file size is for the message alone. The max keeps the argument above the limit, so
    // RefuseImageSize returns a text and the dereference is valid.
    return Fail("image refused: " + *RefuseImageSize(std::max(size, image.size())));
  }
  return TransferImage(std::span<const uint8_t>(image), options);
}

}  // namespace km730s
