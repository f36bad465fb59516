/*
 * Turns inotify events for one directory into a yes or no answer. The descriptor is opened by the
 * first watch() and reused until destruction, while wd_ changes with the directory. takeChanged()
 * empties the queue, so several events count as one change.
 */
#include "navlet/folder_watch.h"

#include <errno.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>

namespace navlet {
namespace {

// Changes to a file's content are not among these. IN_ONLYDIR is no event: it makes adding the
// watch fail for anything but a directory.
constexpr uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                             IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

FolderWatch::~FolderWatch() {
    if (fd_ >= 0)
        close(fd_);
}

bool FolderWatch::watch(const std::string& path) {
    stop();
    if (fd_ < 0) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0)
            return false;
    }
    // Whatever the previous watch left unread is not news of this folder.
    takeChanged();
    wd_ = inotify_add_watch(fd_, path.c_str(), kEvents);
    return wd_ >= 0;
}

void FolderWatch::stop() {
    if (fd_ >= 0 && wd_ >= 0)
        inotify_rm_watch(fd_, wd_);
    // With -1, events still queued for the old watch match nothing.
    wd_ = -1;
}

bool FolderWatch::takeChanged() {
    if (fd_ < 0)
        return false;
    bool changed = false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        ssize_t got = read(fd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // The descriptor does not block, so an empty queue ends the loop here with an error.
        if (got <= 0)
            break;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            // The queue overflowed and events were lost, so a change is assumed.
            if (event.mask & IN_Q_OVERFLOW)
                changed = true;
            else if (event.wd == wd_ && wd_ >= 0 && !(event.mask & IN_IGNORED))
                changed = true;
            // Records vary in length: a name of len bytes follows the fixed part.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
        }
    }
    return changed;
}

} // namespace navlet
