/*
 * Turns the paths named on the command line into entries of a print job in two stages.
 * expandInputs only stats files and lists folders, giving a flat list of absolute image paths and
 * a list of problems. loadImages then decodes those paths through loadPreviewsInOrder, which
 * spreads the decoding over threads but hands the results over on the calling thread in list
 * order. The job and the problem list are therefore touched by one thread and need no lock. A bad
 * input becomes a problem with its reason, and the rest carry on.
 */
#include "plakora/cli/image_inputs.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>

#include "plakora/cli/output_checks.h"
#include "plakora/print/strings.h"
#include "plakora/selection/image_loader.h"
#include "platform/usable_cpus.h"

namespace plakora::cli {

namespace {

// Lower case and without the dot, because IsSupportedImage lower-cases the path's ending and
// compares it whole.
constexpr const char* kExtensions[] = {
    "bmp", "cut", "dds",  "gif", "ico", "cur",  "jpg", "jpe", "jpeg", "lbm",  "lif",  "lmp",  "mdl",
    "mng", "pcd", "pcx",  "pic", "pix", "png",  "pbm", "pgm", "ppm",  "pnm",  "psd",  "pxr",  "sgi",
    "bw",  "rgb", "rgba", "tga", "tif", "tiff", "wal", "xpm", "heic", "heif", "avif", "webp",
};
// Stops the build when an extension is added or dropped without the count being changed here too.
static_assert(std::size(kExtensions) == 38);

// Works on the text of the path alone once the working folder is in front: "./a/../b.png" run in
// /home/x gives "/home/x/b.png", and links are not resolved. If the working folder cannot be had,
// the path comes back as it was given.
std::string absolute(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

// The supported images directly in the folder, by name; false with errno
// when the folder cannot be read.
bool folderImages(const std::string& folder, std::vector<std::string>& out) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        return false;
    }
    std::vector<std::string> names;
    while (dirent* d = readdir(dir)) {
        if (d->d_name[0] == '.') {
            continue; // hidden files, "." and ".."
        }
        const std::string path = folder + "/" + d->d_name;
        struct stat st {};
        // stat follows links, so a link to a picture counts as one, while subfolders and links
        // that lead nowhere are passed over without a problem being reported.
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && IsSupportedImage(d->d_name)) {
            names.emplace_back(d->d_name);
        }
    }
    closedir(dir);
    // Names that comparePaths holds equal fall back to byte order, so the page order does not
    // depend on the order readdir happens to give.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int c = comparePaths(a.c_str(), b.c_str());
        return c != 0 ? c < 0 : a < b;
    });
    for (const std::string& n : names) {
        out.push_back(folder + "/" + n);
    }
    return true;
}

} // namespace

bool IsSupportedImage(const std::string& path) {
    const size_t dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? path : path.substr(dot + 1);
    for (char& c : ext) {
        // The cast to unsigned char matters: tolower is undefined for the negative values that
        // bytes of non-ASCII names have where char is signed.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return std::find_if(std::begin(kExtensions), std::end(kExtensions),
                        [&](const char* e) { return ext == e; }) != std::end(kExtensions);
}

ExpandedInputs expandInputs(const std::vector<std::string>& inputs) {
    ExpandedInputs result;
    for (const std::string& input : inputs) {
        // The absolute path goes into the images, but problems carry the input as the user typed
        // it, so that a message names what was on the command line.
        const std::string path = absolute(input);
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) {
            result.problems.push_back({input, std::strerror(errno)});
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            std::vector<std::string> found;
            if (!folderImages(path, found)) {
                result.problems.push_back({input, std::strerror(errno)});
            } else if (found.empty()) {
                result.problems.push_back({input, "the folder holds no supported images"});
            }
            // Also reached after a failed or empty folder, where found is empty and nothing is
            // added.
            result.images.insert(result.images.end(), found.begin(), found.end());
        } else if (!S_ISREG(st.st_mode)) {
            // Never opened: reading a pipe would wait for a writer for ever.
            std::string reason;
            // Called for the reason it fills in; that the path is no regular file is already known
            // here, so the result is not used.
            isRegularInput(path, reason);
            result.problems.push_back({input, reason});
        } else if (!IsSupportedImage(path)) {
            result.problems.push_back({input, "not a supported image file"});
        } else {
            result.images.push_back(path);
        }
    }
    return result;
}

// LoadedPreview has no destructor, so pixels that are neither moved nor freed by the taker stay
// allocated. After the move the entry is the one holder, which is why the pointer here is cleared.
void LoadedPreview::moveInto(ImageEntry& entry) {
    std::memcpy(&entry.header, &header, sizeof(DibHeader) + sizeof(RgbQuad));
    entry.pixels = pixels;
    entry.pixelsOwned = pixelsOwned;
    entry.fullWidth = fullWidth;
    entry.fullHeight = fullHeight;
    pixels = nullptr;
}

