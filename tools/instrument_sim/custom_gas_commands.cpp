/*
 * Builds user-gas images and registers the commands that read and write them by slot. The images
 * function finds the list in the state on each request, so the same handlers serve any model that
 * supplies one. A write stores the whole image, and a later read returns those bytes unchanged.
 */
#include "custom_gas_commands.h"

#include <algorithm>
#include <bit>

#include "command_dispatcher.h"
#include "instrument_state.h"
#include "protocol/byte_reader.h"
#include "reply_bytes.h"

namespace {

constexpr std::size_t kNameAt = 3;
constexpr std::size_t kNameField = 24;
constexpr std::size_t kFloatsAt = 27;
constexpr std::size_t kHighAt = 47;
constexpr std::size_t kFactors = 4;

}  // namespace

std::vector<std::uint8_t> CustomGasImage(std::uint8_t slot, const std::string& name, float molecularWeight,
                                         float factor, std::uint32_t high) {
  std::vector<std::uint8_t> image(kCustomGasImageSize, 0);
  image[0] = slot;
  // At most 23 characters are copied, so the 24-byte field ends in a zero.
  std::copy_n(name.begin(), std::min(name.size(), kNameField - 1), image.begin() + kNameAt);
  WriteU32Be(image.data() + kFloatsAt, std::bit_cast<std::uint32_t>(molecularWeight));
  // Starting at 1 skips the molecular weight; the factors land at 31, 35, 39 and 43, ending just
  // where kHighAt begins.
  for (std::size_t i = 1; i <= kFactors; ++i) {
    WriteU32Be(image.data() + kFloatsAt + 4 * i, std::bit_cast<std::uint32_t>(factor));
  }
  WriteU32Be(image.data() + kHighAt, high);
  return image;
}

void RegisterCustomGasCommands(CommandDispatcher& dispatcher,
                               std::function<CustomGasImages&(InstrumentState&)> images) {
  dispatcher.Register(0x0157, std::nullopt, [images](InstrumentState& s, const SimRequest& r) {
    const CustomGasImages& gases = images(s);
    if (r.data.size() != 1 || r.data[0] >= gases.size()) return One(CommandDispatcher::NotSupported());
    return One(CommandDispatcher::Reply(r, gases[r.data[0]]));
  });
  dispatcher.Register(0x0158, std::nullopt, [images](InstrumentState& s, const SimRequest& r) {
    CustomGasImages& gases = images(s);
    // The size is checked before the slot byte is read.
    const bool fits = r.data.size() == kCustomGasImageSize && r.data[0] < gases.size();
    if (fits) gases[r.data[0]].assign(r.data.begin(), r.data.end());
    const std::uint8_t status[] = {fits ? kAccepted : kRefused};
    return One(CommandDispatcher::Reply(r, status));
  });
}
