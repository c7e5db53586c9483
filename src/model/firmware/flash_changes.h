#pragma once

#include <cstdint>
#include <set>

// What one upgrade run changed in the flash it wrote, kept across all its passes. A part is one
// product's boot loader image and the application image of the same product written right after
// it: a boot loader pass erases the flash's first sector too, so the application pass after it,
// and every end, must know what that pass left behind.
class FlashChanges {
 public:
  // The standard procedure of one product begins.
  void BeginPart();
  // A pass of the product begins; an application image right after a boot loader image of the
  // same product continues its part. True when the pass begins a part of its own.
  bool BeginImage(bool bootloader, std::uint32_t product);
  // An erase or write took effect, or may have: of a sector the image lies in, or of one it
  // leaves empty (a boot loader pass clears the application's first sector; its own image is
  // untouched by that).
  void Touched(bool imageSector);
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
  // The part's flash holds part of an image: it was changed and no application image was written
  // whole since, or a sector of its boot loader image was changed and that image not written whole.
  bool PartLeftIncomplete() const {
    return (partChanged_ && !applicationWritten_) || bootloaderIncomplete_;
  }

 private:
  std::set<std::uint32_t> changedProducts_;
  std::uint32_t product_ = 0;
  bool partChanged_ = false;
  bool applicationWritten_ = false;  // since the part's last change
  bool bootloaderIncomplete_ = false;
  bool bootloader_ = false;
};
