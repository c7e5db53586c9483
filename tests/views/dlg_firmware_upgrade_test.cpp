// The firmware upgrade dialog offscreen with scripted prompts: the result messages, the busy
// state that refuses Upgrade, Browse and closing, Browse's check of the package, the panes.
#include "views/dlg_firmware_upgrade.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <cstring>

#include "model/single_gas/single_gas.h"
#include "protocol/fmunpackager.h"
#include "protocol/instrument_id.h"
#include "support/fake_prompt.h"
#include "support/firmware_package_writer.h"
#include "support/render_page.h"
#include "support/temp_dir.h"
#include "support/widget_test_app.h"
#include "platform/app_registry.h"
#include "utils/kivrel/file_password.h"
#include "utils/kivrel/kvcrypt.h"
#include "utils/kivrel/settings_store.h"
#include "vornedlg/ui_text.h"

namespace {

// The upper half matches the product id the dialog is given below. The tests use 0x00020001, which
// differs there, for a package of another product.
constexpr std::uint32_t kSingleGasId = 0x00010001;

// A single-gas detector as the search left it, without a link.
class FoundSingleGas : public SingleGas {
 public:
  // The copy stops one byte short of the buffer and fills the rest of that length with zeros. An
  // empty serial is allowed and stands for an instrument in its bootloader.
  explicit FoundSingleGas(const char* sn) {
    SetInstrumentId(kSingleGasId);
    std::strncpy(MutableProductSn(), sn, kSerialNumberSize - 1);
  }
};

class DlgFirmwareUpgradeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    // The package reader takes the password from the registry.
    ASSERT_TRUE(AppRegistry().Set(FilePassword::kGroup, FilePassword::kKey, "3A1D0F00-0000-4000-8000-0000000000E7"));
    // The test packages are written with this cipher and read with the password from the registry,
    // so both must hold the same value or no package opens.
    GetFileCipher().SetPassword("3A1D0F00-0000-4000-8000-0000000000E7");
  }

  // The dialog gets a plain pointer to the model, so the fixture keeps the model and not the
  // dialog. It is shown at once because the tests take a hidden dialog as the sign that it has
  // ended.
  std::unique_ptr<CDlgFirmwareUpgrade> Dialog(const char* sn = "SN0001") {
    model_ = std::make_unique<FoundSingleGas>(sn);
    auto dialog = std::make_unique<CDlgFirmwareUpgrade>(prompt_);
    dialog->SetProductId(0x00010000);
    // The braces clear the whole set first, so the single-gas position is the only one with a
    // product.
    UpgradeProducts products{};
    products[UpgradePosition::kSingleGas] = model_.get();
    dialog->SetProducts(products);
    dialog->show();
    return dialog;
  }

  // Writes a package for one instrument id into the test's folder and returns its path. A test
  // that needs two packages must name the second, or it would replace the first.
  QString Package(std::uint32_t id, const char* name = "p.kfw") {
    package_writer::Package p;
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", id);
    p.ids = {text};
    const auto path = dir_.path() / name;
    // The function returns a value, so the fatal ASSERT form cannot be used here.
    EXPECT_TRUE(package_writer::WritePackage(path, GetFileCipher(),
                                             package_writer::Manifest(package_writer::Single(p))));
    return QString::fromStdString(path.string());
  }

  template <class W>
  W* Find(CDlgFirmwareUpgrade& d, int id) {
    // The controls carry their numeric id, written in decimal, as object name.
    return d.findChild<W*>(QString::number(id));
  }

  // Browse answered with path, then the message boxes it shows.
  void Browse(CDlgFirmwareUpgrade& d, const QString& path, std::vector<QString> messages = {}) {
    // The answers are queued before the click, because click() runs the handler at once and the
    // prompts come up inside it.
    prompt_.ExpectOpenFile(path);
    for (const QString& m : messages) prompt_.ExpectMessage(Prompt::Answer::kOk, m);
    Find<QPushButton>(d, CDlgFirmwareUpgrade::kBrowseId)->click();
  }

  TempDir dir_;
  FakePrompt prompt_;
  std::unique_ptr<FoundSingleGas> model_;
};

