// The page's file buttons: the disk's files through the docking-disk file operations.
#include "model/udisk/config_doxa.h"
#include "views/udisk/dlg_gx920_ucfg.h"

void CDlgGX920UCfg::OnBnClickedWrite() {
  if (model_) Files().Write(*model_);
}

void CDlgGX920UCfg::OnBnClickedLoad() {
  if (model_) Files().Load();
}

void CDlgGX920UCfg::OnBnClickedBrowse() {
  if (model_) Files().Browse(*model_);
}

void CDlgGX920UCfg::OnBnClickedDecompress() {
  if (model_) Files().Decompress(*model_);
}
