// The main window's model operations on real model objects over a scripted link: the link
// check that verifies a gateway before its upgrade.
#include <gtest/gtest.h>

#include "model/gateway/nexbo.h"
#include "model/log_lines.h"
#include "model/scripted_link.h"
#include "model/single_gas/single_gas.h"
#include "model/single_gas/single_gas_fixture.h"
#include "vornedlg/product_operations.h"

namespace {

class ProductOperationsTest : public ScriptedProductTest {};

TEST_F(ProductOperationsTest, CheckLinkAsksAGatewayAndRefusesOtherClasses) {
  Nexbo gateway;
  Bind(gateway);
  ASSERT_TRUE(gateway.OpenPort());
  ProductOperations operations;
  script->Expect(Pkt({0x00, 0x00}), Pkt({0x00, 0x01, 0x00}));
  script->Expect(Pkt({0x00, 0x17}), Pkt({0x00, 0x18, 'G', 'W', '0', '0', '0', '0', '0', '0', '0', '0', '2', '4'}));
  EXPECT_TRUE(operations.CheckLink(gateway));
  EXPECT_STREQ(gateway.GetProductSn(), "GW0000000024");
  // A silent gateway is asked again before the check fails.
  for (int ask = 0; ask < Product::kMissedReplyAsks; ++ask) script->Expect(Pkt({0x00, 0x00}));
  script->unanswered = Pkt({0x00, 0x00});  // nor is anything else answered: it is lost
  EXPECT_FALSE(operations.CheckLink(gateway));

  LogLines logs;
  SingleGas single;
  EXPECT_FALSE(operations.CheckLink(single));
  EXPECT_TRUE(logs.Contains("CheckLink is not available for model family"));
}

}  // namespace
