/*
 * Answers gas library lookups by position, id, name, formula or correction factor, all read from
 * the constant edition that the object's type selects. Plain lookups walk every position through
 * RowAt, which joins the shared fixed rows to the edition's own gases and yields null for unfilled
 * positions. Factor lookups go through ScanFiltered instead, which starts after the fixed rows and
 * numbers only the gases a FactorFilter accepts, so their positions are not record positions. The
 * only state is the type byte, and rows are handed around as pointers into constant tables, so no
 * lookup depends on an earlier one.
 */
#include "protocol/gas_lib.h"

#include <glog/logging.h>

#include <algorithm>
#include <array>
#include <string>

#include "protocol/gas_lib_tables.h"

namespace {

// Must equal the number of fixed rows that the edition tables reserve, since a real gas's position
// is this plus its index in realGases.
constexpr std::size_t kFixedRecords = 16;

// The values are positional, so they must follow GasRow's field order: six floats from the
// molecular weight to sixthFactor, then high, low, twa, stel and span. The factors of 1.0 never
// make a user gas appear in the factor lists, because those scans skip the fixed rows.
constexpr GasRow UserGas(std::uint16_t slot, std::string_view name) {
  return {slot, name, "------", "------", 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
          100000, 50000, 50000, 100000, 10000};
}

// The no-gas record and the user-gas slots that every edition starts with.
constexpr std::array<GasRow, kFixedRecords> kFixedRows{{
    {.gasId = 0, .name = "None"},
    UserGas(1, "User Gas 1"),   UserGas(2, "User Gas 2"),   UserGas(3, "User Gas 3"),
    UserGas(4, "User Gas 4"),   UserGas(5, "User Gas 5"),   UserGas(6, "User Gas 6"),
    UserGas(7, "User Gas 7"),   UserGas(8, "User Gas 8"),   UserGas(9, "User Gas 9"),
    UserGas(10, "User Gas 10"), UserGas(11, "User Gas 11"), UserGas(12, "User Gas 12"),
    UserGas(13, "User Gas 13"), UserGas(14, "User Gas 14"), UserGas(15, "User Gas 15"),
}};

// The row at a position, or null for a position beyond the count or not yet filled.
const GasRow* RowAt(const GasLibEdition& edition, std::size_t position) {
  // Fixed rows are found without consulting the edition. Their position equals their gas id.
  if (position < kFixedRecords) return &kFixedRows[position];
  const std::size_t real = position - kFixedRecords;
  // Both bounds matter, because recordCount may exceed the rows present. Edition 7 counts 256
  // records but holds 11 real gases: position 20 gives realGases[4], while 27 to 255 give null.
  if (position < edition.recordCount && real < edition.realGases.size()) {
    return &edition.realGases[real];
  }
  return nullptr;
}

template <class Match>
const GasRow* FirstRow(const GasLibEdition& edition, Match match) {
  for (std::size_t i = 0; i < edition.recordCount; ++i) {
    const GasRow* row = RowAt(edition, i);
    // Unfilled positions are skipped rather than ending the search, so match never receives a null
    // row.
    if (row != nullptr && match(*row)) return row;
  }
  return nullptr;
}

template <class Match>
const GasRow* LastRow(const GasLibEdition& edition, Match match) {
  // The decrement sits in the test, so the body sees recordCount - 1 down to 0 and the unsigned
  // index does not wrap inside the loop.
  for (std::size_t i = edition.recordCount; i-- > 0;) {
    const GasRow* row = RowAt(edition, i);
    if (row != nullptr && match(*row)) return row;
  }
  return nullptr;
}

// A factor filter over the real gases: only rows whose factor exceeds the threshold take
// part, and positions count those rows only.
struct FactorFilter {
  float GasRow::*factor;
  double threshold;
  // The float is widened before comparing, which decides borderline values: 0.001f widens to
  // slightly more than 0.001 and passes the strict filter, while 0.0001f widens to slightly less
  // than 0.0001 and fails the loose one.
  bool Accepts(const GasRow& row) const { return static_cast<double>(row.*factor) > threshold; }
};

// A factor of 0.0005 passes a loose filter but not the strict one, so a position counted under one
// filter matches the other only while no factor lies between the two thresholds.
constexpr FactorFilter kCf98Strict{&GasRow::cf98, 0.001};
constexpr FactorFilter kCf98Loose{&GasRow::cf98, 0.0001};
constexpr FactorFilter kPidStrict{&GasRow::cf106, 0.001};
constexpr FactorFilter kPidLoose{&GasRow::cf106, 0.0001};
constexpr FactorFilter kLelStrict{&GasRow::lelFactor, 0.001};
constexpr FactorFilter kLelLoose{&GasRow::lelFactor, 0.0001};

// Calls visit(row, filtered position) for each accepted real gas until it returns true;
// returns the number of accepted rows visited.
template <class Visit>
std::size_t ScanFiltered(const GasLibEdition& edition, FactorFilter filter, Visit visit) {
  std::size_t accepted = 0;
  for (std::size_t i = kFixedRecords; i < edition.recordCount; ++i) {
    const GasRow* row = RowAt(edition, i);
    if (row == nullptr || !filter.Accepts(*row)) continue;
    // The visitor gets the position before the increment, so the first accepted row is 0, and the
    // row that stops the scan is included in the returned count.
    if (visit(*row, accepted++)) break;
  }
  return accepted;
}

std::size_t CountFiltered(const GasLibEdition& edition, FactorFilter filter) {
  return ScanFiltered(edition, filter, [](const GasRow&, std::size_t) { return false; });
}

const GasRow* NthFiltered(const GasLibEdition& edition, FactorFilter filter, std::size_t n) {
  const GasRow* found = nullptr;
  ScanFiltered(edition, filter, [&](const GasRow& row, std::size_t position) {
    if (position == n) found = &row;
    // Stops at the nth accepted row. When n is past the end, the scan runs out and found stays
    // null.
    return found != nullptr;
  });
  return found;
}

// The filtered position of the gas, or -1.
int FilteredPositionOf(const GasLibEdition& edition, FactorFilter filter, std::uint16_t id,
                       const GasRow** row = nullptr) {
  // Stays -1 both for an id the edition lacks and for a gas whose factor the filter rejects. The
  // caller's row pointer is written only on a match.
  int result = -1;
  ScanFiltered(edition, filter, [&](const GasRow& candidate, std::size_t position) {
    if (candidate.gasId != id) return false;
    result = static_cast<int>(position);
    if (row != nullptr) *row = &candidate;
    return true;
  });
  return result;
}

// The filtered position of the gas with its factor, or 0xFFFF with the factor 0.
std::uint16_t FactorById(const GasLibEdition& edition, FactorFilter filter, std::uint16_t id,
                         float& factor) {
  const GasRow* row = nullptr;
  const int position = FilteredPositionOf(edition, filter, id, &row);
  // The row is dereferenced only when the position is valid. In edition 14 the strict 9.8 eV
  // filter accepts ethylene oxide, then isobutylene, so id 0x08A0 gives position 1 and factor 1.0.
  factor = position >= 0 ? row->*filter.factor : 0.0f;
  return position >= 0 ? static_cast<std::uint16_t>(position) : GasLib::kNotFound;
}

void ListFiltered(const GasLibEdition& edition, FactorFilter filter,
                  std::vector<std::string_view>& list) {
  // The list is replaced, not extended. Its entries are views of the constant row names, so they
  // outlive the list.
  list.clear();
  ScanFiltered(edition, filter, [&](const GasRow& row, std::size_t) {
    list.push_back(row.name);
    return false;
  });
}

// UTF-8 to zero-padded UTF-16, cut to leave room for the terminator.
void CopyText(std::string_view utf8, char16_t (&out)[GasRecord::kTextLength]) {
  // The terminator and padding are not written here, so out must arrive zeroed, as Expand
  // provides.
  std::size_t n = 0;
  auto put = [&](char16_t unit) {
    if (n + 1 < GasRecord::kTextLength) out[n++] = unit;
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the sequence length, and the mask below keeps its payload bits. For CE
    // B1 the length is 2, 0xCE & 0x1F is 0x0E, and adding the low six bits of B1 gives 0x3B1, the
    // Greek alpha.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    // The second bound stops a sequence cut off by the end of the text from reading past it.
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
      code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    i += length;
    // Code points above 0xFFFF need a surrogate pair: 0x1F600 less 0x10000 is 0xF600, giving
    // 0xD83D and 0xDE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      put(static_cast<char16_t>(0xD800 + (code >> 10)));
      put(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      put(static_cast<char16_t>(code));
    }
  }
}

GasRecord Expand(const GasRow& row) {
  // Value-initialization zeroes the text arrays, which CopyText relies on for termination.
  GasRecord record{};
  record.gasId = row.gasId;
  CopyText(row.name, record.name);
  CopyText(row.formula, record.formula);
  CopyText(row.casNumber, record.casNumber);
  record.molecularWeight = row.molecularWeight;
  record.cf98 = row.cf98;
  record.cf106 = row.cf106;
  record.cf117 = row.cf117;
  record.lelFactor = row.lelFactor;
  record.sixthFactor = row.sixthFactor;
  record.high = row.high;
  record.low = row.low;
  record.twa = row.twa;
  record.stel = row.stel;
  record.span = row.span;
  return record;
}

}  // namespace

