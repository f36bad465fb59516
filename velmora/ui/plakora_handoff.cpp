/*
 * Turns the editor's arguments into an EditorCommandLine, reading a batch's list file on the way,
 * and announces a saved image as one text line on a local socket named after the window handle.
 * The handle parsed from the arguments is the one such a notice needs, 0 meaning that there is no
 * window to tell. Two further functions find the Plakora program and build the arguments it is
 * started with.
 */
#include "velmora/ui/plakora_handoff.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/profile.h"

namespace velmora {

namespace {

std::string lower(std::string s) {
    // Goes through unsigned char because std::tolower is undefined for the negative values a plain
    // char can hold, as in UTF-8 text.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The list files Plakora hands over, and only those, are deleted once read.
bool isHandOffListFile(const std::string& path) {
    // lstat does not follow links, so a symbolic link to a list is not deleted even though
    // ReadListFile reads through it.
    struct stat st {};
    return QFileInfo(QString::fromStdString(path)).fileName().startsWith(QLatin1String("qz_")) &&
           lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid();
}

} // namespace

bool ReadListFile(const std::string& path, std::vector<std::string>& lines) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false; // pipes and devices are not read
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
            line.pop_back();
        }
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return true;
}

EditorCommandLine ParseEditorCommandLine(const std::vector<std::string>& args) {
    EditorCommandLine result;
    bool expectHandle = false, listMode = false;
    for (const std::string& arg : args) {
        const std::string l = lower(arg);
        // An argument awaited by a switch is taken before any other test, so in "\w \b" the "\b"
        // is read as the handle, giving 0.
        if (expectHandle) {
            result.windowHandle = std::strtoll(arg.c_str(), nullptr, 10);
            expectHandle = false;
        } else if (listMode) {
            listMode = false;
            if (ReadListFile(arg, result.fileList) && isHandOffListFile(arg)) {
                unlink(arg.c_str());
            }
        } else if (l == "\\w" || l == "/w") {
            expectHandle = true;
        } else if (l == "\\b" || l == "/b") {
            listMode = true;
        } else if (result.fileToOpen.empty() && !arg.empty() && arg[0] != '-') {
            result.fileToOpen = arg;
        }
    }
    return result;
}

QString ImageSavedSocketPath(int64_t handle) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    return QDir(folder).filePath(QStringLiteral("quorvelle-plakora-%1").arg(handle));
}

bool PostImageSaved(int64_t handle, int timeoutMs) {
    if (handle == 0) {
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(ImageSavedSocketPath(handle));
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    socket.write(QByteArray::number(kWmImageSaved) + " 0 0\n");
    const bool sent = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    // The disconnect may already be complete, leaving nothing to wait for. Each wait has its own
    // timeoutMs, so the call can block for about three times that.
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(timeoutMs);
    }
    return sent;
}

PlakoraCommand MakePlakoraCommand(const QString& program, const std::string& imagePath) {
    // "/home/a/pic.jpg" gives "pic.jpg" and "/home/a/"; the root folder already ends in a slash
    // and gets no second one.
    const QFileInfo info(QString::fromStdString(imagePath));
    QString folder = info.absolutePath();
    if (!folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    return {program, {info.fileName(), folder}};
}

QString FindPlakoraProgram() {
    platform::Profile plakora(QStringLiteral("Quorvelle Plakora"));
    const QString folder =
        plakora.getString(QStringLiteral("Settings"), QStringLiteral("Program path"));
    if (!folder.isEmpty()) {
        const QString p = QDir(folder).filePath(QStringLiteral("plakora"));
        // A configured folder without an executable plakora is passed over, and the search goes
        // on.
        if (QFileInfo(p).isExecutable()) {
            return p;
        }
    }
    const QString beside =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("plakora"));
    if (QFileInfo(beside).isExecutable()) {
        return beside;
    }
    return QStandardPaths::findExecutable(QStringLiteral("plakora"));
}

} // namespace velmora
