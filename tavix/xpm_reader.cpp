/*
 * Decodes an X pixmap by collecting the quoted strings of its C source, without parsing the C
 * around them. loadXpm reads the first string alone, checks the four numbers in it against the
 * size of the data and the limits, and only then collects the colour lines and pixel rows.
 * colourOfEntry and parseColour turn each colour line into a table entry keyed by its pixel
 * characters, and the rows are looked up there, straight into the library image the caller has
 * bound. The named colours are one table shared by all calls.
 */
#include "tavix/xpm_reader.h"

#include <IL/il.h>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string.h>
#include <string>
#include <unordered_map>

#include "tavix/limits.h"
#include <vector>

namespace tavix {

namespace {

using Rgba = std::array<uint8_t, 4>;

// The quoted strings of the file, in order; a pixmap is nothing else.
std::vector<std::string> quotedStrings(const uint8_t* data, size_t size, size_t wanted) {
    std::vector<std::string> strings;
    size_t i = 0;
    while (i < size && strings.size() < wanted) {
        // Comments are skipped whole, so that a quoted word inside one is not taken for a string.
        // One that never closes ends the scan with the strings found so far.
        if (data[i] == '/' && i + 1 < size && data[i + 1] == '*') {
            const void* end = i + 2 < size ? memmem(data + i + 2, size - i - 2, "*/", 2) : nullptr;
            if (!end) {
                break;
            }
            i = static_cast<size_t>(static_cast<const uint8_t*>(end) - data) + 2;
        } else if (data[i] == '"') {
            std::string s;
            ++i;
            while (i < size && data[i] != '"') {
                // The backslash is dropped and the next character kept as it is, so \" does not
                // end the string, and \n gives an n.
                if (data[i] == '\\' && i + 1 < size) {
                    ++i;
                }
                s.push_back(static_cast<char>(data[i++]));
            }
            if (i >= size) {
                break; // an unterminated string: the file is cut short
            }
            ++i;
            strings.push_back(std::move(s));
        } else {
            ++i;
        }
    }
    return strings;
}

// Lower case without white space, for the table's keys and for the names looked up: "Light Blue"
// and "lightblue" meet.
std::string normalisedName(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        }
    }
    return out;
}

// The X11 colour names, from the system's table; a few basic ones without it.
const std::unordered_map<std::string, Rgba>& namedColours() {
    // Built on the first call only; a function's static is initialised once even when several
    // threads arrive together.
    static const std::unordered_map<std::string, Rgba> table = [] {
        std::unordered_map<std::string, Rgba> names = {
            {"black", {0, 0, 0, 255}},      {"white", {255, 255, 255, 255}},
            {"red", {255, 0, 0, 255}},      {"green", {0, 255, 0, 255}},
            {"blue", {0, 0, 255, 255}},     {"yellow", {255, 255, 0, 255}},
            {"cyan", {0, 255, 255, 255}},   {"magenta", {255, 0, 255, 255}},
            {"gray", {190, 190, 190, 255}}, {"grey", {190, 190, 190, 255}},
        };
        for (const char* path : {"/usr/share/X11/rgb.txt", "/etc/X11/rgb.txt"}) {
            std::ifstream in(path);
            std::string line;
            bool any = false;
            while (std::getline(in, line)) {
                // %n is not counted in sscanf's result, so 3 means three numbers. For "255 250
                // 250", two tabs and "snow", used becomes 13, where the name begins.
                int r = 0, g = 0, b = 0, used = 0;
                if (line.empty() || line[0] == '!' ||
                    std::sscanf(line.c_str(), "%d %d %d %n", &r, &g, &b, &used) < 3) {
                    continue;
                }
                names[normalisedName(line.substr(static_cast<size_t>(used)))] = {
                    static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 255};
                any = true;
            }
            // The first table that yields a colour is enough; its entries have replaced built-in
            // ones of the same name.
            if (any) {
                break;
            }
        }
        return names;
    }();
    return table;
}

