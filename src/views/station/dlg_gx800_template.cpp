// The station's configuration template: `private` (identity and clock) and `public` (settings
// and one channel group per gas inlet, each with its gas groups) as two top-level lists of name
// and value items, no root element. A template serves the one instrument id it was saved for.
#include <glog/logging.h>
#include <tinyxml2.h>

#include <QLineEdit>

#include <cstdio>
#include <optional>

#include "model/station/cal_station.h"
#include "protocol/measurement_unit.h"
#include "utils/kivrel/template_items.h"
#include "views/station/dlg_gx800.h"
#include "views/station/dlg_gx800_cfg.h"
#include "views/station/dlg_gx920_t4_cfg.h"
#include "views/template_file.h"

namespace {

constexpr int kNotForThisStationText = 295;
constexpr int kMaxLocationChars = 31;
// These numbers, written in decimal, are the object names of the page's line edits, and EditText
// finds the edits by them.
constexpr int kSerialId = 1012;
constexpr int kModelId = 1038;
constexpr int kDeviceNameId = 1043;
constexpr int kVersionId = 1015;

QString EditText(const QWidget* page, int id) {
  const auto* edit = page->findChild<QLineEdit*>(QString::number(id));
  // A page without such an edit gives an empty text: for the serial number that stops the save,
  // for the other fields it writes an empty item.
  return edit != nullptr ? edit->text() : QString();
}

QString Number(long long value) { return QString::fromStdString(TemplateItems::Int(value)); }

tinyxml2::XMLElement* NewList(tinyxml2::XMLDocument& document, const char* name) {
  // The list goes straight under the document. tinyxml2 accepts several top-level elements, while
  // a strict XML parser would reject the file.
  return document.InsertEndChild(document.NewElement(name))->ToElement();
}

tinyxml2::XMLElement* NewGroup(tinyxml2::XMLElement* parent, const char* element, const char* name) {
  tinyxml2::XMLElement* group = parent->InsertNewChildElement(element);
  // The caption is a plain name element and not an item, so the loader, which looks for item and
  // gas_group children, passes over it.
  group->InsertNewChildElement("name")->SetText(name);
  return group;
}

// The UTF-8 text of an item value in the legacy code page.
std::string Utf8(const std::string& value) { return TemplateFile::FromValue(value).toStdString(); }

}  // namespace

StationCfgForm& CDlgGX800::ShownPage() const {
  // Both casts are needed because two references to different page classes have no common type for
  // the conditional operator.
  return IsLogFileStation() ? static_cast<StationCfgForm&>(*t4_) : static_cast<StationCfgForm&>(*cfg_);
}

// ---- save ----

void CDlgGX800::SaveTemplate() {
  // The third argument says whether a station is attached. The code below uses station_ without a
  // test, so it relies on an empty result when there is none.
  std::optional<TemplateFile> file = TemplateFile::Start(Host(), this, station_ != nullptr);
  if (!file) return;
  StationCfgForm& page = ShownPage();
  // Spaces at the ends do not count towards the 31 characters, as ApplyToProduct trims the
  // location before it stores it.
  if (EditText(&page, kSerialId).isEmpty() || page.GetHibernateTimeoutText().isEmpty() ||
      page.GetLocationText().trimmed().size() > kMaxLocationChars) {
    file->ShowMessage(TemplateFile::kInvalidConfigurationText, Prompt::Icon::kError);
    return;
  }
  tinyxml2::XMLDocument document;
  document.InsertEndChild(document.NewDeclaration("xml version=\"1.0\""));
  AppendPrivateItems(NewList(document, "private"));
  // The document exists only in memory until Save, so a grid that refuses an inlet here leaves no
  // half-written template behind.
  if (!AppendPublicItems(NewList(document, "public"))) {
    file->ShowMessage(TemplateFile::kInvalidConfigurationText, Prompt::Icon::kError);
    return;
  }
  file->Save(station_->GetInstrumentId(), document);
}

void CDlgGX800::AppendPrivateItems(tinyxml2::XMLElement* list) const {
  const StationCfgForm& page = ShownPage();
  char id[16];
  // Eight hex digits with leading zeros: an id of 123456 becomes 0x0001e240, 10 characters and the
  // terminator in a buffer of 16.
  std::snprintf(id, sizeof id, "0x%08x", static_cast<unsigned>(station_->GetInstrumentId()));
  TemplateFile::AppendItem(list, "id", QString::fromLatin1(id));
  TemplateFile::AppendItem(list, "model", EditText(&page, kModelId));
  TemplateFile::AppendItem(list, "device name", EditText(&page, kDeviceNameId));
  TemplateFile::AppendItem(list, "version", EditText(&page, kVersionId));
  TemplateFile::AppendItem(list, "device time", page.GetDeviceTimeText());
  // The serial number has to stay last, because WalkTemplate stops reading this list at it.
  TemplateFile::AppendItem(list, "sn", EditText(&page, kSerialId));
}

