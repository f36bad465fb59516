/*
 * Gives tests scratch folders, child processes with captured output, synthetic bitmaps and outside
 * decoders to compare with. The decoders and the Python runner go through runProcess, so a program
 * that fails shows up in exitCode. The 24-bit bitmaps hold blue, green, red in bottom-up rows,
 * while decoded pictures are top-down red, green, blue; toRgb bridges the two so that psnr can
 * compare them byte by byte.
 */
#include "test_support.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <istream>
#include <limits>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testing_support {

TempDir::TempDir(Place place) {
    if (place == InMemory) {
        // mkdtemp writes the chosen name over the X's, so pattern holds the real path afterwards.
        // If it fails here, control falls through to the temporary folder.
        std::string pattern = "/dev/shm/quorvelle-XXXXXX";
        if (mkdtemp(pattern.data())) {
            path_ = pattern;
            return;
        }
    }
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quorvelle-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // With an error_code, a failed removal is ignored instead of throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

ProcessResult runProcess(const std::vector<std::string>& argv) {
    ProcessResult result;
    int outPipe[2], errPipe[2];
    // Close-on-exec keeps the pipe ends themselves out of spawned programs, while the dup2 copies
    // at 1 and 2 lose the flag and survive. A write end left open in another process would delay
    // end of file here.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    // A program that reads its input meets end of file at once instead of waiting on the terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write ends must be closed before reading starts, or the pipes would never
    // report their end and the loop would hang.
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawned == 0) {
        pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
        std::string* sinks[2] = {&result.out, &result.err};
        int open = 2;
        char buffer[65536];
        // Both pipes are drained together: a child blocked on a full error pipe would never finish
        // its output.
        while (open > 0 && poll(fds, 2, -1) > 0) {
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP))) {
                    const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                    if (n > 0) {
                        sinks[i]->append(buffer, static_cast<size_t>(n));
                    } else {
                        // End of file or a read error retires this entry, since poll skips
                        // negative descriptors. The pipe array keeps the real number for the close
                        // below.
                        fds[i].fd = -1;
                        --open;
                    }
                }
            }
        }
        int status = 0;
        rusage usage{};
        // A child ended by a signal still records its peak memory, but exitCode stays at -1.
        if (wait4(pid, &status, 0, &usage) == pid) {
            result.peakKilobytes = usage.ru_maxrss;
            if (WIFEXITED(status)) {
                result.exitCode = WEXITSTATUS(status);
            }
        }
    }
    close(outPipe[0]);
    close(errPipe[0]);
    return result;
}

std::string systemPython() {
    return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

ProcessResult runPython(const std::string& code, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {systemPython(), "-c", code};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProcess(argv);
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, just as an empty file does.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

Dib makeDib(int width, int height, int bitCount) {
    Dib dib;
    DibHeader& h = dib.info.header;
    h.biSize = sizeof(DibHeader);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<uint16_t>(bitCount);
    h.biSizeImage = static_cast<uint32_t>(dibRowBytes(width, bitCount) * height);
    dib.bits.assign(dibImageBytes(width, height, bitCount), 0);
    return dib;
}

Dib makePattern(int width, int height, uint32_t seed) {
    Dib dib = makeDib(width, height, 24);
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = dib.rowFromTop(y);
        for (int x = 0; x < width; ++x) {
            const uint32_t noise = rng();
            // The gradient spans 0 to 255 and the noise flips only its low three bits, so the
            // value stays in a byte. With width 5, x = 2 and noise bits 5: 510 / 4 = 127, and 127
            // ^ 5 = 122. The max avoids dividing by zero for a single column.
            row[3 * x + 0] = static_cast<uint8_t>((x * 255) / std::max(1, width - 1) ^ (noise & 7));
            row[3 * x + 1] =
                static_cast<uint8_t>((y * 255) / std::max(1, height - 1) ^ ((noise >> 3) & 7));
            // Bits 8 to 15 of the noise shift this byte over its whole range, wrapping at 256.
            row[3 * x + 2] = static_cast<uint8_t>(((x + y) * 97 + (noise >> 8)) & 0xFF);
        }
    }
    return dib;
}

Dib makeSmoothPicture(int width, int height) {
    Dib dib = makeDib(width, height, 24);
    const double w = std::max(1, width - 1);
    const double h = std::max(1, height - 1);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = dib.rowFromTop(y);
        for (int x = 0; x < width; ++x) {
            const double u = x / w;
            const double v = y / h;
            // The three formulas stay within 40 to 210, 28 to 228 and 30 to 230, so none needs
            // clamping.
            row[3 * x + 0] = static_cast<uint8_t>(40 + 170 * v);
            row[3 * x + 1] = static_cast<uint8_t>(128 + 100 * std::sin(3.0 * u + 2.0 * v));
            row[3 * x + 2] = static_cast<uint8_t>(30 + 200 * u);
        }
    }
    return dib;
}

