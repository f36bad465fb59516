// The editor's file dialogs: Open (several files, the supported types) and
// Save As (the writable types; the format follows the extension). Tests put
// their own answers in place of the dialogs.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace velmora {

// A filter of the string table ("Name|*.a;*.b|…||") in the dialogs' form
// ("Name (*.a *.b);;…").
QString QtFilter(const QString& tableFilter);

using OpenFilesAnswer = std::function<std::vector<std::string>()>;
using SaveFileAnswer = std::function<bool(const std::string& proposed, std::string& chosen)>;

// The chosen files, none on Cancel.
std::vector<std::string> AskOpenFiles(QWidget* parent);
// False on Cancel; a name without an extension gets none added.
bool AskSaveFile(QWidget* parent, const std::string& proposed, std::string& chosen);

OpenFilesAnswer SetOpenFilesAnswer(OpenFilesAnswer answer);
SaveFileAnswer SetSaveFileAnswer(SaveFileAnswer answer);

} // namespace velmora
