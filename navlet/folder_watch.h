// Watches one directory for entries created, deleted or renamed in it.
#pragma once

#include <string>

namespace navlet {

class FolderWatch {
public:
    FolderWatch() = default;
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Ends the previous watch and starts one on path; false when the
    // directory cannot be watched (then nothing is).
    bool watch(const std::string& path);
    void stop();
    // True when the directory changed since the last call or since watch();
    // never waits.
    bool takeChanged();

private:
    int fd_ = -1;
    int wd_ = -1;
};

} // namespace navlet
