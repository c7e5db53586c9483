#include "model/product/link_operation.h"

#include <glog/logging.h>

#include "model/product/product.h"
#include "model/product/product_result.h"
#include "platform/sleeper.h"

LinkOperation::LinkOperation(Product& product) : product_(product) {
  if (product_.operationDepth_++ == 0) {
    product_.linkFault_ = 0;
    product_.NoteInstrumentHeard();
  }
}

LinkOperation::~LinkOperation() {
  if (--product_.operationDepth_ > 0) return;
  product_.silenceAtEnd_ = std::chrono::milliseconds(0);
  if (product_.linkFault_ == 0) return;
  product_.silenceAtEnd_ = product_.SilentFor();
  product_.lastByteAtEnd_ = product_.sleeper_->Now() - product_.silenceAtEnd_;
  LOG(INFO) << "the operation ended " << product_.silenceAtEnd_.count()
            << " ms after the instrument was last heard";
}

bool LinkOperation::Result(bool stepsSucceeded) const {
  return stepsSucceeded && product_.linkFault_ == 0;
}

std::uint8_t LinkOperation::Fault() const { return product_.linkFault_; }

bool LinkOperation::LastCommandUnanswered(const Product& product) {
  const std::uint8_t fault = product.commandLinkFault_;
  return fault == kProductSendFailed || fault == kProductRespTimeout || fault == kProductNoAccess;
}
