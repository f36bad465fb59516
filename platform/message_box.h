// Messages to the user by their string-table text. Engine code calls
// showMessage; whoever runs the engine decides how it appears: the programs
// with a message box, the batch command on standard error, tests by recording
// and answering it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

enum class MessageIcon { None, Information, Warning, Error };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum MessageAnswer : int { kAnswerOk = 1, kAnswerCancel = 2, kAnswerYes = 6, kAnswerNo = 7 };

struct Message {
    int stringId = 0; // the string-table entry the text was made from
    std::string text; // the text as shown, arguments filled in
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
};

using MessageHandler = std::function<int(const Message&)>;

// Shows the message and answers with the button pressed. Without a handler
// the text goes to standard error and the answer is the first button.
int showMessage(int stringId, const std::string& text, MessageIcon icon = MessageIcon::None,
                MessageButtons buttons = MessageButtons::Ok);

// Installs the handler for the whole program; returns the one it replaces.
MessageHandler setMessageHandler(MessageHandler handler);

// Catches every message while it lives, answering each with `answer`
// (0: the first button), and puts the previous handler back at the end.
class MessageRecorder {
public:
    explicit MessageRecorder(int answer = 0);
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    const std::vector<Message>& messages() const { return messages_; }
    std::vector<int> ids() const;
    void clear() { messages_.clear(); }

private:
    std::vector<Message> messages_;
    MessageHandler previous_;
};

} // namespace platform
