/*
 * Tracks whether a part's flash holds a half-written image: BeginImage starts or continues a part,
 * Touched marks what changed, and Written settles the image being written.
 */
#include "model/firmware/flash_changes.h"

void FlashChanges::BeginPart() {
  partChanged_ = false;
  applicationChanged_ = false;
  applicationWritten_ = false;
  bootloaderIncomplete_ = false;
  bootloader_ = false;
}

bool FlashChanges::BeginImage(bool bootloader, std::uint32_t product, int module) {
  const bool newPart = bootloader || !bootloader_ || product != product_ || module != module_;
  if (newPart) BeginPart();
  bootloader_ = bootloader;
  product_ = product;
  module_ = module;
  return newPart;
}

void FlashChanges::Touched(bool imageSector, bool applicationSector) {
  changedProducts_.insert(product_);
  partChanged_ = true;
  applicationWritten_ = false;
  if (!bootloader_) {
    applicationChanged_ = true;
  } else if (imageSector) {
    bootloaderIncomplete_ = true;
  } else if (applicationSector) {
    applicationChanged_ = true;
  }
}

void FlashChanges::Written() {
  if (bootloader_) {
    // Leaves applicationChanged_ alone: if this pass also cleared an application sector, the part
    // stays incomplete until an application image is written.
    bootloaderIncomplete_ = false;
  } else {
    applicationWritten_ = true;
  }
}
