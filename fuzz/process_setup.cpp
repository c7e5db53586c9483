// Linked into every fuzz target. Refusals log a line each, and millions of runs would fill the
// disk and slow the run down: only fatal lines remain. Files are written without flushing them
// to the disk: a target writes thousands a second, to a memory file system (FuzzFolder).
#include <glog/logging.h>

#include "platform/atomic_file.h"

namespace {

struct ProcessSetup {
  ProcessSetup() {
    FLAGS_minloglevel = google::GLOG_FATAL;
    FLAGS_logtostderr = false;
    FLAGS_stderrthreshold = google::GLOG_FATAL;
    SetDiskSync(false);
  }
};

const ProcessSetup setup;

}  // namespace
