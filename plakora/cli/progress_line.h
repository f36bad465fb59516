// What plakora-print tells the user on standard error while it works: on a
// terminal one line redrawn in place with a bar, otherwise plain lines that
// a log keeps readable. Messages clear the bar before they are written.
#pragma once

#include <chrono>
#include <string>

namespace plakora::cli {

class ProgressLine {
public:
    // terminal: whether standard error is one (decided by the caller).
    explicit ProgressLine(bool terminal);

    bool terminal() const { return terminal_; }

    // Redraws the bar at percent with the text beside it (terminal only).
    void show(int percent, const std::string& text);
    // A line of its own, e.g. one per printed page when not on a terminal.
    void note(const std::string& text);
    // A message: "plakora-print: <text>" on a line of its own.
    void message(const std::string& text);
    // Ends the bar's line, if one is shown.
    void finish();

private:
    void clear();
    int columns() const;

    bool terminal_;
    bool shown_ = false;
    // What is on screen and when it was drawn: the bar is redrawn only when
    // it changes, and at most every few hundredths of a second.
    std::string drawn_;
    std::chrono::steady_clock::time_point drawnAt_{};
};

} // namespace plakora::cli
