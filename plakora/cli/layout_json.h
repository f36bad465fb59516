// The laid-out job as JSON, for scripts that want to see or check a layout
// before printing it. All lengths are printer dots.
#pragma once

#include <string>

#include "plakora/print/print_job.h"
#include "plakora/print/printer_metrics.h"

namespace plakora::cli {

// {"dpi":…, "page_width":…, "page_height":…, "pages":[{"images":[{"path":…,
// "rotation":…, "left":…, "top":…, "width":…, "height":…, "scale":…}]}]}
// with a newline at the end.
std::string layoutJson(const PrintJob& job, const PrinterMetrics& metrics);

// A JSON string literal of the text. Bytes that are not UTF-8 become
// U+FFFD, so the document stays valid whatever a file name holds.
std::string jsonString(const std::string& text);

} // namespace plakora::cli
