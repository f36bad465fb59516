#include "add/add.h"

#include <QApplication>
#include <QPointer>

#include "add/news_window.h"
#include "platform/profile.h"

namespace {

QPointer<add::NewsWindow>& window() {
    static QPointer<add::NewsWindow> current;
    return current;
}

// The version last shown, kept per product in the component's own settings.
const QString kSection = QStringLiteral("News");
QString versionEntry(int product) { return QStringLiteral("product %1 version").arg(product); }

} // namespace

extern "C" ADD_API void ShowAdd(int product, int version, int mode) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return;
    }
    platform::Profile profile(QStringLiteral("Add"));
    if (mode == 0) {
        // Only once per version: absent counts as "never shown".
        if (profile.getInt(kSection, versionEntry(product), -1) == version) {
            return;
        }
    }
    profile.writeInt(kSection, versionEntry(product), version);
    if (!window()) {
        window() = new add::NewsWindow;
    }
    window()->show();
    window()->raise();
    window()->activateWindow();
}

extern "C" ADD_API void CloseAdd(void) {
    if (window()) {
        delete window().data();
    }
}
