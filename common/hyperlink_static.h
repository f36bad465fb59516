// A label that is a web link: link colours, underlined, a hand cursor and the
// address as its tool tip; a click opens the address in the desktop's browser.
#pragma once

#include <QColor>
#include <QLabel>
#include <QString>
#include <QUrl>
#include <functional>

namespace quorvelle {

class CHyperlinkStatic : public QLabel {
    Q_OBJECT
public:
    explicit CHyperlinkStatic(QWidget* parent = nullptr);
    CHyperlinkStatic(const QString& text, QWidget* parent = nullptr);

    // The address a click opens; also the tool tip. Empty: the text is the
    // address. Without text the address is shown.
    void SetAddress(const QString& address);
    QString address() const;
    void SetUnderline(bool underline);
    bool underline() const { return underline_; }
    // Whether the control fits itself to its text (on by default).
    void setAdjustSize(bool adjust);

    bool visited() const { return visited_; }
    bool hovering() const { return hovering_; }
    // The colour the text is drawn in now.
    QColor currentColour() const;

    static constexpr QRgb kUnvisited = 0xff0000ee; // RGB(0, 0, 238)
    static constexpr QRgb kVisited = 0xff551a8b;   // RGB(85, 26, 139)

    // Opens the address; true when something took it. The default asks the
    // desktop and then the usual browser commands; tests put their own.
    using Opener = std::function<bool(const QUrl&)>;
    static Opener setOpener(Opener opener);
    static bool openWithDesktop(const QUrl& url);

    // The warning shown when nothing could open the address: its string
    // number and text, the address following.
    void setFailureMessage(int stringId, const QString& text);

    // Opens the address as a click does: visited on success, else the warning.
    bool open();

signals:
    void opened(bool success);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setUp();
    void applyLook();
    void fitSize();

    QString address_;
    QColor hoverColour_;
    bool hovering_ = false;
    bool visited_ = false;
    bool underline_ = true;
    bool adjustSize_ = true;
    bool applying_ = false;
    int failureId_ = 124;
    QString failureText_ = QStringLiteral("Unable to open hyperlink:\n\n");
};

} // namespace quorvelle
