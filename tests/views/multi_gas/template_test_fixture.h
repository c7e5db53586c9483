#pragma once

// What the multi-gas and photo-ionisation template tests share: a scratch folder and the program's
// file password, Save and Load through the view with the host's prompts answered, and a saved
// file read back, changed and written again. A family's fixture derives from TemplateFixture,
// sets the view's host to `host` and holds `view` (with Config()), or a std::optional of it.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QStringList>

#include <tinyxml2.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app_registry.h"
#include "protocol/gas_record.h"
#include "support/recording_view_host.h"
#include "support/sensor_page_record.h"
#include "support/temp_dir.h"
#include "support/template_prompts.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "utils/kivrel/file_password.h"
#include "utils/kivrel/kvcrypt.h"
#include "utils/kivrel/template_container.h"
#include "views/form_state.h"
#include "views/multi_gas/template_xml_edits.h"

namespace template_test_fixture {

namespace fs = std::filesystem;

// The view a fixture holds, held directly or made later.
template <class View>
View& ViewOf(View& view) {
  return view;
}
template <class View>
View& ViewOf(std::optional<View>& view) {
  return *view;
}

inline constexpr char kPassword[] = "7E3A1A7E-ABCD-4EF0-9123-456789ABCDEF";

template <class Family>
struct TemplateFixture {
  // instrument: the id a changed file is written for unless the test names one.
  explicit TemplateFixture(std::uint32_t instrument) : instrumentId(instrument) {
    EXPECT_TRUE(AppRegistry().Set(FilePassword::kGroup, FilePassword::kKey, kPassword));
    cipher.SetPassword(kPassword);
  }

  fs::path Path(const char* name = "t.kcd") const { return dir.path() / name; }
  QStringList Save(const fs::path& path) {
    return SaveTemplateAs(host.prompt, path, [this] { ViewOf(Self().view).SaveTemplate(); });
  }
  QStringList Load(const fs::path& path) {
    return LoadTemplateFrom(host.prompt, path, [this] { ViewOf(Self().view).LoadTemplate(); });
  }
  std::vector<std::uint8_t> Plaintext(const fs::path& path) {
    std::vector<std::uint8_t> plain;
    EXPECT_TRUE(cipher.DecryptFile(plain, path));
    return plain;
  }
  std::string Xml(const fs::path& path) {
    tinyxml2::XMLDocument document;
    const auto result = TemplateContainer(cipher).Load(path, {}, document);
    EXPECT_EQ(result.status, TemplateContainer::LoadStatus::kLoaded);
    return result.xmlText;
  }
  // The saved template's XML changed by edit, written for the instrument id (the fixture's
  // unless given).
  fs::path Variant(const std::string& xml, const std::function<void(tinyxml2::XMLDocument&)>& edit,
                   std::optional<std::uint32_t> id = std::nullopt, const char* name = "variant.kcd") {
    tinyxml2::XMLDocument document;
    EXPECT_EQ(document.Parse(xml.c_str()), tinyxml2::XML_SUCCESS);
    edit(document);
    EXPECT_TRUE(TemplateContainer(cipher).Save(Path(name), id.value_or(instrumentId), document));
    return Path(name);
  }
  std::map<std::string, std::string> Pages() { return FormState(&ViewOf(Self().view)); }
  // One load outcome: the shown pages saved, the file changed by edit and written for id, 4321
  // typed over the password (edit 1049), then loaded: the boxes it shows, the password it leaves
  // and, when unchanged, not one control changed.
  void ExpectLoadOutcome(const std::function<void(tinyxml2::XMLDocument&)>& edit, std::uint32_t id,
                         const QStringList& messages, const char* password, bool unchanged) {
    ASSERT_EQ(Save(Path("saved.kcd")), template_xml_edits::Texts({239}));
    const fs::path file = Variant(Xml(Path("saved.kcd")), edit, id);
    Id<QLineEdit>(1049)->setText("4321");
    const auto before = Pages();
    EXPECT_EQ(Load(file), messages);
    EXPECT_EQ(Id<QLineEdit>(1049)->text(), password);
    if (unchanged) {
      EXPECT_EQ(Pages(), before);
    }
  }
  template <class W = QWidget>
  W* Id(int id) {
    return FindById<W>(ViewOf(Self().view).Config(), id);
  }

  bool app = (TestApp(), true);
  TempDir dir;
  FileCipher cipher;
  RecordingViewHost host;
  std::uint32_t instrumentId;

 private:
  Family& Self() { return static_cast<Family&>(*this); }
};

// A user gas with the fields the tests compare.
inline GasRecord Gas(std::uint16_t id, std::u16string_view name, float weight) {
  GasRecord gas{};
  gas.gasId = id;
  std::copy(name.begin(), name.end(), gas.name);
  gas.molecularWeight = weight;
  gas.cf106 = 1.5f;
  gas.high = 50000;
  gas.span = 100000;
  return gas;
}

// The sensors the templates of the tests list.
inline constexpr std::uint32_t kCo = 0xFFFE0001;
inline constexpr std::uint32_t kO2 = 0xFFFE0003;
inline constexpr std::uint32_t kPid = 0xFFFE0006;

// The sensors of a pumped fixture: CO and O2, or CO and PID with user gases.
enum class Kind { kCoO2, kCoPidWithGases };

// A CO and an O2 sensor.
template <class State>
void InstallCoO2(State& state) {
  state.Sensors({SensorPageRecord(kCo, 35000, 500000, 2, 0, 0x1C), SensorPageRecord(kO2, 235000000, 300000000, 3, 1, 0x1C)});
}

// A CO and a PID sensor, and two user gases read, the first with a name beyond ASCII.
template <class Model, class State>
void InstallCoPidWithGases(Model& gas, State& state) {
  state.Sensors({SensorPageRecord(kCo, 35000, 500000, 2, 0, 0x1C), SensorPageRecord(kPid, 50000, 2000000, 2, 1, 0x1C)});
  gas.customGases_[0] = Gas(1, u"Ac\u00E9tone", 58.08f);
  gas.customGases_[1] = Gas(2, u"Blend", 1.5f);
  gas.customGasCount_ = 2;
  gas.customGasesRead_ = 1;
}

// "parent key" of each item line of the reference script's reading, in order.
inline std::vector<std::string> ItemKeys(const std::string& scriptOut) {
  std::vector<std::string> keys;
  std::istringstream lines(scriptOut);
  std::string line;
  std::getline(lines, line);  // id, length, digest kind
  while (std::getline(lines, line)) keys.push_back(line.substr(0, line.find('=')));
  return keys;
}

}  // namespace template_test_fixture
