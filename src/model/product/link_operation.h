#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

class Product;
struct DeviceEntry;

// One instrument operation of several commands, such as reading or writing a configuration.
// A reply missed or damaged in it is asked again (Product::kMissedReplyAsks). The instrument
// lost ends the operation: a request not sent, a link that would not open or that failed under
// a read, or an instrument that has kept the program waiting for kSilenceLimit (see
// LinkSilence: time the program spends on the user is no silence). Every later
// command then fails at once without being sent, and the operation fails whatever its steps
// made of their own results. A "not supported" answer is no failure of the link and leaves the
// operation to its steps. Operations nest; only the outermost one starts afresh.
class LinkOperation {
 public:
  // How long an instrument may keep the program waiting before it counts as lost.
  static constexpr std::chrono::seconds kSilenceLimit{5};

  explicit LinkOperation(Product& product);
  ~LinkOperation();
  LinkOperation(const LinkOperation&) = delete;
  LinkOperation& operator=(const LinkOperation&) = delete;

  // The steps' verdict, unless the link failed during the operation.
  bool Result(bool stepsSucceeded) const;
  // The first failure of the link (9, 10, 11 or 15), 0 while the link holds.
  std::uint8_t Fault() const;

  // Whether the product's last command, in an operation or not, failed because the link is
  // gone or the instrument did not answer (not for a damaged or refused reply).
  static bool LastCommandUnanswered(const Product& product);

 private:
  void RecordSilenceAtEnd();

  Product& product_;
  // The link the outermost operation began on, whose silence it shares with the other products
  // on that link.
  std::shared_ptr<DeviceEntry> link_;
};
