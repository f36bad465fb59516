// The About dialog (dialog 100): the program's icon, its name and version
// line, a link to the maker's web site (control 1053) and OK.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QString>

namespace quorvelle {

class CHyperlinkStatic;

struct AboutInfo {
    QString caption;     // the window title
    QIcon icon;          // the program's icon
    QString productLine; // name and version
    QString address;     // the web site
    QString linkText;    // shown for the link; empty: the address
};

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(const AboutInfo& info, QWidget* parent = nullptr);

    CHyperlinkStatic* link() const { return link_; }

private:
    CHyperlinkStatic* link_ = nullptr;
};

} // namespace quorvelle
