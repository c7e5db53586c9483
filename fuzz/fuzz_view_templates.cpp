// Deciphered template plaintexts into the template loads of the GX600, GX610 and formaldehyde
// views, with every prompt answered: the input as it stands (header test, digest, XML) and its
// text wrapped in a verified container of each view's own instrument (so that the walks of the
// items are reached). Any message, any form, never a crash.
#include <QApplication>

#include <tinyxml2.h>

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "fuzz_files.h"
#include "model/hcho/hcho_gas.h"
#include "model/single_gas/single_gas.h"
#include "utils/kivrel/template_container.h"
#include "views/dlg_gx600.h"
#include "views/dlg_gx610.h"
#include "views/dlg_gx670.h"
#include "views/template_file.h"
#include "views/view_host.h"
#include "vornedlg/prompt.h"

namespace {

class AnsweringPrompt : public Prompt {
 public:
  Answer ShowMessage(QWidget*, const QString&, Icon, Buttons) override { return Answer::kOk; }
  int RunModal(QDialog&) override { return 0; }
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
  void Post(std::function<void()>) override {}

 private:
  AnsweringPrompt prompt_;
};

struct Views {
  Views() {
    gx600Model.SetInstrumentId(0x00010001);
    gx610Model.SetInstrumentId(0x00140001);
    gx670Model.SetInstrumentId(0x00110001);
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
  }
  FuzzHost host;
  SingleGas gx600Model, gx610Model;
  HchoGas gx670Model;
  CDlgGX600 gx600;
  CDlgGX610 gx610;
  CDlgGX670 gx670;
};

std::span<const std::uint8_t> plaintext;

TemplateContainer::LoadResult ReadPlaintext(const std::string&, const TemplateContainer::HeaderTest& headerTest,
                                            tinyxml2::XMLDocument& document) {
  TemplateContainer::LoadResult refused;
  if (plaintext.size() < TemplateContainer::kHeaderSize) return refused;  // no header: 241
  const std::uint8_t* id = plaintext.data() + TemplateContainer::kInstrumentIdOffset;
  const std::uint32_t headerId = static_cast<std::uint32_t>(id[0]) << 24 | static_cast<std::uint32_t>(id[1]) << 16 |
                                 static_cast<std::uint32_t>(id[2]) << 8 | id[3];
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
  static QApplication app(*argc, *argv);
  TemplateFile::SetReader(ReadPlaintext);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Views views;
  plaintext = {data, size};
  views.gx600.LoadTemplate();
  views.gx610.LoadTemplate();
  views.gx670.LoadTemplate();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (DeviceView* view : {static_cast<DeviceView*>(&views.gx600), static_cast<DeviceView*>(&views.gx610),
                           static_cast<DeviceView*>(&views.gx670)}) {
    const auto wrapped = TemplateContainer::BuildPlaintext(view->GetProduct()->GetInstrumentId(), text);
    plaintext = wrapped;
    view->LoadTemplate();
  }
  plaintext = {};
  return 0;
}
