// The repeated elements of a multi-gas template decoded without any page: sensors with their
// presence flags and 16-bit intervals, the inert O2 exception, the summary rows and their
// limit, user gases with C-locale numbers, and each text one character past its field.
#include "utils/kivrel/template_record_decoder.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <string>

namespace {

// Builds small template documents as strings, parses them with tinyxml2 and hands them to
// TemplateRecordDecoder, whose optional results show both what was decoded and what was refused.
// Item makes one name and value pair; Sensor, SummaryRow and Gas wrap such pairs into a record,
// and Document places the records inside the public section or after it. Parsed keeps the XML tree
// alive while the decoder reads it. Size limits are tried from both sides: the largest input that
// fits, then one character or row more.
constexpr std::uint32_t kO2 = 0xFFFE0003;

std::string Item(const std::string& key, const std::string& value) {
  return "<item><name>" + key + "</name><value>" + value + "</value></item>";
}

// The extra items come after the four standard ones, so a key repeated in extra is met second.
// Several tests rely on that order.
std::string Sensor(const std::string& id, const std::string& type, const std::string& channel,
                   const std::string& extra = {}) {
  return "<sensor>" + Item("install_index", "0") + Item("parent_sensor_id", id) + Item("sensor_id", type) +
         Item("real_range", channel) + extra + "</sensor>";
}

// Sensors and the summary go into publicPart; user gases go into rest, as a sibling of the public
// element.
std::string Document(const std::string& publicPart, const std::string& rest = {}) {
  return "<?xml version=\"1.0\"?><template><private/><public>" + publicPart + "</public>" + rest + "</template>";
}

// EXPECT is used because the ASSERT macros return from the function and so cannot stand in a
// constructor. A text that does not parse is reported and the test goes on.
struct Parsed {
  explicit Parsed(const std::string& text) { EXPECT_EQ(document.Parse(text.c_str()), tinyxml2::XML_SUCCESS); }
  tinyxml2::XMLDocument document;
};

// Reads up to the first NUL, so a field of 16 holds at most 15 characters and its terminator.
std::string Text(const std::array<char, 16>& field) { return field.data(); }

TEST(TemplateRecordDecoder, DecodesSensorsWithTheirFlags) {
  const std::string o2Items = Item("bump_interval", "300") + Item("cal_interval", "365") + Item("range", "30.0") +
                              Item("measurement_unit", "3") + Item("high_alarm", "23.5") + Item("low_alarm", "19.5") +
                              Item("stel_alarm", "6.0") + Item("twa_alarm", "1.0") + Item("span", "20.9") +
                              Item("measurement_gas", "0x0012") + Item("calibration_gas", "0x10013") +
                              Item("last_cal", "2026-01-01") + Item("mystery", "1");
  // The second sensor carries only a STEL item, which ties a single mask bit to that item.
  const Parsed parsed(Document("<sensors>" + Sensor("0x00000001", "0xFFFE0003", "1", o2Items) +
                               Sensor("0x00000002", "0xFFFE0001", "2", Item("stel_alarm", "50")) + "</sensors>"));
  for (const bool inert : {false, true}) {
    SCOPED_TRACE(inert ? "inert instrument" : "plain instrument");
    const auto records = TemplateRecordDecoder::DecodeSensors(parsed.document, inert);
    ASSERT_TRUE(records.has_value());
    ASSERT_EQ(records->size(), 2u);
    const TemplateSensorRecord& o2 = (*records)[0];
    EXPECT_EQ(o2.parentSensorId, 1u);
    EXPECT_EQ(o2.sensorId, kO2);
    EXPECT_EQ(Text(o2.realRange), "1");
    EXPECT_EQ(o2.bumpInterval, 300);  // past 8 bits
    // Cut to 8 bits, 365 would read 109 and the 300 above would read 44.
    EXPECT_EQ(o2.calibrationInterval, 365);
    EXPECT_EQ(o2.unit, 3);
    EXPECT_EQ(o2.measurementGasId, 0x12);
    EXPECT_EQ(o2.calibrationGasId, 0x13);  // low 16 bits
    EXPECT_EQ(Text(o2.stel), "6.0");         // the text is kept either way
    EXPECT_EQ(Text(o2.twa), "1.0");
    // All six bits make 0x3F. The inert instrument drops 0x4 and 0x8 and keeps 0x33, although the
    // stel and twa texts above stay filled.
    EXPECT_EQ(o2.presentMask, inert ? 0x1 | 0x2 | 0x10 | 0x20 : 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20);
    // Only O2 sensors lose their STEL flag.
    EXPECT_EQ((*records)[1].presentMask, 0x4);
  }
}

// Reading a sensor stops once its id, type and channel are known, so the second real_range of 9
// does not replace channel 1. The second sensor has only a type, and its id and channel stay 0.
TEST(TemplateRecordDecoder, ReadsSensorIdentitiesUntilIdTypeAndChannelAreSeen) {
  const Parsed parsed(Document("<sensors>" + Sensor("0x00000001", "0xFFFE0003", "1", Item("real_range", "9")) +
                               "<sensor>" + Item("sensor_id", "0xFFFE0001") + "</sensor></sensors>"));
  const auto identities = TemplateRecordDecoder::ReadSensorIdentities(parsed.document);
  ASSERT_TRUE(identities.has_value());
  ASSERT_EQ(identities->size(), 2u);
  // The names shift here: sensorId is read from parent_sensor_id, and sensorType from sensor_id.
  EXPECT_EQ((*identities)[0].sensorId, 1u);
  EXPECT_EQ((*identities)[0].sensorType, kO2);
  EXPECT_EQ((*identities)[0].channel, 1);
  EXPECT_EQ((*identities)[1].sensorId, 0u);
  EXPECT_EQ((*identities)[1].channel, 0);
  // No sensors element, an empty one and one without a sensor child all give no value, not an
  // empty list.
  for (const char* missing : {"", "<sensors/>", "<sensors><other/></sensors>"}) {
    const Parsed without(Document(missing));
    EXPECT_FALSE(TemplateRecordDecoder::ReadSensorIdentities(without.document).has_value()) << missing;
  }
}

// A family whose sensors also take another key decodes with the shared rows and its own.
TEST(TemplateRecordDecoder, AFamilyTableAddsAKeyToTheSharedRows) {
  using Decoding = TemplateRecordDecoder::SensorDecoding;
  // A copy of the rows, so the shared table stays as it is for the other decodes.
  std::vector<TemplateItemRow<Decoding>> rows = TemplateRecordDecoder::SensorTable().Rows();
  // Borrowing the loader of stel_alarm sends the key written with a space to the same field and
  // the same flag.
  rows.push_back({"", "stel alarm", nullptr, nullptr, TemplateRecordDecoder::SensorTable().Find("", "stel_alarm")->loader});
  const TemplateItemTable<Decoding> family(rows);
  const Parsed parsed(Document("<sensors>" + Sensor("0x1", "0xFFFE0001", "1", Item("stel alarm", "50")) + "</sensors>"));
  const auto shared = TemplateRecordDecoder::DecodeSensors(parsed.document, false);
  const auto own = TemplateRecordDecoder::DecodeSensors(parsed.document, false, family);
  ASSERT_TRUE(shared && own);
  // The shared table has no row for this key. The item is passed over and sets no flag, but the
  // decode still succeeds.
  EXPECT_EQ((*shared)[0].presentMask, 0);
  EXPECT_EQ((*own)[0].presentMask, 0x4);
  EXPECT_EQ(Text((*own)[0].stel), "50");
}

// The two enable values differ, so a mix-up of the columns would show.
std::string SummaryRow(const std::string& name) {
  return "<sensor>" + Item("display_name", name) + Item("bump_enable", "1") + Item("calibration_enable", "0") +
         "</sensor>";
}

// Only the first row takes firstName; the others are S1, S2 and so on.
std::string Summary(int rows, const std::string& firstName = "CO") {
  std::string text = "<sensor_summary><sensor_apply>" + Item("apply_sensor", "1") +
                     Item("apply_bump_interval", "300") + Item("apply_calibration_interval", "180") + "</sensor_apply>";
  for (int i = 0; i < rows; ++i) text += SummaryRow(i == 0 ? firstName : "S" + std::to_string(i));
  return text + "</sensor_summary>";
}

TEST(TemplateRecordDecoder, DecodesTheSummaryAndRefusesWhatDoesNotFit) {
  const Parsed six(Document(Summary(6)));
  const auto record = TemplateRecordDecoder::DecodeSensorSummary(six.document);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->rowCount, 6);
  EXPECT_EQ(record->applyToAll, 1);
  EXPECT_EQ(record->bumpInterval, 300);
  EXPECT_EQ(record->calibrationInterval, 180);
  EXPECT_EQ(Text(record->rows[0].name), "CO");
  EXPECT_EQ(record->rows[5].bumpEnable, 1);
  EXPECT_EQ(record->rows[5].calibrationEnable, 0);

