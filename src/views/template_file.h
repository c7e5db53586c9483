#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/kivrel/template_container.h"
#include "vornedlg/prompt.h"

class QWidget;
class ViewHost;

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

// The file side of a view's configuration template: the file prompts in the template folder
// (the folder chosen is stored back), the one container, and the boxes of its outcomes. Each
// view builds and walks its own document.
class TemplateFile {
 public:
  static constexpr int kSelectDeviceText = 130;
  static constexpr int kInvalidConfigurationText = 238;
  static constexpr int kLoadedText = 247;
  static constexpr int kLoadedWithErrorsText = 248;

  // How far a view's walk of a parsed document came: stopped (no message), or with 248 or 247.
  enum class Walk { kStopped, kIncomplete, kComplete };
  using Walker = std::function<Walk(const tinyxml2::XMLDocument&)>;

  enum class Opened {
    kCancelled,    // nothing happened
    kRefused,      // the container's refusal was shown; nothing may change
    kParseFailed,  // 246 was shown; the view validates and ends with 248
    kLoaded,       // the document holds the verified text
  };

  TemplateFile(ViewHost& host, QWidget* parent);

  // A save or load of the view begins: none without a host, or with 130 shown without an
  // instrument; else the main window's status text is cleared.
  static std::optional<TemplateFile> Start(ViewHost* host, QWidget* parent, bool hasInstrument);
  // False, with 238 shown, when one of the texts is empty.
  bool AllFilled(const std::vector<QString>& texts);
  // The load: the file, the view's header test, the container; a parsed document is walked; then
  // the view's strict checks and 247 or 248. A refused file changes nothing, a stopped walk ends
  // without a message, and a document that does not parse is validated and ends with 248.
  void Load(const TemplateContainer::HeaderTest& headerTest, const Walker& walk, const std::function<void()>& validate);

  // Asks for a path and writes the document as a template of the instrument; 239 or 240.
  void Save(std::uint32_t instrumentId, const tinyxml2::XMLDocument& document);
  // Asks for a template, checks its header with the view's test and reads it into document.
  Opened Open(const TemplateContainer::HeaderTest& headerTest, tinyxml2::XMLDocument& document);

  void ShowMessage(int textId, Prompt::Icon icon);

  // Where the document of a chosen template comes from: the container (cipher, header test,
  // digest, XML) unless replaced; the fuzz target reads deciphered plaintexts in its place.
  using Reader = std::function<TemplateContainer::LoadResult(
      const std::string& path, const TemplateContainer::HeaderTest& headerTest, tinyxml2::XMLDocument& document)>;
  static void SetReader(Reader reader);

  // Item values: the form's text in the legacy code page ("³" is one byte; "μ", which the code
  // page lacks, is written as its micro sign) and back.
  static std::string ToValue(const QString& text);
  static QString FromValue(std::string_view value);
  // A unit name read back: the micro sign becomes the "μ" of the unit lists.
  static QString UnitFromValue(std::string_view value);
  // A value read as a decimal integer the way atoi reads it (leading blanks, a sign, digits; 0
  // without digits), held to the range of int.
  static int ToInteger(std::string_view value);
  // The text of a child element; the empty text when it or its text is missing.
  static std::string ChildText(const tinyxml2::XMLElement* parent, const char* child);
  // <item><name>key</name><value>value</value></item> appended to list.
  static void AppendItem(tinyxml2::XMLElement* list, const char* key, const QString& value);

 private:
  QString StartFolder() const;

  ViewHost& host_;
  QWidget* parent_;
};
