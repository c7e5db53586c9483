// The search of a single-gas instrument: its label, the found-device record and the lookup
// of the current user's name.
#include <gtest/gtest.h>

#include <thread>

#include "model/log_lines.h"
#include "model/product/model_factory.h"
#include "protocol/instrument_id.h"
#include "model/single_gas/single_gas_fixture.h"

namespace {

// Keeps a copy of each record and also takes ownership of the model it points to. In these tests
// that model is the fixture's own object, so the test class must release the pointers before the
// sink is destroyed.
class RecordingSink final : public SearchSink {
 public:
  void OnDeviceFound(DeviceRecord& record) override {
    records.push_back(record);
    owned.emplace_back(record.model);
  }
  void OnNoAnswer() override { ++noAnswers; }
  std::vector<DeviceRecord> records;
  std::vector<std::unique_ptr<Product>> owned;
  int noAnswers = 0;
};

struct UserRow {
  std::string sn, id, name;
};

// Holds the rows in memory and selects those of one serial number, in the order given, without
// sorting them by id. The counter belongs to the test, because the factory makes a new table on
// each call and a count kept inside would be lost with it.
class FakeUserTable final : public UserTable {
 public:
  FakeUserTable(std::vector<UserRow> rows, int* selections) : rows_(std::move(rows)), selections_(selections) {}
  bool SelectOrderById(std::int16_t productModel, const char* sn) override {
    ++*selections_;
    selected_.clear();
    // A product model other than 1 fails the selection, so a lookup made with the wrong model
    // finds no name.
    if (productModel != 1) return false;
    for (const auto& row : rows_) {
      if (row.sn == sn) selected_.push_back(row);
    }
    return true;
  }
  int GetCount() const override { return static_cast<int>(selected_.size()); }
  void MoveFirst() override { at_ = 0; }
  // After the last row this returns false and leaves the position past the end, where ReadCurrent
  // would throw. MoveFirst sets it back to the start.
  bool MoveNext() override { return ++at_ < selected_.size(); }
  UserRecord ReadCurrent() const override {
    UserRecord record;
    const auto& row = selected_.at(at_);
    // At most one character less than the array holds is copied, which leaves the last element
    // free for a terminator.
    std::copy_n(row.name.begin(), std::min(row.name.size(), record.userName.size() - 1), record.userName.begin());
    std::copy_n(row.id.begin(), std::min(row.id.size(), record.userId.size() - 1), record.userId.begin());
    return record;
  }

