// The main window's status bar: four panes (file name, size and depth, scale,
// batch position) and a progress bar that covers the last pane while a long
// operation runs.
#pragma once

#include <QStatusBar>

class QLabel;
class QProgressBar;

namespace velmora {

class CStatusBarWithProgress : public QStatusBar {
    Q_OBJECT
public:
    explicit CStatusBarWithProgress(QWidget* parent = nullptr);

    void setPaneText(int index, const QString& text);
    QString paneText(int index) const;

    void ShowProgress(bool show);
    void SetProgress(int percent);
    bool progressShown() const { return shown_; }
    int progress() const;
    QProgressBar* progressBar() const { return progress_; }

private:
    QLabel* panes_[4] = {};
    QProgressBar* progress_ = nullptr;
    bool shown_ = false;
};

} // namespace velmora
