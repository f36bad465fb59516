/*
 * Builds and shows the progress window in its constructor; from then on the code doing the work
 * drives it through the label and progress setters. That code learns of a cancel by polling
 * cancelled() or from cancelPressed(), and clicks arrive only while it lets events run. The
 * button, the close box and Escape all end in the button's click handler. Nothing here hides the
 * window again, so that is left to its owner.
 */
#include "plakora/ui/print_progress_dialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

#include "plakora/print/print_renderer.h"
#include "plakora/print/strings.h"

namespace plakora {

CPrintProgressDlg::CPrintProgressDlg() {
    setObjectName(QStringLiteral("d140"));
    setWindowTitle(QStringLiteral("Plakora Pro"));
    setModal(false);
    loading_ = new QLabel(QString::fromUtf8(loadString(kStrLoadingImages)), this);
    loading_->setObjectName(QStringLiteral("c1043"));
    file_ = new QLabel(this);
    file_->setObjectName(QStringLiteral("c1044"));
    // A file name is shown literally; with format detection, one that contains tags could be
    // rendered as rich text.
    file_->setTextFormat(Qt::PlainText);
    page_ = new QLabel(this);
    page_->setObjectName(QStringLiteral("c1047"));
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("c1027"));
    bar_->setRange(0, 100);
    bar_->setValue(0);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("c1023"));

    auto* top = new QHBoxLayout;
    top->addWidget(loading_);
    top->addWidget(file_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(page_, 1);
    bottom->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(bar_);
    layout->addLayout(bottom);
    setMinimumWidth(fontMetrics().averageCharWidth() * 60);

    connect(cancel_, &QPushButton::clicked, this, [this] {
        // The flag is set before the signal, so a slot that asks cancelled() already gets true.
        // The disabled button ignores further clicks.
        cancelled_ = true;
        cancel_->setEnabled(false);
        emit cancelPressed();
    });
    show();
    // The work that follows keeps the event loop busy: give the window a
    // moment to appear painted first.
    QElapsedTimer waited;
    waited.start();
    do {
        // User input is held back, not dropped, so Cancel cannot fire before the caller has the
        // dialog and its connections.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    } while (!(windowHandle() && windowHandle()->isExposed()) && waited.elapsed() < 150);
    repaint();
}

QLabel* CPrintProgressDlg::label(int id) const {
    switch (id) {
    case kLabelLoading: return loading_;
    case kLabelFile: return file_;
    case kLabelPage: return page_;
    default: return nullptr;
    }
}

void CPrintProgressDlg::setLabel(int id, const QString& text) {
    if (QLabel* l = label(id)) {
        l->setText(text);
    }
}

void CPrintProgressDlg::hideLabel(int id) {
    if (QLabel* l = label(id)) {
        l->hide();
    }
}

// QProgressBar ignores values outside its range: unclamped, 130 would leave the bar where it was
// instead of filling it.
void CPrintProgressDlg::setProgress(int percent) { bar_->setValue(std::clamp(percent, 0, 100)); }

int CPrintProgressDlg::progress() const { return bar_->value(); }

// Closing the window or Escape counts as Cancel; the window stays until the
// work it shows has stopped.
void CPrintProgressDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (!cancelled_) {
        cancel_->click();
    }
}

// QDialog::reject() is not called, as it would hide the window at once.
void CPrintProgressDlg::reject() {
    if (!cancelled_) {
        cancel_->click();
    }
}

} // namespace plakora