  const Parsed fifteen(Document(Summary(1, std::string(15, 'N'))));
  EXPECT_TRUE(TemplateRecordDecoder::DecodeSensorSummary(fifteen.document).has_value());
  // Each entry breaks the summary in its own way, and what names the entry in a failure message.
  const struct {
    const char* what;
    std::string text;
  } refused[] = {
      {"seven rows", Document(Summary(7))},
      {"a name of 16 characters", Document(Summary(1, std::string(16, 'N')))},
      {"no sensor_apply", Document("<sensor_summary>" + SummaryRow("CO") + "</sensor_summary>")},
      {"an empty sensor_apply", Document("<sensor_summary><sensor_apply/></sensor_summary>")},
      {"no summary", Document("")},
  };
  for (const auto& c : refused) {
    const Parsed parsed(c.text);
    EXPECT_FALSE(TemplateRecordDecoder::DecodeSensorSummary(parsed.document).has_value()) << c.what;
  }
}

TEST(TemplateRecordDecoder, RefusesASensorTextOnePastItsField) {
  // For real_range the long text is the second item of that name, after the 1 that Sensor writes.
  // Sixteen characters there still refuse the whole decode, so a repeated item is checked too.
  for (const char* key : {"high_alarm", "low_alarm", "stel_alarm", "twa_alarm", "span", "span2", "range", "real_range"}) {
    const Parsed fits(Document("<sensors>" + Sensor("0x1", "0x2", "1", Item(key, std::string(15, '9'))) + "</sensors>"));
    EXPECT_TRUE(TemplateRecordDecoder::DecodeSensors(fits.document, false).has_value()) << key;
    const Parsed past(Document("<sensors>" + Sensor("0x1", "0x2", "1", Item(key, std::string(16, '9'))) + "</sensors>"));
    EXPECT_FALSE(TemplateRecordDecoder::DecodeSensors(past.document, false).has_value()) << key;
  }
}

