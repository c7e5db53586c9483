// Search pieces without a window: the tree item tables, the link accounting and the one
// report per link.
#include <gtest/gtest.h>

#include <vector>

#include "model/product/product.h"
#include "utils/kivrel/busy_counter.h"
#include "vornedlg/device_tree_items.h"
#include "vornedlg/item_data.h"
#include "vornedlg/link_reporter.h"
#include "vornedlg/search_accounting.h"
#include "vornedlg/vorne_ids.h"

namespace {

TEST(DeviceTreeItems, InstrumentItemsByFamily) {
  struct Case {
    int family, subType;
    std::uint32_t link;
    bool boot;
    int image;
    std::uint32_t data;
  };
  // The data word joins a boot flag in bit 31, a code for the family and the link. Family 1 in its
  // boot loader on link 3 gives 0x80000000 | 0x10000 | 3. Family 17 also puts its sub-type in bits
  // 8 and up: 0x140000 | 2 << 8 | 1 is 0x140201. Station family 5 on link 2 gives 0x10F00 | 2 <<
  // 4, which is 0x10F20.
  const Case cases[] = {
      {1, 0, 3, true, 2, 0x80010003},   // single-gas detector in its boot loader
      {17, 2, 1, false, 5, 0x140201},   // family 17, sub-type 2
      {17, 1, 1, false, 3, 0x140101},
      {5, 0, 2, false, 8, 0x10F20},     // station: link in bits 4-7
      {7, 0, 1, true, 1, 0x80030011},
      {16, 0, 2, false, 17, 0x30023},
      {8, 0, 4, false, 15, 0x130004},
      {14, 0, 0, false, 12, 0x120000},
      {20, 0, 9, false, 2, 0x100009},
      {24, 0, 1, false, 13, 0x20001},
      {26, 0, 2, false, 11, 0x80002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    const auto plan = DeviceItemFor(c.family, c.subType, c.link, c.boot);
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->image, c.image);
    EXPECT_EQ(plan->data, c.data);
  }
  // Families without a tree item give an empty optional, so callers must test the plan before they
  // read it.
  for (const int family : {0, 6, 21, 23, 25, 255}) EXPECT_FALSE(DeviceItemFor(family, 0, 1, false)) << family;
}

TEST(DeviceTreeItems, StationLinksKeepTheFullIndexBeside) {
  const auto station = DeviceItemFor(5, 0, 0x13, false);
  ASSERT_TRUE(station);
  EXPECT_EQ(station->data, 0x10F30u);  // only 4 bits fit
  EXPECT_EQ(station->fullLink, 0x13u);
  // Link 0x13 keeps just its low digit 3 in the word, so the decoder needs fullLink passed along
  // to give back channel 0x13.
  const auto decoded = DecodeItemData(station->data, DecodeFor::kDevice, station->fullLink);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->channel, 0x13u);
  // A detector's word holds the link in its low bits without the 4-bit limit, so no separate index
  // is set.
  EXPECT_FALSE(DeviceItemFor(1, 0, 0x13, false)->fullLink);
}

TEST(DeviceTreeItems, DockedInstruments) {
  struct Case {
    int station, child;
    std::uint32_t ordinal;
    bool boot;
    int image;
    std::uint32_t data;
  };
  // The low bits hold the child's ordinal in the station, not a link. The image depends on the
  // station too: child 14 gets 7 in station 13 but 12 in station 15.
  const Case cases[] = {
      {5, 1, 0, false, 2, 0x10000},  {5, 18, 2, false, 2, 0xE0002}, {7, 4, 1, true, 2, 0x800D0001},
      {7, 9, 1, false, 2, 0x10001},  // a family without its own code takes 0x10000
      {12, 11, 2, false, 7, 0x40002}, {13, 14, 0, false, 7, 0x120000}, {15, 14, 1, false, 12, 0x120001},
      {16, 22, 2, false, 12, 0x120002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.station * 100 + c.child);
    const DeviceItemPlan plan = DockedItemFor(c.station, c.child, c.ordinal, c.boot);
    EXPECT_EQ(plan.image, c.image);
    EXPECT_EQ(plan.data, c.data);
  }
}

TEST(DeviceTreeItems, DiskLabels) {
  EXPECT_EQ(DiskItemLabel(kDiskKinds[0], "KIVREL", 'E'), "TESSAVAR ZEL UDisk - KIVREL (E:)");
  EXPECT_EQ(DiskItemLabel(kDiskKinds[4], "", 'A'), "GX483 SD Card -  (A:)");
  // The volume name is inserted as plain text; a percent sign in it must not act as a format.
  EXPECT_EQ(DiskItemLabel(kDiskKinds[1], "50%s", 'B'), "TESSAVAR ZEL Lite UDisk - 50%s (B:)");
}

