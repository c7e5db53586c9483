/*
 * Runs the prompts and messages around saving and loading a view's template. A view begins with
 * Start, which hands out an object when there is a host and an instrument. Load opens the file,
 * lets the view walk the document, has it validate its fields and reports how far it came; Save
 * asks for a path and hands the view's document to the container. The static helpers convert
 * between form texts and item values. The reader set by SetReader is shared by all objects.
 */
#include "views/template_file.h"

#include <QDir>
#include <QFileInfo>

#include <tinyxml2.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/legacy_code_page.h"
#include "utils/kivrel/kvcommon.h"
#include "utils/kivrel/settings_store.h"
#include "views/view_host.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kSavedText = TemplateContainer::kTextSaved;
constexpr int kSaveFailedText = TemplateContainer::kTextSaveFailed;
// Two characters that look alike: the unit lists use the Greek letter, the code page has the micro
// sign.
constexpr char16_t kGreekMu = u'\u03BC';
constexpr char16_t kMicroSign = u'\u00B5';

const QString& Filters() {
  static const QString filters = QStringLiteral("Configuration Files (*.kcd);;All Files (*.*)");
  return filters;
}

// Made at the first call, so it can be used during static initialization too; while it is empty,
// Open uses the container.
TemplateFile::Reader& CurrentReader() {
  static TemplateFile::Reader reader;
  return reader;
}

}  // namespace

void TemplateFile::SetReader(Reader reader) { CurrentReader() = std::move(reader); }

TemplateFile::TemplateFile(ViewHost& host, QWidget* parent) : host_(host), parent_(parent) {}

std::optional<TemplateFile> TemplateFile::Start(ViewHost* host, QWidget* parent, bool hasInstrument) {
  if (host == nullptr) return std::nullopt;
  TemplateFile file(*host, parent);
  if (!hasInstrument) {
    file.ShowMessage(kSelectDeviceText, Prompt::Icon::kError);
    return std::nullopt;
  }
  host->ClearStatusText();
  return file;
}

// Stops at the first empty text, so one message is shown however many are missing; an empty list
// passes.
bool TemplateFile::AllFilled(const std::vector<QString>& texts) {
  for (const QString& text : texts) {
    if (text.isEmpty()) {
      ShowMessage(kInvalidConfigurationText, Prompt::Icon::kError);
      return false;
    }
  }
  return true;
}

void TemplateFile::Load(const TemplateContainer::HeaderTest& headerTest, const Walker& walk,
                        const std::function<void()>& validate) {
  tinyxml2::XMLDocument document;
  const Opened opened = Open(headerTest, document);
  if (opened == Opened::kCancelled || opened == Opened::kRefused) return;
  // Stays so when the document did not parse: the walk is skipped, but the view still validates
  // and the warning follows.
  Walk walked = Walk::kIncomplete;
  if (opened == Opened::kLoaded) {
    walked = walk(document);
    if (walked == Walk::kStopped) return;
  }
  // Validation comes before the closing message, so boxes it shows appear ahead of the result.
  validate();
  if (walked == Walk::kComplete) {
    ShowMessage(kLoadedText, Prompt::Icon::kInformation);
  } else {
    ShowMessage(kLoadedWithErrorsText, Prompt::Icon::kWarning);
  }
}

QString TemplateFile::StartFolder() const {
  std::string folder;
  // The default folder stands in both when the store has no entry and when the entry is empty.
  if (!GetSettingsStore().GetTemplateFolder(folder) || folder.empty()) {
    folder = GetCommonUtils().TemplateFolder().string();
  }
  return QString::fromStdString(folder);
}

void TemplateFile::ShowMessage(int textId, Prompt::Icon icon) {
  host_.GetPrompt().ShowMessage(parent_, UiText(textId), icon, Prompt::Buttons::kOk);
}

