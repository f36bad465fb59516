/*
 * Draws a progress bar on standard error and keeps it from mixing with ordinary messages. shown_
 * ties the methods together: show sets it, note wipes the bar through clear, and finish leaves the
 * bar standing and moves below it.
 */
#include "plakora/cli/progress_line.h"

#include <algorithm>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace plakora::cli {

ProgressLine::ProgressLine(bool terminal) : terminal_(terminal) {}

int ProgressLine::columns() const {
    winsize ws{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) {
        return ws.ws_col;
    }
    return 80;
}

void ProgressLine::clear() {
    if (shown_) {
        std::fputs("\r\033[K", stderr);
        shown_ = false;
    }
}

void ProgressLine::show(int percent, const std::string& text) {
    if (!terminal_) {
        return;
    }
    // Keeps both bar parts non-negative and the number within its buffer.
    percent = std::clamp(percent, 0, 100);
    constexpr int kBar = 24;
    // Rounds down, so the bar is full only at 100: 99 gives 23 of 24 marks.
    const int filled = percent * kBar / 100;
    std::string line(1, '[');
    line.append(static_cast<size_t>(filled), '#');
    line.append(static_cast<size_t>(kBar - filled), '.');
    line += "] ";
    char number[8];
    std::snprintf(number, sizeof number, "%3d%% ", percent);
    line += number;
    line += text;
    // One screen line, so that the carriage return redraws it in place.
    const size_t width = static_cast<size_t>(std::max(columns() - 1, 10));
    if (line.size() > width) {
        line.resize(width);
    }
    const auto now = std::chrono::steady_clock::now();
    // A change from 41 to 42 percent 20 ms after the last drawing is skipped, but 100 is not held
    // back by the time limit.
    if (shown_ &&
        (line == drawn_ || (percent < 100 && now - drawnAt_ < std::chrono::milliseconds(40)))) {
        return;
    }
    drawn_ = line;
    drawnAt_ = now;
    std::fputs("\r\033[K", stderr);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    shown_ = true;
}

void ProgressLine::note(const std::string& text) {
    clear();
    std::fprintf(stderr, "plakora-print: %s\n", text.c_str());
    std::fflush(stderr);
}

void ProgressLine::message(const std::string& text) { note(text); }

void ProgressLine::finish() {
    if (shown_) {
        std::fputs("\n", stderr);
        std::fflush(stderr);
        shown_ = false;
    }
}

} // namespace plakora::cli