// Resolved again on each call, so SetType affects the very next lookup. Types without an edition
// of their own, such as 8 or 13, read edition 14.
const GasLibEdition& GasLib::Edition() const { return GasLibEditionForType(type_); }

std::size_t GasLib::GetGasCount() const { return Edition().recordCount; }

const GasRow* GasLib::FirstWithId(std::uint16_t id) const {
  return FirstRow(Edition(), [id](const GasRow& row) { return row.gasId == id; });
}

const GasRow* GasLib::FirstWithFormula(std::string_view formula) const {
  // Every edition but 7 also lists acetaldehyde as C2H4O, ahead of ethylene oxide; the
  // sensors' short name "ETO" always means ethylene oxide.
  if (formula == "ETO") return FirstWithId(kEthyleneOxideId);
  // The comparison is exact and case-sensitive, so "CO" does not match "CO2".
  return FirstRow(Edition(), [formula](const GasRow& row) { return row.formula == formula; });
}

GasRecord GasLib::GetRecord(std::size_t index) const {
  const GasRow* row = RowAt(Edition(), index);
  if (row != nullptr) return Expand(*row);
  // A null row within the count is an unfilled position: it also returns the zero record, but
  // without a log line.
  if (index >= GetGasCount()) {
    LOG(INFO) << "the gas index " << index << " beyond gas count " << GetGasCount();
  }
  return GasRecord{};
}