bool parseColour(const std::string& text, Rgba& colour) {
    const std::string name = normalisedName(text);
    if (name == "none") {
        colour = {0, 0, 0, 0};
        return true;
    }
    if (!name.empty() && name[0] == '#') {
        const std::string hex = name.substr(1);
        if (hex.empty() || hex.size() % 3 != 0 || hex.size() > 12 ||
            hex.find_first_not_of("0123456789abcdef") != std::string::npos) {
            return false;
        }
        // "#f80" has one digit a channel: 15, 8 and 0 times 17 give 255, 136 and 0.
        // "#ffff80000000" has four, shifted right by 8: 255, 128 and 0.
        const size_t digits = hex.size() / 3;
        for (size_t c = 0; c < 3; ++c) {
            const unsigned long v = std::stoul(hex.substr(c * digits, digits), nullptr, 16);
            // Keep the top eight bits; a single digit stands for itself repeated.
            colour[c] = static_cast<uint8_t>(digits == 1 ? v * 17 : v >> (4 * digits - 8));
        }
        colour[3] = 255;
        return true;
    }
    const auto& names = namedColours();
    const auto it = names.find(name);
    if (it == names.end()) {
        return false;
    }
    colour = it->second;
    return true;
}

// The colour of one table line: the "c" (colour) value, else the grey-scale or
// mono one. Values may hold spaces ("light blue"), so a value runs to the next key.
bool colourOfEntry(const std::string& spec, Rgba& colour) {
    std::istringstream words(spec);
    std::unordered_map<std::string, std::string> values;
    std::string word, key;
    while (words >> word) {
        // "s" is recognised only to end the value before it; its own value is not looked at below.
        if (word == "c" || word == "m" || word == "g" || word == "g4" || word == "s") {
            key = word;
            values[key];
        } else if (!key.empty()) {
            std::string& v = values[key];
            v += (v.empty() ? "" : " ") + word;
        }
    }
    // The first key with a value decides: if that colour is unknown, the entry fails and no later
    // key is tried.
    for (const char* k : {"c", "g", "g4", "m"}) {
        const auto it = values.find(k);
        if (it != values.end() && !it->second.empty()) {
            return parseColour(it->second, colour);
        }
    }
    return false;
}

} // namespace

bool loadXpm(const uint8_t* data, size_t size) {
    std::vector<std::string> head = quotedStrings(data, size, 1);
    unsigned width = 0, height = 0, colours = 0, chars = 0;
    if (head.empty() ||
        std::sscanf(head[0].c_str(), "%u %u %u %u", &width, &height, &colours, &chars) != 4) {
        return false;
    }
    // Every pixel and every table entry takes its characters from the file.
    if (width == 0 || height == 0 || colours == 0 || chars == 0 || chars > 8 ||
        uint64_t{width} * height * chars > size || uint64_t{colours} * chars > size ||
        !withinLimits(uint64_t{width} * height, uint64_t{width} * height * 4)) {
        return false;
    }
    // String 0 is the header, then come the colours, then the rows: 2 colours and 16 rows need 19
    // strings. Strings after these are not read.
    const std::vector<std::string> strings =
        quotedStrings(data, size, 1 + size_t{colours} + height);
    if (strings.size() != 1 + size_t{colours} + height) {
        return false;
    }
    std::unordered_map<std::string, Rgba> table;
    for (unsigned i = 0; i < colours; ++i) {
        const std::string& entry = strings[1 + i];
        Rgba colour{};
        // The key is cut off by length, not at a space, since a space may itself be a pixel
        // character.
        if (entry.size() < chars || !colourOfEntry(entry.substr(chars), colour)) {
            return false;
        }
        table[entry.substr(0, chars)] = colour;
    }
    // Decoded straight into the library's picture, so that only one copy of
    // it is held; a failure part of the way leaves the picture to be dropped.
    if (!ilTexImage(width, height, 1, 4, IL_RGBA, IL_UNSIGNED_BYTE, nullptr) || !ilGetData()) {
        return false;
    }
    uint8_t* pixels = ilGetData();
    for (unsigned y = 0; y < height; ++y) {
        const std::string& row = strings[1 + colours + y];
        // Checked before the loop, as substr throws when it starts past the end. Characters beyond
        // the width are ignored.
        if (row.size() < uint64_t{width} * chars) {
            return false;
        }
        for (unsigned x = 0; x < width; ++x) {
            const auto it = table.find(row.substr(uint64_t{x} * chars, chars));
            if (it == table.end()) {
                return false;
            }
            std::memcpy(pixels + (uint64_t{y} * width + x) * 4, it->second.data(), 4);
        }
    }
    // The file's top row was written first, so the library has to be told that row 0 is the top
    // one.
    ilRegisterOrigin(IL_ORIGIN_UPPER_LEFT);
    return true;
}

} // namespace tavix
