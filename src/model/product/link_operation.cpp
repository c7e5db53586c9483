/*
 * Brackets a run of commands on one product so that a link failure in one of them decides the
 * result of the whole run. The nesting depth and the fault live in the product, which lets nested
 * objects see the same fault. The outermost object clears the fault at its start, marks the
 * operation on the link's silence record and, after a failure, notes how long the instrument had
 * been silent.
 */
#include "model/product/link_operation.h"

#include <glog/logging.h>

#include "model/product/product.h"
#include "model/product/product_result.h"
#include "platform/sleeper.h"
#include "utils/tool/common_com.h"

LinkOperation::LinkOperation(Product& product) : product_(product) {
  // A nested operation keeps link_ empty and the fault as it is, so an inner one cannot hide an
  // outer failure.
  if (product_.operationDepth_++ > 0) return;
  product_.linkFault_ = 0;
  link_ = product_.deviceEntry_;
  if (link_) link_->silence.BeginOperation();
}

LinkOperation::~LinkOperation() {
  if (--product_.operationDepth_ > 0) return;
  if (link_) link_->silence.EndOperation();
  product_.silenceAtEnd_ = std::chrono::milliseconds(0);
  if (product_.linkFault_ == 0) return;
  RecordSilenceAtEnd();
}

// Measured from the instrument's last byte, which may lie before the operation began.
void LinkOperation::RecordSilenceAtEnd() {
  const auto now = product_.sleeper_->Now();
  const std::optional<LinkSilence::Clock::time_point> lastByte =
      link_ ? link_->silence.LastByte(product_.sleeper_) : std::nullopt;
  product_.silenceAtEnd_ = lastByte ? std::chrono::duration_cast<std::chrono::milliseconds>(now - *lastByte)
                                    : product_.SilentFor();
  // Derived from the rounded duration so that both values agree: a silence of 1200.7 ms is kept as
  // 1200 ms.
  product_.lastByteAtEnd_ = now - product_.silenceAtEnd_;
  LOG(INFO) << "the operation ended " << product_.silenceAtEnd_.count()
            << " ms after the instrument's last byte";
}

bool LinkOperation::Result(bool stepsSucceeded) const {
  return stepsSucceeded && product_.linkFault_ == 0;
}

std::uint8_t LinkOperation::Fault() const { return product_.linkFault_; }

bool LinkOperation::LastCommandUnanswered(const Product& product) {
  const std::uint8_t fault = product.commandLinkFault_;
  return fault == kProductSendFailed || fault == kProductRespTimeout || fault == kProductNoAccess;
}
