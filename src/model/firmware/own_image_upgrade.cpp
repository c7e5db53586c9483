/*
 * Runs the writer on the instrument's own image and turns the outcome into a result code and lines
 * of text. FailureText joins the code with what the writer remembers of its last image, so it has
 * to be asked before the writer starts another.
 */
#include "model/firmware/own_image_upgrade.h"

#include <initializer_list>

#include "model/firmware/firmware_image_writer.h"
#include "model/firmware/upgrade_result.h"
#include "model/firmware/upgrade_text.h"

namespace ur = upgrade_result;
using namespace upgrade_text;
using Failure = FirmwareImageWriter::Failure;

namespace {

// Gives 0 for kNone, which callers take as no sentence. Only a lost instrument has two texts,
// depending on whether it was lost in its boot loader.
unsigned ReasonTextId(Failure failure, bool inBootloader) {
  switch (failure) {
    case Failure::kImageUnreadable: return kTextImageUnreadable;
    case Failure::kImageEmpty: return kTextImageEmpty;
    case Failure::kBootloaderUnreached: return kTextBootloaderUnreached;
    case Failure::kLayoutUnusable: return kTextLayoutUnusable;
    case Failure::kOutsideFlash: return kTextOutsideFlash;
    case Failure::kEraseRefused: return kTextEraseRefused;
    case Failure::kWriteRefused: return kTextWriteRefused;
    case Failure::kNotStarted: return kTextNotStarted;
    case Failure::kLost: return inBootloader ? kTextLostInBootloader : kTextInstrumentLost;
    case Failure::kNone: break;
  }
  return 0;
}

// The codes the writer fails with; the others are versions, missing images and the new boot
// loader's test, which have texts of their own.
bool IsWritingFailure(std::uint16_t result) {
  // The two whole values are compared before the bits are tested, because 0xFFFE also contains
  // 0x0080 and 0x0100. A result of 0x0090 counts as a writing failure through its 0x0080 bit;
  // 0x0010 alone does not.
  if (result == ur::kFailed) return true;
  return result != ur::kNewBootloaderSilent && (result & (ur::kNotReady | ur::kBadLayout)) != 0;
}

// The sentences one after another, the empty ones left out.
std::string Sentences(std::initializer_list<std::string> sentences) {
  std::string text;
  for (const std::string& sentence : sentences) {
    if (sentence.empty()) continue;
    if (!text.empty()) text += ' ';
    text += sentence;
  }
  return text;
}

}  // namespace

std::string FailureText(const FirmwareImageWriter& writer, std::uint16_t result) {
  std::string text;
  if (result == ur::kNewBootloaderSilent) {
    text = Text(kTextNewBootloaderSilent);
  } else if (IsWritingFailure(result) || writer.RefusedImages()) {
    // An image without data is refused with the code of a version the package does not take.
    const unsigned reason = ReasonTextId(writer.LastFailure(), writer.FailedInBootloader());
    if (reason != 0) text = Text(reason);
  } else {
    // A result such as kUpToDate, with no refused image, gets no sentence here.
    return {};
  }
  // The order of these three steps sets the order of the sentences. The left-incomplete sentence
  // falls back on the general failure text when no reason was found, so it never stands alone, and
  // the last one is added only behind another sentence.
  if (writer.WroteBesideFailedBootloader()) text = Sentences({Text(kTextOnlyBootloaderFailed), text});
  if (writer.LeftIncomplete()) text = Sentences({text.empty() ? Text(kTextFailed) : text, Text(kTextLeftIncomplete)});
  if (writer.FailedBesideFailedBootloader() && !text.empty()) text = Sentences({text, Text(kTextBootloaderFailedToo)});
  return text;
}

OwnImageUpgrade UpgradeOwnImage(FirmwareImageWriter& writer, int mcuId) {
  // The count is taken before the run, because only its growth shows that this run wrote a boot
  // loader: 1 before and 2 after adds the line, 1 and 1 does not.
  const int bootloaders = writer.BootloadersWritten();
  const std::uint16_t result = writer.UpgradeProduct(false, mcuId);
  std::string lines;
  if (result == ur::kNoImage) {
    lines = Line(kTextNotSupported);
  } else if (const std::string failure = FailureText(writer, result); !failure.empty()) {
    lines = failure + "\n";
  }
  if (!lines.empty() && writer.BootloadersWritten() > bootloaders) lines += Line(kTextBootloaderUpgraded);
  // The code is converted only now, since the test above needs the raw kNoImage: 0x4000 leaves as
  // 0x0010, other results unchanged.
  return {ur::RefusedWithoutImage(result), lines};
}
