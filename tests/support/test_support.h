// Helpers shared by the tests: temporary folders, running other programs (the
// independent encoders and decoders the results are checked against), and
// images in the suite's bitmap form.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/dib.h"

namespace testing_support {

// A fresh folder under the system's temporary folder, removed with its contents.
// In memory: under /dev/shm where it can be made there (for benchmarks, whose
// file traffic should cost no disk), else under the temporary folder.
class TempDir {
public:
    enum Place { OnDisk, InMemory };
    explicit TempDir(Place place = OnDisk);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

struct ProcessResult {
    int exitCode = -1; // -1 when the program could not be started or was killed
    std::string out;   // what it wrote to standard output
    std::string err;   // what it wrote to standard error
    long peakKilobytes = 0; // its largest resident memory
};

// Runs body in a child process whose files may not grow past limit bytes (and
// that ignores the signal for going past it), so that what body writes meets
// a real write error. Answers the exit status body's result gives the child,
// or -1 when the child could not run or did not end normally.
int exitStatusWithFileSizeLimit(unsigned long long limit, const std::function<int()>& body);

// Runs a program with an argument list (no shell) and waits for it.
ProcessResult runProcess(const std::vector<std::string>& argv);

// The Python interpreter of the system packages (where Pillow is installed).
std::string systemPython();

// Runs a Python snippet with the system interpreter; the arguments follow it
// as sys.argv[1:].
ProcessResult runPython(const std::string& code, const std::vector<std::string>& args = {});

std::vector<uint8_t> readFile(const std::string& path);
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Reads one whitespace-separated number of a PPM header, skipping comments
// (ImageMagick copies a JPEG's comment into it).
bool ppmNumber(std::istream& in, int& value);

// An image in the suite's form, owning its header, palette and padded rows.
struct Dib {
    DibInfo info{};
    std::vector<uint8_t> bits;

    int width() const { return info.header.biWidth; }
    int height() const { return info.header.biHeight; }
    size_t stride() const { return dibStride(width(), info.header.biBitCount); }
    // Byte of row y counted from the top of the picture (rows are stored bottom-up).
    uint8_t* rowFromTop(int y) {
        return bits.data() + static_cast<size_t>(height() - 1 - y) * stride();
    }
    const uint8_t* rowFromTop(int y) const {
        return bits.data() + static_cast<size_t>(height() - 1 - y) * stride();
    }
};

// A blank image of the given depth (8, 24 or 32) with zeroed padding.
Dib makeDib(int width, int height, int bitCount);

// A 24-bit picture with a distinct, seeded colour pattern: gradients plus noise,
// so flips, channel swaps and row shifts all show.
Dib makePattern(int width, int height, uint32_t seed = 1);

// A 24-bit picture that changes slowly, as a photograph does: gradients and
// broad waves, for the lossy formats.
Dib makeSmoothPicture(int width, int height);

// Top-down, unpadded R, G, B bytes of a 24-bit Dib.
std::vector<uint8_t> toRgb(const Dib& dib);

// Top-down R, G, B bytes of any file as decoded by ImageMagick (first frame),
// with its width and height; empty on failure.
struct Decoded {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};
Decoded decodeWithImageMagick(const std::string& path);
Decoded decodeWithPillow(const std::string& path);

// One pixel's colour, as tests compare and print them.
struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c);

// The pixel at (x, y), counted from the top-left corner.
Rgb pixelAt(const Decoded& picture, int x, int y);

// Peak signal-to-noise ratio in dB of two equal-sized RGB buffers (infinite
// when they are equal).
double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

} // namespace testing_support