std::string_view GasLib::GetRecordByIndex(std::size_t index) const {
  if (index >= GetGasCount()) {
    LOG(INFO) << "the gas index " << index << " beyond gas count " << GetGasCount();
    return {};
  }
  const GasRow* row = RowAt(Edition(), index);
  return row != nullptr ? row->name : std::string_view{};
}

std::uint16_t GasLib::GetIndexById(std::uint16_t id) const {
  const GasLibEdition& edition = Edition();
  // Walks positions itself because FirstRow returns the row and not where it was found. Record
  // counts reach at most 815, so the position fits 16 bits and cannot collide with kNotFound.
  for (std::size_t i = 0; i < edition.recordCount; ++i) {
    const GasRow* row = RowAt(edition, i);
    if (row != nullptr && row->gasId == id) return static_cast<std::uint16_t>(i);
  }
  LOG(INFO) << "the gas id " << id << " not be defined";
  return kNotFound;
}

// Goes through GetIndexById, so asking about an unknown id also writes its log line.
bool GasLib::IsGasIdDefined(std::uint16_t id) const { return GetIndexById(id) != kNotFound; }

std::string_view GasLib::GetNameById(std::uint16_t id) const {
  if (const GasRow* row = FirstWithId(id)) return row->name;
  LOG(INFO) << "the gas id " << id << " beyond gas count " << GetGasCount();
  return {};
}

float GasLib::GetMolecularWeightById(std::uint16_t id) const {
  if (const GasRow* row = FirstWithId(id)) return row->molecularWeight;
  LOG(INFO) << "the gas id " << id << " beyond gas count " << GetGasCount();
  return -1.0f;
}

float GasLib::GetLelById(std::uint16_t id) const {
  // A gas that is present returns its stored factor even when that is 0; -1 means only that the id
  // is unknown.
  if (const GasRow* row = FirstWithId(id)) return row->lelFactor;
  LOG(INFO) << "the gas id " << id << " beyond gas id " << GetGasCount();
  return -1.0f;
}

std::uint16_t GasLib::FindIdByName(std::string_view name) const {
  const GasRow* row = LastRow(Edition(), [name](const GasRow& r) { return r.name == name; });
  return row != nullptr ? row->gasId : kNotFound;
}

std::uint16_t GasLib::FindIdByFormula(std::string_view formula) const {
  // Searching from the end matters when gases share a formula. In edition 14 "C2H4O" gives
  // ethylene oxide (0x0680) here, while GetIdByName gives acetaldehyde (0x0010).
  const GasRow* row =
      LastRow(Edition(), [formula](const GasRow& r) { return r.formula == formula; });
  return row != nullptr ? row->gasId : kNotFound;
}

