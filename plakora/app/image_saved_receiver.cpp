#include "plakora/app/image_saved_receiver.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <sys/socket.h>
#include <unistd.h>

namespace plakora {

namespace {

// One line: the message number, then the two message values.
QByteArray messageLine(int message) { return QByteArray::number(message) + " 0 0\n"; }

bool sameUser(QLocalSocket* socket) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    return getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred,
                      &len) == 0 &&
           cred.uid == getuid();
}

} // namespace

QString ImageSavedSocketPath(qint64 handle) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    return QDir(folder).filePath(QStringLiteral("quorvelle-plakora-%1").arg(handle));
}

bool PostImageSaved(qint64 handle, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(ImageSavedSocketPath(handle));
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    socket.write(messageLine(kWmImageSaved));
    const bool sent = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return sent;
}

ImageSavedReceiver::ImageSavedReceiver(QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &ImageSavedReceiver::accept);
}

ImageSavedReceiver::~ImageSavedReceiver() { server_->close(); }

bool ImageSavedReceiver::listen(qint64 handle) {
    const QString path = ImageSavedSocketPath(handle);
    // A socket left by an ended process of the same handle is stale.
    QLocalServer::removeServer(path);
    if (!server_->listen(path)) {
        return false;
    }
    handle_ = handle;
    return true;
}

void ImageSavedReceiver::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!sameUser(socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Short lines only; anything longer is not ours.
            while (socket->canReadLine()) {
                const QByteArray line = socket->readLine(64).trimmed();
                if (line.split(' ').value(0).toInt() == kWmImageSaved) {
                    emit imageSaved();
                }
            }
            if (socket->bytesAvailable() > 64) {
                socket->abort();
            }
        });
    }
}

} // namespace plakora
