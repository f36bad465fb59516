// Reading one 12-megapixel JPEG photograph with Tavix, in the forms a camera
// or phone writes it: plain sRGB (the common case, which must cost nothing
// for the colour and orientation handling), with an sRGB profile embedded,
// with a wide-gamut profile (converted to sRGB while decoding), and stored
// sideways with an orientation tag (turned while decoding); each read whole
// (ReadImage) and as a 400-pixel preview (GetThumbnailEx). The files are made
// beside the photograph by ImageMagick and exiftool.
//
//   read_bench --photo=PATH.ppm [--wide-profile=ICC] [--srgb-profile=ICC]
//              [benchmark options]
//
// Run it against two builds of the library (LD_LIBRARY_PATH) to compare them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "tavix/tavix.h"
#include "test_support.h"

namespace {

using testing_support::runProcess;

struct Form {
    const char* name;
    std::string path;
};
std::vector<Form> gForms;

void BM_ReadImage(benchmark::State& state, const std::string* path) {
    for (auto _ : state) {
        DibInfo info{};
        DibBits* bits = nullptr;
        if (!ReadImage(path->c_str(), &info.header, &bits)) {
            state.SkipWithError("ReadImage failed");
            return;
        }
        FreeImageBits(bits);
    }
}

void BM_Preview(benchmark::State& state, const std::string* path) {
    std::vector<uint8_t> buffer(dibImageBytes(400, 400, 24));
    for (auto _ : state) {
        DibInfo info{};
        int32_t full[2];
        if (!GetThumbnailEx(path->c_str(), 400, 400, &info.header, buffer.data(), full, nullptr,
                            false)) {
            state.SkipWithError("GetThumbnailEx failed");
            return;
        }
    }
}

std::string option(int argc, char** argv, const char* name) {
    const size_t n = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, n) == 0 && argv[i][n] == '=') {
            return argv[i] + n + 1;
        }
    }
    return {};
}

bool make(const std::vector<std::string>& argv) {
    const auto r = runProcess(argv);
    if (r.exitCode != 0) {
        std::fprintf(stderr, "read_bench: %s failed: %s\n", argv[0].c_str(), r.err.c_str());
    }
    return r.exitCode == 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string photo = option(argc, argv, "--photo");
    if (photo.empty()) {
        std::fprintf(stderr, "usage: read_bench --photo=PATH.ppm [benchmark options]\n");
        return 2;
    }
    const std::string wide = option(argc, argv, "--wide-profile");
    const std::string srgb = option(argc, argv, "--srgb-profile");
    const std::string convert =
        access("/usr/bin/convert", X_OK) == 0 ? "/usr/bin/convert" : "convert";
    const std::string base = photo.substr(0, photo.rfind('.'));
    const std::string plain = base + "-srgb.jpg";
    if (!make({convert, photo, "-quality", "90", "-sampling-factor", "2x2", plain})) {
        return 1;
    }
    gForms.push_back({"sRGB", plain});
    if (!srgb.empty() && make({convert, plain, "-profile", srgb, base + "-srgb-profile.jpg"})) {
        gForms.push_back({"sRGB profile", base + "-srgb-profile.jpg"});
    }
    if (!wide.empty() && make({convert, plain, "-profile", wide, base + "-wide.jpg"})) {
        gForms.push_back({"wide-gamut profile", base + "-wide.jpg"});
    }
    const std::string turned = base + "-orientation-6.jpg";
    if (make({"cp", plain, turned}) &&
        make({"exiftool", "-q", "-overwrite_original", "-n", "-Orientation=6", turned})) {
        gForms.push_back({"orientation 6", turned});
    }

    InitDllData();
    for (const Form& f : gForms) {
        benchmark::RegisterBenchmark((std::string("ReadImage/") + f.name).c_str(), BM_ReadImage,
                                     &f.path)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    for (const Form& f : gForms) {
        benchmark::RegisterBenchmark((std::string("Preview400/") + f.name).c_str(), BM_Preview,
                                     &f.path)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
