/*
 * Turns the command line of the printing tool into a CliOptions and at most one error text, and
 * writes the help, version and page size messages. parseCommandLine() runs getopt_long() over the
 * table below, checks each value with the small parsers, collects what is left as inputs and
 * finally tests which options go together. Nothing is printed and the process is not ended here:
 * the result goes back to the caller, whose options are meaningful only while the error is empty.
 * The parse uses getopt's global variables, so two must not run at once.
 */
#include "plakora/cli/cli_options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <getopt.h>

#include "platform/print_device.h"

namespace plakora::cli {

namespace {

// Codes of options that have no short letter. They start at 256, above every character code, so
// that getopt_long() cannot return one that looks like 'p', 'n', ':' or '?'.
enum LongOnly : int {
    kOptPdf = 256,
    kOptRaster,
    kOptDpi,
    kOptPage,
    kOptListPrinters,
    kOptPaper,
    kOptLandscape,
    kOptNoArrange,
    kOptFixedSize,
    kOptNoRotation,
    kOptBorder,
    kOptQuality,
    kOptMethod,
    kOptSaveProject,
    kOptProject,
    kOptLayoutJson,
    kOptForce,
    kOptArrangeLimit,
    kOptHelp,
    kOptVersion,
};

// With a null flag, getopt_long() returns the last column. A letter there makes the long name
// another spelling of the short option, so "--per-page 4" and "-n 4" reach the same case. The row
// of nulls ends the table for getopt_long() and must stay last. A new option needs a row here, a
// case in parseCommandLine() and a line in helpText().
const option kLongOptions[] = {
    {"printer", required_argument, nullptr, 'p'},
    {"pdf", required_argument, nullptr, kOptPdf},
    {"raster", required_argument, nullptr, kOptRaster},
    {"dpi", required_argument, nullptr, kOptDpi},
    {"page", required_argument, nullptr, kOptPage},
    {"list-printers", no_argument, nullptr, kOptListPrinters},
    {"paper", required_argument, nullptr, kOptPaper},
    {"landscape", no_argument, nullptr, kOptLandscape},
    {"per-page", required_argument, nullptr, 'n'},
    {"no-arrange", no_argument, nullptr, kOptNoArrange},
    {"fixed-size", no_argument, nullptr, kOptFixedSize},
    {"no-rotation", no_argument, nullptr, kOptNoRotation},
    {"border", required_argument, nullptr, kOptBorder},
    {"quality", required_argument, nullptr, kOptQuality},
    {"method", required_argument, nullptr, kOptMethod},
    {"save-project", required_argument, nullptr, kOptSaveProject},
    {"project", required_argument, nullptr, kOptProject},
    {"layout-json", no_argument, nullptr, kOptLayoutJson},
    {"force", no_argument, nullptr, kOptForce},
    {"arrange-limit", required_argument, nullptr, kOptArrangeLimit},
    {"help", no_argument, nullptr, kOptHelp},
    {"version", no_argument, nullptr, kOptVersion},
    {nullptr, 0, nullptr, 0},
};

// Names are kept in lower case, because paperByName() lowers what it is given before comparing.
struct PaperName {
    const char* name;
    int code;
};

constexpr PaperName kPapers[] = {
    {"a3", platform::kPaperA3},           {"a4", platform::kPaperA4},
    {"a5", platform::kPaperA5},           {"b5", platform::kPaperB5},
    {"letter", platform::kPaperLetter},   {"legal", platform::kPaperLegal},
    {"tabloid", platform::kPaperTabloid}, {"executive", platform::kPaperExecutive},
};

// The largest resolution and page side in dots we accept: well beyond any
// printer, and small enough that sizes in bytes stay far from overflowing.
constexpr long kMaxDpi = 9600;
constexpr long kMaxPageDots = 200000;

std::string lower(std::string text) {
    for (char& c : text) {
        // tolower() is undefined for negative values, which a plain char can hold for bytes above
        // 127; the cast to unsigned char avoids that.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// A whole decimal number within [low, high], nothing else in the text.
bool parseInt(const std::string& text, long low, long high, long& value) {
    // strtol() would skip leading white space, so " 5" is refused here by its first character. A
    // lone "-" passes this test, but converts nothing and fails at the end check.
    if (text.empty() ||
        !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' || text[0] == '+')) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // errno reports a number too large for long, and *end catches trailing text: "12abc" stops at
    // the 'a'. The caller's value is written only on success.
    if (errno != 0 || *end != '\0' || v < low || v > high) {
        return false;
    }
    value = v;
    return true;
}

bool parseReal(const std::string& text, double& value) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // strtod() also reads "inf" and "nan". They must be stopped here, because a NaN compares false
    // with everything and would slip through the caller's range test.
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) {
        return false;
    }
    value = v;
    return true;
}

// "A" or "AxB" (either letter case of x), each part within [1, high].
bool parsePair(const std::string& text, long high, bool allowSingle, int& a, int& b) {
    // "600x300" gives 600 and 300. "600x" fails on its empty second part, and "1x2x3" fails
    // because "2x3" is no whole number.
    const size_t x = text.find_first_of("xX");
    long first = 0, second = 0;
    if (x == std::string::npos) {
        if (!allowSingle || !parseInt(text, 1, high, first)) {
            return false;
        }
        // A single number stands for both directions, so "600" gives 600 and 600.
        second = first;
    } else if (!parseInt(text.substr(0, x), 1, high, first) ||
               !parseInt(text.substr(x + 1), 1, high, second)) {
        return false;
    }
    // Both parts are known to be good by now, so a failed parse never changes just one of the two.
    // The casts lose nothing, since the limits passed in fit an int.
    a = static_cast<int>(first);
    b = static_cast<int>(second);
    return true;
}

// Finds the long spelling of a code for messages: 'p' gives "--printer" and kOptPdf gives "--pdf".
// The fallback writes a code without a row in the table as a short option.
std::string optionName(int opt) {
    for (const option& o : kLongOptions) {
        if (o.name && o.val == opt) {
            return std::string("--") + o.name;
        }
    }
    return std::string("-") + static_cast<char>(opt);
}

} // namespace

// Letter case does not matter: "A4" becomes "a4" and is found. An unknown name gives an empty
// optional.
std::optional<int> paperByName(const std::string& name) {
    const std::string key = lower(name);
    for (const PaperName& p : kPapers) {
        if (key == p.name) {
            return p.code;
        }
    }
    return std::nullopt;
}

// Written by hand, apart from kPapers, so a paper added there has to be added here to appear in
// the help and in the error for unknown papers.
const char* paperNames() { return "A3, A4, A5, B5, letter, legal, tabloid, executive"; }

// The options are read to the end even after an error, so a later --help or --version is still
// noticed. GNU getopt may reorder the argv pointers while it works.
ParseResult parseCommandLine(int argc, char** argv) {
    ParseResult result;
    CliOptions& o = result.options;
    auto fail = [&](std::string text) {
        // Only the first error is kept, so the order of the checks decides which message the user
        // sees.
        if (result.error.empty()) {
            result.error = std::move(text);
        }
    };
    // An option whose value names a file or folder, which may not be empty.
    auto takeName = [&](std::optional<std::string>& into, const std::string& value,
                        const char* option, const char* what) {
        if (value.empty()) {
            fail(std::string(option) + " needs " + what);
        }
        into = value;
    };

    opterr = 0; // our own messages
    optind = 0; // a full reset of GNU getopt, so it can parse more than once
    int opt;
    // The leading colon makes getopt return ':' for a missing argument instead of '?', which is
    // how the two cases get different messages. The index of the long option is not asked for,
    // since the returned code identifies it.
    while ((opt = getopt_long(argc, argv, ":p:n:", kLongOptions, nullptr)) != -1) {
        // optarg is null for options that take no argument, and a std::string must not be built
        // from null.
        const std::string value = optarg ? optarg : "";
        long number = 0;
        switch (opt) {
        case 'p': o.printer = value; break;
        case kOptPdf: takeName(o.pdf, value, "--pdf", "a file name"); break;
        case kOptRaster: takeName(o.raster, value, "--raster", "a folder"); break;
        case kOptDpi:
            // A value without "x" sets both directions, so --dpi 600 is the same as --dpi 600x600.
            // When the value is bad, dpiX and dpiY keep what they had.
            if (!parsePair(value, kMaxDpi, true, o.dpiX, o.dpiY)) {
                fail("invalid resolution '" + value + "' for --dpi: expected X or XxY, each 1 to " +
                     std::to_string(kMaxDpi));
            }
            break;
        case kOptPage:
            // A single number is refused here: a page needs both its width and its height.
            if (!parsePair(value, kMaxPageDots, false, o.pageWidth, o.pageHeight)) {
                fail("invalid page size '" + value +
                     "' for --page: expected WxH in dots, each 1 to " +
                     std::to_string(kMaxPageDots));
            }
            break;
        case kOptListPrinters: o.listPrinters = true; break;
        case kOptPaper:
            // A repeated option replaces the earlier one, and an unknown name leaves paper empty
            // beside the error.
            o.paper = paperByName(value);
            if (!o.paper) {
                fail("unknown paper '" + value + "' (known: " + paperNames() + ")");
            }
            break;
        case kOptLandscape: o.landscape = true; break;
        case 'n':
            if (!parseInt(value, 1, 10000, number)) {
                fail("invalid number of images per page '" + value + "': expected 1 to 10000");
            }
            // After a failed parse number is still 0, so perPage becomes 0 next to the recorded
            // error. The same pattern applies to the quality and the time limit.
            o.perPage = static_cast<int>(number);
            break;
        case kOptNoArrange: o.noArrange = true; break;
        case kOptFixedSize: o.fixedSize = true; break;
        case kOptNoRotation: o.noRotation = true; break;
        // The braces give inches its own scope; without them the later cases would jump past its
        // initialisation, which C++ does not allow.
        case kOptBorder: {
            double inches = 0;
            if (!parseReal(value, inches) || inches < 0 || inches > 100) {
                fail("invalid border '" + value + "': expected inches from 0 to 100");
            }
            o.border = inches;
            break;
        }
        case kOptQuality:
            if (!parseInt(value, 1, 100, number)) {
                fail("invalid quality '" + value + "': expected 1 to 100");
            }
            o.quality = static_cast<int>(number);
            break;
        case kOptMethod: {
            // Lowered first, so "Linear" is accepted. The names become the numbers 0, 1 and 2 in
            // the order the help lists them, and an unknown name leaves method unchanged.
            const std::string m = lower(value);
            if (m == "nearest") {
                o.method = 0;
            } else if (m == "linear") {
                o.method = 1;
            } else if (m == "prediction") {
                o.method = 2;
            } else {
                fail("invalid method '" + value + "': expected nearest, linear or prediction");
            }
            break;
        }
        case kOptSaveProject:
            takeName(o.saveProject, value, "--save-project", "a file name");
            break;
        case kOptProject: takeName(o.project, value, "--project", "a file name"); break;
        case kOptLayoutJson: o.layoutJson = true; break;
        case kOptForce: o.force = true; break;
        case kOptArrangeLimit:
            // 0 is inside the range because it means no limit; 86400 seconds is one day.
            if (!parseInt(value, 0, 86400, number)) {
                fail("invalid time limit '" + value +
                     "' for --arrange-limit: expected seconds from 0 (no limit) to 86400");
            }
            o.arrangeLimit = static_cast<int>(number);
            break;
        case kOptHelp: o.help = true; break;
        case kOptVersion: o.version = true; break;
        case ':':
            // optopt holds the code of the option whose argument is missing, so a final "-p" is
            // reported as "--printer". If it is 0, the word just read from argv is shown instead.
            fail("option '" + (optopt ? optionName(optopt) : std::string(argv[optind - 1])) +
                 "' requires an argument");
            break;
        default: // '?'
            if (optopt) {
                fail(std::string("invalid option -- '") + static_cast<char>(optopt) + "'");
            } else {
                // An unknown or ambiguous long option; show it without its value.
                std::string given = argv[optind - 1];
                // "--foo=3" is shown as "--foo". Without an equals sign find() returns npos, and
                // substr() keeps the whole word.
                given = given.substr(0, given.find('='));
                fail("unrecognized or ambiguous option '" + given + "'");
            }
            break;
        }
    }
    // GNU getopt moves the words that are no options to the end, so "a.jpg --landscape b.jpg"
    // leaves a.jpg and b.jpg here, in their order. Words after "--" arrive here as well, even when
    // they begin with a dash.
    for (int i = optind; i < argc; ++i) {
        o.inputs.emplace_back(argv[i]);
    }
    // Help and version leave before the checks below, so that "--help" alone is not answered with
    // a complaint about missing images.
    if (!result.error.empty() || o.help || o.version) {
        return result;
    }

    // At most one of the two file outputs may be chosen. --pdf together with --printer passes
    // these checks, while --raster with --printer does not.
    const int outputs = (o.pdf ? 1 : 0) + (o.raster ? 1 : 0);
    if (outputs > 1) {
        fail("--pdf and --raster cannot be combined");
    } else if (o.raster && o.printer) {
        fail("--raster and --printer cannot be combined");
    }
    // parsePair() accepts no side below 1, so a nonzero pageWidth shows that --page was given.
    // "--dpi 600x600" passes without --raster because its two parts are equal, while "600x300"
    // does not. When both conditions hold, the message is about --page.
    if ((o.pageWidth || o.dpiX != o.dpiY) && !o.raster) {
        fail(o.pageWidth ? "--page needs --raster"
                         : "different resolutions across and down need --raster");
    }
    // Both options would set the size of the page, one in dots and the other by name.
    if (o.pageWidth && o.paper) {
        fail("--page and --paper cannot be combined");
    }
    // Listing the printers needs no input, and a saved project brings its own images.
    if (!o.listPrinters && o.inputs.empty() && !o.project) {
        fail("no images, folders or --project given");
    }
    return result;
}

// Returns an empty text when the page can be drawn, otherwise the message to show. Each side is
// measured in inches with its own resolution: 6000 x 9000 dots at 600 x 300 dpi is 10 x 30 inches.
std::string pageSizeProblem(int width, int height, int dpiX, int dpiY) {
    // A resolution below 1 counts as 1, which keeps the division away from zero.
    const double across = static_cast<double>(width) / std::max(dpiX, 1);
    const double down = static_cast<double>(height) / std::max(dpiY, 1);
    // The area is limited as well as the sides, since a high resolution can make a page of modest
    // size very large in dots. It is multiplied as long long: 200000 x 200000 is 40 thousand
    // million, too much for a 32-bit int.
    if (across <= kMaxPageInches && down <= kMaxPageInches &&
        static_cast<long long>(width) * height <= kMaxPageArea) {
        return {};
    }
    char text[320];
    // snprintf() writes no more than the buffer holds, so an overlong message would be cut short.
    // The area limit is shown in whole millions.
    std::snprintf(text, sizeof text,
                  "a page of %d x %d dots (%.1f x %.1f inches at %d x %d dpi) is larger than "
                  "the raster printer draws: at most %d inches a side and %lld million dots in "
                  "all",
                  width, height, across, down, dpiX, dpiY, kMaxPageInches, kMaxPageArea / 1000000);
    return text;
}

// The paper names, the arranger's default limit and the page limits are put in from the values the
// program uses, so the help follows when they change. The other ranges and defaults are plain text
// and must be kept in step with parseCommandLine() by hand. readBound goes in unchanged after the
// raster limits with one newline behind it, so the caller supplies its full stop and any blank
// line.
std::string helpText(const char* program, const std::string& readBound) {
    std::string p = program;
    return "Usage: " + p + " [OPTION]... IMAGE|FOLDER...\n" +
           "Lay images out on printer pages and print them. A folder stands for the\n"
           "supported images directly inside it, by name.\n"
           "\n"
           "Printer:\n"
           "  -p, --printer NAME     print on the printer NAME (see --list-printers);\n"
           "                         default: the system's default printer\n"
           "      --pdf FILE         print to the PDF file FILE\n"
           "      --raster DIR       print page by page into PNG files in DIR\n"
           "      --dpi X[xY]        resolution in dots per inch (XxY: raster only);\n"
           "                         default: the printer's own (600 for PDF and raster)\n"
           "      --page WxH         raster only: printable size in dots as printed\n"
           "                         (default: the paper at that resolution)\n"
           "      --list-printers    list the printers and exit\n"
           "      --paper NAME       paper size: " +
           paperNames() +
           "\n"
           "                         (default A4)\n"
           "      --landscape        landscape orientation\n"
           "\n"
           "Layout (defaults from the saved preferences):\n"
           "  -n, --per-page N       N images to a page\n"
           "      --no-arrange       do not run the auto-arranger\n"
           "      --fixed-size       keep the images' sizes when arranging\n"
           "      --no-rotation      never turn images when arranging\n"
           "      --border INCHES    space between images\n"
           "      --arrange-limit S  let the arranger think at most S seconds (default " +
           std::to_string(kDefaultArrangeLimit) +
           ";\n"
           "                         0: no limit); past it the images print as placed\n"
           "                         and the exit status is 1\n"
           "\n"
           "Printing (defaults from the saved preferences):\n"
           "      --quality Q        resize buffer: Q percent (1 to 100) of the budget\n"
           "      --method M         resampling: nearest, linear or prediction\n"
           "\n"
           "Projects and output:\n"
           "      --save-project FILE  save the laid-out job as a print project\n"
           "      --project FILE     print a saved project (as laid out there; with -n it\n"
           "                         is paginated and arranged again); images named\n"
           "                         besides it are laid out on pages of their own\n"
           "      --layout-json      write the laid-out job as JSON (in dots) on standard\n"
           "                         output instead of printing\n"
           "      --force            replace an output file even when it is one of the\n"
           "                         images to print or is not a file of the output's\n"
           "                         kind (a PDF, a PNG page, a print project)\n"
           "      --help             show this help and exit\n"
           "      --version          show the version and exit\n"
           "\n"
           "Progress and messages go to standard error. An output file takes its name\n"
           "only when it is complete; a link is followed to the file it names, and a\n"
           "device or pipe is written to in place. Inputs must be regular files.\n"
           "\n"
           "Limits: a raster page is at most " +
           std::to_string(kMaxPageInches) + " inches a side and " +
           std::to_string(kMaxPageArea / 1000000) + " million dots\nin all. " + readBound +
           "\n"
           "Exit status:\n"
           "  0    everything was printed\n"
           "  1    something failed (an image that cannot be read, a page that failed,\n"
           "       a failed print); what could be read was printed\n"
           "  2    bad command line, unknown printer, nothing printable, damaged project\n"
           "  130  interrupted; the document was abandoned\n";
}

// The text brings its own newline, so it can be written out as it is.
std::string versionText() { return "plakora-print (Quorvelle Plakora) 2.0\n"; }

} // namespace plakora::cli
