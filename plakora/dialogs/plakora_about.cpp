#include "plakora/dialogs/plakora_about.h"

#include <QApplication>

#include "plakora/print/strings.h"

namespace plakora {

namespace {

constexpr int kStrAboutMenu = 101; // "&About Plakora Pro..."

} // namespace

quorvelle::AboutInfo plakoraAboutInfo() {
    quorvelle::AboutInfo info;
    // The menu item's text without its mnemonic and ellipsis: "About Plakora Pro".
    info.caption = QString::fromUtf8(loadString(kStrAboutMenu)).remove(QLatin1Char('&'));
    if (info.caption.endsWith(QLatin1String("..."))) {
        info.caption.chop(3);
    }
    info.icon = QApplication::windowIcon();
    info.productLine =
        QStringLiteral("%1\nVersion %2")
            .arg(QString::fromUtf8(loadString(kStrAppName)), QStringLiteral(QUORVELLE_VERSION));
    info.address = QStringLiteral(QUORVELLE_WEB_SITE);
    return info;
}

void showPlakoraAbout(QWidget* parent) {
    quorvelle::CAboutDlg about(plakoraAboutInfo(), parent);
    about.exec();
}

} // namespace plakora
