/*
 * Builds a status bar of four text panes in which a progress bar can take the place of the last
 * one. That pane and the bar share a container, and ShowProgress shows one and hides the other.
 */
#include "velmora/ui/status_bar_with_progress.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace velmora {

CStatusBarWithProgress::CStatusBarWithProgress(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("c59393"));
    // The numbers go into object names and are not in ascending order: pane 1 is c59144 and pane 2
    // is c59143.
    const int ids[4] = {59142, 59144, 59143, 59145};
    for (int i = 0; i < 3; ++i) {
        panes_[i] = new QLabel(this);
        panes_[i]->setObjectName(QStringLiteral("c%1").arg(ids[i]));
        panes_[i]->setFrameShape(QFrame::StyledPanel);
        panes_[i]->setFrameShadow(QFrame::Sunken);
        panes_[i]->setTextInteractionFlags(Qt::NoTextInteraction);
        addPermanentWidget(panes_[i]);
    }
    // The last pane holds the batch position, and the progress bar over it.
    auto* last = new QWidget(this);
    auto* layout = new QHBoxLayout(last);
    layout->setContentsMargins(0, 0, 0, 0);
    panes_[3] = new QLabel(last);
    panes_[3]->setObjectName(QStringLiteral("c%1").arg(ids[3]));
    panes_[3]->setFrameShape(QFrame::StyledPanel);
    panes_[3]->setFrameShadow(QFrame::Sunken);
    progress_ = new QProgressBar(last);
    progress_->setObjectName(QStringLiteral("c17234"));
    progress_->setRange(0, 100);
    progress_->setTextVisible(false);
    progress_->hide();
    // A hidden widget takes no room in the layout, so whichever of the two is visible fills the
    // container.
    layout->addWidget(panes_[3], 1);
    layout->addWidget(progress_, 1);
    addPermanentWidget(last, 1);
}

void CStatusBarWithProgress::setPaneText(int index, const QString& text) {
    // An index outside 0 to 3 is ignored here and reads as an empty string in paneText.
    if (index >= 0 && index < 4) {
        panes_[index]->setText(text);
    }
}

QString CStatusBarWithProgress::paneText(int index) const {
    return index >= 0 && index < 4 ? panes_[index]->text() : QString();
}

void CStatusBarWithProgress::ShowProgress(bool show) {
    // Holds the state asked for; the widget's own isVisible would be false while the window is
    // hidden.
    shown_ = show;
    progress_->setVisible(show);
    panes_[3]->setVisible(!show);
}

void CStatusBarWithProgress::SetProgress(int percent) { progress_->setValue(percent); }

int CStatusBarWithProgress::progress() const { return progress_->value(); }

} // namespace velmora
