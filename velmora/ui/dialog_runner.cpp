/*
 * Keeps one runner for the whole process; while it is empty, RunDialog() falls back to the
 * dialog's own exec().
 */
#include "velmora/ui/dialog_runner.h"

#include <QDialog>

namespace velmora {

namespace {
DialogRunner& runner() {
    static DialogRunner r;
    return r;
}
} // namespace

int RunDialog(QDialog* dialog) { return runner() ? runner()(dialog) : dialog->exec(); }

DialogRunner SetDialogRunner(DialogRunner r) {
    DialogRunner old = std::move(runner());
    runner() = std::move(r);
    return old;
}

} // namespace velmora