TEST_F(DlgFirmwareUpgradeTest, ResultMessagesOverCodesAndTexts) {
  using D = CDlgFirmwareUpgrade;
  struct Case {
    std::uint16_t code;
    QString text;
    QString shown;
    int style;
  } cases[] = {
      {0xFFFE, "", UiText(656), D::kStyleFailed},
      {0xFFFF, "", UiText(228), D::kStyleFailed},
      {0xFFFF, UiText(210), UiText(210), D::kStyleFailed},
      {0x0000, "", UiText(213), D::kStyleInformation},
      {0x0001, "", UiText(214), D::kStyleWarning},
      {0x0002, "", UiText(219), D::kStyleWarning},
      {0x000C, "", UiText(215), D::kStyleInformation},
      {0x0008, "", UiText(213), D::kStyleInformation},
      {0x0010, "", UiText(216), D::kStyleWarning},
      {0x0020, "", UiText(213), D::kStyleInformation},
      {0x0840, "", UiText(200), D::kStyleInformation},
      {0x0040, "", UiText(211), D::kStyleWarning},
      // The other failures are named by the worker's text, or by their reason, never by a code.
      {0x1000, "", UiText(7873), D::kStyleError},
      {0x0080, "", UiText(7872), D::kStyleError},
      {0x0100, "", UiText(7871), D::kStyleError},
      {0x4000, "", UiText(231), D::kStyleError},
      {0x0200, "", UiText(228), D::kStyleError},
      {0x4080, "x", "x", D::kStyleError},
  };
  // The codes are tried one by one, with and without a worker's text. 0x4080 shows that a text
  // goes before the reasons 0x4000 and 0x0080 have on their own, while 0x0840 shows a combination
  // with its own message, unlike 0x0040 alone.
  for (const Case& c : cases) {
    const auto m = D::MessageFor(c.code, c.text);
    EXPECT_EQ(m.text, c.shown) << std::hex << c.code;
    EXPECT_EQ(m.style, c.style) << std::hex << c.code;
  }
  EXPECT_EQ(D::IconOf(D::kStyleFailed), Prompt::Icon::kError);
  EXPECT_EQ(D::IconOf(D::kStyleInformation), Prompt::Icon::kInformation);
  EXPECT_EQ(D::IconOf(D::kStyleWarning), Prompt::Icon::kWarning);
}

TEST_F(DlgFirmwareUpgradeTest, BrowseShowsThePackageAndSavesItsFolder) {
  auto d = Dialog();
  EXPECT_FALSE(Find<QPushButton>(*d, CDlgFirmwareUpgrade::kUpgradeId)->isEnabled());
  const QString path = Package(kSingleGasId);
  Browse(*d, path);
  EXPECT_EQ(Find<QLineEdit>(*d, CDlgFirmwareUpgrade::kPathId)->text(), path);
  EXPECT_EQ(Find<QLineEdit>(*d, CDlgFirmwareUpgrade::kModelId)->text(), "GX680");
  EXPECT_EQ(Find<QLineEdit>(*d, CDlgFirmwareUpgrade::kVersionId)->text(), "V1.00");
  EXPECT_TRUE(Find<QPushButton>(*d, CDlgFirmwareUpgrade::kUpgradeId)->isEnabled());
  std::string folder;
  // The folder is stored, not the path of the file, so it is compared with the directory the
  // package was written to.
  ASSERT_TRUE(GetSettingsStore().GetFirmwareFolder(folder));
  EXPECT_EQ(std::filesystem::path(folder), dir_.path());
  EXPECT_TRUE(d->isVisible());
  RenderPage(d.get(), "firmware_upgrade");
  EXPECT_TRUE(prompt_.Done());
}

TEST_F(DlgFirmwareUpgradeTest, APackageForAnotherProductClosesWithItsMessage) {
  auto d = Dialog();
  Browse(*d, Package(0x00020001), {UiText(200)});
  EXPECT_FALSE(d->isVisible());
  // The message is information and not an error, the style the table gives 0x0840 with the same
  // text 200.
  EXPECT_EQ(prompt_.prompts.back().icon, Prompt::Icon::kInformation);
}

