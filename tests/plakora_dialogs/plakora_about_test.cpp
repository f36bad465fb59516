// Plakora's About dialog takes its texts from the string table and the build.
#include <QtTest>

#include "common/hyperlink_static.h"
#include "offscreen_main.h"
#include "plakora/dialogs/plakora_about.h"

class PlakoraAboutTest : public QObject {
    Q_OBJECT
private slots:
    void textsComeFromTheStringTableAndTheBuild() {
        const quorvelle::AboutInfo info = plakora::plakoraAboutInfo();
        QCOMPARE(info.caption, QString("About Plakora Pro"));
        // Just the fixed beginning is compared, since the version number that follows comes from
        // the build.
        QVERIFY(
            info.productLine.startsWith(QStringLiteral("Quorvelle Plakora v2.0 Pro\nVersion ")));
        const QUrl site(info.address);
        QVERIFY(site.isValid());
        // The prefix accepts both http and https.
        QVERIFY(site.scheme().startsWith(QStringLiteral("http")));

        quorvelle::CAboutDlg about(info);
        auto* link = about.findChild<quorvelle::CHyperlinkStatic*>(QStringLiteral("c1053"));
        // QVERIFY leaves the test when the link isn't found, so the next line can't dereference a
        // null pointer.
        QVERIFY(link);
        QCOMPARE(link->address(), info.address);
    }
};

QUORVELLE_OFFSCREEN_MAIN(PlakoraAboutTest, )
#include "plakora_about_test.moc"
