// What every libjpeg decoder in the library shares: errors come back through
// longjmp instead of ending the process, warnings stay quiet but the end of
// the data before the end of the picture is noted, and the limits on size,
// decoder memory and scans that keep a damaged file from costing minutes or
// gigabytes.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jerror.h>
#include <jpeglib.h>

#include "tavix/limits.h"

namespace tavix::jpeg {

using tavix::kMaxPixels;
// A progressive file keeps the coefficients of the whole picture while its
// scans arrive; more than this and the decoder fails rather than swap.
constexpr long kMaxDecoderMemory = kMaxJpegDecoderMemory;
// Real files have a dozen scans or so; each scan may cost a pass over the whole
// picture, so a damaged file with thousands of them would take minutes.
constexpr int kMaxScans = 500;

struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    bool dataEnded;
};

[[noreturn]] inline void errorExit(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings are kept quiet and counted. The one that matters most is the end
// of the data before the end of the picture: the decoder would fill the rest
// with grey and call it a picture, where the image library's own loader fails.
inline void emitMessage(j_common_ptr cinfo, int level) {
    auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (level < 0) {
        ++errors->pub.num_warnings;
        if (errors->pub.msg_code == JWRN_JPEG_EOF) {
            errors->dataEnded = true;
        }
    }
}

inline void outputMessage(j_common_ptr) {}

inline void limitScans(j_common_ptr cinfo) {
    if (cinfo->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
        errorExit(cinfo);
    }
}

// Points the decoder's error handling and progress monitor at these. The
// caller still has to setjmp(errors.jump) before jpeg_create_decompress.
inline void installHandlers(jpeg_decompress_struct& cinfo, ErrorManager& errors,
                            jpeg_progress_mgr& progress) {
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = errorExit;
    errors.pub.emit_message = emitMessage;
    errors.pub.output_message = outputMessage;
    errors.dataEnded = false;
    progress.progress_monitor = limitScans;
}

// Applies the memory limit and the scan monitor to a created decoder.
inline void applyLimits(jpeg_decompress_struct& cinfo, jpeg_progress_mgr& progress) {
    cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
    cinfo.progress = &progress;
}

} // namespace tavix::jpeg
