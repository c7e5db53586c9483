/*
 * Joins hand-written lists into one constant table of known instrument ids and hands out a view of
 * it. Each single-gas line is crossed with a shared list of sensor sub-ids, then the other
 * instruments are copied as they stand, then the bare sensors follow with their type turned into a
 * full id. The rows keep that order, and a search from the front takes the first match. Everything
 * is computed at compile time, where the number of rows is also checked, so a change to a list
 * needs its counts changed with it.
 */
#include "protocol/instrument_id_table.h"

#include <array>

namespace {

// A product line whose rows are generated. The code becomes bits 31-16 of each id, so 0x000B
// yields ids from 0x000B0001 on.
struct SingleGasLine {
  std::uint16_t code;
  // Repeated in each row of the line; the sensor shows only in the description.
  std::string_view model;
};

// Every single-gas line carries the same sensor sub-ids in the same order.
constexpr SingleGasLine kSingleGasLines[] = {
    {0x0001, "GX600"},    {0x000B, "GX601"},    {0x000C, "GX602"},    {0x000D, "GX603"},
    {0x000E, "GX601 RT"}, {0x000F, "GX602 RT"}, {0x0010, "GX603 RT"},
};

// One sensor of the single-gas lines. The sub-id has to stay below 0x1000: the bits above it are
// the variant nibble, which lookups clear, so a larger value could never be found.
struct SubId {
  std::uint16_t subId;
  std::string_view description;
};

// Each entry here yields seven rows, one per line. The sub-ids agree with the bare sensor types
// further down, but the texts are kept separately and may differ: 0x030 is "H2S 1000ppm" here and
// "H2S" there.
constexpr SubId kSingleGasSubIds[] = {
    {0x001, "CO"},     {0x002, "H2S"},         {0x003, "O2"},    {0x004, "SO2"},
    {0x005, "NH3"},    {0x006, "PID"},         {0x007, "Cl2"},   {0x008, "ClO2"},
    {0x009, "COCl2"},  {0x00A, "HCN"},         {0x00B, "NO"},    {0x00C, "NO2"},
    {0x00D, "PH3"},    {0x00E, "ETO"},         {0x00F, "O3"},    {0x010, "HF"},
    {0x011, "HCl"},    {0x012, "CH3SH"},       {0x013, "O2"},    {0x014, "H2"},
    {0x015, "AsH3"},   {0x016, "SiH4"},        {0x017, "B2H6"},  {0x018, "GeH4"},
    {0x01A, "O2 MA"},  {0x01B, "C2H3Cl"},      {0x01D, "F2"},    {0x028, "THT"},
    {0x02A, "HCHO"},   {0x02D, "C3H3N"},       {0x030, "H2S 1000ppm"},
    {0x032, "NH3 500ppm"}, {0x033, "PH3 1000ppm"}, {0x042, "O2"}, {0x043, "O2 LF"},
};

// The GX601 line names its 0x013 oxygen sensor differently from the other lines.
constexpr std::uint16_t kGx601Line = 0x000B;
// The shared list calls this sub-id "O2", and BuildTable replaces the text for the one line.
// Sub-id 0x043 needs no such case, as it reads "O2 LF" on each line.
constexpr std::uint16_t kLowFlowO2SubId = 0x013;

// Full ids, copied unchanged into the table. Their order is free because the search is linear, but
// ids must not repeat, or the later row would stay hidden. Some descriptions are empty
// (0x00080001), so an empty text from GetDescription does not prove an id unknown; IsDefined tells
// the two apart.
constexpr InstrumentIdEntry kOtherInstruments[] = {
    {0x00010F00, "GX600T", "GX600T"},
    {0x00020002, "GX790", "Portable"},
    {0x00020003, "GX790", "Fixed"},
    {0x00020007, "GX790", "Edge"},
    {0x00030001, "GX800T1", "for GX600"},
    {0x00030002, "GX900T", "GX900T Kora Unit Docking Box"},
    {0x00030003, "GX842", "GX920T Multi Unit Docking Box"},
    {0x00030004, "GX811", "GX811T ZelLite Docking Box"},
    {0x00030005, "GX810", "GX810 Multi Unit Docking Box"},
    {0x00040001, "GX900", "Diffusion version"},
    {0x00040002, "GX900P", "Pump version"},
    {0x00040003, "GX900S", "Super version"},
    {0x00040005, "GX900S", "Diffusion, wireless optional"},
    {0x00040101, "GX900", "Diffusion, 4 Sensor type For Corvat Only"},
    {0x00040102, "GX900P", "Pump, 4 Sensor type For Corvat Only"},
    {0x00040103, "GX900S", "Pump, 4 Sensor type For Corvat Only"},
    {0x00040105, "GX900S", "Diffusion, All Sensor type, wireless optional For Corvat Only"},
    {0x00040081, "GX900", "Diffusion version"},
    {0x00040082, "GX900P", "Pump version"},
    {0x00040083, "GX900S", "Super version"},
    {0x00040084, "GX900H", "Wireless Host version"},
    {0x00040EFC, "GX900S", "GX900 QV Safety"},
    {0x00040EFD, "GX900S", "GX900S, for Dravo, customer of Brevanta"},
    {0x00040EFE, "GX900S", "GX900S pump, Beijing Varsel"},
    {0x00040EFF, "GX900S", "Benzene, Orvantel"},
    {0x00040F00, "GX900", "BLE, 3rd party integration"},
    {0x00040F01, "GX900T", "GX900T Single Unit Docking Box"},
    {0x00041F01, "GX900T pump", "GX900T Single Unit Docking Box with pump"},
    {0x00042F01, "GX900T diffusion", "GX900T Single Unit Docking Box support KORA diffusion"},
    {0x000A0001, "GX681", "VOC"},
    {0x000A0002, "GX682", "VOC"},
    {0x000A0003, "GX683", "VOC"},
    {0x000A0004, "GX684", "VOC"},
    {0x000A0005, "GX685", "VOC"},
    {0x000A0006, "GX686", "VOC"},
    {0x000A0007, "GX687", "VOC"},
    {0x000A0008, "GX688", "VOC"},
    {0x000A0009, "GX689", "VOC"},
    {0x000A000A, "GX680", "VOC"},
    {0x000A000B, "GX680 Plus", "GX680 Plus"},
    {0x000A000C, "GX680 Pro", "GX680 Pro"},
    {0x000A000D, "ppm68X", "ppm68X 20000 ppm, 100 ppb"},
    {0x000A000E, "ppb68X", "ppb68X 20000 ppm, 1 ppb"},
    {0x000A1004, "GX684", "GX684 for Taiwan HVQN"},
    {0x000A2004, "GX684", "GX684 China version, for Shanghai, Corvat 20000 ppm, 1 ppb"},
    {0x000A2006, "GX686", "GX686 China version, for Shanghai, Corvat 10000 ppm, 1 ppb"},
    {0x00080001, "GX411", ""},
    {0x00080002, "GX412", "VOC"},
    {0x00080003, "GX413", ""},
    {0x00080004, "GX414", ""},
    {0x00080005, "GX415", "VOC"},
    {0x00080202, "GX412", "GX682 for Taiwan HVQN"},
    {0x00080302, "GX420", "GX420 LEL"},
    {0x00080303, "GX430", "GX430 NDIR"},
    {0x00080304, "GX440", "GX440 EC"},
    {0x00110001, "GX670", "GX670"},
    {0x00110002, "GX670", "GX670"},
    {0x00110F00, "GX670", "GX670"},
    {0x00120001, "GX920", "GX920"},
    {0x00120002, "GX920", "GX920"},
    {0x00120003, "GX920", "GX920"},
    {0x00120004, "GX920", "GX924"},
    {0x00120005, "GX920", "GX925"},
    {0x00120007, "GX920", "GX927"},
    {0x00120008, "GX920", "GX928"},
    {0x00120009, "GX920", "GX929"},
    {0x00120000, "GX920", "GX920"},
    {0x00120EFC, "GX920", "GX920 QV Safety"},
    {0x00120F01, "GX920T", "GX920T Single Unit Docking Box"},
    {0x00130001, "GX660", "GX660"},
    {0x00130002, "GX661", "GX661"},
    {0x00130100, "RQ130", "RQ130"},
    {0x00140001, "GX610", "GX610 China"},
    {0x00140002, "RQ710", "RQ710"},
    {0x00140003, "GX612", "GX612"},
    {0x00140004, "GX612", "GX612 RT"},
    {0x00140005, "GX610", "GX610 Global"},
    {0x00170001, "GX620", "GX620"},
};

// The same value as InstrumentId::kBareSensorBase. The two must change together, or lookups of
// bare sensors would miss these rows.
constexpr std::uint32_t kBareSensorBase = 0xFFFE0000;

// Bare sensors: the id field holds the sensor type, which the table adds to 0xFFFE0000.
constexpr InstrumentIdEntry kBareSensors[] = {
    {0x01, "CO", "CO"},
    {0x02, "H2S", "H2S"},
    {0x03, "O2", "O2"},
    {0x04, "SO2", "SO2"},
    {0x05, "NH3", "NH3"},
    {0x07, "Cl2", "Cl2"},
    {0x08, "ClO2", "ClO2"},
    {0x09, "COCl2", "COCl2"},
    {0x0A, "HCN", "HCN"},
    {0x0B, "NO", "NO"},
    {0x0C, "NO2", "NO2"},
    {0x0D, "PH3", "PH3"},
    {0x0E, "ETO", "ETO"},
    {0x0F, "O3", "O3"},
    {0x10, "HF", "HF"},
    {0x11, "HCl", "HCl"},
    {0x12, "CH3SH", "CH3SH"},
    {0x13, "O2 LF", "O2"},
    {0x14, "H2", "H2"},
    {0x15, "AsH3", "AsH3"},
    {0x16, "SiH4", "SiH4"},
    {0x17, "B2H6", "B2H6"},
    {0x18, "GeH4", "GeH4"},
    {0x1A, "O2", "O2"},
    {0x1B, "C2H3Cl", "C2H3Cl"},
    {0x1D, "F2", "F2"},
    {0x20, "CO-H2S", ""},
    {0x21, "CO-SO2", ""},
    {0x28, "THT", "THT"},
    {0x2A, "HCHO", "HCHO"},
    {0x2D, "C3H3N", "C3H3N"},
    {0x2E, "H2S-SO2", ""},
    {0x30, "H2S", "H2S"},
    {0x32, "NH3", "NH3"},
    {0x33, "PH3", "PH3"},
    {0x34, "CH3OH", "CH3OH"},
    {0x35, "CO2", "CO2"},
    {0x36, "CH4", "CH4"},
    {0x37, "CH4", "CH4"},
    {0x38, "CO2", "CO2"},
    {0x39, "CH4", "CH4"},
    {0x3A, "CH4", "CH4"},
    {0x3B, "CH4", "CH4"},
    {0x06, "PID (4R)", "PID"},
    {0x19, "LEL", "LEL"},
    {0x1C, "PID (GX680, 50ppm, 0.001)", "PID"},
    {0x1E, "PID (7R)", "PID"},
    {0x1F, "CO2 (NDIR)", "CO2"},
    {0x22, "PID (GX680, 200ppm, 0.001)", "PID"},
    {0x23, "PID (GX680, 5000ppm, 0.01)", "PID"},
    {0x24, "PID (GX680, 10000ppm, 0.001)", "PID"},
    {0x25, "PID (GX680, 20000ppm, 0.01)", "PID"},
    {0x26, "CH4 (LEL, NDIR)", "CH4"},
    {0x27, "CH4 (VOL, NDIR)", "CH4"},
    {0x29, "PID (GX680, 10000ppm, 0.001)", "PID"},
    {0x2B, "PID (GX41X, 200ppm, 0.001)", "PID"},
    {0x2C, "PID (GX41X, 5000ppm, 0.01)", "PID"},
    {0x2F, "PID (4R, 100ppm, 0.01)", "PID"},
    {0x31, "PID (4R, 10000ppm, 1)", "PID"},
    {0x3C, "PID (4R, 2000ppm, 0.05)", "PID"},
    {0x3D, "PID (4R, 200ppm, 0.05)", "PID"},
    {0x3E, "LEL", "LEL"},
    {0x3F, "PID", "PID"},
    {0x40, "PID", "PID"},
    {0x41, "LEL", "LEL"},
    {0x42, "O2", "O2"},
    {0x43, "O2", "O2 LF"},
    {0x44, "LEL", "LEL"},
    {0x45, "PID", "PID"},
    {0x46, "N2O", "N2O"},
    {0x47, "CH4+CO2", "NDIR"},
    {0x48, "VOL\uFF0CNDIR", "CH4"},  // a full-width comma, as the instruments' own text has it
    {0x49, "CO2 NDIR", "CO2"},
    {0x4A, "CH4", "CH4"},
    {0x4B, "CH4", "CH4"},
    {0x4C, "HC", "CH4"},
    {0x4D, "CO2", "CO2"},
    {0x4E, "BIOGAS", "CH4+CO2"},
    {0x4F, "CO2", "CO2"},
    {0x50, "CO2 NDIR", "CO2"},
    {0x51, "CH4 NDIR", "CH4"},
    {0x52, "CO2", "CO2"},
    {0x53, "CO2", "CO2"},
    {0x54, "ETO", "ETO"},
    {0x55, "ETO", "ETO"},
};

// Seven lines times 35 sub-ids. One more sub-id adds seven rows, making 252, and
// kInstrumentIdCount has to grow by seven as well.
constexpr std::size_t kSingleGasCount = std::size(kSingleGasLines) * std::size(kSingleGasSubIds);
// Each part is pinned on its own, so a row lost from one list cannot be hidden by a row gained in
// another.
static_assert(kSingleGasCount == 245);
static_assert(std::size(kOtherInstruments) == 78);
static_assert(std::size(kBareSensors) == 85);
// 245 + 78 + 85 = 408 rows. The sum must equal the array size exactly: with a smaller array
// BuildTable would write past the end, and with a larger one the leftover rows would keep their
// initial values and still be searched.
static_assert(kSingleGasCount + std::size(kOtherInstruments) + std::size(kBareSensors) ==
              kInstrumentIdCount);

constexpr std::array<InstrumentIdEntry, kInstrumentIdCount> BuildTable() {
  std::array<InstrumentIdEntry, kInstrumentIdCount> table{};
  // Runs on through the three loops, so each part starts where the one before ended and the last
  // row written is the last of the array.
  std::size_t n = 0;
  for (const auto& line : kSingleGasLines) {
    for (const auto& sub : kSingleGasSubIds) {
      const bool lowFlow = line.code == kGx601Line && sub.subId == kLowFlowO2SubId;
      table[n++] = {std::uint32_t{line.code} << 16 | sub.subId, line.model,
                    lowFlow ? std::string_view{"O2 LF"} : sub.description};
    }
  }
  for (const auto& entry : kOtherInstruments) table[n++] = entry;
  for (const auto& entry : kBareSensors) {
    // Type 0x26 becomes 0xFFFE0026. The two texts of a row are not interchangeable:
    // GetSensorDescription returns the second, so type 0x13 reads "O2" there although its model is
    // "O2 LF".
    table[n++] = {kBareSensorBase + entry.id, entry.model, entry.description};
  }
  return table;
}

// A compile-time constant, so it is ready before any static constructor runs and can be read from
// several threads without a lock. Its texts are views of string literals, which last as long as
// the program.
constexpr std::array<InstrumentIdEntry, kInstrumentIdCount> kTable = BuildTable();

}  // namespace

// The view refers to static storage, so callers may keep it, and pointers to its rows, for the
// whole run.
std::span<const InstrumentIdEntry> InstrumentIdTable() { return kTable; }
