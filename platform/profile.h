// Per-user settings of one program, by section and entry, kept in an INI file
// under $XDG_CONFIG_HOME/Quorvelle/ (~/.config/Quorvelle/ when it is not set).
#pragma once

#include <QString>
#include <memory>

class QSettings;

namespace platform {

class Profile {
public:
    explicit Profile(const QString& applicationName);
    ~Profile();
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    // The stored number, or defaultValue when the entry is absent or not a number.
    int getInt(const QString& section, const QString& entry, int defaultValue) const;
    QString getString(const QString& section, const QString& entry,
                      const QString& defaultValue = QString()) const;

    // Store and flush to disk; false when the file could not be written.
    bool writeInt(const QString& section, const QString& entry, int value);
    bool writeString(const QString& section, const QString& entry, const QString& value);

    QString filePath() const;

    // The folder that holds every program's settings file.
    static QString folder();

private:
    bool flush();
    std::unique_ptr<QSettings> settings_;
};

} // namespace platform
