#pragma once

// Answers the program's prompts from a script instead of a user, records each of them, and
// fails the test on a prompt it was not told to expect (rather than blocking as a real dialog
// would).
//
//   FakePrompt prompt;
//   prompt.ExpectSaveFile(path).ExpectMessage(Prompt::Answer::kOk, "Saved.");
//   ... drive the page ...
//   EXPECT_TRUE(prompt.Done());
//
// A message box may be answered late, as a user who leaves it open: the UI's events run
// meanwhile in a nested event loop, as under a real modal box. Or it may be shown as the program
// shows it, a real message box, and answered by a key pressed on it.
//
// Expected prompts are answered in the order given. A test that does not care about the order
// or number of message boxes may AllowMessages() (every message box not in the script gets
// that answer) or AllowModals(); the texts are still recorded in messages. Expectations left
// unanswered fail the test when the prompt is destroyed.
#include <gtest/gtest.h>

#include <QDialog>
#include <QEventLoop>
#include <QPrinter>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "support/message_box_keys.h"
#include "vornedlg/prompt.h"
#include "vornedlg/qt_prompt.h"

class FakePrompt : public Prompt {
 public:
  enum class Kind { kMessage, kModal, kOpenFile, kSaveFile, kFolder, kPrint };
  // What was asked: the text of a message box (title of a file choice), its icon and buttons,
  // the filters and start folder of a file choice, the class name of a modal dialog; the answer
  // a message box named as its default.
  struct Record {
    Kind kind;
    QString text;
    Icon icon = Icon::kNone;
    Buttons buttons = Buttons::kOk;
    QString filters;
    QString folder;
    std::optional<Answer> defaultAnswer = std::nullopt;
  };
  // Acts on a modal dialog while it is shown: it may fill it and accept() or reject() it; the
  // dialog counts as accepted unless it did.
  using ModalAct = std::function<void(QDialog&)>;

  FakePrompt() = default;
  FakePrompt(const FakePrompt&) = delete;
  FakePrompt& operator=(const FakePrompt&) = delete;
  ~FakePrompt() override {
    for (const Step& step : script_) ADD_FAILURE() << "expected prompt never came: " << KindName(step.kind);
  }

  // A message box answered with answer, `after` it showed; text, when given, must match exactly.
  FakePrompt& ExpectMessage(Answer answer = Answer::kOk, std::optional<QString> text = std::nullopt,
                            std::chrono::milliseconds after = {}) {
    return Push({Kind::kMessage, answer, std::move(text), {}, {}, after});
  }
  // A real message box, answered by key pressed on it as it shows; text, when given, must match
  // exactly.
  FakePrompt& ExpectKeyOnMessage(Qt::Key key, std::optional<QString> text = std::nullopt) {
    return Push({Kind::kMessage, Answer::kOk, std::move(text), {}, {}, {}, key});
  }
  FakePrompt& ExpectModal(ModalAct act = {}) { return Push({Kind::kModal, Answer::kOk, std::nullopt, {}, std::move(act)}); }
  // File and folder choices answered with path; an empty path is the user's Cancel.
  FakePrompt& ExpectOpenFile(const QString& path) { return Push({Kind::kOpenFile, Answer::kOk, std::nullopt, path, {}}); }
  FakePrompt& ExpectSaveFile(const QString& path) { return Push({Kind::kSaveFile, Answer::kOk, std::nullopt, path, {}}); }
  FakePrompt& ExpectFolder(const QString& path) { return Push({Kind::kFolder, Answer::kOk, std::nullopt, path, {}}); }
  // The print dialog: prints into the PDF file at path; an empty path is the user's Cancel.
  FakePrompt& ExpectPrint(const QString& pdfPath) { return Push({Kind::kPrint, Answer::kOk, std::nullopt, pdfPath, {}}); }

  void AllowMessages(Answer answer = Answer::kOk) { anyMessage_ = answer; }
  void AllowModals(ModalAct act = {}) {
    anyModal_ = true;
    anyModalAct_ = std::move(act);
  }

  // Every expected prompt came.
  bool Done() const { return script_.empty(); }

  // A message box left open (answered late) is answered as the user's Cancel would, at once.
  bool CancelOpen() override {
    for (OpenBox* box : open_) {
      if (box->cancelled) continue;
      box->cancelled = true;
      ++cancelled;
      box->loop->quit();
    }
    const bool realOpen = real_.CancelOpen();
    return !open_.empty() || realOpen;
  }

