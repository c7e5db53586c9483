// The page's file buttons: the disk's files through the docking-disk file operations.
#include "controls/chanel_grid_ctrl.h"
#include "model/udisk/config_doxa_dock.h"
#include "views/udisk/dlg_gx920_tucfg.h"

void CDlgGX920TUCfg::OnBnClickedWrite() {
  if (model_) Files().Write(*model_);
}

void CDlgGX920TUCfg::OnBnClickedLoad() {
  if (model_) Files().Load();
}

void CDlgGX920TUCfg::OnBnClickedBrowse() {
  if (model_) Files().Browse(*model_);
}

void CDlgGX920TUCfg::OnBnClickedDecompress() {
  if (model_) Files().Decompress(*model_);
}
