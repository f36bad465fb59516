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

// Loads each image as a working copy into the job's insertion page. Images
// that cannot be read are reported and left out; the rest are loaded.
// progress (may be empty) hears each image before it is read.
std::vector<InputProblem> loadImages(const std::vector<std::string>& images, PrintJob& job,
                                     const std::function<void(size_t, size_t)>& progress = {});

} // namespace plakora::cli
