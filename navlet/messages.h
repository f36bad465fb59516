// Messages to the user, through the handler the program installed.
#pragma once

#include "navlet/navlet.h"

namespace navlet {

void setMessageHandler(MessageHandler handler, void* context);
// Hands the message to the handler, or writes it to standard error.
void showMessage(const char* text, const char* caption);

} // namespace navlet
