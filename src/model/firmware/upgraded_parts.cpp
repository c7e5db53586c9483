/*
 * Gathers what became of each sensor module during an upgrade run and turns it into the closing
 * text. AddModule, LeaveModule, NameLost and LeaveUntried append or amend entries in one list, and
 * the first and third also hand back bits for the run's result. Lines and After read that list at
 * the end, naming the parts singly only if some entry was not written. StopAt has to precede
 * LeaveUntried, whose sentence quotes the stop slot.
 */
#include "model/firmware/upgraded_parts.h"

#include <algorithm>

#include "model/firmware/upgrade_result.h"
#include "model/firmware/upgrade_text.h"

namespace ur = upgrade_result;
using namespace upgrade_text;

namespace {

// Slots count from 0 in the code and from 1 in the text, so slot 0 is shown as "1".
std::string SlotNumber(std::uint16_t slot) { return std::to_string(slot + 1); }

}  // namespace

// The case is picked on the mapped code, but success and write failures return the caller's own
// result. An up-to-date module gets no entry, so it neither earns a line nor counts as left.
std::uint16_t UpgradedParts::AddModule(std::uint16_t slot, std::uint16_t result, const std::string& failure) {
  switch (ur::RefusedWithoutImage(result)) {
    case ur::kSuccess:
      Add(slot, Text(kTextPartUpgraded), true);
      return result;
    case ur::kUpToDate: return ur::kSensorUpToDate;  // nothing to write: no failure
    case ur::kNoVersion:
      LeaveModule(slot, kTextNoSensorVersion);
      return ur::kNoSensorVersion;
    case ur::kWrongVersion:
      LeaveModule(slot, kTextNotSupported);
      return ur::kSensorWrongVersion;
    case ur::kNewBootloaderSilent:
      Add(slot, failure.empty() ? Text(kTextNewBootloaderSilent) : failure, false, true);
      return result;
    default:
      Add(slot, failure.empty() ? Text(kTextFailed) : failure, false, true);
      return result;
  }
}

// Works by exclusion: a code outside these four, a failed write included, counts as taken.
bool UpgradedParts::ImageTaken(std::uint16_t result) {
  return result != ur::kNoVersion && result != ur::kUpToDate && result != ur::kWrongVersion &&
         result != ur::kNoImage;
}

void UpgradedParts::LeaveModule(std::uint16_t slot, unsigned textId) { Add(slot, Text(textId), false); }

std::uint16_t UpgradedParts::NameLost(std::uint16_t slot) {
  const auto named = std::find_if(modules_.begin(), modules_.end(), [slot](const Module& m) { return m.slot == slot; });
  if (named == modules_.end()) {
    LeaveModule(slot, kTextInstrumentLost);
  } else if (!named->writeFailed) {
    named->text = Text(kTextInstrumentLost);
  } else {
    // AddModule already returned this module's failure bits, so nothing is added twice.
    return 0;  // named by its write's failure, with its result
  }
  return ur::kFailed;
}

void UpgradedParts::LeaveUntried(std::uint16_t slot) { Add(slot, UntriedLine(), false); }

void UpgradedParts::Add(std::uint16_t slot, std::string text, bool written, bool writeFailed) {
  modules_.push_back({slot, std::move(text), written, writeFailed});
}

std::string UpgradedParts::UntriedLine() const {
  return Text(kTextNotTried) + " " + Text(kTextSensorAtSlotMidSentence) + " " + SlotNumber(stoppedAt_.value_or(0)) +
         ".";
}

// False for an empty list, as when each module was up to date.
bool UpgradedParts::ModuleLeft() const {
  return std::any_of(modules_.begin(), modules_.end(), [](const Module& m) { return !m.written; });
}

std::string UpgradedParts::Lines() const {
  if (!ModuleLeft()) {
    const bool modulesWritten = !modules_.empty();
    return modulesWritten && !detectorWritten_ ? Line(kTextOnlySensorsUpgraded) : std::string();
  }
  std::string lines;
  for (const Module& m : modules_) lines += Text(kTextSensorAtSlot) + " " + SlotNumber(m.slot) + ": " + m.text + "\n";
  return lines;
}

std::string UpgradedParts::After(const std::string& detectorLines) const {
  const std::string lines = Lines();
  if (lines.empty()) return detectorLines;
  const std::string own = detectorLines.empty() && detectorWritten_ ? Line(kTextPartUpgraded) : detectorLines;
  std::string named;
  // Prefixes line by line and ends each with a newline: with the name "D", "a\nb" becomes "D:
  // a\nD: b\n".
  for (std::size_t from = 0; from < own.size();) {
    std::size_t end = own.find('\n', from);
    if (end == std::string::npos) end = own.size();
    const std::string line = own.substr(from, end - from);
    named += (detectorName_.empty() ? line : detectorName_ + ": " + line) + "\n";
    from = end + 1;
  }
  return named + lines;
}
