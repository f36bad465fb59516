// Showing a message of the platform's message service as a desktop message
// box: the programs install this as their message handler.
#pragma once

#include <QString>

#include "platform/message_box.h"

namespace platform {

// The box's icon for a message's icon; a yes/no question with the
// information icon shows the question icon.
int qtIconFor(const Message& m);

// Shows the message in a modal box with the given title, owned by the active
// window unless that window takes no input (a window disabled while it
// prints or works would leave the box taking none either), and answers the
// button pressed as the message service's answer.
int execMessageBox(const Message& m, const QString& title);

} // namespace platform