TEST(SearchAccounting, EveryRaiseHasOneLowerAndStaleReportsCountForNothing) {
  // The counter is shared by the whole process, so each test that checks it sets its own starting
  // value.
  BusyCounter() = 0;
  SearchAccounting accounting;
  // Begin returns the number a report must carry to count for this search.
  const std::uint32_t first = accounting.Begin(2);
  accounting.LinkStarted();
  accounting.LinkStarted();
  EXPECT_EQ(BusyCounter().load(), 2);
  EXPECT_EQ(accounting.OnReport(first), SearchAccounting::Report::kCounted);
  EXPECT_EQ(BusyCounter().load(), 1);

  // A new search while the first's second link is still out.
  const std::uint32_t second = accounting.Begin(1);
  accounting.LinkStarted();
  // The first search's late report still takes back its own raise: the counter goes from 2 to 1,
  // while the new search's finished count stays 0.
  EXPECT_EQ(accounting.OnReport(first), SearchAccounting::Report::kStale);
  EXPECT_EQ(accounting.FinishedLinks(), 0);
  EXPECT_EQ(BusyCounter().load(), 1);
  EXPECT_EQ(accounting.OnReport(second), SearchAccounting::Report::kLast);
  EXPECT_EQ(BusyCounter().load(), 0);
  // A report beyond the link count is not a second end of the search.
  accounting.LinkStarted();
  // The search already has its one report, so this one is stale, but it lowers the counter from 1
  // back to 0 all the same.
  EXPECT_EQ(accounting.OnReport(second), SearchAccounting::Report::kStale);
  EXPECT_EQ(BusyCounter().load(), 0);
}

TEST(SearchAccounting, LinksThatGetNoWorkerStillEndTheSearch) {
  BusyCounter() = 0;
  SearchAccounting accounting;
  accounting.Begin(2);
  accounting.LinkStarted();
  // LinkNotStarted takes back the raise and counts the link as finished. It returns true at the
  // second of two links, where the caller has to end the search because no worker will report.
  EXPECT_FALSE(accounting.LinkNotStarted());
  accounting.LinkStarted();
  EXPECT_TRUE(accounting.LinkNotStarted());
  EXPECT_EQ(BusyCounter().load(), 0);
}

// A model object that tells when it is destroyed.
class CountedProduct : public Product {
 public:
  explicit CountedProduct(int* destroyed) : destroyed_(destroyed) {}
  ~CountedProduct() override { ++*destroyed_; }

 private:
  // Not owned: the test's counter has to outlive the model.
  int* destroyed_;
};

struct Sent {
  unsigned message;
  std::uintptr_t generation;
  bool hadRecord;
};

TEST(LinkReporter, ExactlyOneReportPerLink) {
  BusyCounter() = 0;
  std::vector<Sent> sent;
  int destroyed = 0;
  // Returning true plays a window that accepted the message and so takes over the record's models.
  auto send = [&](unsigned m, std::uintptr_t g, std::intptr_t r) {
    sent.push_back({m, g, r != 0});
    return true;
  };
  {
    LinkReporter reporter(send, 7);
    DeviceRecord record;
    record.model = new CountedProduct(&destroyed);
    reporter.OnDeviceFound(record);  // the window took the model
    DeviceRecord again;
    again.model = new CountedProduct(&destroyed);
    again.subDevices.push_back(SubDeviceRecord{});
    again.subDevices[0].model = new CountedProduct(&destroyed);
    reporter.OnDeviceFound(again);  // dropped: its models are freed here
    reporter.OnNoAnswer();          // dropped
    // The two are the dropped record's model and its sub-device's model. The first record's model
    // is still alive and is the receiver's to delete.
    EXPECT_EQ(destroyed, 2);
    delete record.model;
  }
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message, VorneMsg::kDeviceFound);
  EXPECT_EQ(sent[0].generation, 7u);
  EXPECT_TRUE(sent[0].hadRecord);

  sent.clear();
  { LinkReporter silent(send, 8); }  // a worker that reported nothing
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message, VorneMsg::kDeviceNotFound);
  EXPECT_EQ(BusyCounter().load(), 0);  // handled reports are lowered by the window
}

TEST(LinkReporter, UnhandledReportLowersBusyAndFreesTheModel) {
  // Stands for two started links, one for each reporter below; each lowers the counter once, 2 to
  // 1 to 0.
  BusyCounter() = 2;
  int destroyed = 0;
  // Returning false plays a window that is gone: the reporter keeps the duty to free the model and
  // lower the counter.
  auto closed = [](unsigned, std::uintptr_t, std::intptr_t) { return false; };
  {
    LinkReporter reporter(closed, 1);
    DeviceRecord record;
    record.model = new CountedProduct(&destroyed);
    reporter.OnDeviceFound(record);
    // The caller's pointer is cleared along with the free, so it can't be used or deleted again.
    EXPECT_EQ(record.model, nullptr);
  }
  EXPECT_EQ(destroyed, 1);
  { LinkReporter reporter(closed, 1); }
  EXPECT_EQ(BusyCounter().load(), 0);
}

}  // namespace
