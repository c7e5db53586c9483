/*
 * Keeps one process-wide pointer to the installed error sink and falls back to a sink that writes
 * to the log while it is null.
 */
#include "utils/kivrel/error_sink.h"

#include <glog/logging.h>

#include <atomic>

namespace {

class LoggingErrorSink final : public ErrorSink {
 public:
  void ShowError(int code, std::uint32_t value) override {
    LOG(WARNING) << "error code " << code << " (0x" << std::hex << value << ")";
  }
  void ShowInfo(int stringId) override { LOG(INFO) << "message text " << stringId; }
};

LoggingErrorSink& DefaultSink() {
  static LoggingErrorSink sink;
  return sink;
}

std::atomic<ErrorSink*> installed{nullptr};

}  // namespace

// The release store pairs with the acquire load in GetErrorSink, so a thread that sees the pointer
// also sees the sink fully built.
void SetErrorSink(ErrorSink* sink) { installed.store(sink, std::memory_order_release); }

ErrorSink& GetErrorSink() {
  ErrorSink* sink = installed.load(std::memory_order_acquire);
  return sink ? *sink : DefaultSink();
}
