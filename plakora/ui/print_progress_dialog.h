// The progress window of loading and printing: what is being done, the file,
// the page, a bar and Cancel. Modeless and without a parent, so that it stays
// usable while the wizard waits for the work to end.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace plakora {

class CPrintProgressDlg : public QDialog {
    Q_OBJECT
public:
    CPrintProgressDlg();

    // Label 1043, 1044 or 1047.
    void setLabel(int id, const QString& text);
    void hideLabel(int id);
    void setProgress(int percent);
    int progress() const;
    // Set by Cancel, never cleared.
    bool cancelled() const { return cancelled_; }

signals:
    void cancelPressed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QLabel* label(int id) const;
    QLabel* loading_;
    QLabel* file_;
    QLabel* page_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    bool cancelled_ = false;
};

} // namespace plakora
