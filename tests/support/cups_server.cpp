/*
 * Runs a private cupsd from a temporary folder, gives it CUPS-PDF queues and hands back the PDFs
 * that print jobs produce. start() writes the configuration, forks the daemon and polls until it
 * answers. addPdfQueue() needs that daemon; it locks the output folder and records what is in it,
 * and waitForNewPdf() later looks for files that differ from the record. A positive pid_ means a
 * daemon to stop, and lock_ holds this process's turn at the folder. start() and addPdfQueue()
 * return an error text, empty on success.
 */
#include "cups_server.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testing_support {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCupsPdfBackend = "/usr/lib/cups/backend/cups-pdf";
constexpr const char* kCupsPdfPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
// May be absent: pdfOutputFolder() then keeps its default.
constexpr const char* kCupsPdfConfig = "/etc/cups/cups-pdf.conf";

// The sbin folders are added because an ordinary user's PATH often lacks them, and administration
// tools such as cupsd tend to be installed there. Returns the first executable match, or empty.
std::string findProgram(const std::string& name) {
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    path += ":/usr/sbin:/sbin";
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty())
            continue;
        const std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

bool writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out);
}

void chownTree(const std::string& root, uid_t uid, gid_t gid) {
    std::error_code ec;
    if (chown(root.c_str(), uid, gid) != 0)
        return;
    for (const auto& entry : fs::recursive_directory_iterator(root, ec)) {
        if (chown(entry.path().c_str(), uid, gid) != 0)
            return;
    }
}

// The search resumes after the inserted text, so a replacement that contains the pattern is not
// replaced again: "a" to "aa" ends after one pass. The pattern must not be empty, or the loop
// would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// For "  a b\n" the first kept index is 2 and the last is 4, so 3 characters remain: "a b". Text
// of nothing but blanks gives an empty string.
std::string trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

} // namespace

// Uses dir_, so dir_ has to stay declared before socket_ in the class.
CupsServer::CupsServer() : socket_(dir_.file("cups.sock")) {}

// The order matters: the daemon stops first so that it starts no more jobs, then our PDFs go, and
// the lock is given up last, so the next process does not find them when it records the folder.
CupsServer::~CupsServer() {
    stop();
    std::error_code ec;
    for (const std::string& pdf : madePdfs_)
        fs::remove(pdf, ec);
    // outFolder_ is empty when no queue was ever asked for. A folder that still holds files is
    // left in place.
    if (!outFolderExisted_ && !outFolder_.empty() && fs::is_empty(outFolder_, ec))
        fs::remove(outFolder_, ec);
    if (lock_ >= 0)
        close(lock_); // releases the lock
}

std::string CupsServer::unavailableReason() {
    if (findProgram("cupsd").empty())
        return "cupsd is not installed (package cups)";
    for (const char* tool : {"lpadmin", "lpstat", "lp"}) {
        if (findProgram(tool).empty())
            return std::string(tool) + " is not installed (package cups-client)";
    }
    if (access(kCupsPdfBackend, F_OK) != 0 || access(kCupsPdfPpd, R_OK) != 0)
        return "CUPS-PDF is not installed (package printer-driver-cups-pdf)";
    if (geteuid() != 0)
        return "a private cupsd with the CUPS-PDF backend needs root";
    if (getpwnam("lp") == nullptr)
        return "there is no user lp for cupsd to run its filters as";
    return {};
}

// The final 1 replaces a CUPS_SERVER that is already set.
void CupsServer::exportToEnvironment() const { setenv("CUPS_SERVER", socket_.c_str(), 1); }

