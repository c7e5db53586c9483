// Deciphered template plaintexts into the template loads of the GX600, GX610, formaldehyde,
// GX900 and RQ130 views (each with CO and O2 sensors, and with a PID sensor and user gases), the
// GX920 views of families 14 and 22 (CO and O2), the station views (stations of families 12 and
// 16) and the photo-ionisation view (a GX686 in VOC mode), with every prompt answered: the input
// as it stands (header test, digest, XML) and its text wrapped in a verified container of each
// view's own instrument (so that the walks of the items are reached). Any message, any form,
// never a crash.
#include <QApplication>

#include <tinyxml2.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string_view>

#include "fuzz_files.h"
#include "model/diffusion/mul_diffu_gas.h"
#include "model/hcho/hcho_gas.h"
#include "model/multi_gas/multi_gas.h"
#include "model/pid/pid_gas.h"
#include "model/single_gas/single_gas.h"
#include "model/station/cal_station.h"
#include "utils/kivrel/template_container.h"
#include "views/dlg_gx600.h"
#include "views/dlg_gx610.h"
#include "views/dlg_gx670.h"
#include "views/multi_gas/dlg_gx680.h"
#include "views/multi_gas/dlg_gx900.h"
#include "views/multi_gas/dlg_gx920.h"
#include "views/multi_gas/dlg_rq130.h"
#include "views/station/dlg_gx800.h"
#include "views/template_file.h"
#include "views/view_host.h"
#include "support/model_read_state.h"
#include "vornedlg/prompt.h"

namespace {

class AnsweringPrompt : public Prompt {
 public:
  Answer ShowMessage(QWidget*, const QString&, Icon, Buttons, std::optional<Answer>) override { return Answer::kOk; }
  // Returns 0, the value of QDialog::Rejected, without showing the dialog, so no nested event loop
  // can block the run.
  int RunModal(QDialog&) override { return 0; }
  // A non-empty name, because Qt's file dialogs return an empty one for a cancelled choice. No
  // such file has to exist: ReadPlaintext ignores the path it is given.
  QString ChooseOpenFile(QWidget*, const QString&, const QString&, const QString&) override {
    return QStringLiteral("fuzz.kcd");
  }
  QString ChooseSaveFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
  QString ChooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
  bool ChoosePrinter(QWidget*, QPrinter&) override { return false; }
};

class FuzzHost : public ViewHost {
 public:
  void ClearStatusText() override {}
  void ShowErrorCode(int, std::uint32_t) override {}
  void ShowStatusTextId(int) override {}
  void ShowStatusText(const QString&) override {}
  void SuspendButtons() override {}
  void ResumeButtons() override {}
  // The loads run on this thread alone: a press is never held and a worker runs at once.
  bool Press(const std::function<void()>& handler) override {
    handler();
    return true;
  }
  bool StartWorker(std::function<void(std::stop_token)> body) override {
    // A default-constructed stop_token has no stop state, so stop_requested() stays false and the
    // body runs to its end before StartWorker returns.
    body(std::stop_token{});
    return true;
  }
  bool OperationHeld() const override { return false; }
  // The callback is kept alive by the returned pointer but not called: OperationHeld is constant
  // here, so there is no change to tell.
  std::shared_ptr<void> WatchHold(std::function<void(bool)> changed) override {
    return std::make_shared<std::function<void(bool)>>(std::move(changed));
  }
  void RaiseBusy() override {}
  void LowerBusy() override {}
  int BusyCount() const override { return 0; }
  void OperationSucceeded() override {}
  void ExportStarted(std::uint32_t) override {}
  void ExportProgress(std::uint32_t) override {}
  void ExportCompleted() override {}
  Prompt& GetPrompt() override { return prompt_; }
  QWidget* DialogParent() override { return nullptr; }
  bool CallOnUi(const std::function<void()>& call) override {
    call();
    return true;
  }
  // A posted call is dropped rather than run, so it cannot run later, during another input.
  void Post(std::function<void()>) override {}

