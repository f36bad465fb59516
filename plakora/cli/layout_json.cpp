/*
 * Writes a laid-out job as one line of JSON, built in memory by appending text. layoutJson walks
 * the pages and their entries in order, passing paths through jsonString and lengths through
 * number, so that neither an odd file name nor a non-finite value can break the syntax. jsonString
 * relies on utf8Length to tell which bytes may be copied as they are.
 */
#include "plakora/cli/layout_json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace plakora::cli {

namespace {

// The shortest text that reads back as the same double.
std::string number(double value) {
    // JSON has no way to write infinity or NaN.
    if (!std::isfinite(value)) {
        return "null";
    }
    char text[32];
    // to_chars ignores the locale, so the decimal point is never a comma. It writes no terminating
    // zero, hence the end taken from r.ptr; the longest such text has 24 characters and fits.
    const auto r = std::to_chars(text, text + sizeof text, value);
    return std::string(text, r.ptr);
}

// Length of the UTF-8 sequence at s[i] (overlong forms, surrogates and code
// points past U+10FFFF refused), 0 when there is none.
size_t utf8Length(const std::string& s, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    size_t n;
    unsigned int cp;
    if (c < 0x80) {
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + n > s.size()) {
        return 0;
    }
    for (size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // The least code point that needs n bytes, indexed by n. The bytes C0 AF decode to 0x2F, below
    // the 0x80 for two bytes, and are refused as overlong; ED A0 80 gives 0xD800, a surrogate.
    static const unsigned int kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return n;
}

} // namespace

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t n = utf8Length(text, i);
        // Just one byte is replaced before decoding resumes, so valid text after a broken sequence
        // survives: E2 82 41 becomes two U+FFFD and then "A".
        if (n == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        if (n > 1) {
            out.append(text, i, n);
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
        i += n;
    }
    return out + "\"";
}

std::string layoutJson(const PrintJob& job, const PrinterMetrics& metrics) {
    std::string out = "{\"dpi\":" + std::to_string(metrics.dpi) +
                      ",\"page_width\":" + std::to_string(metrics.pageWidth) +
                      ",\"page_height\":" + std::to_string(metrics.pageHeight) + ",\"pages\":[";
    bool firstPage = true;
    // A page without images still appears, with an empty list, so an element's position in "pages"
    // matches the page's position in the job.
    for (const PrintPage& page : job.pages()) {
        out += firstPage ? "{\"images\":[" : ",{\"images\":[";
        firstPage = false;
        bool firstImage = true;
        for (const ImageEntry& e : page.entries()) {
            out += firstImage ? "{" : ",{";
            firstImage = false;
            out += "\"path\":" + jsonString(e.path);
            out += ",\"rotation\":" + std::to_string(e.rotation);
            out += ",\"left\":" + number(e.left);
            out += ",\"top\":" + number(e.top);
            out += ",\"width\":" + number(e.width);
            out += ",\"height\":" + number(e.height);
            out += ",\"scale\":" + number(e.scale);
            out += "}";
        }
        out += "]}";
    }
    return out + "]}\n";
}

} // namespace plakora::cli
