// The page's file buttons.
#include <glog/logging.h>

#include <QLineEdit>

#include "model/udisk/config_doxa.h"
#include "model/udisk/doxa_block_file.h"
#include "views/udisk/dlg_gx920_ucfg.h"
#include "vornedlg/prompt.h"

void CDlgGX920UCfg::OnBnClickedWrite() {
  if (!model_ || !ValidateControls()) return;
  if (!ValuesToModel()) return;
  const doxa_block_file::Result result =
      doxa_block_file::WriteConfigFile(UDiskInfo{diskFolder_, {}, {}}, *model_, GetEditionProductId());
  if (!result.ok()) {
    LOG(ERROR) << "the instrument configuration was not written: " << result.detail;
    GetPrompt().ShowMessage(this, QStringLiteral("Create file error!"), Prompt::Icon::kError, Prompt::Buttons::kOk);
    return;
  }
  configPath_->setText(QString::fromStdString(GetConfigFilePath().string()));
  GetPrompt().ShowMessage(this, QStringLiteral("Write configuration succeed!"), Prompt::Icon::kNone, Prompt::Buttons::kOk);
}

void CDlgGX920UCfg::OnBnClickedLoad() {}

void CDlgGX920UCfg::OnBnClickedBrowse() {}

void CDlgGX920UCfg::OnBnClickedDecompress() {}
