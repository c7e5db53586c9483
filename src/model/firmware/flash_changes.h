#pragma once

// What one upgrade run changed in the flash it wrote, kept across all its passes. A part is one
// product's boot loader image and the application image written right after it: a boot loader
// pass erases the flash's first sector too, so the application pass after it, and every end, must
// know what that pass left behind.
class FlashChanges {
 public:
  // The standard procedure of one product begins.
  void BeginPart();
  // A pass begins; an application image right after a boot loader image continues its part.
  // True when the pass begins a part of its own.
  bool BeginImage(bool bootloader);
  // An erase or write of the image took effect, or may have.
  void Touched();
  // Every sector of the image was written.
  void Written();

  // Some flash of the run was erased or written.
  bool RunChanged() const { return runChanged_; }
  // The part's flash was erased or written.
  bool PartChanged() const { return partChanged_; }
  // The last image begun is a boot loader image.
  bool InBootloaderImage() const { return bootloader_; }
  // The part's flash holds part of an image: it was changed and no application image was written
  // whole since, or its boot loader image was begun and not written whole.
  bool PartLeftIncomplete() const {
    return (partChanged_ && !applicationWritten_) || bootloaderIncomplete_;
  }

 private:
  bool runChanged_ = false;
  bool partChanged_ = false;
  bool applicationWritten_ = false;  // since the part's last change
  bool bootloaderIncomplete_ = false;
  bool bootloader_ = false;
};
