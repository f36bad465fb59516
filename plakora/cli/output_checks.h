// The checks made on the files plakora-print is about to write, before any
// of them is written: an output never replaces one of the images it prints,
// nor a file of another kind, unless the user says so with --force.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plakora::cli {

// What an output file of each kind starts with.
constexpr std::string_view kPdfSignature = "%PDF-";
constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";
// A print project: its header string, stored with its length before it.
std::string projectSignature();

struct OutputRule {
    const char* option;   // "--pdf", shown in messages
    const char* kindName; // "a PDF file"
    std::string_view signature;
};

// Why the output at path may not be written; empty when it may. A missing
// file, an empty one, a device and a pipe may always be written; a folder or
// a path whose folder is missing never; a file that is one of the inputs or
// does not start with the rule's signature only with force.
std::string outputProblem(const std::string& path, const OutputRule& rule,
                          const std::vector<std::string>& inputs, bool force);

// Whether the path names a regular file; the reason otherwise. Nothing is
// opened, so a pipe cannot stall the caller.
bool isRegularInput(const std::string& path, std::string& reason);

} // namespace plakora::cli
