#pragma once

#include <cstdint>

// How the core tells the user of a failure without calling the UI: the main window implements
// this and installs itself; until then (and in tests) the default sink only logs. Calls come
// from any thread and return after the window has shown the text.
class ErrorSink {
 public:
  // The main window's "show an error or range text by code" message.
  static constexpr unsigned kMsgShowError = 0x7FB;
  // Codes the core sends with it: a file or cipher operation failed (UI text 168), and a key
  // could not be set up (UI text 169). `value` is the system or OpenSSL error number.
  static constexpr int kCodeFileCipherFailed = 12;
  static constexpr int kCodeCipherSetupFailed = 14;

  virtual ~ErrorSink() = default;

  // Message 0x7FB: the text of `code`, followed by `value` where the text calls for it.
  virtual void ShowError(int code, std::uint32_t value) = 0;
  // An information message box with the UI text of `stringId`.
  virtual void ShowInfo(int stringId) = 0;
};

// Installs the sink the core reports to; nullptr restores the logging sink. The sink must stay
// alive until it is replaced.
void SetErrorSink(ErrorSink* sink);
ErrorSink& GetErrorSink();
