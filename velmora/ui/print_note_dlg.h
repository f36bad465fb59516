// The note shown before printing without Plakora: a link to Plakora and
// "Don't show this message again".
#pragma once

#include <QDialog>

class QCheckBox;

namespace velmora {

class CPrintNoteDlg : public QDialog {
    Q_OBJECT
public:
    CPrintNoteDlg(const QString& address, QWidget* parent = nullptr);
    bool dontShowAgain() const;

private:
    QCheckBox* dontShow_;
};

} // namespace velmora
