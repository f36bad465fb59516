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

std::string helpText(const char* program);
std::string versionText();

} // namespace plakora::cli
