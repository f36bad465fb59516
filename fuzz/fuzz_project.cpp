// The print project reader: any bytes are either refused or read into pages
// whose entries are sound. What is read, turned to its rotation as loading
// does, written again and read once more, must give the same bytes as its
// first writing: nothing read may be lost or changed by a round trip.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "plakora/print/print_job.h"
#include "plakora/print/print_project.h"

namespace {

std::vector<uint8_t> reencode(const plakora::DecodedProject& project) {
    plakora::PrintJob job;
    job.pages().clear();
    for (const std::vector<plakora::ImageEntry>& entries : project.pages) {
        job.pages().emplace_back();
        for (plakora::ImageEntry e : entries) {
            // Read entries are in the file's orientation, as their pixels
            // will be; loading turns them to their rotation, sizes and all.
            if (e.rotation & 1) {
                e.swapSizes();
            }
            job.pages().back().entries().push_back(e);
        }
    }
    if (job.pages().empty()) {
        job.addPage();
    }
    return plakora::EncodeProject(job, project.layout);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    const auto first = plakora::DecodeProject(bytes);
    if (!first) {
        return 0;
    }
    const std::vector<uint8_t> written = reencode(*first);
    const auto second = plakora::DecodeProject(written);
    if (!second || reencode(*second) != written) {
        std::abort();
    }
    return 0;
}
