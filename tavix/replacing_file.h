// Writes a file beside its target and moves it over the target only once it is
// complete, so a failed or interrupted write never leaves a truncated file under
// the target's name and never destroys the file it was meant to replace.
#pragma once

#include <string>

namespace tavix {

class ReplacingFile {
public:
    // Creates the temporary file in the target's folder (following a symbolic
    // link to the file it names). When the folder takes no new file, or the
    // target is not a regular file (a device), the writer writes the target
    // itself.
    explicit ReplacingFile(const char* target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // The path to write to: the temporary file, or the target in the fallback.
    const std::string& path() const { return writePath_; }

    // Flushes the written file to disk, gives it the target's permissions (or the
    // usual ones for a new file) and renames it over the target.
    bool commit();

private:
    std::string target_;
    std::string writePath_;
    int fd_ = -1;
    bool direct_ = false;
    bool done_ = false;
};

} // namespace tavix
