/*
 * Passes a message to the program's one handler, or prints it and picks the default answer when
 * none is set. showMessage, setMessageHandler and the recorder share the static std::function
 * behind handler(), which no lock guards.
 */
#include "platform/message_box.h"

#include <cstdio>
#include <utility>

namespace platform {

namespace {

MessageHandler& handler() {
    static MessageHandler h;
    return h;
}

int firstButton(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::Ok:
    case MessageButtons::OkCancel:
        return kAnswerOk;
    case MessageButtons::YesNo:
    case MessageButtons::YesNoCancel:
        return kAnswerYes;
    }
    return kAnswerOk;
}

} // namespace

int showMessage(int stringId, const std::string& text, MessageIcon icon, MessageButtons buttons) {
    Message m{stringId, text, icon, buttons};
    if (handler()) {
        return handler()(m);
    }
    std::fprintf(stderr, "%s\n", text.c_str());
    return firstButton(buttons);
}

MessageHandler setMessageHandler(MessageHandler h) { return std::exchange(handler(), std::move(h)); }

MessageRecorder::MessageRecorder(int answer) {
    // The handler captures this, so recorders must end in the reverse order of their creation;
    // otherwise one that is gone would be put back as the handler.
    previous_ = setMessageHandler([this, answer](const Message& m) {
        messages_.push_back(m);
        return answer != 0 ? answer : firstButton(m.buttons);
    });
}

MessageRecorder::~MessageRecorder() { setMessageHandler(std::move(previous_)); }

std::vector<int> MessageRecorder::ids() const {
    std::vector<int> out;
    for (const Message& m : messages_) {
        out.push_back(m.stringId);
    }
    return out;
}

} // namespace platform