// Calling it again while the daemon runs does nothing and counts as success.
std::string CupsServer::start() {
    if (running())
        return {};
    if (std::string why = unavailableReason(); !why.empty())
        return why;
    const std::string d = dir_.path();
    for (const char* sub : {"spool", "cache", "state", "tmp", "ppd"})
        fs::create_directories(d + "/" + sub);
    // Every client may do everything: only root and the daemon's own user can
    // reach the socket's folder, and the daemon serves nothing else.
    const bool written =
        writeText(d + "/cupsd.conf", "Listen " + socket_ +
                                         "\n"
                                         "LogLevel info\n"
                                         "Browsing No\n"
                                         "WebInterface No\n"
                                         "DefaultAuthType None\n"
                                         "<Policy default>\n"
                                         "  <Limit All>\n"
                                         "    Order deny,allow\n"
                                         "  </Limit>\n"
                                         "</Policy>\n") &&
        writeText(d + "/cups-files.conf", "User lp\nGroup lp\nServerRoot " + d + "\nRequestRoot " +
                                              d + "/spool\nCacheDir " + d + "/cache\nStateDir " +
                                              d + "/state\nTempDir " + d + "/tmp\nErrorLog " + d +
                                              "/error_log\nAccessLog " + d +
                                              "/access_log\nPageLog " + d + "/page_log\n");
    if (!written)
        return "cannot write the configuration in " + d;
    // Not null here, since unavailableReason() has already looked the user up.
    const passwd* lp = getpwnam("lp");
    // Comes after the folders and configuration files are written, so that they too pass to lp,
    // the user the configuration names.
    chownTree(d, lp->pw_uid, lp->pw_gid);
    chmod(d.c_str(), 0750);

    // All strings are built before the fork. In a process with several threads the child may not
    // allocate memory reliably before exec, so it only uses these ready ones.
    const std::string cupsd = findProgram("cupsd");
    const std::string conf = d + "/cupsd.conf", files = d + "/cups-files.conf";
    const std::string log = d + "/cupsd.out";
    const pid_t child = fork();
    if (child < 0)
        return std::string("fork failed: ") + std::strerror(errno);
    if (child == 0) {
        // A test that dies does not leave its daemon behind.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Catches what the daemon prints before its own log is open; logTail() reads this file
        // too.
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        const int in = open("/dev/null", O_RDONLY);
        if (in >= 0)
            dup2(in, 0);
        // -f keeps cupsd in the foreground, so the pid from fork() remains the daemon's and stop()
        // can signal and reap it.
        execl(cupsd.c_str(), "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(),
              static_cast<char*>(nullptr));
        // Reached only when exec fails. _exit() skips the exit handlers and stream buffers copied
        // from the parent, and the parent then sees a child that ended at start.
        _exit(127);
    }
    pid_ = child;

    // Ready when the scheduler answers on its socket.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The pause doubles from 5 ms up to 100 ms: a quick start is noticed early, and a slow one
    // does not spawn lpstat without rest.
    auto pause = std::chrono::milliseconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // This call has reaped the child, so pid_ is cleared at once; its number may be reused,
        // and stop() must not signal a stranger.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return "cupsd ended at start: " + logTail();
        }
        // The socket file alone does not prove that anyone answers, so lpstat has to confirm it.
        // Its text is checked along with the exit code, because it can report a scheduler that is
        // not running as ordinary output.
        if (fs::exists(socket_)) {
            const ProcessResult r = runProcess({"lpstat", "-h", socket_, "-r"});
            if (r.exitCode == 0 && r.out.find("not running") == std::string::npos)
                return {};
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(100));
    }
    stop();
    return "cupsd did not answer within 10 s: " + logTail();
}

// Asks with SIGTERM and allows 5 s before SIGKILL. Does nothing without a daemon, so start() and
// the destructor can both call it.
void CupsServer::stop() {
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    // 0 means the child is still alive; its pid or an error ends the loop.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            // Waits without WNOHANG, so the killed child is reaped and leaves no zombie.
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
}

