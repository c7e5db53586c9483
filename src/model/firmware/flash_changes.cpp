#include "model/firmware/flash_changes.h"

void FlashChanges::BeginPart() {
  partChanged_ = false;
  applicationWritten_ = false;
  bootloaderIncomplete_ = false;
  bootloader_ = false;
}

void FlashChanges::BeginImage(bool bootloader) {
  if (bootloader || !bootloader_) BeginPart();
  bootloader_ = bootloader;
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
