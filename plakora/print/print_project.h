// Print projects: a ".prp" file holding the whole job (every image's path,
// place, size, scale, rotation and switches) and the layout page's state,
// and beside it a ".jpg" picture of the page preview. Each saved print goes
// to the "last prints" folder, named from the time it was saved.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "plakora/print/print_job.h"

namespace plakora {

struct PreviewPicture;

// The first string of every project file.
constexpr const char* kProjectHeader = "Quorvelle Plakora print project";

// What the layout page keeps besides the job and stores with it.
struct ProjectLayout {
    int32_t shownPageIndex = 0;   // page shown on the layout page, from 0
    std::string currentImagePath; // the current image's path
    bool landscape = false;
    bool proportional = false; // "Modify other images scale proportionally"
};

// $XDG_DATA_HOME/Quorvelle/Plakora/last prints/ (~/.local/share when the
// variable is unset or not absolute), with its trailing "/".
std::string LastPrintsFolder();

// "05 Mar 2004 09.07.31.prp" for 5 March 2004 at 09:07:31 local time.
std::string ProjectFileName(const std::tm& localTime);
// The picture's name beside a project: ".prp" replaced by ".jpg".
std::string ProjectPicturePath(const std::string& projectPath);

// The file's bytes for the job and the layout state. Images with rotation 1
// or 3 are recorded in the file's orientation (width and height exchanged);
// the job itself is not changed.
std::vector<uint8_t> EncodeProject(const PrintJob& job, const ProjectLayout& layout);

// A project read from its bytes: the pages with their entries (no pixels,
// reserved block as stored, initialised, derived values recomputed), and the
// layout state. Also the counts and paths of the file's front part.
struct DecodedProject {
    int32_t pageCount = 0;
    int32_t imageCount = 0;
    std::vector<std::string> paths; // in traversal order
    ProjectLayout layout;
    std::vector<std::vector<ImageEntry>> pages;
};

// None when the bytes are not a whole, sound project: another header, a
// value cut off, a count or length beyond the bytes, counts that disagree,
// a rotation outside 0 to 3, geometry that is not finite or beyond any page,
// a path longer than an entry holds.
std::optional<DecodedProject> DecodeProject(const std::vector<uint8_t>& bytes);

// Writes the project to path through a temporary file in the same folder
// that is renamed over it when complete, so a failed save leaves no partial
// project. A failure is shown as "Could not save the print project %s" and
// answered false.
bool SaveProject(const PrintJob& job, const ProjectLayout& layout, const std::string& path);

// Saves the print into LastPrintsFolder() (created when missing) under the
// name of `when` (the current local time when null), and the picture beside
// it with Tavix's WriteImage when one is given and not empty. Nothing, and
// true, when the job holds no image. savedPath, when given, receives the
// project's path (empty when nothing was saved). False when the project or
// its picture could not be written (shown to the user).
bool SaveLastPrint(const PrintJob& job, const ProjectLayout& layout, const PreviewPicture* picture,
                   const std::tm* when = nullptr, std::string* savedPath = nullptr);

// Reads the project at path into the job: its pages are appended after the
// job's (a job of one empty page loses that page first), each image whose
// file cannot be opened for reading is dropped with "File %s is missing"
// (error icon). layout receives the stored state; its shown page index is
// counted from the job's first page and is 0 when it names no page of the
// job. A file that cannot be read or is not a sound project is refused as a
// whole ("Could not read the print project %s"), leaving job and layout as
// they were, and answered false.
bool LoadProject(PrintJob& job, const std::string& path, ProjectLayout& layout);

// The one-line summary of a project file, e.g. "Printed on 05 Mar 2004
// 09:07, contains 5 images on 2 pages.", and, when paths is given, the
// image paths appended to it. False (nothing appended) for a file that
// LoadProject would refuse.
bool ReadProjectSummary(const std::string& path, std::vector<std::string>* paths,
                        std::string& summary);

} // namespace plakora
