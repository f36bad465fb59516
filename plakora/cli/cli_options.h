// The command line of plakora-print: what to print, where, and the layout
// choices that override the saved preferences.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace plakora::cli {

// Exit statuses, as --help documents them.
enum ExitCode : int {
    kExitOk = 0,      // everything was printed
    kExitPartial = 1, // something failed; what could be read was printed
    kExitUsage = 2,   // bad command line, unknown printer, nothing printable, damaged project
    kExitInterrupted = 130,
};

constexpr int kDefaultArrangeLimit = 60;

// The largest raster page: wider or longer than any printer's paper or roll
// would take, and a page of this many dots (3 bytes each while it is drawn)
// is still written in a minute or two.
constexpr int kMaxPageInches = 120;
constexpr long long kMaxPageArea = 1000LL * 1000 * 1000;

// Why a raster page of this size in dots at these resolutions is refused;
// empty when it is within the limits.
std::string pageSizeProblem(int width, int height, int dpiX, int dpiY);

struct CliOptions {
    std::optional<std::string> printer; // -p, --printer
    std::optional<std::string> pdf;     // --pdf FILE
    std::optional<std::string> raster;  // --raster DIR
    int dpiX = 0, dpiY = 0;             // --dpi X[xY]; 0: the printer's own
    int pageWidth = 0, pageHeight = 0;  // --page WxH (raster only); 0: the paper's
    bool listPrinters = false;
    std::optional<int> paper; // --paper NAME as its paper code
    bool landscape = false;
    std::optional<int> perPage; // -n, --per-page
    bool noArrange = false;
    bool fixedSize = false;
    bool noRotation = false;
    std::optional<double> border; // inches
    std::optional<int> quality;   // 1 to 100
    std::optional<int> method;    // 0 nearest, 1 linear, 2 prediction
    std::optional<std::string> saveProject;
    std::optional<std::string> project;
    bool layoutJson = false;
    // Replace an output file that is one of the inputs or not of the output's
    // kind.
    bool force = false;
    // Seconds the arranger may think before the images print as placed; 0
    // for no limit.
    int arrangeLimit = kDefaultArrangeLimit;
    bool help = false;
    bool version = false;
    std::vector<std::string> inputs; // images and folders, in the order given
};

struct ParseResult {
    CliOptions options;
    std::string error; // empty when the command line is usable
};

// Parses argv in the usual GNU way (long options with "=" or a separate
// value, unique abbreviations, "--" ending the options, options and operands
// in any order) and checks the values and their combinations.
ParseResult parseCommandLine(int argc, char** argv);

// The paper code of a name such as "A4" or "letter" (any case); none when
// the name is unknown.
std::optional<int> paperByName(const std::string& name);
// The names --paper accepts, for messages.
const char* paperNames();

// The help text; readBound describes the memory a picture may take to read.
std::string helpText(const char* program, const std::string& readBound = std::string());
std::string versionText();

} // namespace plakora::cli