// The order of the plain items matters on load: WalkTemplate stops after "purge time" for a family
// 16 station and after "location name" for the others. A new setting has to be written before that
// item or it is not read back.
bool CDlgGX800::AppendPublicItems(tinyxml2::XMLElement* list) {
  StationCfgForm& page = ShownPage();
  TemplateFile::AppendItem(list, "sync time", Number(page.IsSyncTimeChecked() ? 1 : 0));
  TemplateFile::AppendItem(list, "hibernate timeout", page.GetHibernateTimeoutText());
  TemplateFile::AppendItem(list, "location name", page.GetLocationText());
  if (IsLogFileStation()) {
    TemplateFile::AppendItem(list, "bump time", t4_->GetMaxBumpTimeText());
    TemplateFile::AppendItem(list, "purge time", t4_->GetMaxPurgeTimeText());
    // Every inlet page gets its group, even one without gases, since the loader matches groups to
    // inlets by their position.
    for (int inlet = 0; inlet < CDlgGX920T4Cfg::kInletPages; ++inlet) AppendT4Channel(list, inlet);
    return true;
  }
  // This call also brings the records up to date with the grid, so it must come before
  // AppendStationChannel, which reads the records.
  const int inlets = cfg_->GetInletRecords();
  if (inlets < 1) return false;  // the grid said why
  for (int inlet = 0; inlet < inlets; ++inlet) AppendStationChannel(list, inlet);
  return true;
}

void CDlgGX800::AppendT4Channel(tinyxml2::XMLElement* list, int inlet) const {
  tinyxml2::XMLElement* group = NewGroup(list, "channel_group", "gas channel information");
  TemplateFile::AppendItem(group, "Channel", Number(inlet + 1));
  TemplateFile::AppendItem(group, "Bottle Lot", QString::fromStdString(t4_->GetInletBottleLot(inlet)));
  TemplateFile::AppendItem(group, "Soak Time", QString::fromStdString(t4_->GetInletSoakTimeText(inlet)));
  TemplateFile::AppendItem(group, "Expiration", QString::fromStdString(t4_->GetInletExpirationText(inlet)));
  for (int gas = 0; gas < t4_->GetInletGasCount(inlet); ++gas) {
    tinyxml2::XMLElement* gasGroup = NewGroup(group, "gas_group", "gas information");
    char id[8];
    // The gas id is written as at least four hex digits, so 21 becomes 0015. This page's gases are
    // saved by id and unit number, those of the station page by name.
    std::snprintf(id, sizeof id, "%04X", static_cast<unsigned>(t4_->GetInletGasId(inlet, gas)));
    TemplateFile::AppendItem(gasGroup, "Gas_No", Number(gas + 1));
    TemplateFile::AppendItem(gasGroup, "GasId", QString::fromLatin1(id));
    TemplateFile::AppendItem(gasGroup, "GasConcentration", Number(t4_->GetInletGasConcentration(inlet, gas)));
    TemplateFile::AppendItem(gasGroup, "MeasureUnit", Number(t4_->GetInletGasUnit(inlet, gas)));
    TemplateFile::AppendItem(gasGroup, "DecimalPoint", Number(t4_->GetInletGasDecimals(inlet, gas)));
  }
}

