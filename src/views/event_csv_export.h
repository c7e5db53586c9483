#pragma once

#include <functional>
#include <string>

class Prompt;
class QWidget;

// The export of an event list as a CSV file: the user picks the file (in the folder of the last
// event export), bytes() is written whole to a temporary beside it and replaces it, and the
// folder is remembered. A file that cannot be written shows text 189 with its path and keeps
// the old file; success shows doneText. A cancelled choice does nothing.
void ExportEventCsv(Prompt& prompt, QWidget* parent, const std::function<std::string()>& bytes, int doneText);
