#include "protocol/gas_lib_tables.h"

// The real gases of the six editions. Only the rows below are known so far; each edition's
// array is meant to be replaced by its full published content, in record order, after which
// the row counts must reach the record counts (checked by the static_asserts' bounds and by
// the tests). Fields not known are 0 or empty: a molecular weight of 0 makes the mass
// concentration conversions fail visibly instead of giving a wrong number.

namespace {

constexpr GasRow kAcetaldehyde{.gasId = 0x0010, .name = "Acetaldehyde", .formula = "C2H4O"};
constexpr GasRow kAceticAcid{.gasId = 0x0020, .name = "Acetic acid", .formula = "C2H4O2"};
constexpr GasRow kCarbonDioxide{.gasId = 0x0237, .name = "Carbon dioxide", .formula = "CO2"};
constexpr GasRow kCarbonMonoxide{.gasId = 0x0250,
                                 .name = "Carbon monoxide",
                                 .formula = "CO",
                                 .molecularWeight = 28.0f,
                                 .high = 200000,
                                 .low = 35000,
                                 .twa = 35000,
                                 .stel = 100000,
                                 .span = 100000};
constexpr GasRow kEthyleneOxide{.gasId = 0x0680,
                                .name = "Ethylene oxide",
                                .formula = "C2H4O",
                                .molecularWeight = 44.1f,
                                .cf98 = 12.0f,
                                .cf106 = 5.6f,
                                .cf117 = 3.5f,
                                .lelFactor = 2.3f};
constexpr GasRow kFormaldehyde{
    .gasId = 0x0700, .name = "Formaldehyde", .formula = "CH2O", .molecularWeight = 30.0f};
constexpr GasRow kHydrogenSulfide{
    .gasId = 0x0840, .name = "Hydrogen sulfide", .formula = "H2S", .molecularWeight = 34.1f};
constexpr GasRow kIsobutylene{.gasId = 0x08A0,
                              .name = "Isobutylene",
                              .formula = "C4H8",
                              .molecularWeight = 56.1f,
                              .cf98 = 1.0f,
                              .cf106 = 1.0f,
                              .cf117 = 1.0f};
constexpr GasRow kMethane{.gasId = 0x0990,
                          .name = "Methane",
                          .formula = "CH4",
                          .casNumber = "74-82-8",
                          .molecularWeight = 16.0f,
                          .lelFactor = 1.0f,
                          .high = 10000000,
                          .low = 5000000,
                          .span = 25000000};
constexpr GasRow kOxygen{.gasId = 0x0BB0,
                         .name = "Oxygen",
                         .formula = "O2",
                         .molecularWeight = 32.0f,
                         .high = 235000000,
                         .low = 195000000,
                         .span = 180000000};
constexpr GasRow kTetrahydrothiophene{.gasId = 0x0D8C,
                                      .name = "Tetrahydrothiophene",
                                      .formula = "C4H8S",
                                      .molecularWeight = 88.2f};
constexpr GasRow kParaXylene{.gasId = 0x0EF0, .name = "p-Xylene", .formula = "C8H10"};
constexpr GasRow kXylidine{.gasId = 0x0F00, .name = "Xylidine", .formula = "C8H11N"};

// Edition 7 runs from acetic acid to p-xylene and has no acetaldehyde, so its only C2H4O is
// ethylene oxide.
constexpr GasRow kGasLibTable7[] = {
    kAceticAcid,  kCarbonDioxide, kCarbonMonoxide, kEthyleneOxide, kFormaldehyde,
    kHydrogenSulfide, kIsobutylene, kMethane, kOxygen, kTetrahydrothiophene, kParaXylene,
};

// Editions 9 to 14 run from acetaldehyde to xylidine.
constexpr GasRow kGasLibTable9[] = {
    kAcetaldehyde, kCarbonDioxide, kCarbonMonoxide, kEthyleneOxide, kFormaldehyde,
    kHydrogenSulfide, kIsobutylene, kMethane, kOxygen, kTetrahydrothiophene, kXylidine,
};
constexpr GasRow kGasLibTable10[] = {
    kAcetaldehyde, kCarbonDioxide, kCarbonMonoxide, kEthyleneOxide, kFormaldehyde,
    kHydrogenSulfide, kIsobutylene, kMethane, kOxygen, kTetrahydrothiophene, kXylidine,
};
constexpr GasRow kGasLibTable11[] = {
    kAcetaldehyde, kCarbonDioxide, kCarbonMonoxide, kEthyleneOxide, kFormaldehyde,
    kHydrogenSulfide, kIsobutylene, kMethane, kOxygen, kTetrahydrothiophene, kXylidine,
};
constexpr GasRow kGasLibTable12[] = {
    kAcetaldehyde, kCarbonDioxide, kCarbonMonoxide, kEthyleneOxide, kFormaldehyde,
    kHydrogenSulfide, kIsobutylene, kMethane, kOxygen, kTetrahydrothiophene, kXylidine,
};
constexpr GasRow kGasLibTable14[] = {
    kAcetaldehyde, kCarbonDioxide, kCarbonMonoxide, kEthyleneOxide, kFormaldehyde,
    kHydrogenSulfide, kIsobutylene, kMethane, kOxygen, kTetrahydrothiophene, kXylidine,
};

constexpr std::size_t kFixedRecords = 16;  // the no-gas record and the user-gas slots

constexpr GasLibEdition kEdition7{256, kGasLibTable7};
constexpr GasLibEdition kEdition9{814, kGasLibTable9};
constexpr GasLibEdition kEdition10{814, kGasLibTable10};
constexpr GasLibEdition kEdition11{814, kGasLibTable11};
constexpr GasLibEdition kEdition12{814, kGasLibTable12};
constexpr GasLibEdition kEdition14{815, kGasLibTable14};

static_assert(kFixedRecords + std::size(kGasLibTable7) <= kEdition7.recordCount);
static_assert(kFixedRecords + std::size(kGasLibTable9) <= kEdition9.recordCount);
static_assert(kFixedRecords + std::size(kGasLibTable10) <= kEdition10.recordCount);
static_assert(kFixedRecords + std::size(kGasLibTable11) <= kEdition11.recordCount);
static_assert(kFixedRecords + std::size(kGasLibTable12) <= kEdition12.recordCount);
static_assert(kFixedRecords + std::size(kGasLibTable14) <= kEdition14.recordCount);

}  // namespace

const GasLibEdition& GasLibEditionForType(std::uint8_t type) {
  switch (type) {
    case 7: return kEdition7;
    case 9: return kEdition9;
    case 10: return kEdition10;
    case 11: return kEdition11;
    case 12: return kEdition12;
    default: return kEdition14;
  }
}
