#pragma once

#include <cstdint>
#include <set>

// What one upgrade run changed in the flash it wrote, kept across all its passes. A part is one
// flash's boot loader image and the application image of the same flash written right after it
// (one product's, and of a detector's sensor modules one module's, since modules of one type share
// their product id): a boot loader pass erases the flash's first sector too, so the application pass after it,
// and every end, must know what that pass left behind.
class FlashChanges {
 public:
  // The standard procedure of one product begins.
  void BeginPart();
  // A pass of the product begins: of the sensor module in that slot, or with -1 of the instrument
  // itself. An application image right after a boot loader image of the same product and module
  // continues its part. True when the pass begins a part of its own.
  bool BeginImage(bool bootloader, std::uint32_t product, int module = -1);
  // An erase or write took effect, or may have: of a sector the image lies in, or of one it
  // leaves empty (a boot loader pass clears the application's first sector; its own image is
  // untouched by that). Of a boot loader pass, a sector outside its image is the application's
  // unless applicationSector says it lies outside the application too.
  void Touched(bool imageSector, bool applicationSector = true);
  // Every sector of the image was written.
  void Written();

  // Some flash of the run was erased or written.
  bool RunChanged() const { return !changedProducts_.empty(); }
  // The product's flash was erased or written in the run.
  bool ProductChanged(std::uint32_t product) const { return changedProducts_.count(product) != 0; }
  // The part's flash was erased or written.
  bool PartChanged() const { return partChanged_; }
  // The last image begun is a boot loader image.
  bool InBootloaderImage() const { return bootloader_; }
  // The part's flash holds part of an image: the application's flash was changed (a sector of the
  // boot loader pass outside its image counts) and no application image was written whole since,
  // or a sector of its boot loader image was changed and that image not written whole. A boot
  // loader written whole beside an application that nothing changed is no half image.
  bool PartLeftIncomplete() const {
    return (applicationChanged_ && !applicationWritten_) || bootloaderIncomplete_;
  }

 private:
  std::set<std::uint32_t> changedProducts_;
  std::uint32_t product_ = 0;
  int module_ = -1;
  bool partChanged_ = false;
  bool applicationChanged_ = false;
  bool applicationWritten_ = false;  // since the part's last change
  bool bootloaderIncomplete_ = false;
  bool bootloader_ = false;
};