 private:
  std::vector<UserRow> rows_;
  std::vector<UserRow> selected_;
  std::size_t at_ = 0;
  int* selections_;
};

// The name reply ends with a zero byte, while the serial number is twelve characters without one.
const Bytes kName = {0x00, 0x22, 'G', 'a', 's', 'M', 'i', 'n', 'i', 0x00};
const Bytes kSn = {0x00, 0x18, 'S', 'N', '0', '0', '0', '0', '0', '0', '0', '0', '0', '1'};

class SingleGasSearchTest : public SingleGasTest {
 protected:
  void SetUp() override {
    SingleGasTest::SetUp();
    gas.SetSearchSink(&sink);
    // The rows are copied when the factory runs, so a test may fill them after SetUp as long as it
    // does so before Search.
    gas.SetUserTableFactory([this]() -> std::unique_ptr<UserTable> {
      return std::make_unique<FakeUserTable>(rows, &selections);
    });
  }
  // The identification of a family-1 instrument whose current user carries these BCD bytes.
  void ExpectIdentify(const Bytes& userBcd) {
    Exchange(kBusyRequest, kBusyIdle);
    Exchange(kBusyRequest, kBusyIdle);
    Exchange({0x00, 0x15}, {0x00, 0x16, 0x00, 0x01, 0x00, 0x01});
    Exchange({0x00, 0x21}, kName);
    Exchange({0x00, 0x17}, kSn);
    if (userBcd.empty()) {
      Exchange({0x01, 0x2B}, kNotSupported);
    } else {
      // The reply's own name is eight 'x' characters, so a real name in the label can only have
      // come from the user table.
      Exchange({0x01, 0x2B}, Concat({{0x01, 0x2C, 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'}, userBcd}));
    }
  }
  void TearDown() override {
    // Without the release the fixture's object would be deleted through the sink and then
    // destroyed again with the fixture.
    for (auto& owned : sink.owned) (void)owned.release();  // the fixture's own object
    SingleGasTest::TearDown();
  }

  RecordingSink sink;
  std::vector<UserRow> rows;
  int selections = 0;
};

// The bootloader flag makes the search skip the link altogether. The label is built from the model
// name in capitals, and the serial number stays empty.
TEST_F(SingleGasSearchTest, BootloaderLabelSendsNothing) {
  ASSERT_TRUE(gas.Search(true));
  ASSERT_EQ(sink.records.size(), 1u);
  const DeviceRecord& r = sink.records[0];
  std::string model(InstrumentId::GetModelName(kSingleGasId));
  for (char& c : model) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(r.label, model + " - IN BOOTLOADER");
  EXPECT_EQ(r.serialNumber[0], '\0');
  EXPECT_EQ(r.bootloader, 1);
  EXPECT_EQ(r.modelFamily, 1);
  EXPECT_EQ(r.model, &gas);
  EXPECT_TRUE(script->writes.empty());
}

// The bytes 00 00 01 23 45 are the ten digits "0000012345". The first row has the same serial
// number but another id, so the search must go on to the second. The label shows the name in
// capitals.
TEST_F(SingleGasSearchTest, LabelNamesTheCurrentUserFromTheDatabase) {
  rows = {{"SN0000000001", "0000012344", "Other"}, {"SN0000000001", "0000012345", "Tech01"}};
  ExpectIdentify({0x00, 0x00, 0x01, 0x23, 0x45});
  ASSERT_TRUE(gas.Search(false));
  ASSERT_EQ(sink.records.size(), 1u);
  EXPECT_EQ(sink.records[0].label, "GASMINI - TECH01");
  EXPECT_STREQ(sink.records[0].serialNumber.data(), "SN0000000001");
  EXPECT_EQ(sink.records[0].bootloader, 0);
}

// Digits end at the first F: 12 34 5F FF FF gives "12345". The padded row comes first and must not
// match, although the edited id is padded to ten digits.
TEST_F(SingleGasSearchTest, ShortUserIdMatchesOnlyItsOwnDigits) {
  rows = {{"SN0000000001", "0000012345", "Padded"}, {"SN0000000001", "12345", "Exact"}};
  ExpectIdentify({0x12, 0x34, 0x5F, 0xFF, 0xFF});
  ASSERT_TRUE(gas.Search(false));
  EXPECT_EQ(sink.records.at(0).label, "GASMINI - EXACT");
  EXPECT_STREQ(gas.GetEditedUserId(), "0000012345");
}

// The id matches but the row belongs to another serial number, so the selection is empty and the
// label falls back to the instrument's own number.
TEST_F(SingleGasSearchTest, WithoutAMatchingUserTheLabelShowsTheSerialNumber) {
  rows = {{"OTHER", "0000012345", "Tech01"}};
  ExpectIdentify({0x00, 0x00, 0x01, 0x23, 0x45});
  ASSERT_TRUE(gas.Search(false));
  EXPECT_EQ(sink.records.at(0).label, "GASMINI - SN0000000001");
}

TEST_F(SingleGasSearchTest, NoLookupWhenTheInstrumentHasNoCurrentUser) {
  rows = {{"SN0000000001", "0000000000", "Tech01"}};
  ExpectIdentify({});
  ASSERT_TRUE(gas.Search(false));
  EXPECT_EQ(selections, 0);
  EXPECT_EQ(sink.records.at(0).label, "GASMINI - SN0000000001");

  // For this id no current-user request is scripted at all, so sending one would break the
  // exchange order. The reply's id is 0x00140003: its low half gives sub-type 3, while the family
  // is reported as 17.
  gas.SetInstrumentId(kLongIdleGasId);
  Exchange(kBusyRequest, kBusyIdle);
  Exchange(kBusyRequest, kBusyIdle);
  Exchange({0x00, 0x15}, {0x00, 0x16, 0x00, 0x14, 0x00, 0x03});
  Exchange({0x00, 0x21}, kName);
  Exchange({0x00, 0x17}, kSn);
  ASSERT_TRUE(gas.Search(false));
  EXPECT_EQ(selections, 0);
  EXPECT_EQ(sink.records.at(1).label, "GASMINI - SN0000000001");
  EXPECT_EQ(sink.records.at(1).modelFamily, 17);
  EXPECT_EQ(sink.records.at(1).modelSubType, 3);
}

// Both busy checks go unanswered. The sink hears of it once and gets no record.
TEST_F(SingleGasSearchTest, SilentInstrumentIsReportedAndNotKept) {
  LogLines log;
  Silence(kBusyRequest);
  Silence(kBusyRequest);
  EXPECT_FALSE(gas.Search(false));
  EXPECT_EQ(sink.noAnswers, 1);
  EXPECT_TRUE(sink.records.empty());
  EXPECT_TRUE(log.Contains("failed to search GX600 at 0"));
}

TEST(SingleGasUserId, EachObjectFormatsItsOwnId) {
  // Search threads format ids at the same time; every call returns its own text.
  SingleGas a, b;
  // Two code bytes, eight name bytes and five id bytes make the 15 passed below. The first id has
  // all ten digits, the second stops after five at the F.
  const Bytes userA = {0x01, 0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x00, 0x01};
  const Bytes userB = {0x01, 0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0x98, 0x76, 0x5F, 0xFF, 0xFF};
  const int index = FindCommandIndex(0x10012B00);
  ASSERT_EQ(a.DispatchResponse(0x10012B00, userA.data(), 15, index), 0);
  ASSERT_EQ(b.DispatchResponse(0x10012B00, userB.data(), 15, index), 0);
  std::string idA, idB;
  // Each thread uses its own object and its own string, and the strings are compared after both
  // joins. A text buffer shared between objects could let one id show up in the other.
  std::thread ta([&] { for (int i = 0; i < 1000; ++i) idA = a.FormatUserId(); });
  std::thread tb([&] { for (int i = 0; i < 1000; ++i) idB = b.FormatUserId(); });
  ta.join();
  tb.join();
  EXPECT_EQ(idA, "0000000001");
  EXPECT_EQ(idB, "98765");
}

TEST(ModelFactory, SingleGasFamiliesAreRegistered) {
  // Registration has to come first, since the lookups below read what it fills.
  RegisterCoreModels();
  for (const int family : {1, 2, 3, 4, 17, 18, 19, 20}) EXPECT_NE(FindModelSearch(family), nullptr) << family;
  for (const int family : {5, 7, 12, 15, 16}) EXPECT_NE(FindModelSearch(family), nullptr) << family;
  EXPECT_NE(FindModelSearch(26), nullptr);  // the fixed detector
}

}  // namespace
