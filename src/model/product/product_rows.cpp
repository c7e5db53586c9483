/*
 * Fills a command map with pairs of Product member functions, the first sending the request and
 * the second judging the reply. Queries share the empty request, while write rows send values held
 * in Product's fields. Each function assigns its own uids and leaves other entries in the map as
 * they are.
 */
#include "model/product/product_rows.h"

#include "model/product/product.h"

void BindIdentityQueryRows(CommandHandlerMap& map) {
  using P = Product;
  map[0x10000000] = {&P::SendEmptyRequest, &P::ParseBusyStatus};
  map[0x10001500] = {&P::SendEmptyRequest, &P::ParseInstrumentId};
  map[0x10001F00] = {&P::SendEmptyRequest, &P::ParseProductModel};
  map[0x10002100] = {&P::SendEmptyRequest, &P::ParseProductName};
  map[0x10002300] = {&P::SendEmptyRequest, &P::ParseVersionNumber};
  map[0x10002500] = {&P::SendEmptyRequest, &P::ParseFirmwareDate};
  map[0x10002700] = {&P::SendEmptyRequest, &P::ParseFirmwareTime};
}

void BindIdentityWriteRows(CommandHandlerMap& map) {
  using P = Product;
  map[0x10001600] = {&P::SendProductId, &P::ParseSetResult};
  map[0x10002000] = {&P::SendProductModel, &P::ParseSetResult2};
}

void BindClockRows(CommandHandlerMap& map) {
  using P = Product;
  map[0x10000F00] = {&P::SendEmptyRequest, &P::ParseRtc};
  // These two must stay paired: ParseSetRtc stores the clock that SendRtc set aside.
  map[0x10001000] = {&P::SendRtc, &P::ParseSetRtc};
}

void BindRunModeRows(CommandHandlerMap& map) {
  using P = Product;
  map[0x10001D00] = {&P::SendEmptyRequest, &P::ParseRunMode};
  map[0x10001E00] = {&P::SendRunMode, &P::ParseSetRunMode};
}