void CDlgGX800::AppendStationChannel(tinyxml2::XMLElement* list, int inlet) const {
  const GasInletRecord record = cfg_->GetInletRecord(inlet);
  tinyxml2::XMLElement* group = NewGroup(list, "channel_group", "gas channel information");
  TemplateFile::AppendItem(group, "Channel", Number(inlet + 1));
  TemplateFile::AppendItem(group, "Bottle Lot", QString::fromStdU16String(LotText(record)));
  const LocalDateTimeFields day = record.expiry.ToFields().value_or(LocalDateTimeFields{});
  char expiry[40];
  // Month and day are padded with spaces, not zeros: 4 July 2025 becomes "2025- 7- 4", a form that
  // SetInletExpiration accepts.
  std::snprintf(expiry, sizeof expiry, "%4d-%2d-%2d", day.year, day.month, day.day);
  TemplateFile::AppendItem(group, "Expiration", QString::fromLatin1(expiry));
  for (int gas = 0; gas < UsableGasCount(record); ++gas) {
    const InletGasEntry& entry = record.gases[static_cast<std::size_t>(gas)];
    tinyxml2::XMLElement* gasGroup = NewGroup(group, "gas_group", "gas information");
    TemplateFile::AppendItem(gasGroup, "Gas_No", Number(gas + 1));
    const std::string_view name = gasLibrary_.GetNameById(entry.gasId);
    // A string_view need not end in a null character, so the length is passed along.
    TemplateFile::AppendItem(gasGroup, "Name", QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    TemplateFile::AppendItem(gasGroup, "GasConcentration", Number(entry.concentration));
    // Only the low byte of the unit id counts, the same byte that ApplyStationPage stores in the
    // station.
    const std::string_view unit = MeasurementUnit::GetName(static_cast<std::uint32_t>(entry.unitId & 0xFF));
    TemplateFile::AppendItem(gasGroup, "Unit", QString::fromUtf8(unit.data(), static_cast<qsizetype>(unit.size())));
  }
}

// ---- load ----

void CDlgGX800::LoadTemplate() {
  std::optional<TemplateFile> file = TemplateFile::Start(Host(), this, station_ != nullptr);
  if (!file) return;
  // Load gets three things: the test that ties the file to this station's instrument id, the walk
  // that spreads its items over the page, and a check of the page shown.
  file->Load(TemplateItems::SameInstrumentId(station_->GetInstrumentId(), kNotForThisStationText),
             [this](const tinyxml2::XMLDocument& document) { return WalkTemplate(document); },
             [this] {
               if (IsLogFileStation()) {
                 // The result is dropped because the check runs here for what it tells the user;
                 // ApplyToProduct checks again before a Write.
                 t4_->ValidateAll();
               } else {
                 cfg_->ValidateAll();
               }
             });
}

// Without a private list the walk is stopped, and with either list lacking items it is incomplete.
// The public list is applied as it is read, so the page's values change before the channel groups
// are reached.
TemplateFile::Walk CDlgGX800::WalkTemplate(const tinyxml2::XMLDocument& document) {
  const tinyxml2::XMLElement* privateList = document.FirstChildElement("private");
  if (privateList == nullptr) return TemplateFile::Walk::kStopped;
  const tinyxml2::XMLElement* item = privateList->FirstChildElement("item");
  if (item == nullptr) return TemplateFile::Walk::kIncomplete;
  for (; item != nullptr; item = item->NextSiblingElement("item")) {
    const std::string name = TemplateFile::ChildText(item, "name");
    ApplyTemplateItem(name, TemplateFile::ChildText(item, "value"), 0);
    // The break comes after the item is applied, so the closing item is still handled; a list
    // without it is simply read to its end.
    if (name == "sn") break;
  }
  const tinyxml2::XMLElement* publicList = document.FirstChildElement("public");
  item = publicList != nullptr ? publicList->FirstChildElement("item") : nullptr;
  if (item == nullptr) return TemplateFile::Walk::kIncomplete;
  // Stopping a family 16 template at "location name" would lose its bump and purge times, which
  // are written after it.
  const char* last = IsLogFileStation() ? "purge time" : "location name";
  // Only direct children are visited, so the items inside channel groups are left for
  // ReadTemplateSections.
  for (; item != nullptr; item = item->NextSiblingElement("item")) {
    const std::string name = TemplateFile::ChildText(item, "name");
    ApplyTemplateItem(name, TemplateFile::ChildText(item, "value"), 0);
    if (name == last) break;
  }
  ReadTemplateSections(publicList);
  return TemplateFile::Walk::kComplete;
}

void CDlgGX800::ApplyTemplateItem(const std::string& name, const std::string& value, int /*index*/) {
  // Known names that must not change the page, mostly the station's identity. They are sorted out
  // first so that they do not end up in the log as undefined items.
  static constexpr const char* kIgnored[] = {"id", "model", "device name", "sn", "version", "rtc", "date", "time",
                                             "Channel", "Gas"};
  for (const char* ignored : kIgnored) {
    if (name == ignored) return;
  }
  StationCfgForm& page = ShownPage();
  // The widget to search is a parameter because the bump and purge times are on the T4 page, while
  // the other edits are on the page shown. An edit that is not found is skipped.
  const auto setEdit = [&](QWidget* on, int id) {
    if (auto* edit = on->findChild<QLineEdit*>(QString::number(id))) edit->setText(TemplateFile::FromValue(value));
  };
  if (name == "sync time") {
    // Always the station page's box, also for a four-inlet station.
    cfg_->SetSyncTimeFlag(TemplateFile::ToInteger(value));
  } else if (name == "hibernate timeout") {
    setEdit(&page, 1023);
  } else if (name == "location name") {
    setEdit(&page, 1025);
  } else if (name == "bump time") {
    setEdit(t4_, 1523);
  } else if (name == "purge time") {
    setEdit(t4_, 1535);
  } else {
    // The inlet items belong in their channel groups; standing alone they name no inlet.
    TemplateItems::LogUndefined(name, value);
  }
}

void CDlgGX800::ReadTemplateSections(const tinyxml2::XMLElement* publicList) {
  const bool t4 = IsLogFileStation();
  const int inlets = t4 ? CDlgGX920T4Cfg::kInletPages : CDlgGX800Cfg::InletCountOf(station_->GetModelFamily());
  int inlet = 0;
  // The position of a group decides its inlet, not its "Channel" item: the second group fills
  // inlet 1 even if it is numbered 4. Groups beyond the page's inlets are logged and passed over.
  for (const tinyxml2::XMLElement* group = publicList->FirstChildElement("channel_group"); group != nullptr;
       group = group->NextSiblingElement("channel_group"), ++inlet) {
    if (inlet >= inlets) {
      LOG(INFO) << "template channel group " << inlet + 1 << " has no inlet on the page; ignored";
      continue;
    }
    for (const tinyxml2::XMLElement* item = group->FirstChildElement("item"); item != nullptr;
         item = item->NextSiblingElement("item")) {
      // An item without a value is skipped before it is applied, so it cannot replace what the
      // page already holds.
      if (item->FirstChildElement("name") == nullptr || item->FirstChildElement("value") == nullptr) {
        LOG(INFO) << "template channel group " << inlet + 1 << ": an item without name or value; ignored";
        continue;
      }
      ReadChannelGroup(TemplateFile::ChildText(item, "name"), TemplateFile::ChildText(item, "value"), inlet);
    }
    // The file has no item for the number of gases, so the groups are counted: three make 3, and a
    // channel without any makes 0, whatever the record held before.
    int gases = 0;
    for (const tinyxml2::XMLElement* gasGroup = group->FirstChildElement("gas_group"); gasGroup != nullptr;
         gasGroup = gasGroup->NextSiblingElement("gas_group"), ++gases) {
      for (const tinyxml2::XMLElement* item = gasGroup->FirstChildElement("item"); item != nullptr;
           item = item->NextSiblingElement("item")) {
        if (item->FirstChildElement("name") == nullptr || item->FirstChildElement("value") == nullptr) {
          LOG(INFO) << "template gas group of inlet " << inlet + 1 << ": an item without name or value; ignored";
          continue;
        }
        ReadGasGroup(TemplateFile::ChildText(item, "name"), TemplateFile::ChildText(item, "value"), inlet);
      }
    }
    // The page refuses a count beyond its gases with a log line.
    cfg_->SetInletGasCount(inlet, gases);
  }
  // The station page's setters change only its records. One rebuild after the last group brings
  // them all to the grid.
  if (!t4) cfg_->RefreshChannelGridFromRecords();
}

// Names that match no branch are passed over without a log line, unlike in ApplyTemplateItem.
void CDlgGX800::ReadChannelGroup(const std::string& name, const std::string& value, int inlet) {
  const bool t4 = IsLogFileStation();
  if (name == "Channel") {
    if (t4) t4_->SetInletChannel(inlet, TemplateFile::ToInteger(value));
  } else if (name == "Bottle Lot") {
    if (t4) {
      // Lots may hold any characters, so they are converted from the legacy code page to the UTF-8
      // that the setters take.
      t4_->SetInletBottleLot(inlet, Utf8(value));
    } else {
      cfg_->SetInletBottleLot(inlet, Utf8(value));
    }
  } else if (name == "Soak Time") {
    t4_->SetInletSoakTime(inlet, TemplateFile::ToInteger(value));
  } else if (name == "Expiration") {
    if (t4) {
      t4_->SetInletExpiration(inlet, value);
    } else {
      cfg_->SetInletExpiration(inlet, value);
    }
  }
}

void CDlgGX800::ReadGasGroup(const std::string& name, const std::string& value, int inlet) {
  const bool t4 = IsLogFileStation();
  if (name == "Gas_No") {
    // The file counts gases from 1 and the pages from 0, so 1 becomes gas 0. A 0 becomes -1, which
    // makes the station page refuse the values that follow.
    const int gas = TemplateFile::ToInteger(value) - 1;
    if (t4) {
      t4_->BeginInletGas(inlet, gas);
    } else {
      // The other items of a gas group carry no gas number, so "Gas_No" has to come first in its
      // group, as the save writes it.
      cfg_->SelectInletGas(inlet, gas);
    }
  } else if (name == "GasId") {
    t4_->SetInletGasId(inlet, value);
  } else if (name == "Name") {
    cfg_->SetInletGasName(inlet, Utf8(value));
  } else if (name == "GasConcentration") {
    if (t4) {
      t4_->SetInletGasConcentration(inlet, value);
    } else {
      cfg_->SetInletGasConcentration(inlet, value);
    }
  } else if (name == "MeasureUnit") {
    if (t4) t4_->SetInletGasUnit(inlet, value);
  } else if (name == "DecimalPoint") {
    if (t4) t4_->SetInletGasDecimals(inlet, value);
  } else if (name == "Unit") {
    cfg_->SetInletGasUnit(inlet, Utf8(value));
  }
}
