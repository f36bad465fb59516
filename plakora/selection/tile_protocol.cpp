/*
 * Moves whole blocks of bytes over a socket by looping until the last byte is through, since one
 * read or send may carry only part of them. With a positive timeout each transfer is preceded by a
 * poll, and calls that a signal interrupts are repeated.
 */
#include "plakora/selection/tile_protocol.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plakora {

namespace {

bool waitFor(int fd, short events, int timeoutMs) {
    if (timeoutMs <= 0) {
        return true;
    }
    pollfd p{fd, events, 0};
    for (;;) {
        const int n = poll(&p, 1, timeoutMs);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // 0 means the time ran out. A positive answer may also report a hang-up, which the read or
        // send that follows then meets.
        return n > 0;
    }
}

} // namespace

bool readExactly(int fd, void* data, size_t size, int timeoutMs) {
    auto* at = static_cast<char*>(data);
    while (size > 0) {
        if (!waitFor(fd, POLLIN, timeoutMs)) {
            return false;
        }
        const ssize_t n = read(fd, at, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A read of 0 bytes is the other end closing, so a block cut short counts as failed.
        if (n <= 0) {
            return false;
        }
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool writeExactly(int fd, const void* data, size_t size, int timeoutMs) {
    const auto* at = static_cast<const char*>(data);
    while (size > 0) {
        if (!waitFor(fd, POLLOUT, timeoutMs)) {
            return false;
        }
        // A socket: a peer that went away gives an error, not a signal.
        const ssize_t n = send(fd, at, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace plakora