// error_log comes second, so the cut favours it: 500 bytes of cupsd.out and 1900 of error_log make
// 2400, and the first 400 are dropped.
std::string CupsServer::logTail() const {
    std::string text;
    for (const char* name : {"cupsd.out", "error_log"}) {
        const std::vector<uint8_t> bytes = readFile(dir_.file(name));
        text.append(bytes.begin(), bytes.end());
    }
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

// Needs outFolder_ to be set. Further queues of the same server find the lock already held and
// return at once.
std::string CupsServer::lockOutputFolder() {
    if (lock_ >= 0)
        return {};
    // The folder itself may come and go (CUPS-PDF makes it, we remove it when
    // we made it), so the lock is on the folder that holds it, or failing
    // that the nearest one on its way that exists.
    std::error_code ec;
    fs::path place = fs::path(outFolder_).parent_path();
    // If /home/u/PDF is wanted and /home/u is missing, this climbs to /home. The root is its own
    // parent, and the last test stops there.
    while (!fs::is_directory(place, ec) && place.has_parent_path() && place != place.parent_path())
        place = place.parent_path();
    // An flock belongs to the open file, not to the process, so a program started with a copy of
    // this descriptor would keep the lock after we close ours. O_CLOEXEC prevents that.
    const int fd = open(place.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return "cannot open " + place.string() + ": " + std::strerror(errno);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Tries without blocking, since a blocking flock could not keep to the 120 s limit. An error
    // other than EWOULDBLOCK ends the wait at once.
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            close(fd);
            return "another print test kept " + place.string() + " locked";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    lock_ = fd;
    return {};
}

std::string CupsServer::addPdfQueue(const std::string& queue) {
    if (!running())
        return "the print server is not running";
    outFolder_ = pdfOutputFolder();
    // Taken before the folder is recorded below, so that another server holding the lock cannot
    // add files between the record and our jobs.
    if (std::string error = lockOutputFolder(); !error.empty())
        return error;
    const ProcessResult r = runProcess(
        {"lpadmin", "-h", socket_, "-p", queue, "-E", "-v", "cups-pdf:/", "-P", kCupsPdfPpd});
    if (r.exitCode != 0)
        return "lpadmin failed: " + r.err;
    // Whatever is in the output folder already belongs to someone else.
    std::error_code ec;
    outFolderExisted_ = outFolderExisted_ || fs::exists(outFolder_, ec);
    // Each call records afresh, so add queues before printing: a PDF finished before a later call
    // counts as already seen.
    for (const auto& [pdf, stamp] : pdfsInOutputFolder())
        seenPdfs_[pdf] = stamp;
    return {};
}

// The last matching line wins. "Out ${HOME}/PDF" for a user whose home is /root gives /root/PDF.
std::string CupsServer::pdfOutputFolder() {
    std::string out = "${HOME}/PDF";
    std::ifstream config(kCupsPdfConfig);
    std::string line;
    while (std::getline(config, line)) {
        line = trim(line);
        // The blank after the key keeps out longer keys that merely begin with "Out"; the length
        // test comes first so that line[3] exists.
        if (line.rfind("Out", 0) == 0 && line.size() > 3 && (line[3] == ' ' || line[3] == '\t'))
            out = trim(line.substr(3));
    }
    // CUPS-PDF runs as root and takes the home of the job's user.
    const passwd* user = getpwuid(geteuid());
    if (user != nullptr) {
        out = replaceAll(out, "${HOME}", user->pw_dir);
        out = replaceAll(out, "${USER}", user->pw_name);
    }
    return out;
}

// A folder that does not exist yet gives an empty map, because the error code overload does not
// throw.
std::map<std::string, std::string> CupsServer::pdfsInOutputFolder() const {
    std::map<std::string, std::string> pdfs;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(outFolder_, ec)) {
        struct stat st {};
        if (entry.path().extension() == ".pdf" && stat(entry.path().c_str(), &st) == 0) {
            // The stamp is only compared for equality: 1700000000 s, 500 ns and 2048 bytes give
            // "1700000000.500:2048", which is not a decimal time.
            pdfs[entry.path().string()] = std::to_string(st.st_mtim.tv_sec) + "." +
                                          std::to_string(st.st_mtim.tv_nsec) + ":" +
                                          std::to_string(st.st_size);
        }
    }
    return pdfs;
}

std::string CupsServer::waitForNewPdf(const std::string& queue,
                                      std::chrono::milliseconds deadlineAfter, std::string* error) {
    const auto deadline = std::chrono::steady_clock::now() + deadlineAfter;
    auto pause = std::chrono::milliseconds(5);
    std::string why = "no job finished";
    while (std::chrono::steady_clock::now() < deadline) {
        // Pending jobs are listed until the backend has written the file.
        const ProcessResult jobs = runProcess({"lpstat", "-h", socket_, "-o", queue});
        // The folder is read only once the queue is empty, so a PDF still being written is not
        // handed out.
        if (jobs.exitCode == 0 && trim(jobs.out).empty()) {
            // New, or written again under a name left from an earlier run.
            for (const auto& [pdf, stamp] : pdfsInOutputFolder()) {
                const auto seen = seenPdfs_.find(pdf);
                if (seen == seenPdfs_.end() || seen->second != stamp) {
                    // Recording the new stamp makes the next call pass over this file. If several
                    // are new, each call returns one, in path order.
                    seenPdfs_[pdf] = stamp;
                    madePdfs_.push_back(pdf);
                    return pdf;
                }
            }
            // Not final: polling goes on until the deadline, and this text is reported only if
            // nothing turns up.
            why = "the queue has no pending jobs but no new PDF is in " + outFolder_;
        } else {
            // A job the backend failed on stops the queue; no need to wait.
            const ProcessResult state = runProcess({"lpstat", "-h", socket_, "-p", queue});
            if (state.out.find("disabled") != std::string::npos) {
                why = "the queue stopped: " + state.out + logTail();
                break;
            }
            why = "jobs still pending: " + jobs.out;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(100));
    }
    // Written only on failure; a successful call leaves the caller's string as it was.
    if (error)
        *error = why;
    return {};
}

} // namespace testing_support
