// The rotation dialog's live thumbnail: the image scaled to the control once,
// then turned and flipped on a worker thread for every request, so the dialog
// stays responsive. Requests that arrive while a picture is being rendered
// are folded into one more render.
#pragma once

#include <QImage>
#include <QWidget>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "velmora/doc/velmora_doc.h"

namespace velmora {

class RotatePreview : public QWidget {
    Q_OBJECT
public:
    explicit RotatePreview(QWidget* parent = nullptr);
    ~RotatePreview() override;

    // Scales the image to the control's size as the thumbnail.
    void SetImage(const ImageView& image, int side);
    // Asks for a picture at this angle and flips.
    void Request(int angle, bool flipHorizontal, bool flipVertical);
    // How many pictures the worker has delivered.
    int rendered() const { return rendered_; }
    QImage picture() const { return picture_; }

signals:
    void pictureReady();

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize sizeHint() const override { return {200, 200}; }

private:
    void workerLoop();

    std::mutex mutex_;      // the request
    std::mutex thumbMutex_; // the thumbnail
    std::condition_variable wake_;
    bool paintRequested_ = false;
    bool running_ = true;
    int angle_ = 0;
    bool flipH_ = false, flipV_ = false;
    DibHeader* thumbHeader_ = nullptr;
    DibBits* thumbBits_ = nullptr;
    std::thread worker_;

    QImage picture_;
    int rendered_ = 0;
};

} // namespace velmora
