// Texts of the string table with their arguments filled in, as Qt strings.
#pragma once

#include <QString>

namespace velmora {

// The string's text; printf-style arguments are filled by the caller.
QString UiString(int id);
// A string's "%d" (and "%%") filled with value.
QString UiStringArg(int id, int value);
QString UiStringArg(int id, int first, int second);
// Shows a string-table message (velmora's or the operations' table).
void ShowUiMessage(int id, bool error = false);

} // namespace velmora
