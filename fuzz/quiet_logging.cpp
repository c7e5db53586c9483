// Linked into every fuzz target: refusals log a line each, and millions of runs would fill the
// disk and slow the run down. Only fatal lines remain.
#include <glog/logging.h>

namespace {

struct QuietLogging {
  QuietLogging() {
    FLAGS_minloglevel = google::GLOG_FATAL;
    FLAGS_logtostderr = false;
    FLAGS_stderrthreshold = google::GLOG_FATAL;
  }
};

const QuietLogging quiet;

}  // namespace
