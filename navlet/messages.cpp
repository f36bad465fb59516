/*
 * Keeps one handler with its context for the whole process and passes messages to it; while the
 * handler is null, they go to standard error instead.
 */
#include "navlet/messages.h"

#include <cstdio>

namespace navlet {
namespace {

MessageHandler g_handler = nullptr;
void* g_context = nullptr;

} // namespace

void setMessageHandler(MessageHandler handler, void* context) {
    g_handler = handler;
    g_context = context;
}

void showMessage(const char* text, const char* caption) {
    if (g_handler) {
        g_handler(text, caption, g_context);
        return;
    }
    if (caption && *caption)
        std::fprintf(stderr, "%s: %s\n", caption, text);
    else
        std::fprintf(stderr, "%s\n", text);
}

} // namespace navlet
