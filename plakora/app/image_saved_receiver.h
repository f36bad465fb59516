// The editor tells Plakora that it saved an image it was sent. Plakora hands
// the editor a "window handle" on its command line; the handle names a
// private local socket of this process in the user's runtime folder, where
// the editor posts the message. Only the same user can connect.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace plakora {

// The message number the editor posts after every save.
constexpr int kWmImageSaved = 1357;

// The socket a handle names.
QString ImageSavedSocketPath(qint64 handle);

// Posts the message to the process whose window has that handle; false when
// nobody listens there.
bool PostImageSaved(qint64 handle, int timeoutMs = 1000);

class ImageSavedReceiver : public QObject {
    Q_OBJECT
public:
    explicit ImageSavedReceiver(QObject* parent = nullptr);
    ~ImageSavedReceiver() override;

    // Starts listening; false when the socket cannot be made.
    bool listen(qint64 handle);
    qint64 handle() const { return handle_; }

signals:
    void imageSaved();

private:
    void accept();

    QLocalServer* server_;
    qint64 handle_ = 0;
};

} // namespace plakora
