#include "model/firmware/flash_changes.h"

void FlashChanges::BeginPart() {
  partChanged_ = false;
  applicationWritten_ = false;
  bootloaderIncomplete_ = false;
  bootloader_ = false;
}

bool FlashChanges::BeginImage(bool bootloader) {
  const bool newPart = bootloader || !bootloader_;
  if (newPart) BeginPart();
  bootloader_ = bootloader;
  return newPart;
}

void FlashChanges::Touched() {
  runChanged_ = true;
  partChanged_ = true;
  applicationWritten_ = false;
  if (bootloader_) bootloaderIncomplete_ = true;
}

void FlashChanges::Written() {
  if (bootloader_) {
    bootloaderIncomplete_ = false;
  } else {
    applicationWritten_ = true;
  }
}