 private:
  AnsweringPrompt prompt_;
};

MultiGasSensorRecord Sensor(std::uint32_t id) {
  MultiGasSensorRecord record;
  record.enabled = 1;
  record.moduleId = record.sensorId = id;
  record.parameterMask = 0x1C;
  record.unit = 2;
  return record;
}

// A multi-gas detector as a Read leaves it, with user gases when a PID sensor is in.
void ReadMultiGas(MultiGas& gas, std::uint32_t second, std::uint32_t instrumentId = 0x00040002) {
  gas.SetInstrumentId(instrumentId);
  gas.sensors_[0] = Sensor(0xFFFE0001);
  gas.sensors_[1] = Sensor(second);
  // Both counts must match the two slots filled above.
  gas.sensorCount_ = gas.sensorModuleCount_ = 2;
  gas.featureRead_ = 1;
  gas.feature200_ = 1;
  gas.policySupported_ = 1;
  // Only the id 0xFFFE0006 gets a user gas: gx900PidModel passes it and goes on, while gx900Model
  // passes 0xFFFE0003 and returns here with none.
  if (second != 0xFFFE0006) return;
  gas.customGases_[0].gasId = 1;
  gas.customGases_[0].name[0] = u'A';
  gas.customGasCount_ = 1;
  gas.customGasesRead_ = 1;
}

// A diffusion detector as a Read leaves it: CO and O2, two languages, policy and feature read.
void ReadDiffusion(MulDiffuGas& gas, std::uint32_t instrumentId) {
  gas.SetInstrumentId(instrumentId);
  MulDiffuGasReadState state(gas);
  state.Sensors({Sensor(0xFFFE0001), Sensor(0xFFFE0003)});
  state.Languages({0, 2}, 2);
  state.PolicySupported() = 1;
  state.FeatureRead() = 1;
}

struct Views {
  // Each view is set up in the same order: its model is filled, the host is set, the product is
  // attached and the view is refreshed. A refresh placed earlier would not see the model's data.
  Views() {
    gx600Model.SetInstrumentId(0x00010001);
    gx610Model.SetInstrumentId(0x00140001);
    gx670Model.SetInstrumentId(0x00110001);
    // The casts give the braced list a single element type, which a range-for needs to deduce it.
    // The later lists hold pointers to one class and need none.
    for (DeviceView* view : {static_cast<DeviceView*>(&gx600), static_cast<DeviceView*>(&gx610),
                             static_cast<DeviceView*>(&gx670)}) {
      view->SetHost(&host);
    }
    gx600.AttachProduct(nullptr, &gx600Model);
    gx610.AttachProduct(nullptr, &gx610Model);
    gx670.AttachProduct(nullptr, &gx670Model);
    gx600.RefreshFromProduct();
    gx610.RefreshFromProduct();
    gx670.RefreshFromProduct();
    ReadMultiGas(gx900Model, 0xFFFE0003);
    ReadMultiGas(gx900PidModel, 0xFFFE0006);
    for (CDlgGX900* view : {&gx900, &gx900Pid}) view->SetHost(&host);
    gx900.AttachProduct(nullptr, &gx900Model);
    gx900Pid.AttachProduct(nullptr, &gx900PidModel);
    gx900.RefreshFromProduct();
    gx900Pid.RefreshFromProduct();
    // The third argument replaces the default id 0x00040002, which the two GX900 models keep.
    ReadMultiGas(rq130Model, 0xFFFE0003, 0x00130001);
    ReadMultiGas(rq130PidModel, 0xFFFE0006, 0x00130001);
    for (CDlgRQ130* view : {&rq130, &rq130Pid}) view->SetHost(&host);
    rq130.AttachProduct(nullptr, &rq130Model);
    rq130Pid.AttachProduct(nullptr, &rq130PidModel);
    rq130.RefreshFromProduct();
    rq130Pid.RefreshFromProduct();
    station12Model.SetInstrumentId(0x00040F01);
    // Bits 1 and 2 are set for this station only; station16Model keeps the bitmap it was
    // constructed with.
    station12Model.SetGasChannelBitmap(0x0006);
    station16Model.SetInstrumentId(0x00030003);
    for (CDlgGX800* view : {&station12, &station16}) view->SetHost(&host);
    // A station is passed as the first argument and a detector as the second, with null for the
    // other.
    station12.AttachProduct(&station12Model, nullptr);
    station16.AttachProduct(&station16Model, nullptr);
    station12.RefreshPages();
    station16.RefreshPages();
    ReadDiffusion(gx920Model, 0x00120002);
    ReadDiffusion(gx920Family22Model, 0x00170001);
    for (CDlgGX920* view : {&gx920, &gx920Family22}) view->SetHost(&host);
    gx920.AttachProduct(nullptr, &gx920Model);
    gx920Family22.AttachProduct(nullptr, &gx920Family22Model);
    gx920.RefreshFromProduct();
    gx920Family22.RefreshFromProduct();
    gx680Model.SetInstrumentId(0x000A0006);
    gx680.SetHost(&host);
    gx680.AttachProduct(nullptr, &gx680Model);
    gx680.RefreshFromProduct();
  }
  // A view left out of this list is never loaded, even if the constructor sets it up.
  std::vector<DeviceView*> All() {
    return {&gx600,     &gx610,     &gx670, &gx900, &gx900Pid, &rq130, &rq130Pid, &station12, &station16, &gx680,
            &gx920, &gx920Family22};
  }
  // Members are destroyed in reverse order, so the host and each model stand before the views that
  // were given pointers to them. Keep that order when adding a view.
  FuzzHost host;
  SingleGas gx600Model, gx610Model;
  HchoGas gx670Model;
  MultiGas gx900Model, gx900PidModel, rq130Model, rq130PidModel;
  CDlgGX600 gx600;
  CDlgGX610 gx610;
  CDlgGX670 gx670;
  CDlgGX900 gx900{nullptr, CDlgGX900::Settings{}};
  CDlgGX900 gx900Pid{nullptr, CDlgGX900::Settings{}};
  CDlgRQ130 rq130{nullptr, CDlgRQ130::Settings{}};
  CDlgRQ130 rq130Pid{nullptr, CDlgRQ130::Settings{}};
  CalStation station12Model, station16Model;
  CDlgGX800 station12, station16;
  PidGas gx680Model;
  CDlgGX680 gx680{nullptr, CDlgGX680::Settings{}};
  MulDiffuGas gx920Model, gx920Family22Model;
  CDlgGX920 gx920{nullptr, "CDlgGX920"};
  CDlgGX920 gx920Family22{nullptr, "CDlgGX920Second"};
};

// Owns nothing: it points at libFuzzer's buffer or at the wrapped copy of one loop pass, and is
// valid only while that lives.
std::span<const std::uint8_t> plaintext;

TemplateContainer::LoadResult ReadPlaintext(const std::string&, const TemplateContainer::HeaderTest& headerTest,
                                            tinyxml2::XMLDocument& document) {
  TemplateContainer::LoadResult refused;
  // This test must come before the id is read, so that a short input is not read past its end.
  if (plaintext.size() < TemplateContainer::kHeaderSize) return refused;  // no header: 241
  const std::uint8_t* id = plaintext.data() + TemplateContainer::kInstrumentIdOffset;
  // The id is stored high byte first: 00 13 00 01 gives 0x00130001. The casts come before the
  // shifts because a byte of 0x80 or more, promoted to int, would be shifted into the sign bit.
  const std::uint32_t headerId = static_cast<std::uint32_t>(id[0]) << 24 | static_cast<std::uint32_t>(id[1]) << 16 |
                                 static_cast<std::uint32_t>(id[2]) << 8 | id[3];
  // Zero accepts the header; any other value is the id of the refusal text, passed back in the
  // result without parsing the document.
  if (const int text = headerTest(headerId); text != 0) {
    refused.status = TemplateContainer::LoadStatus::kNotForThisInstrument;
    refused.refusalText = text;
    return refused;
  }
  return TemplateContainer::ReadPlaintext(plaintext, document, "fuzz");
}

}  // namespace

// fontconfig, which the widgets load, keeps its caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("XDG_CONFIG_HOME", (FuzzFolder() / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (FuzzFolder() / "data").c_str(), 1);
  // Created after the environment is set, since Qt picks its platform plugin during construction.
  // It is static because the widgets need it for the whole run.
  static QApplication app(*argc, *argv);
  TemplateFile::SetReader(ReadPlaintext);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built on the first input, when the QApplication already exists, and so destroyed before it.
  // The views and models persist between inputs, so a result can depend on what earlier inputs
  // loaded.
  static Views views;
  plaintext = {data, size};
  for (DeviceView* view : views.All()) view->LoadTemplate();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (DeviceView* view : views.All()) {
    // The id comes from the view's own product, so the wrapped text differs from view to view. The
    // local must outlive the load below, which reads it through plaintext.
    const auto wrapped = TemplateContainer::BuildPlaintext(view->GetProduct()->GetInstrumentId(), text);
    plaintext = wrapped;
    view->LoadTemplate();
  }
  // Neither the last wrapped copy nor libFuzzer's buffer may be used after this call, so the span
  // is cleared.
  plaintext = {};
  return 0;
}