std::uint16_t GasLib::GetIdByName(std::string_view formula) const {
  // The key is a formula despite the method's name: "CH4" gives 0x0990, but "Methane" gives
  // kNotFound.
  if (const GasRow* row = FirstWithFormula(formula)) return row->gasId;
  LOG(INFO) << "the gas name " << formula << " beyond gas count " << GetGasCount();
  return kNotFound;
}

float GasLib::GetLelByName(std::string_view formula) const {
  if (const GasRow* row = FirstWithFormula(formula)) return row->lelFactor;
  LOG(INFO) << "the gas lel " << formula << " beyond gas count " << GetGasCount();
  return -1.0f;
}

float GasLib::GetValueByName(std::string_view formula) const {
  if (const GasRow* row = FirstWithFormula(formula)) return row->molecularWeight;
  LOG(INFO) << "the gas name " << formula << " beyond gas count " << GetGasCount();
  return -1.0f;
}

std::size_t GasLib::CountCf98Gases() const { return CountFiltered(Edition(), kCf98Strict); }

float GasLib::GetCf98ByIndex(std::size_t n) const {
  // An accepted factor is above 0.001, so a return of 0.0 can only mean that n was out of range.
  if (const GasRow* row = NthFiltered(Edition(), kCf98Strict, n)) return row->cf98;
  LOG(INFO) << "the pid(cf_98) gas index " << n << " beyond gas count " << CountCf98Gases();
  return 0.0f;
}

std::uint16_t GasLib::GetCf98GasId(std::size_t n) const {
  if (const GasRow* row = NthFiltered(Edition(), kCf98Strict, n)) return row->gasId;
  LOG(INFO) << "the pid(cf_98) gas index " << n << " beyond gas count " << CountCf98Gases();
  return kNotFound;
}

std::uint16_t GasLib::GetCf98ById(std::uint16_t id, float& factor) const {
  // The factor is written in either case, so a caller's previous value does not survive a failed
  // lookup.
  const std::uint16_t position = FactorById(Edition(), kCf98Strict, id, factor);
  if (position == kNotFound) {
    LOG(INFO) << "the pid(cf_98) gas id " << id << " beyond gas lib " << CountCf98Gases();
  }
  return position;
}

void GasLib::ListCf98Gases(std::vector<std::string_view>& list) const {
  ListFiltered(Edition(), kCf98Loose, list);
}

std::size_t GasLib::CountPidGases() const { return CountFiltered(Edition(), kPidLoose); }

float GasLib::GetPidCfByIndex(std::size_t n) const {
  if (const GasRow* row = NthFiltered(Edition(), kPidStrict, n)) return row->cf106;
  LOG(INFO) << "the pid gas index " << n << " beyond gas count " << GetGasCount();
  return 0.0f;
}

std::uint16_t GasLib::GetPidGasId(std::size_t n) const {
  if (const GasRow* row = NthFiltered(Edition(), kPidStrict, n)) return row->gasId;
  LOG(INFO) << "the pid gas index " << n << " beyond gas count " << GetGasCount();
  return kNotFound;
}

std::uint16_t GasLib::GetPidCfById(std::uint16_t id, float& factor) const {
  const std::uint16_t position = FactorById(Edition(), kPidStrict, id, factor);
  if (position == kNotFound) LOG(INFO) << "the gas id " << id << " not be defined";
  return position;
}

void GasLib::ListPidGases(std::vector<std::string_view>& list) const {
  ListFiltered(Edition(), kPidLoose, list);
}

float GasLib::GetPidGasMolecularWeight(std::size_t n) const {
  const std::size_t count = CountPidGases();
  // The count uses the loose filter and the row the strict one, so an n below the count can still
  // find no row and then falls through to the log line and -1.
  if (n < count) {
    if (const GasRow* row = NthFiltered(Edition(), kPidStrict, n)) return row->molecularWeight;
  }
  LOG(INFO) << "the pid gas index " << n << " beyond pid gas count " << count;
  return -1.0f;
}

std::uint16_t GasLib::GetLelGasId(std::size_t n) const {
  const GasRow* row = NthFiltered(Edition(), kLelStrict, n);
  return row != nullptr ? row->gasId : kNotFound;
}

int GasLib::GetLelGasPosition(std::uint16_t id) const {
  // Reports absence as -1, unlike the id lookups, which use kNotFound. In edition 14 methane is at
  // position 1, after ethylene oxide.
  return FilteredPositionOf(Edition(), kLelStrict, id);
}

void GasLib::ListLelGases(std::vector<std::string_view>& list) const {
  ListFiltered(Edition(), kLelLoose, list);
}
