/*
 * Works out what a listing shows of a file and which attribute bits it carries. readFileDetails
 * follows links, falls back to the link itself when the target cannot be reached, and picks the
 * type from the kind of file, then its name, then its first bytes. readAttributes combines lstat,
 * stat and access checks. The two text functions only format values that were read earlier.
 * Nothing is kept between calls, so a result is a snapshot that may be outdated soon after.
 */
#include "navlet/file_details.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QMimeDatabase>
#include <QString>

#include "navlet/shell_folder.h"

namespace navlet {
namespace {

// How much of a file is read to tell its type when its name does not.
constexpr size_t kSniffBytes = 4096;
// How many entries of a directory are read to find a subfolder.
constexpr int kSubfolderScanLimit = 4096;

// The byte array needs a name of its own, because constData points into it while the string is
// built.
std::string toStd(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Returns up to kSniffBytes from the start of a regular file, and nothing on failure or for other
// kinds of file.
QByteArray sniff(const std::string& path) {
    // Not blocking: a file can be swapped for a pipe between stat and open.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return {};
    QByteArray data(static_cast<qsizetype>(kSniffBytes), '\0');
    ssize_t got = 0;
    struct stat info {};
    // Asks the open descriptor and not the path, so the check holds for the very file that is read
    // next.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        do {
            got = read(fd, data.data(), kSniffBytes);
        } while (got < 0 && errno == EINTR);
    }
    close(fd);
    // The buffer starts out full of zeros; shrinking it to what was read keeps them from being
    // taken for content.
    data.resize(got > 0 ? static_cast<qsizetype>(got) : 0);
    return data;
}

// Goes from cheap to costly: the kind of file from stat, then the name, and only then the content.
// Special files return before their name is considered.
QMimeType typeOf(const std::string& path, const struct stat& info, bool linkOnly,
                 std::string_view shownName) {
    QMimeDatabase db;
    if (linkOnly)
        return db.mimeTypeForName(QStringLiteral("inode/symlink"));
    if (S_ISDIR(info.st_mode))
        return db.mimeTypeForName(QStringLiteral("inode/directory"));
    if (S_ISFIFO(info.st_mode))
        return db.mimeTypeForName(QStringLiteral("inode/fifo"));
    if (S_ISSOCK(info.st_mode))
        return db.mimeTypeForName(QStringLiteral("inode/socket"));
    if (S_ISCHR(info.st_mode))
        return db.mimeTypeForName(QStringLiteral("inode/chardevice"));
    if (S_ISBLK(info.st_mode))
        return db.mimeTypeForName(QStringLiteral("inode/blockdevice"));
    const QString name =
        QString::fromUtf8(shownName.data(), static_cast<qsizetype>(shownName.size()));
    const QList<QMimeType> byName = db.mimeTypesForFileName(name);
    // One match settles it without opening the file. No match, or several types sharing a pattern,
    // goes on below.
    if (byName.size() == 1)
        return byName.front();
    // An empty file has no bytes to tell its type by. This applies only when the name did not
    // settle it.
    if (info.st_size == 0)
        return db.mimeTypeForName(QStringLiteral("application/x-zerosize"));
    // The name says nothing or is ambiguous: look at the first bytes. The
    // file is opened by its own bytes, since a name that is not UTF-8 does
    // not survive the trip through QString.
    return db.mimeTypeForFileNameAndData(name, sniff(path));
}

int64_t nanoseconds(const struct timespec& time) {
    // Widened before the multiplication, so that it is done in 64 bits: 2 s and 5 ns give
    // 2000000005.
    return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

bool accessible(const std::string& path, int mode) {
    // The effective ids decide, as for the operations that follow.
    return faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
}

// "HH:mm:ss" has its first s at 6; the run ends at 8 and the colon moves the start back to 5,
// leaving "HH:mm". In the same way "h:mm:ss AP" becomes "h:mm AP".
QString timeFormatWithoutSeconds(const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // Drop the seconds field with the separator in front of it.
    for (qsizetype at = format.indexOf(u's'); at >= 0; at = format.indexOf(u's')) {
        qsizetype end = at;
        while (end < format.size() && format[end] == u's')
            ++end;
        qsizetype start = at;
        // Stops at a letter or a quote, so that the minutes field or a quoted text in front of the
        // seconds stays whole.
        while (start > 0 && !format[start - 1].isLetter() && format[start - 1] != u'\'')
            --start;
        format.remove(start, end - start);
    }
    return format.trimmed();
}

} // namespace

FileDetails readFileDetails(const std::string& path, std::string_view shownName) {
    FileDetails details;
    struct stat info {};
    bool linkOnly = false;
    if (stat(path.c_str(), &info) != 0) {
        // A dangling link or a loop of links: the link itself is listed.
        if (lstat(path.c_str(), &info) != 0)
            return details;
        // info now describes the link, so the tests below must not treat it as its target.
        linkOnly = true;
    }
    details.found = true;
    details.isFolder = !linkOnly && S_ISDIR(info.st_mode);
    // Only regular files have a size to show. Folders get 0 and everything else -1, and sizeText
    // gives an empty text for both.
    details.size = (!linkOnly && S_ISREG(info.st_mode)) ? static_cast<int64_t>(info.st_size)
                                                        : (details.isFolder ? 0 : -1);
    details.hasTime = true;
    details.modifiedNs = nanoseconds(info.st_mtim);
    const QMimeType type = typeOf(path, info, linkOnly, shownName);
    details.typeName = toStd(type.comment());
    if (details.isFolder)
        details.iconName = "folder";
    else
        details.iconName = toStd(type.iconName());
    return details;
}

// Stops at the first folder found, since the caller needs only yes or no. A directory that cannot
// be opened counts as having none.
bool hasSubfolder(const std::string& path) {
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return false;
    bool found = false;
    int seen = 0;
    while (dirent* entry = readdir(dir)) {
        // Leaves out hidden entries and also "." and "..", which would otherwise make every
        // directory seem to have a subfolder.
        if (entry->d_name[0] == '.')
            continue;
        // At the 4097th visible entry it gives up and answers yes, so that a folder deep in a huge
        // directory is not denied.
        if (++seen > kSubfolderScanLimit) {
            found = true;
            break;
        }
        if (entry->d_type == DT_DIR) {
            found = true;
            break;
        }
        // A link has to be followed to learn what it leads to, and some file systems leave the
        // type unknown. Other entries are settled without a stat call.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            if (fstatat(dirfd(dir), entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode)) {
                found = true;
                break;
            }
        }
    }
    closedir(dir);
    return found;
}

