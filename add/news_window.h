// The "What's new" window: the release notes in a browser pane and Close.
#pragma once

#include <QDialog>

namespace add {

class NewsWindow : public QDialog {
    Q_OBJECT
public:
    explicit NewsWindow(QWidget* parent = nullptr);

    // The release notes as shipped: HTML text, empty when missing.
    static QString releaseNotes();
};

} // namespace add
