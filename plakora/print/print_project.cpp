#include "plakora/print/print_project.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "plakora/print/page_preview.h"
#include "plakora/print/project_archive.h"
#include "plakora/print/strings.h"
#include "platform/message_box.h"
#include "platform/output_file.h"
#include "tavix/tavix.h"

namespace plakora {

namespace {

// No page of any printer comes near this many dots on a side (a metre at
// 9600 dpi is under 400000); a larger value can only come from damage.
constexpr double kMaxDots = 1.0e8;
// Far beyond any print laid out by hand or in batch; a count above it can
// only come from damage, and would ask for gigabytes of entries.
constexpr int32_t kMaxProjectImages = 50000;
// A project of that many images with long paths stays below this.
constexpr size_t kMaxProjectBytes = 64u << 20;
// The fewest bytes an image takes: its path in the list (a length byte) and
// its record (a length byte, 9 float64, 6 int32 and the reserved block).
constexpr size_t kMinImageBytes = 1 + 1 + 9 * 8 + 6 * 4 + 12 * 4;
constexpr size_t kMaxPath = kMaxPathChars - 1;

std::string twoDigits(int value) {
    return value < 10 ? formatText("0%d", value) : formatText("%d", value);
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) {
        return home;
    }
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
        return pw->pw_dir;
    }
    return "/tmp";
}

// --- writing -----------------------------------------------------------------

void writeRecord(ArchiveWriter& out, const ImageEntry& e) {
    // Rotation 1 or 3: the record describes the picture as the file holds it.
    const bool turned = e.rotation == 1 || e.rotation == 3;
    out.writeString(e.path);
    out.writeInt32(e.rotation);
    out.writeDouble(e.top);
    out.writeDouble(e.left);
    out.writeDouble(turned ? e.height : e.width);
    out.writeDouble(turned ? e.width : e.height);
    out.writeDouble(e.scale);
    out.writeDouble(e.fitSavedWidth);
    out.writeDouble(e.fitSavedHeight);
    out.writeDouble(e.centerSavedTop);
    out.writeDouble(e.centerSavedLeft);
    out.writeInt32(e.fitSavedRotation);
    out.writeInt32(e.fitToMedia);
    out.writeInt32(e.centered);
    out.writeInt32(e.arrangerRotated);
    out.writeInt32(e.selected);
    for (float v : e.reserved) {
        out.writeFloatBits(v);
    }
}

// Writes all of the bytes to fd; false on any error.
bool writeAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes the bytes under path so that the name only ever names a complete
// file, and a run killed half-way leaves nothing behind (see OutputFile). A
// device or pipe under the name is written to in place; a link is followed,
// so the file it names is the one replaced. False with the reason.
bool replaceFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& reason) {
    platform::OutputFile out;
    bool ok = out.open(path);
    if (ok && !writeAll(out.fd(), bytes)) {
        out.fail(errno);
        ok = false;
    }
    ok = ok && out.commit();
    if (!ok) {
        reason = out.error();
    }
    return ok;
}

// --- reading -----------------------------------------------------------------

