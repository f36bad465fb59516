// Writing a program's output file safely: what stands at the path is looked
// at first, a regular file is replaced only by a complete new one, a device or
// pipe is written to in place, and a run that is killed half-way leaves
// nothing behind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

// What stands at a path a program is about to write.
struct OutputTarget {
    enum class Kind {
        Missing,  // nothing yet: the file is created
        Regular,  // a regular file: it is replaced whole
        Folder,   // a folder: cannot be written as a file
        Special,  // a device, pipe or socket: written to in place
        Unusable, // the folder it would go in is missing or cannot be reached
    };
    Kind kind = Kind::Missing;
    // The file written: symbolic links are followed to the file they name,
    // even when that file does not exist yet.
    std::string path;
    uint64_t size = 0; // of a regular file
    dev_t device = 0;  // of an existing file, to tell whether two names are one file
    ino_t inode = 0;
    std::string reason; // for Unusable: the system's reason
};

OutputTarget examineOutput(const std::string& path);

// Whether two existing paths name the same file; false when either is missing.
bool sameFile(const std::string& a, const std::string& b);
bool sameFile(const OutputTarget& target, const std::string& other);

// Whether the file at the path starts with the given bytes.
bool fileStartsWith(const std::string& path, std::string_view signature);

// A file in the folder that never has a name (or loses it at once where the
// file system has no unnamed files), open for reading and writing; -1 with
// errno when none can be made.
int openScratchFile(const std::string& folder);

// A file being written that takes its name only when it is committed. Where
// the file system allows it the file has no name at all until then
// (O_TMPFILE), so a process killed half-way leaves nothing behind; otherwise
// it has a hidden name beside the target until it is committed or discarded.
// A device or pipe at the target gets the bytes when committed, copied from
// an unnamed scratch file, and is never replaced.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens the file for the target; false, with error() set, when it cannot
    // be made (a missing folder, a folder at the target, no permission).
    bool open(const std::string& target);
    bool isOpen() const { return fd_ >= 0; }
    // A scratch file in the folder that never takes a name of its own: data
    // handed on to another program through writePath(). Not committed.
    bool openScratch(const std::string& folder);

    // The open file, for writing and reading back.
    int fd() const { return fd_; }
    // A name under which other code (which opens files by name) writes the
    // same file: /proc/self/fd/N for an unnamed file.
    const std::string& writePath() const { return writePath_; }
    // The file that will be written: the target after following its links.
    const std::string& targetPath() const { return target_.path; }

    // Puts the written bytes under the target's name (a regular file gets the
    // permissions of the file it replaces, or the usual ones of a new file);
    // false, with error() set, when they did not all get there.
    bool commit();
    // Throws away what was written; the target is untouched.
    void discard();

    // "cannot write 'PATH': REASON" for the last failure.
    const std::string& error() const { return error_; }
    // Sets error() from an errno value, or from a plain reason when errno is 0.
    void fail(int errnoValue, const std::string& reason = std::string());

    // The system's reason why more bytes cannot be added to the file (a full
    // disk, a file size limit); 0 when they can. For telling why a writer that
    // reports no errors of its own left the file short.
    int writeProblem() const;

private:
    bool makeFile(const std::string& folder, bool inTargetFolder);
    bool copyInto(int to);

    OutputTarget target_;
    int fd_ = -1;
    bool unnamed_ = false;   // an O_TMPFILE file
    std::string hiddenPath_; // the named temporary file otherwise
    std::string writePath_;
    std::string error_;
};

} // namespace platform
