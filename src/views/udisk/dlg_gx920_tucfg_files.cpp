// The page's file buttons.
#include <glog/logging.h>

#include <QLineEdit>

#include "controls/chanel_grid_ctrl.h"
#include "model/udisk/config_doxa_dock.h"
#include "model/udisk/doxa_block_file.h"
#include "views/udisk/dlg_gx920_tucfg.h"
#include "vornedlg/prompt.h"

void CDlgGX920TUCfg::OnBnClickedWrite() {
  if (!model_ || !ValidateControls()) return;
  if (!ValuesToModel()) return;
  const doxa_block_file::Result result = doxa_block_file::WriteConfigFile(UDiskInfo{diskFolder_, {}, {}}, *model_);
  if (!result.ok()) {
    LOG(ERROR) << "the docking-unit configuration was not written: " << result.detail;
    GetPrompt().ShowMessage(this, QStringLiteral("Create file error!"), Prompt::Icon::kError, Prompt::Buttons::kOk);
    return;
  }
  configPath_->setText(QString::fromStdString(GetConfigFilePath().string()));
  GetPrompt().ShowMessage(this, QStringLiteral("Write configuration succeed!"), Prompt::Icon::kNone, Prompt::Buttons::kOk);
}

void CDlgGX920TUCfg::OnBnClickedLoad() {}

void CDlgGX920TUCfg::OnBnClickedBrowse() {}

void CDlgGX920TUCfg::OnBnClickedDecompress() {}