void TemplateFile::Save(std::uint32_t instrumentId, const tinyxml2::XMLDocument& document) {
  QString path = host_.GetPrompt().ChooseSaveFile(parent_, {}, QDir(StartFolder()).filePath(QStringLiteral("*.kcd")),
                                                  Filters());
  if (path.isEmpty()) return;
  // "site" becomes "site.kcd", while "site.txt" keeps its own suffix.
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".kcd");
  (void)GetSettingsStore().SetTemplateFolder(path.toStdString());
  const bool saved = TemplateContainer().Save(path.toStdString(), instrumentId, document);
  ShowMessage(saved ? kSavedText : kSaveFailedText, Prompt::Icon::kInformation);
}

// Shows the message for each failure itself, so a caller acts on the result without reporting it
// again. Cancelling the prompt shows nothing and leaves the stored folder as it was.
TemplateFile::Opened TemplateFile::Open(const TemplateContainer::HeaderTest& headerTest,
                                        tinyxml2::XMLDocument& document) {
  const QString path = host_.GetPrompt().ChooseOpenFile(parent_, {}, StartFolder(), Filters());
  if (path.isEmpty()) return Opened::kCancelled;
  (void)GetSettingsStore().SetTemplateFolder(path.toStdString());
  const TemplateContainer::LoadResult result = CurrentReader() ? CurrentReader()(path.toStdString(), headerTest, document)
                                                               : TemplateContainer().Load(path.toStdString(), headerTest, document);
  if (result.status == TemplateContainer::LoadStatus::kLoaded) return Opened::kLoaded;
  ShowMessage(TemplateContainer::TextIdOf(result), Prompt::Icon::kError);
  // A parse failure is kept apart from the other failures because Load goes on to validate after
  // it, but stops after a refusal.
  return result.status == TemplateContainer::LoadStatus::kParseFailed ? Opened::kParseFailed : Opened::kRefused;
}

std::string TemplateFile::ToValue(const QString& text) {
  QString mapped = text;
  // Must come before the conversion, since the code page has no byte for the Greek letter.
  mapped.replace(QChar(kGreekMu), QChar(kMicroSign));
  return LegacyCodePage::Configured().FromUtf8(mapped.toStdString());
}

QString TemplateFile::FromValue(std::string_view value) {
  return QString::fromStdString(LegacyCodePage::Configured().ToUtf8(value));
}

// Meant for units alone: FromValue leaves the micro sign in other texts as it is.
QString TemplateFile::UnitFromValue(std::string_view value) {
  return FromValue(value).replace(QChar(kMicroSign), QChar(kGreekMu));
}

int TemplateFile::ToInteger(std::string_view value) {
  // strtoll needs a terminated text, which a string_view does not promise, hence the copy. It
  // holds an overflow to the ends of long long, and the clamp narrows that to int: "3000000000"
  // gives 2147483647.
  const long long number = std::strtoll(std::string(value).c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long long>(number, INT_MIN, INT_MAX));
}

// A null parent is allowed, so lookups can be chained without a test at each level; a missing
// element and an empty one give the same result.
std::string TemplateFile::ChildText(const tinyxml2::XMLElement* parent, const char* child) {
  const tinyxml2::XMLElement* element = parent != nullptr ? parent->FirstChildElement(child) : nullptr;
  const char* text = element != nullptr ? element->GetText() : nullptr;
  return text != nullptr ? std::string(text) : std::string();
}

void TemplateFile::AppendItem(tinyxml2::XMLElement* list, const char* key, const QString& value) {
  // The item must come from the list's own document: tinyxml2 does not link nodes of another one,
  // and the document owns the item's memory.
  tinyxml2::XMLDocument* document = list->GetDocument();
  tinyxml2::XMLElement* item = document->NewElement("item");
  item->InsertNewChildElement("name")->SetText(key);
  item->InsertNewChildElement("value")->SetText(ToValue(value).c_str());
  list->InsertEndChild(item);
}
