// Turning the images and folders named on the command line into images of a
// print job, as the wizard's selection page loads them: a working copy that
// fits 400 x 400 pixels, the file's full size remembered.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "plakora/print/print_job.h"

namespace plakora::cli {

// True when the text after the path's last "." (the whole path without one),
// in lower case, is one of the 34 image extensions Plakora prints.
bool IsSupportedImage(const std::string& path);

// One problem with an input, for a message.
struct InputProblem {
    std::string path;
    std::string reason;
};

struct ExpandedInputs {
    std::vector<std::string> images; // absolute paths, in order
    std::vector<InputProblem> problems;
};

// Files stand for themselves; a folder for the supported images directly in
// it (not in its subfolders; hidden files left out), sorted by name. Paths
// are made absolute, so that a saved project names the same files from
// anywhere. A file that is missing or not a supported image is a problem.
ExpandedInputs expandInputs(const std::vector<std::string>& inputs);

// A file's working copy as LoadPreviewImage gives it (thumbnail mode), or
// nothing when it could not be read.
struct LoadedPreview {
    bool loaded = false;
    DibInfo header{};
    DibBits* pixels = nullptr;
    uint8_t pixelsOwned = 0; // 1: std::free, 0: FreeImageBits
    int32_t fullWidth = 0;
    int32_t fullHeight = 0;

    // Hands the pixels, their header (and the one palette entry behind it,
    // as LoadPreviewImage writes it) and the full size to the entry.
    void moveInto(ImageEntry& entry);
};

// Loads the working copies of the files on `threads` threads (0: as many as
// the processors this process may use, never more than the files; the
// calling thread is one of them) and hands them to `take` on the calling
// thread in the files' order, each as soon as it and those before it are
// loaded; `before` (may be empty) hears each index on the calling thread
// before its copy is waited for. `take` owns the pixels it is handed. A path
// too long for an entry is not read.
void loadPreviewsInOrder(const std::vector<std::string>& paths, int threads,
                         const std::function<void(size_t)>& before,
                         const std::function<void(size_t, LoadedPreview&)>& take);

// Loads each image as a working copy into the job's insertion page, in the
// order given, on `threads` threads as loadPreviewsInOrder does. Images that
// cannot be read are reported in that order and left out; the rest are
// loaded. progress (may be empty) hears each image, on the calling thread,
// before it is waited for.
std::vector<InputProblem> loadImages(const std::vector<std::string>& images, PrintJob& job,
                                     const std::function<void(size_t, size_t)>& progress = {},
                                     int threads = 0);

} // namespace plakora::cli
