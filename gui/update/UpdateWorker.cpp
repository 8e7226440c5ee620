/*
 * Runs one transfer on its own thread and passes its reports on until it is cancelled. The cancel
 * flag is shared with the transfer, and a finished thread stays joinable until Join, Stop or the
 * next Start.
 */
#include "update/UpdateWorker.h"

namespace km730s {

UpdateWorker::~UpdateWorker() { Stop(); }

bool UpdateWorker::Start(std::string path, const Endpoint& receiver, Progress progress, Done done) {
  if (running_) return false;
  // Assigning to a std::thread that is still joinable ends the program.
  Join();
  cancel_ = false;
  running_ = true;
  thread_ =
      std::thread([this, path = std::move(path), receiver, progress = std::move(progress), done = std::move(done)] {
        UpdateOptions options;
        options.receiver = receiver;
        options.onProgress = [this, &progress](uint32_t blocksDone, uint32_t blocks) {
          if (progress && !cancel_) progress(blocksDone, blocks);
        };
        options.cancel = &cancel_;
        const UpdateResult result = TransferImage(path, options);
        // A cancelled transfer ends silently: whoever cancelled it has moved on.
        if (done && !cancel_) done(result);
        running_ = false;
      });
  return true;
}

void UpdateWorker::Stop() {
  // Set before joining, or the wait would last the whole transfer.
  cancel_ = true;
  Join();
}

void UpdateWorker::Join() {
  if (thread_.joinable()) thread_.join();
  running_ = false;
}

}  // namespace km730s