std::string Gas(const std::string& name, const std::string& extra = {}) {
  return "<user_gas_item>" + Item("id", "1") + Item("name", name) + Item("mw", "58.08") + Item("11.7", "1.50") +
         Item("10.6", "1.20") + Item("9.8", "0.00") + Item("lel", "2.25") + Item("high", "-5") + Item("low", "1000") +
         Item("twa", "3") + Item("stel", "4") + Item("span", "100000") + extra + "</user_gas_item>";
}

TEST(TemplateRecordDecoder, DecodesUserGases) {
  // "\xE9" is é in the default code page.
  const Parsed parsed(Document("", "<user_gas>" + Gas("Ac\xE9tone", Item("odd", "x")) + Gas("B") + "</user_gas>"));
  const auto gases = TemplateRecordDecoder::DecodeUserGases(parsed.document);
  ASSERT_TRUE(gases.has_value());
  ASSERT_EQ(gases->size(), 2u);
  const CustomGasRecord& gas = (*gases)[0];
  EXPECT_EQ(gas.gasId, 1);
  EXPECT_EQ(std::u16string(gas.name), u"Ac\u00E9tone");
  EXPECT_FLOAT_EQ(gas.molecularWeight, 58.08f);
  EXPECT_FLOAT_EQ(gas.cf117, 1.5f);
  EXPECT_FLOAT_EQ(gas.cf106, 1.2f);
  EXPECT_FLOAT_EQ(gas.lelFactor, 2.25f);
  // A negative text keeps its 32-bit pattern: -5 becomes 4294967291.
  EXPECT_EQ(gas.high, static_cast<std::uint32_t>(-5));
  // Past 16 bits, where 100000 would be cut to 34464.
  EXPECT_EQ(gas.span, 100000u);

  // An empty user_gas element is a valid list of no gases, while a missing element gives no value.
  // Callers can tell the two apart.
  const Parsed empty(Document("", "<user_gas/>"));
  ASSERT_TRUE(TemplateRecordDecoder::DecodeUserGases(empty.document).has_value());
  EXPECT_TRUE(TemplateRecordDecoder::DecodeUserGases(empty.document)->empty());
  const Parsed none(Document(""));
  EXPECT_FALSE(TemplateRecordDecoder::DecodeUserGases(none.document).has_value());
  const Parsed longest(Document("", "<user_gas>" + Gas(std::string(255, 'g')) + "</user_gas>"));
  EXPECT_TRUE(TemplateRecordDecoder::DecodeUserGases(longest.document).has_value());
  // The first gas is valid, yet one name of 256 characters refuses the whole list; no partial
  // result comes back.
  const Parsed tooLong(Document("", "<user_gas>" + Gas("A") + Gas(std::string(256, 'g')) + "</user_gas>"));
  EXPECT_FALSE(TemplateRecordDecoder::DecodeUserGases(tooLong.document).has_value());
}

}  // namespace
