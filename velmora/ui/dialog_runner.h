// How the editor runs its modal dialogs: exec() by default; tests put their
// own runner that sets the controls and answers without a modal loop.
#pragma once

#include <functional>

class QDialog;

namespace velmora {

using DialogRunner = std::function<int(QDialog*)>;

// Runs dialog modally (or as the installed runner does) and answers its result.
int RunDialog(QDialog* dialog);
// Installs a runner; returns the one it replaces (empty: exec()).
DialogRunner SetDialogRunner(DialogRunner runner);

} // namespace velmora
