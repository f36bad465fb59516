#include "common/hyperlink_static.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPalette>
#include <QProcess>
#include <QStandardPaths>

#include "platform/message_box.h"

namespace quorvelle {

namespace {

CHyperlinkStatic::Opener& opener() {
    static CHyperlinkStatic::Opener current = &CHyperlinkStatic::openWithDesktop;
    return current;
}

} // namespace

CHyperlinkStatic::CHyperlinkStatic(QWidget* parent) : QLabel(parent) { setUp(); }

CHyperlinkStatic::CHyperlinkStatic(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setUp();
}

void CHyperlinkStatic::setUp() {
    hoverColour_ = QApplication::palette().color(QPalette::Highlight);
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    applyLook();
}

void CHyperlinkStatic::SetAddress(const QString& address) {
    address_ = address;
    if (text().isEmpty()) {
        setText(address_);
    }
    applyLook();
}

QString CHyperlinkStatic::address() const { return address_.isEmpty() ? text() : address_; }

void CHyperlinkStatic::SetUnderline(bool underline) {
    underline_ = underline;
    applyLook();
}

void CHyperlinkStatic::setAdjustSize(bool adjust) {
    adjustSize_ = adjust;
    if (!adjust) {
        // Sized by its owner from now on.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    applyLook();
}

QColor CHyperlinkStatic::currentColour() const {
    if (hovering_) {
        return hoverColour_;
    }
    return QColor::fromRgb(visited_ ? kVisited : kUnvisited);
}

void CHyperlinkStatic::setFailureMessage(int stringId, const QString& text) {
    failureId_ = stringId;
    failureText_ = text;
}

// Colours, font and tool tip from the state; guarded because setting the
// font and palette comes back as change events.
void CHyperlinkStatic::applyLook() {
    if (applying_) {
        return;
    }
    applying_ = true;
    QFont f = font();
    f.setUnderline(underline_);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, currentColour());
    setPalette(p);
    setToolTip(address());
    fitSize();
    update();
    applying_ = false;
}

// The control becomes as large as its text; which edge stays depends on the
// alignment, so a centred link stays centred and a right-aligned one keeps
// its right edge.
void CHyperlinkStatic::fitSize() {
    if (!adjustSize_) {
        return;
    }
    const QFontMetrics metrics(font());
    const QSize size(metrics.horizontalAdvance(text()) + 2 * margin(),
                     metrics.height() + 2 * margin());
    QRect r = geometry();
    const QRect old = r;
    r.setSize(size);
    if (alignment() & Qt::AlignHCenter) {
        r.moveCenter(QPoint(old.center().x(), r.center().y()));
    } else if (alignment() & Qt::AlignRight) {
        r.moveRight(old.right());
    }
    if (alignment() & Qt::AlignVCenter) {
        r.moveTop(old.top() + (old.height() - size.height()) / 2);
    }
    setFixedSize(size);
    move(r.topLeft());
}

CHyperlinkStatic::Opener CHyperlinkStatic::setOpener(Opener next) {
    Opener previous = std::move(opener());
    opener() = next ? std::move(next) : Opener(&CHyperlinkStatic::openWithDesktop);
    return previous;
}

// The desktop's handler first; when it declines, the usual browser commands,
// each started directly with the address as its one argument (never through
// a shell, so nothing in the address is read as a command).
bool CHyperlinkStatic::openWithDesktop(const QUrl& url) {
    if (!url.isValid()) {
        return false;
    }
    if (QDesktopServices::openUrl(url)) {
        return true;
    }
    for (const char* program : {"xdg-open", "x-www-browser", "sensible-browser"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(program));
        if (!path.isEmpty() && QProcess::startDetached(path, {url.toString(QUrl::FullyEncoded)})) {
            return true;
        }
    }
    return false;
}

bool CHyperlinkStatic::open() {
    const QUrl url = QUrl::fromUserInput(address());
    const bool ok = opener()(url);
    if (ok) {
        visited_ = true;
        applyLook();
    } else {
        QApplication::beep();
        platform::showMessage(failureId_, (failureText_ + address()).toStdString(),
                              platform::MessageIcon::Warning);
    }
    emit opened(ok);
    return ok;
}

void CHyperlinkStatic::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        open();
        event->accept();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void CHyperlinkStatic::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    applyLook();
    QLabel::enterEvent(event);
}

void CHyperlinkStatic::leaveEvent(QEvent* event) {
    hovering_ = false;
    applyLook();
    QLabel::leaveEvent(event);
}

void CHyperlinkStatic::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // A new font (the dialog's) keeps the underline and the fitted size.
    if (event->type() == QEvent::FontChange) {
        applyLook();
    }
}

} // namespace quorvelle
