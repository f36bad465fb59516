/*
 * Keeps a program's settings in an INI file through QSettings. Reads fall back to the caller's
 * default, while each write is synced at once so that its result tells whether the file took it.
 */
#include "platform/profile.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace platform {

namespace {

// QSettings takes the part before the slash as the INI group: "Window" and "Width" give Width
// under [Window].
QString key(const QString& section, const QString& entry) { return section + '/' + entry; }

} // namespace

QString Profile::folder() {
    // GenericConfigLocation follows XDG_CONFIG_HOME and falls back to ~/.config.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quorvelle");
}

Profile::Profile(const QString& applicationName) {
    QString name = applicationName;
    // A slash would make the name a path into a subfolder, so "a/b" becomes "a_b".
    name.replace('/', '_');
    QDir().mkpath(folder());
    settings_ = std::make_unique<QSettings>(folder() + '/' + name + QStringLiteral(".ini"),
                                            QSettings::IniFormat);
}

Profile::~Profile() = default;

int Profile::getInt(const QString& section, const QString& entry, int defaultValue) const {
    const QVariant value = settings_->value(key(section, entry));
    if (!value.isValid()) {
        return defaultValue;
    }
    // Going through text accepts both a number set in this run and one read from the file: " 42 "
    // gives 42, "12px" gives the default.
    bool ok = false;
    const int number = value.toString().trimmed().toInt(&ok);
    return ok ? number : defaultValue;
}

QString Profile::getString(const QString& section, const QString& entry,
                           const QString& defaultValue) const {
    const QVariant value = settings_->value(key(section, entry));
    // An entry stored as an empty string counts as present and is returned instead of the default.
    return value.isValid() ? value.toString() : defaultValue;
}

bool Profile::writeInt(const QString& section, const QString& entry, int value) {
    settings_->setValue(key(section, entry), value);
    return flush();
}

bool Profile::writeString(const QString& section, const QString& entry, const QString& value) {
    settings_->setValue(key(section, entry), value);
    return flush();
}

QString Profile::filePath() const { return settings_->fileName(); }

bool Profile::flush() {
    // setValue() changes only memory, so the status is meaningful only after the sync.
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

} // namespace platform