void loadPreviewsInOrder(const std::vector<std::string>& paths, int threads,
                         const std::function<void(size_t)>& before,
                         const std::function<void(size_t, LoadedPreview&)>& take) {
    const size_t n = paths.size();
    if (n == 0) {
        return;
    }
    if (threads <= 0) {
        threads = platform::usableCpus();
    }
    // The calling thread does its share, hence the minus one: 3 files with 8 threads allowed give
    // 2 workers. n is at least 1 here, so this cannot wrap below zero.
    const size_t workers = std::min(n, static_cast<size_t>(std::max(threads, 1))) - 1;
    const auto loadInto = [&](size_t i, LoadedPreview& slot) {
        // A path refused here leaves the slot as constructed, with loaded false, and take is still
        // called for it, so the indexes stay in step with paths.
        if (paths[i].size() < static_cast<size_t>(kMaxPathChars)) {
            PreviewImage out;
            out.header = &slot.header;
            out.bits = &slot.pixels;
            out.allocatedHere = &slot.pixelsOwned;
            out.fullWidth = &slot.fullWidth;
            out.fullHeight = &slot.fullHeight;
            slot.loaded = LoadPreviewImage(paths[i].c_str(), true, out);
        }
    };
    if (workers == 0) {
        // One processor: each file is loaded and taken in turn, nothing kept
        // beside the job.
        for (size_t i = 0; i < n; ++i) {
            if (before) {
                before(i);
            }
            LoadedPreview slot;
            loadInto(i, slot);
            take(i, slot);
        }
        return;
    }

    // Sized once and never grown, since threads write into their slots while others are read.
    // Copies that finish ahead of their turn wait here.
    std::vector<LoadedPreview> slots(n);
    // Files are taken in order from `next`, each by one thread; done[i] is
    // set under the mutex once its slot is written.
    std::atomic<size_t> next{0};
    std::vector<uint8_t> done(n, 0);
    std::mutex mutex;
    std::condition_variable loadedOne;
    const auto load = [&](size_t i) {
        loadInto(i, slots[i]);
        {
            std::lock_guard<std::mutex> hold(mutex);
            done[i] = 1;
        }
        loadedOne.notify_all();
    };

    // Declared after everything the threads use, so it is destroyed first: jthread joins in its
    // destructor, and a worker still inside notify_all finds the mutex and the condition variable
    // alive.
    std::vector<std::jthread> started;
    started.reserve(workers);
    for (size_t w = 0; w < workers; ++w) {
        try {
            started.emplace_back([&] {
                // fetch_add gives each index to one thread only. Running past n is harmless, as
                // such an index just ends the loop.
                for (size_t i = next.fetch_add(1); i < n; i = next.fetch_add(1)) {
                    load(i);
                }
            });
        } catch (const std::system_error&) {
            break; // no more threads to be had: the ones started and this one do the work
        }
    }
    for (size_t i = 0; i < n; ++i) {
        if (before) {
            before(i);
        }
        // While file i is not loaded yet this thread loads the next one
        // nobody has taken, then waits once none is left.
        std::unique_lock<std::mutex> hold(mutex);
        // Loading happens with the mutex released, or no other thread could mark its file done.
        // The index claimed may be i itself or a later one, so done[i] is looked at again after
        // each load. Once next has passed n, file i has surely been claimed by a worker, so the
        // wait will be ended by that worker's notify.
        while (!done[i]) {
            hold.unlock();
            const size_t j = next.fetch_add(1);
            if (j < n) {
                load(j);
                hold.lock();
            } else {
                hold.lock();
                loadedOne.wait(hold, [&] { return done[i] != 0; });
            }
        }
        hold.unlock();
        take(i, slots[i]);
    }
}

std::vector<InputProblem> loadImages(const std::vector<std::string>& images, PrintJob& job,
                                     const std::function<void(size_t, size_t)>& progress,
                                     int threads) {
    std::vector<InputProblem> problems;
    const auto before = [&](size_t i) {
        if (progress) {
            progress(i, images.size());
        }
    };
    loadPreviewsInOrder(images, threads, before, [&](size_t i, LoadedPreview& loaded) {
        const std::string& path = images[i];
        ImageEntry entry;
        // Tested before loaded, because a path skipped for its length also has loaded false and
        // would otherwise get the general load message.
        if (!entry.setPath(path.c_str())) {
            problems.push_back({path, "the path is too long"});
            return;
        }
        if (loaded.loaded) {
            loaded.moveInto(entry);
        }
        // A copy without a usable full size counts as unread too. Its pixels already belong to the
        // entry by then, so they are freed through it.
        if (!loaded.loaded || entry.fullWidth <= 0 || entry.fullHeight <= 0) {
            entry.freePixels();
            problems.push_back({path, loadString(kStrLoadFailed)});
            return;
        }
        entry.initialise();
        job.insert(entry);
    });
    return problems;
}

} // namespace plakora::cli
