// An up-down control beside an edit (its buddy): the arrows step the number
// in the edit by one within a range, as the edit's own text is kept as typed.
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace plakora {

class UpDownControl : public QWidget {
    Q_OBJECT
public:
    UpDownControl(QLineEdit* buddy, int minimum, int maximum, QWidget* parent = nullptr);

    // Adds `delta` to the buddy's number, kept within the range.
    void step(int delta);
    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

private:
    QLineEdit* buddy_;
    int minimum_;
    int maximum_;
    QToolButton* up_;
    QToolButton* down_;
};

} // namespace plakora
