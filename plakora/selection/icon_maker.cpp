/*
 * Makes thumbnail tiles in two ways behind one interface: by calling the image library in this
 * process under a shared lock, or by asking a child process over a socket pair. The helper variant
 * starts its child when needed, sends one request and reads one reply at a time, and replaces the
 * child after a failed exchange. makeDefaultIconMaker picks the helper if its program can be run,
 * and the library otherwise.
 */
#include "plakora/selection/icon_maker.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <mutex>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "plakora/selection/tile_protocol.h"

#include "plakora/selection/tavix_lock.h"
#include "tavix/tavix.h"

namespace plakora {

namespace {

class LibraryIconMaker : public IconMaker {
public:
    platform::IconHandle make(const std::string& path, const platform::Size& size) override {
        // The lock is shared by the whole process, so makers on different worker threads wait for
        // each other here.
        std::lock_guard<std::mutex> hold(tavixLock());
        return GetItemIcon(path.c_str(), &size);
    }
};

// fd_ and pid_ are set together by start and cleared together by stop; fd_ below 0 means that no
// helper is running.
class HelperIconMaker : public IconMaker {
public:
    HelperIconMaker(std::string helper, int timeoutMs)
        : helper_(std::move(helper)), timeoutMs_(timeoutMs) {}
    ~HelperIconMaker() override { stop(); }

    void prepare() override {
        if (fd_ < 0) {
            start();
        }
    }

    platform::IconHandle make(const std::string& path, const platform::Size& size) override {
        // Checked before the helper is started, so a request outside the protocol's limits costs
        // no process and does not disturb a running one.
        if (path.empty() || path.size() > kMaxTilePath || size.cx <= 0 || size.cy <= 0 ||
            size.cx > kMaxTileSide || size.cy > kMaxTileSide) {
            return nullptr;
        }
        if (fd_ < 0 && !start()) {
            return nullptr;
        }
        platform::IconHandle icon = nullptr;
        if (!exchange(path, size, icon)) {
            stop(); // whatever it was doing, the next try starts a fresh helper
        }
        return icon;
    }

private:
    // Sends the path length, the path and the two sides, then reads a status. "/a.jpg" at 71 by 71
    // is 4 + 6 + 8 = 18 bytes. False means the stream can no longer be relied on to be in step,
    // and make then drops the helper.
    bool exchange(const std::string& path, const platform::Size& size, platform::IconHandle& icon) {
        const uint32_t length = static_cast<uint32_t>(path.size());
        const int32_t side[2] = {size.cx, size.cy};
        uint32_t status = 0;
        if (!writeExactly(fd_, &length, sizeof length, timeoutMs_) ||
            !writeExactly(fd_, path.data(), path.size(), timeoutMs_) ||
            !writeExactly(fd_, side, sizeof side, timeoutMs_) ||
            !readExactly(fd_, &status, sizeof status, timeoutMs_)) {
            return false;
        }
        if (status == 0) {
            // The reply is complete, so the helper stays up for the next file; make returns null.
            return true; // the library could not make it
        }
        int32_t got[2] = {0, 0};
        // The sides come from another process and decide how much is allocated and read below, so
        // they are checked first.
        if (status != 1 || !readExactly(fd_, got, sizeof got, timeoutMs_) || got[0] <= 0 ||
            got[1] <= 0 || got[0] > kMaxTileSide || got[1] > kMaxTileSide) {
            return false;
        }
        platform::BitmapHandle colour = platform::createCompatibleBitmap(got[0], got[1]);
        platform::BitmapHandle mask = platform::createMonochromeBitmap(got[0], got[1]);
        // The colour rows come first, then the mask rows, each with the full stride; the helper
        // must use the same row layout. Once both are read the exchange counts as good, even if no
        // icon can be built from them.
        const bool read =
            colour && mask &&
            readExactly(fd_, colour->bits, colour->stride() * static_cast<size_t>(got[1]),
                        timeoutMs_) &&
            readExactly(fd_, mask->bits, mask->stride() * static_cast<size_t>(got[1]), timeoutMs_);
        if (read) {
            platform::IconInfo info;
            info.colour = colour;
            info.mask = mask;
            icon = platform::createIconIndirect(info);
        }
        platform::deleteBitmap(colour);
        platform::deleteBitmap(mask);
        return read;
    }

    bool start() {
        int pair[2];
        // Close-on-exec keeps this end out of helpers started by other workers. A copy held there
        // would keep the connection open after fd_ is closed.
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's end becomes its standard input and output (dup2 clears
        // close-on-exec on the copies); everything else of ours stays closed.
        posix_spawn_file_actions_adddup2(&actions, pair[1], 0);
        posix_spawn_file_actions_adddup2(&actions, pair[1], 1);
        char* argv[] = {const_cast<char*>(helper_.c_str()), nullptr};
        pid_t pid = -1;
        const int error = posix_spawn(&pid, helper_.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // With our copy of the child's end closed, a helper that dies shows up as end of stream on
        // fd_ instead of a wait until the timeout.
        close(pair[1]);
        if (error != 0) {
            close(pair[0]);
            return false;
        }
        pid_ = pid;
        fd_ = pair[0];
        return true;
    }

    void stop() {
        if (fd_ >= 0) {
            close(fd_); // a helper that is waiting for work ends now
            fd_ = -1;
        }
        // The test matters because kill with -1 would signal every process it may reach. waitpid
        // then collects the child so that no zombie stays, and is repeated when a signal
        // interrupts it.
        if (pid_ > 0) {
            // A helper busy on a file is not waited for.
            kill(pid_, SIGKILL);
            while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
            pid_ = -1;
        }
    }

    std::string helper_;
    int timeoutMs_;
    pid_t pid_ = -1;
    int fd_ = -1;
};

} // namespace

std::unique_ptr<IconMaker> makeLibraryIconMaker() { return std::make_unique<LibraryIconMaker>(); }

std::unique_ptr<IconMaker> makeHelperIconMaker(const std::string& helperPath, int timeoutMs) {
    return std::make_unique<HelperIconMaker>(helperPath, timeoutMs);
}

std::string thumbnailHelperPath() {
    char self[PATH_MAX];
    // readlink adds no ending zero, so the string is built from the returned length. "/opt/x/app"
    // leads to "/opt/x/plakora-thumbnailer".
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        return std::string();
    }
    std::string path(self, static_cast<size_t>(n));
    path = path.substr(0, path.rfind('/') + 1) + "plakora-thumbnailer";
    return access(path.c_str(), X_OK) == 0 ? path : std::string();
}

std::unique_ptr<IconMaker> makeDefaultIconMaker() {
    // Looked up once per process; a helper installed later is noticed only after a restart.
    static const std::string helper = thumbnailHelperPath();
    if (!helper.empty()) {
        return makeHelperIconMaker(helper);
    }
    return makeLibraryIconMaker();
}

} // namespace plakora
