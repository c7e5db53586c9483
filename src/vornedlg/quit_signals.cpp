/*
 * Turns SIGTERM and SIGINT into a call of onQuit_ from Qt's event loop. The constructor creates
 * the socket pair and its notifier before it installs the handlers, so a signal finds both ready.
 * The destructor goes the other way round.
 */
#include "vornedlg/quit_signals.h"

#include <glog/logging.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <csignal>

namespace {

int g_fds[2] = {-1, -1};
struct sigaction g_previousTerm {};
struct sigaction g_previousInt {};

void OnSignal(int) {
  const char byte = 1;
  // Async-signal-safe; a full pipe already holds a request.
  [[maybe_unused]] const ssize_t n = ::write(g_fds[0], &byte, 1);
}

}  // namespace

QuitSignals::QuitSignals(std::function<void()> onQuit) : onQuit_(std::move(onQuit)) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_fds) != 0) {
    PLOG(ERROR) << "quit signals not handled";
    return;
  }
  notifier_ = std::make_unique<QSocketNotifier>(g_fds[1], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
    char bytes[16];
    // Drained until the non-blocking read finds nothing more, so several waiting signals give one
    // onQuit_ call.
    while (::read(g_fds[1], bytes, sizeof bytes) > 0) {
    }
    LOG(INFO) << "quit requested by a signal";
    if (onQuit_) onQuit_();
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, &g_previousTerm);
  sigaction(SIGINT, &action, &g_previousInt);
}

QuitSignals::~QuitSignals() {
  if (!notifier_) return;
  // Handlers go back first, so that none writes to a closed descriptor.
  sigaction(SIGTERM, &g_previousTerm, nullptr);
  sigaction(SIGINT, &g_previousInt, nullptr);
  notifier_.reset();
  ::close(g_fds[0]);
  ::close(g_fds[1]);
  g_fds[0] = g_fds[1] = -1;
}