TEST_F(DlgFirmwareUpgradeTest, WhileBusyUpgradeBrowseAndCloseAreRefusedAndOneWorkerRuns) {
  auto d = Dialog();
  Browse(*d, Package(kSingleGasId));
  // The path box stays editable: a package for another product typed in is refused by the
  // worker before any link.
  Find<QLineEdit>(*d, CDlgFirmwareUpgrade::kPathId)->setText(Package(0x00020001, "other.kfw"));
  const QString busy = UiText(203);
  // Six attempts follow and four of them are expected to bring up the busy box; the fifth message
  // is the worker's result. A change in which attempts speak up must change this list, as Done()
  // below checks that all were used.
  prompt_.ExpectMessage(Prompt::Answer::kOk, busy)
      .ExpectMessage(Prompt::Answer::kOk, busy)
      .ExpectMessage(Prompt::Answer::kOk, busy)
      .ExpectMessage(Prompt::Answer::kOk, busy)
      .ExpectMessage(Prompt::Answer::kOk, UiText(200));
  Find<QPushButton>(*d, CDlgFirmwareUpgrade::kUpgradeId)->click();
  // The worker's end waits for this thread: it is still busy here.
  EXPECT_TRUE(d->IsBusy());
  EXPECT_FALSE(Find<QPushButton>(*d, CDlgFirmwareUpgrade::kBrowseId)->isEnabled());
  EXPECT_FALSE(Find<QLineEdit>(*d, CDlgFirmwareUpgrade::kPathId)->isEnabled());
  Find<QPushButton>(*d, CDlgFirmwareUpgrade::kUpgradeId)->click();
  // Called directly because the Browse button is disabled, and click() does nothing on a disabled
  // button.
  d->OnBnClickedBrowse();
  d->close();
  QTest::keyClick(d.get(), Qt::Key_Escape);
  d->reject();
  QTest::keyClick(d.get(), Qt::Key_Return);
  EXPECT_TRUE(d->isVisible());
  // The worker's end is handled on this thread, so events have to be processed before the dialog
  // can close.
  ASSERT_TRUE(ProcessEventsUntil([&] { return !d->isVisible(); }));
  EXPECT_FALSE(d->IsBusy());
  // One result message means one worker ran, although Upgrade was clicked twice.
  EXPECT_EQ(prompt_.messages.count(UiText(200)), 1);
  EXPECT_TRUE(prompt_.Done());
}

TEST_F(DlgFirmwareUpgradeTest, AClearedPathEndsWithPleaseSelectAFile) {
  auto d = Dialog();
  Browse(*d, Package(kSingleGasId));
  // The Upgrade button stays usable after the path is cleared, so the missing file is reported as
  // a result, with the text and error icon the table gives 0xFFFF with text 210.
  Find<QLineEdit>(*d, CDlgFirmwareUpgrade::kPathId)->clear();
  prompt_.ExpectMessage(Prompt::Answer::kOk, UiText(210));
  Find<QPushButton>(*d, CDlgFirmwareUpgrade::kUpgradeId)->click();
  ASSERT_TRUE(ProcessEventsUntil([&] { return !d->isVisible(); }));
  EXPECT_EQ(prompt_.prompts.back().icon, Prompt::Icon::kError);
}

TEST_F(DlgFirmwareUpgradeTest, PaneZeroNamesAnInstrumentInItsBootloader) {
  // Without a serial, pane 0 shows the model name and text 179, and pane 1 stays empty. With one,
  // pane 0 shows the serial in upper case and no model name.
  auto d = Dialog("");
  const QString model = QString::fromStdString(std::string(InstrumentId::GetModelName(kSingleGasId)));
  EXPECT_EQ(d->Pane(0)->text(), (model + " - " + UiText(179)).toUpper());
  EXPECT_TRUE(d->Pane(1)->text().isEmpty());
  auto named = Dialog("ab12");
  EXPECT_EQ(named->Pane(0)->text(), " - AB12");
}

TEST_F(DlgFirmwareUpgradeTest, PaneWidthsFollowTheWindowWidth) {
  auto d = Dialog();
  for (int width : {480, 1000}) {
    d->resize(width, d->height());
    // Qt applies a new size to the layout through posted events, so the panes have their widths
    // only after this.
    WaitForQueuedCalls();
    // Width 480 gives 120 for pane 2, 480 - 360 = 120 for pane 1 and about 240 for pane 0; width
    // 1000 gives 250, 250 and about 500. The floor of 100 is reached at a width of 400, the least
    // the window allows.
    const int w = std::max(100, width / 4);
    EXPECT_EQ(d->Pane(2)->width(), w) << width;
    EXPECT_EQ(d->Pane(1)->width(), width - 3 * w) << width;
    EXPECT_GE(d->Pane(0)->width(), 2 * w - 1) << width;
  }
  EXPECT_GE(d->minimumWidth(), 400);
  RenderPage(d.get(), "firmware_upgrade_wide", QSize(1000, d->height()));
}

}  // namespace
