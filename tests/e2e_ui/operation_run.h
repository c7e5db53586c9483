#pragma once

// One operation pressed in the main window against a fresh simulator, whose replies a fault
// option may cut: what it ended with, what it read and what the program asked after the press.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e_ui/window_sim_rig.h"

class Product;

struct OperationRun {
  std::string status;
  std::size_t records = 0;          // sessions or test records held once it ended
  std::uint32_t repliesBefore = 0;  // the simulator's replies when the button was pressed
  std::uint32_t repliesAfter = 0;
  std::vector<std::string> journal;  // the simulator's whole journal at the end
  std::size_t journalFrom = 0;       // its first line after the press
  long long runMs = 0;
  long long faultToEndMs = -1;  // from the simulator's fault to the end; -1 without one
  // On the program's own clock: how long the instrument lost in the operation had been silent
  // when the operation ended, and when its last byte came; 0 and none when none was lost.
  long long silenceAtEndMs = 0;
  // How long the program had waited on it then: the silence limit counts only that.
  long long waitAtEndMs = 0;
  std::optional<std::chrono::steady_clock::time_point> lastByteAtEnd;
  // On the program's own clock, when the operation that lost its instrument ended; none when
  // none was lost.
  std::optional<std::chrono::steady_clock::time_point> endAt;
  // With --journal-times: when the simulator sent its last reply, on the same clock.
  std::optional<std::chrono::steady_clock::time_point> lastReplySent;
};

// An operation that lost its instrument ends, on the program's own clock, at the silence limit
// of the instrument's last byte: every wait is set to end there. This allows only for a busy
// machine that wakes the worker late.
constexpr long long kLateWakeMs = 500;

struct OperationPress {
  std::vector<std::string> simArgs;
  const char* accessCode = "";
  int button = 0;
  bool readFirst = false;  // a Read before the button, which must complete
  WindowSimRig::ViewMaker makeView;  // empty: the program's own views
  bool docked = false;  // the operation is on the instrument docked in the one station found
  // Once the window is open, before the search: the test's own settings of the window.
  std::function<void(WindowSimRig&)> opened;
  // After the selection, before the press: the test's own prompts and hooks.
  std::function<void(WindowSimRig&)> prepare;
};

// Opens the rig's window and searches: the item of its one instrument (or of the one docked in
// it), unselected; null, with the test failed, when it could not.
QTreeWidgetItem* SearchForPress(WindowSimRig& rig, const OperationPress& press);

// Opens the rig's window, searches, selects its one instrument (or the one docked in it) and
// Reads first where asked; false, with the test failed, when it could not.
bool SelectForPress(WindowSimRig& rig, const OperationPress& press);

// Search on a fresh window and simulator, select its one instrument (or the one docked in it),
// Read first where asked,
// then press the button and wait until every worker has ended.
OperationRun RunOperation(const OperationPress& press);

// Records in run what the rig's models kept of an instrument lost in the operation that just
// ended: the one silent longest, or nothing when none was lost.
void RecordLostInstrument(WindowSimRig& rig, OperationRun& run);

// With --journal-times: the index of the request line the simulator left unanswered first (its
// reply muted, silenced, withheld or frozen), from `from` on; none when every request was answered.
std::optional<std::size_t> FirstUnansweredRequest(const std::vector<std::string>& journal, std::size_t from = 0);

// How far the end of an operation that lost its instrument may lie from the silence limit after
// the first request the instrument left unanswered, between the program's clock and the
// simulator's: a busy machine that wakes the worker, or the simulator's read, late.
constexpr long long kRequestAgreementMs = 300;

// Expects that the run lost its instrument the silence limit after the first request the
// simulator left unanswered from journal line `from` on (its --journal-times stamp), and that
// the instrument had been silent for the limit on the program's own clock then. The milliseconds from that request to
// the end; -1, with the test failed, without such a request or a lost instrument.
long long ExpectLostAtTheLimitOfTheFirstUnansweredRequest(const OperationRun& run, std::size_t from);

// The selected device's model object: a docked instrument's, not its station's; null when none.
Product* SelectedProduct(WindowSimRig& rig);

// What a run read: the photo-ionisation and diffusion models keep their sessions in lists of
// their own, a station its test records.
std::size_t RecordsRead(Product& product);

std::string Joined(const std::vector<std::string>& lines, std::string_view separator);
