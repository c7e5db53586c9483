#pragma once

#include <QStringList>

#include <filesystem>
#include <functional>
#include <string>

#include "support/fake_prompt.h"
#include "support/run_command.h"
#include "support/test_paths.h"

// A view's template save or load run as a user runs it: the file prompt answered with path, every
// box answered OK; the texts of the boxes it showed, in order.
inline QStringList RunShowingMessages(FakePrompt& prompt, const std::function<void()>& action) {
  prompt.AllowMessages();
  const auto before = static_cast<qsizetype>(prompt.messages.size());
  action();
  EXPECT_TRUE(prompt.Done());
  return QStringList(prompt.messages.begin() + before, prompt.messages.end());
}
inline QStringList SaveTemplateAs(FakePrompt& prompt, const std::filesystem::path& path,
                                  const std::function<void()>& save) {
  prompt.ExpectSaveFile(QString::fromStdString(path.string()));
  return RunShowingMessages(prompt, save);
}
inline QStringList LoadTemplateFrom(FakePrompt& prompt, const std::filesystem::path& path,
                                    const std::function<void()>& load) {
  prompt.ExpectOpenFile(QString::fromStdString(path.string()));
  return RunShowingMessages(prompt, load);
}

// The reference script's reading of a template file with its items ("parent name=value" lines
// after the line of id, length and digest kind); the test fails when the script refuses it.
inline std::string TemplateScriptItems(const std::filesystem::path& file, const std::string& password) {
  const std::string script = (TestSourceDir() / "scripts" / "template_reference.py").string();
  int rc = -1;
  const std::string out = RunCommand("/usr/bin/python3 " + script + " " + file.string() + " " + password + " --items", &rc);
  EXPECT_EQ(rc, 0) << out;
  return out;
}