// lstat decides whether the item exists and is a link; stat decides what it leads to. A dangling
// link thus still gets bits, but none that need a target. On failure attributes is left untouched
// and errno comes from lstat.
bool readAttributes(const std::string& path, std::string_view name, const std::string& parent,
                    uint32_t wanted, uint32_t* attributes) {
    struct stat link {};
    if (lstat(path.c_str(), &link) != 0)
        return false;
    struct stat info {};
    const bool resolved = stat(path.c_str(), &info) == 0;
    uint32_t bits = SFGAO_FILESYSTEM | SFGAO_CANLINK | SFGAO_HASPROPSHEET;
    if (S_ISLNK(link.st_mode))
        bits |= SFGAO_LINK;
    if (!name.empty() && name.front() == '.')
        bits |= SFGAO_HIDDEN;
    const bool folder = resolved && S_ISDIR(info.st_mode);
    if (folder) {
        bits |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
        // Reads the directory, so it is done only when asked for.
        if ((wanted & SFGAO_HASSUBFOLDER) && hasSubfolder(path))
            bits |= SFGAO_HASSUBFOLDER;
    }
    // Copying a folder needs the right to list it and to enter it; for a file, reading is enough.
    if (resolved && accessible(path, folder ? R_OK | X_OK : R_OK))
        bits |= SFGAO_CANCOPY;
    // The branch for folders is reached only when the folder is writable, so read-only and drop
    // target exclude each other.
    if (resolved && !accessible(path, W_OK))
        bits |= SFGAO_READONLY;
    else if (folder)
        bits |= SFGAO_DROPTARGET;
    // Moving, renaming and deleting change the directory that holds it.
    if (accessible(parent, W_OK | X_OK))
        bits |= SFGAO_CANMOVE | SFGAO_CANRENAME | SFGAO_CANDELETE;
    *attributes = bits;
    return true;
}

std::string sizeText(int64_t size) {
    if (size <= 0)
        return {};
    // Rounds down, with 1 as the least: 2047 bytes give 1, and so do 500.
    int64_t kilobytes = size / 1024;
    if (kilobytes == 0)
        kilobytes = 1;
    std::string digits = std::to_string(kilobytes);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // Puts a space wherever a multiple of three digits remains: "1205632" gets one at i = 1,
        // with six left, and at i = 4, with three left, giving "1 205 632".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ' ';
        grouped += digits[i];
    }
    // Right-aligned in the eight places before "  KB".
    std::string text = grouped.size() < 8 ? std::string(8 - grouped.size(), ' ') : std::string();
    // Grouped digits that already fill eight places get no padding, so "1 205 632" makes the text
    // longer instead of being cut.
    return text + grouped + "  KB";
}

std::string timeText(int64_t modifiedNs) {
    // Cuts nanoseconds down to the milliseconds Qt takes. QDateTime then gives date and time in
    // the local zone.
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(modifiedNs / 1000000);
    const QLocale locale = QLocale::system();
    return toStd(locale.toString(time.date(), QLocale::ShortFormat) + u' ' +
                 locale.toString(time.time(), timeFormatWithoutSeconds(locale)));
}

} // namespace navlet