std::vector<uint8_t> toRgb(const Dib& dib) {
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(dib.width()) * dib.height() * 3);
    for (int y = 0; y < dib.height(); ++y) {
        const uint8_t* row = dib.rowFromTop(y);
        for (int x = 0; x < dib.width(); ++x) {
            rgb.push_back(row[3 * x + 2]);
            rgb.push_back(row[3 * x + 1]);
            rgb.push_back(row[3 * x + 0]);
        }
    }
    return rgb;
}

Decoded decodeWithImageMagick(const std::string& path) {
    Decoded d;
    const ProcessResult size = runProcess({"identify", "-format", "%w %h\\n", path + "[0]"});
    if (size.exitCode != 0 || std::sscanf(size.out.c_str(), "%d %d", &d.width, &d.height) != 2) {
        return {};
    }
    // The rgb: output has no header, so its length must be exactly three bytes a pixel: 12 for a 2
    // x 2 picture.
    const ProcessResult pixels = runProcess(
        {"convert", path + "[0]", "-auto-orient", "-alpha", "off", "-depth", "8", "rgb:-"});
    if (pixels.exitCode != 0 || pixels.out.size() != static_cast<size_t>(d.width) * d.height * 3) {
        return {};
    }
    d.rgb.assign(pixels.out.begin(), pixels.out.end());
    return d;
}

Decoded decodeWithPillow(const std::string& path) {
    Decoded d;
    // The size line is flushed before the pixels because sys.stdout and its buffer are separate
    // layers; otherwise the pixels could come out first.
    const ProcessResult r = runPython("import sys\n"
                                      "from PIL import Image\n"
                                      "im = Image.open(sys.argv[1]).convert('RGB')\n"
                                      "sys.stdout.write('%d %d\\n' % im.size)\n"
                                      "sys.stdout.flush()\n"
                                      "sys.stdout.buffer.write(im.tobytes())\n",
                                      {path});
    // Only the first newline ends the size line; pixel bytes may also have the value of a newline.
    const auto newline = r.out.find('\n');
    if (r.exitCode != 0 || newline == std::string::npos ||
        std::sscanf(r.out.c_str(), "%d %d", &d.width, &d.height) != 2) {
        return {};
    }
    d.rgb.assign(r.out.begin() + static_cast<std::ptrdiff_t>(newline) + 1, r.out.end());
    if (d.rgb.size() != static_cast<size_t>(d.width) * d.height * 3) {
        return {};
    }
    return d;
}

double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // Buffers that cannot be compared score 0, which fails a test asking for a minimum quality.
    if (a.size() != b.size() || a.empty()) {
        return 0.0;
    }
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    if (sum == 0) {
        return std::numeric_limits<double>::infinity();
    }
    const double mse = sum / double(a.size());
    // An error of 1 in each byte gives mse 1 and about 48.1 dB; an error of 10 gives mse 100 and
    // about 28.1 dB.
    return 10.0 * std::log10(255.0 * 255.0 / mse);
}

int exitStatusWithFileSizeLimit(unsigned long long limit, const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        // With the signal ignored, a write past the limit fails with EFBIG instead of ending the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit rl{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        if (setrlimit(RLIMIT_FSIZE, &rl) != 0) {
            _exit(99);
        }
        // _exit skips exit handlers and stdio flushing inherited from the parent, so body must
        // flush its own output. Only the low eight bits of its result survive, and 99 is taken for
        // a failed setrlimit.
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) == 99) {
        return -1;
    }
    return WEXITSTATUS(status);
}

bool ppmNumber(std::istream& in, int& value) {
    in >> std::ws;
    // Looping handles several comment lines in a row. For "# note", then "640 400", the first call
    // gives 640 and the next 400; the character after a number is left unread.
    while (in.peek() == '#') {
        std::string comment;
        std::getline(in, comment);
        in >> std::ws;
    }
    return static_cast<bool>(in >> value);
}

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

Rgb pixelAt(const Decoded& picture, int x, int y) {
    // The coordinates are not checked and must lie inside the picture. At width 10, pixel (3, 2)
    // starts at byte (2 * 10 + 3) * 3 = 69.
    const uint8_t* p = picture.rgb.data() + (static_cast<size_t>(y) * picture.width + x) * 3;
    return {p[0], p[1], p[2]};
}

} // namespace testing_support