// The whole file, or none with the reason when it cannot be read or is
// larger than any project.
std::optional<std::vector<uint8_t>> readWholeFile(const std::string& path, std::string& reason) {
    // Non-blocking, so a pipe under the name cannot stall the caller.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        reason = std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = "it is not a regular file";
        ::close(fd);
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            reason = std::strerror(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (bytes.size() + static_cast<size_t>(n) > kMaxProjectBytes) {
            reason = loadString(kStrProjectDamaged);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    ::close(fd);
    return bytes;
}

bool readPath(ArchiveReader& in, std::string& path) {
    // A path with a zero byte in it would name another, shorter path.
    if (!in.readString(path, kMaxPath) || path.find('\0') != std::string::npos) {
        in.fail();
        return false;
    }
    return true;
}

bool soundLength(double v) { return std::isfinite(v) && std::fabs(v) <= kMaxDots; }

bool readGeometry(ArchiveReader& in, double& v) {
    if (!in.readDouble(v) || !soundLength(v)) {
        in.fail();
        return false;
    }
    return true;
}

bool readQuarterTurns(ArchiveReader& in, int32_t& v) {
    if (!in.readInt32(v) || v < 0 || v > 3) {
        in.fail();
        return false;
    }
    return true;
}

bool readFlag(ArchiveReader& in, uint8_t& flag) {
    int32_t v = 0;
    if (!in.readInt32(v)) {
        return false;
    }
    flag = v == 1 ? 1 : 0;
    return true;
}

bool readCount(ArchiveReader& in, int32_t& v) {
    if (!in.readInt32(v) || v < 0) {
        in.fail();
        return false;
    }
    return true;
}

bool readRecord(ArchiveReader& in, ImageEntry& e) {
    std::string path;
    if (!readPath(in, path) || !e.setPath(path.c_str())) {
        in.fail();
        return false;
    }
    double width = 0, height = 0;
    const bool ok =
        readQuarterTurns(in, e.rotation) && readGeometry(in, e.top) && readGeometry(in, e.left) &&
        readGeometry(in, width) && readGeometry(in, height) && readGeometry(in, e.scale) &&
        readGeometry(in, e.fitSavedWidth) && readGeometry(in, e.fitSavedHeight) &&
        readGeometry(in, e.centerSavedTop) && readGeometry(in, e.centerSavedLeft) &&
        readQuarterTurns(in, e.fitSavedRotation) && readFlag(in, e.fitToMedia) &&
        readFlag(in, e.centered) && readFlag(in, e.arrangerRotated) && readFlag(in, e.selected);
    if (!ok) {
        return false;
    }
    // A printed size of nothing cannot be laid out, shown or printed.
    if (!(width > 0) || !(height > 0)) {
        in.fail();
        return false;
    }
    e.width = width;
    e.height = height;
    for (float& v : e.reserved) {
        if (!in.readFloatBits(v)) {
            return false;
        }
    }
    return true;
}

// The file can be opened for reading as an image: a regular file we may read.
bool canOpenForReading(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular;
}

std::string summaryName(const std::string& path) {
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    name.resize(name.size() > 7 ? name.size() - 7 : 0);
    for (char& c : name) {
        if (c == '.') {
            c = ':';
        }
    }
    return name;
}

} // namespace

std::string LastPrintsFolder() {
    std::string base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') {
        base = data;
    } else {
        base = homeFolder() + "/.local/share";
    }
    if (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    return base + "/Quorvelle/Plakora/last prints/";
}

std::string ProjectFileName(const std::tm& t) {
    const int month = ((t.tm_mon % 12) + 12) % 12;
    const std::string monthName(loadString(kStrMonthNames) + 3 * month, 3);
    return formatText("%s %s %d %s.%s.%s.prp", twoDigits(t.tm_mday).c_str(), monthName.c_str(),
                  t.tm_year + 1900, twoDigits(t.tm_hour).c_str(), twoDigits(t.tm_min).c_str(),
                  twoDigits(t.tm_sec).c_str());
}

std::string ProjectPicturePath(const std::string& projectPath) {
    const std::string ending = ".prp";
    if (projectPath.size() >= ending.size() &&
        projectPath.compare(projectPath.size() - ending.size(), ending.size(), ending) == 0) {
        return projectPath.substr(0, projectPath.size() - ending.size()) + ".jpg";
    }
    return projectPath + ".jpg";
}

std::vector<uint8_t> EncodeProject(const PrintJob& job, const ProjectLayout& layout) {
    ArchiveWriter out;
    out.writeString(kProjectHeader);
    out.writeInt32(job.pageCount());
    out.writeInt32(job.totalImages());
    for (const PrintPage& page : job.pages()) {
        for (const ImageEntry& e : page.entries()) {
            out.writeString(e.path);
        }
    }
    out.writeInt32(layout.shownPageIndex);
    out.writeString(layout.currentImagePath);
    out.writeInt32(layout.landscape ? 1 : 0);
    out.writeInt32(layout.proportional ? 1 : 0);
    out.writeInt32(job.pageCount());
    for (const PrintPage& page : job.pages()) {
        out.writeInt32(static_cast<int32_t>(page.size()));
        for (const ImageEntry& e : page.entries()) {
            writeRecord(out, e);
        }
    }
    return out.bytes();
}

std::optional<DecodedProject> DecodeProject(const std::vector<uint8_t>& bytes) {
    ArchiveReader in(bytes.data(), bytes.size());
    DecodedProject p;
    std::string header;
    if (!in.readString(header, 255) || header != kProjectHeader) {
        return std::nullopt;
    }
    if (!readCount(in, p.pageCount) || !readCount(in, p.imageCount)) {
        return std::nullopt;
    }
    // A count beyond what the bytes can hold is damage, found before anything
    // is set aside for it.
    if (p.imageCount > kMaxProjectImages ||
        static_cast<size_t>(p.imageCount) > in.remaining() / kMinImageBytes) {
        return std::nullopt;
    }
    p.paths.reserve(static_cast<size_t>(p.imageCount));
    for (int32_t i = 0; i < p.imageCount; ++i) {
        std::string path;
        if (!readPath(in, path)) {
            return std::nullopt;
        }
        p.paths.push_back(std::move(path));
    }
    int32_t landscape = 0, proportional = 0, pages = 0;
    if (!in.readInt32(p.layout.shownPageIndex) || !readPath(in, p.layout.currentImagePath) ||
        !in.readInt32(landscape) || !in.readInt32(proportional) || !readCount(in, pages)) {
        return std::nullopt;
    }
    p.layout.landscape = landscape == 1;
    p.layout.proportional = proportional == 1;
    // Both counts are written from the same job; a difference is damage.
    if (pages != p.pageCount || static_cast<size_t>(pages) > in.remaining() / 4) {
        return std::nullopt;
    }
    int64_t images = 0;
    p.pages.resize(static_cast<size_t>(pages));
    for (auto& page : p.pages) {
        int32_t count = 0;
        if (!readCount(in, count) || images + count > p.imageCount) {
            return std::nullopt;
        }
        images += count;
        for (int32_t i = 0; i < count; ++i) {
            ImageEntry e;
            e.header.header.biSize = sizeof(DibHeader);
            e.header.header.biPlanes = 1;
            e.header.header.biBitCount = 24;
            if (!readRecord(in, e)) {
                return std::nullopt;
            }
            e.initialised = 1;
            e.initialise();
            page.push_back(e);
        }
    }
    if (images != p.imageCount || in.failed()) {
        return std::nullopt;
    }
    return p;
}

bool SaveProject(const PrintJob& job, const ProjectLayout& layout, const std::string& path) {
    std::string reason;
    if (replaceFile(path, EncodeProject(job, layout), reason)) {
        return true;
    }
    platform::showMessage(kStrProjectSaveFailed,
                          formatString(kStrProjectSaveFailed, path.c_str(), reason.c_str()),
                          platform::MessageIcon::Error);
    return false;
}

bool SaveLastPrint(const PrintJob& job, const ProjectLayout& layout, const PreviewPicture* picture,
                   const std::tm* when, std::string* savedPath) {
    if (savedPath) {
        savedPath->clear();
    }
    if (job.totalImages() == 0) {
        return true;
    }
    const std::string folder = LastPrintsFolder();
    // A folder that cannot be made shows when the file cannot be written.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);

    std::tm now{};
    if (!when) {
        const std::time_t t = std::time(nullptr);
        localtime_r(&t, &now);
        when = &now;
    }
    const std::string projectPath = folder + ProjectFileName(*when);
    if (!SaveProject(job, layout, projectPath)) {
        return false;
    }
    if (savedPath) {
        *savedPath = projectPath;
    }
    if (picture && !picture->empty()) {
        const std::string picturePath = ProjectPicturePath(projectPath);
        if (!WriteImage(picturePath.c_str(), &picture->info.header, picture->bits.data())) {
            platform::showMessage(kStrProjectSaveFailed,
                                  formatString(kStrProjectSaveFailed, picturePath.c_str(),
                                               "the picture could not be written"),
                                  platform::MessageIcon::Error);
            return false;
        }
    }
    return true;
}

bool LoadProject(PrintJob& job, const std::string& path, ProjectLayout& layout) {
    std::optional<DecodedProject> project;
    std::string reason;
    if (auto bytes = readWholeFile(path, reason)) {
        project = DecodeProject(*bytes);
        if (!project) {
            reason = loadString(kStrProjectDamaged);
        }
    }
    if (!project) {
        platform::showMessage(kStrProjectReadFailed,
                              formatString(kStrProjectReadFailed, path.c_str(), reason.c_str()),
                              platform::MessageIcon::Error);
        return false;
    }
    // The whole file is sound: from here on the job only grows.
    for (auto& page : project->pages) {
        std::vector<ImageEntry> present;
        for (ImageEntry& e : page) {
            if (canOpenForReading(e.path)) {
                present.push_back(e);
            } else {
                platform::showMessage(kStrFileMissing, formatString(kStrFileMissing, e.path),
                                      platform::MessageIcon::Error);
            }
        }
        page = std::move(present);
    }
    // A job of one empty page is a fresh one: the project takes its place.
    // Kept when the project brings no page, so the job never has none.
    if (job.pageCount() == 1 && job.pages().front().empty() && !project->pages.empty()) {
        job.pages().clear();
    }
    for (const auto& entries : project->pages) {
        job.addPage();
        PrintPage& page = job.pages().back();
        for (const ImageEntry& e : entries) {
            page.insert(e);
        }
    }
    layout = project->layout;
    if (layout.shownPageIndex < 0 || layout.shownPageIndex >= job.pageCount()) {
        layout.shownPageIndex = 0;
    }
    return true;
}

bool ReadProjectSummary(const std::string& path, std::vector<std::string>* paths,
                        std::string& summary) {
    std::optional<DecodedProject> project;
    std::string reason;
    if (auto bytes = readWholeFile(path, reason)) {
        project = DecodeProject(*bytes);
    }
    if (!project) {
        return false;
    }
    if (paths) {
        paths->insert(paths->end(), project->paths.begin(), project->paths.end());
    }
    const int images = project->imageCount;
    const int pages = project->pageCount;
    summary = formatString(kStrPrintedOn, summaryName(path).c_str(), images);
    summary += loadString(images < 2 ? kStrImageWord : kStrImagesWord);
    summary += formatString(kStrOnPages, pages);
    summary += loadString(pages < 2 ? kStrPageWord : kStrPagesWord);
    return true;
}

} // namespace plakora