  Answer ShowMessage(QWidget* parent, const QString& text, Icon icon, Buttons buttons,
                     std::optional<Answer> defaultAnswer = std::nullopt) override {
    if (onMessage) onMessage(text);
    messages.push_back(text);
    prompts.push_back({Kind::kMessage, text, icon, buttons, {}, {}, defaultAnswer});
    if (auto step = Take(Kind::kMessage, text)) {
      if (step->text && *step->text != text) {
        ADD_FAILURE() << "message box \"" << text.toStdString() << "\" where \"" << step->text->toStdString()
                      << "\" was expected";
      }
      if (step->key) {
        PressOnNextMessageBox(*step->key);
        return real_.ShowMessage(parent, text, icon, buttons, defaultAnswer);
      }
      if (step->after.count() > 0) {
        QEventLoop open;
        QTimer::singleShot(step->after, &open, &QEventLoop::quit);
        OpenBox box{&open};
        open_.push_back(&box);
        open.exec();
        std::erase(open_, &box);
        if (box.cancelled) return CancelAnswer(buttons);
      }
      return step->answer;
    }
    if (anyMessage_) return *anyMessage_;
    return Answer::kCancel;
  }

  int RunModal(QDialog& dialog) override {
    ++modalRuns;
    prompts.push_back({Kind::kModal, QString::fromLatin1(dialog.metaObject()->className()), {}, {}, {}, {}});
    ModalAct act;
    if (auto step = Take(Kind::kModal, prompts.back().text)) {
      act = std::move(step->act);
    } else if (anyModal_) {
      act = anyModalAct_;
    } else {
      return QDialog::Rejected;
    }
    dialog.show();
    dialog.setResult(QDialog::Accepted);
    if (act) act(dialog);
    const int result = dialog.result();
    dialog.hide();
    return result;
  }

  QString ChooseOpenFile(QWidget*, const QString& title, const QString& folder, const QString& filters) override {
    return Choose(Kind::kOpenFile, title, folder, filters);
  }
  QString ChooseSaveFile(QWidget*, const QString& title, const QString& suggestedPath,
                         const QString& filters) override {
    return Choose(Kind::kSaveFile, title, suggestedPath, filters);
  }
  QString ChooseFolder(QWidget*, const QString& title, const QString& folder) override {
    return Choose(Kind::kFolder, title, folder, {});
  }
  bool ChoosePrinter(QWidget*, QPrinter& printer) override {
    const QString path = Choose(Kind::kPrint, {}, {}, {});
    if (path.isEmpty()) return false;
    // A PDF printer as a real one answers: A4, 600 dpi, no margins.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setResolution(600);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    return true;
  }

  // Called as each message box shows, before it is answered: a test looks at the program while
  // the operation that asks waits for the user.
  std::function<void(const QString&)> onMessage;
  // What was asked, in order.
  std::vector<Record> prompts;
  // The texts of the message boxes, in order.
  QStringList messages;
  int modalRuns = 0;
  // Message boxes answered by CancelOpen.
  int cancelled = 0;

 private:
  struct Step {
    Kind kind;
    Answer answer;
    std::optional<QString> text;
    QString path;
    ModalAct act;
    std::chrono::milliseconds after{};  // how long a message box stays open before its answer
    std::optional<Qt::Key> key = std::nullopt;  // a real message box, answered by this key
  };

  struct OpenBox {
    QEventLoop* loop;
    bool cancelled = false;
  };

  static const char* KindName(Kind kind) {
    switch (kind) {
      case Kind::kMessage: return "message box";
      case Kind::kModal: return "modal dialog";
      case Kind::kOpenFile: return "open-file choice";
      case Kind::kSaveFile: return "save-file choice";
      case Kind::kFolder: return "folder choice";
      case Kind::kPrint: return "print dialog";
    }
    return "prompt";
  }

  FakePrompt& Push(Step step) {
    script_.push_back(std::move(step));
    return *this;
  }

  // The next scripted step when it is of this kind. Otherwise none; that is a failure unless
  // the kind is allowed at any time.
  std::optional<Step> Take(Kind kind, const QString& what) {
    if (!script_.empty() && script_.front().kind == kind) {
      Step step = std::move(script_.front());
      script_.pop_front();
      return step;
    }
    const bool allowed = (kind == Kind::kMessage && anyMessage_) || (kind == Kind::kModal && anyModal_);
    if (!allowed) {
      ADD_FAILURE() << "unexpected " << KindName(kind) << ": \"" << what.toStdString() << "\""
                    << (script_.empty() ? std::string() : std::string(" (expected a ") + KindName(script_.front().kind) + ")");
    }
    return std::nullopt;
  }

  QString Choose(Kind kind, const QString& title, const QString& folder, const QString& filters) {
    prompts.push_back({kind, title, {}, {}, filters, folder});
    if (auto step = Take(kind, title)) return step->path;
    return {};
  }

  std::deque<Step> script_;
  std::vector<OpenBox*> open_;  // message boxes left open, innermost last
  QtPrompt real_;                // shows the message boxes answered by a key
  std::optional<Answer> anyMessage_;
  bool anyModal_ = false;
  ModalAct anyModalAct_;
};
