/*
 * Turns a result code into readable text by handing a fixed table, with its name, to the shared
 * lookup.
 */
#include "model/product/product_result.h"

#include "protocol/result_table.h"

namespace {

// The numbers repeat the ProductResult values by hand, so a code added or renumbered in that enum
// needs the same change here.
constexpr ResultDescription kProductResultDescription[] = {
    {0, "The product acted successfully"},
    {1, "The command is not supported"},
    {2, "The action broke by unsupported command"},
    {3, "The action failed by send or resp"},
    {4, "The send function is empty"},
    {5, "The command is not defined"},
    {6, "The resp function is empty"},
    {7, "The resp is wrong"},
    {8, "The action failed by pack"},
    {9, "The action failed by send"},
    {10, "The resp is timeout"},
    {11, "The action failed by parse"},
    {12, "The resp is lack of sub command"},
    {13, "The sub command of send and resp are not same"},
    {14, "The length of resp is not same as expect"},
    {15, "The communication can't access"},
};

}  // namespace

std::string_view ProductResultText(int code) {
  return LookupResultText(kProductResultDescription, code, "ProductResultDescription");
}
