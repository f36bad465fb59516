/*
 * Turns numbered texts into QStrings, fills in whole numbers and shows such texts as messages.
 */
#include "velmora/ui/ui_strings.h"

#include <cstdio>
#include <string>

#include "platform/message_box.h"
#include "velmora/doc/string_table.h"
#include "velmora/ops/ops_strings.h"

namespace velmora {

QString UiString(int id) {
    const char* text = LoadVelmoraString(id);
    // An empty text sends the lookup on to the operations' table, so an id with text in both gives
    // the first.
    if (!*text) {
        text = LoadOpsString(id);
    }
    return QString::fromUtf8(text);
}

QString UiStringArg(int id, int value) {
    const QByteArray format = UiString(id).toUtf8();
    // snprintf keeps at most 255 bytes and the terminator; a longer result loses its end.
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format.constData(), value);
    return QString::fromUtf8(buffer);
}

QString UiStringArg(int id, int first, int second) {
    const QByteArray format = UiString(id).toUtf8();
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format.constData(), first, second);
    return QString::fromUtf8(buffer);
}

void ShowUiMessage(int id, bool error) {
    platform::showMessage(id, UiString(id).toStdString(),
                          error ? platform::MessageIcon::Error
                                : platform::MessageIcon::Information);
}

} // namespace velmora
