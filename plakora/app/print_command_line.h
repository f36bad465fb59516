// Plakora's command line: image names and the folder they are in (the folder
// last, as the file manager's menu entry and the editor send them), or "\b"
// and a list file of image paths, one a line, which is deleted once read.
#pragma once

#include <string>
#include <vector>

namespace plakora {

class CPrintCommandLineInfo {
public:
    static constexpr int kMaxPaths = 1000;
    static constexpr int kMaxLineChars = 4095; // a list file's line, without its newline

    // The parameters after the program's name, in order.
    void parse(const std::vector<std::string>& params);
    // One parameter; last says it ends the command line.
    void ParseParam(const std::string& param, bool last);

    bool hasImages() const { return !paths.empty(); }
    // The image paths as the selection page loads them: a name relative to
    // the folder is joined to it; an absolute name stands for itself.
    std::vector<std::string> imagePaths() const;

    std::vector<std::string> paths;
    std::string folder;
    bool listFileMode = false;
    int dropped = 0; // paths beyond the 1000th, left out

private:
    void addPath(const std::string& path);
    void readListFile(const std::string& file);
};

// The folder followed by the name, with one "/" between them; an absolute
// name or an empty folder leaves the name as it is.
std::string JoinImagePath(const std::string& folder, const std::string& name);

} // namespace plakora
