// The library's lifetime, the compatibility entry points and caller-owned images.
#include "tavix/library.h"

#include <IL/ilu.h>
#include <new>

#include "tavix/tavix.h"

namespace tavix {

namespace {
bool g_initialised = false;
ILenum g_lastError = IL_NO_ERROR;
} // namespace

void ensureLibrary() {
    if (!g_initialised) {
        InitDllData();
    }
}

ILenum lastError() { return g_lastError; }
void recordError(ILenum error) { g_lastError = error; }

namespace {
bool answerTrue() { return true; }
bool answerFalse() { return false; }
int answerZero() { return 0; }
} // namespace

} // namespace tavix

struct TavixILImage {
    ILuint name;
};

extern "C" {

bool InitDllData(void) {
    if (!tavix::g_initialised) {
        ilInit();
        iluInit();
        // Saving replaces an existing file, JPEG is written at quality 99, every
        // scaling the library does uses the linear filter, and each format keeps
        // its natural row order (the readers flip to bottom-up themselves).
        ilEnable(IL_FILE_OVERWRITE);
        ilSetInteger(IL_JPG_QUALITY, 99);
        iluImageParameter(ILU_FILTER, ILU_BILINEAR);
        ilDisable(IL_ORIGIN_SET);
        tavix::g_initialised = true;
    }
    return true;
}

void ShutdownDllData(void) {
    if (!tavix::g_initialised) {
        tavix::recordError(IL_ILLEGAL_OPERATION);
        return;
    }
    ilShutDown();
    tavix::g_initialised = false;
}

bool IsImageSupported(const char*) { return tavix::answerTrue(); }
bool IsOutputSupported(const char*) { return tavix::answerTrue(); }
bool GetSrcFormatFilter(char*) { return tavix::answerFalse(); }
bool GetDstFormatFilter(char*) { return tavix::answerFalse(); }
bool ReadImage24(const char*, DibHeader*, DibBits**) { return tavix::answerFalse(); }
int GetSrcFormatFilterEx(char*, int) { return tavix::answerZero(); }
int GetDstFormatFilterEx(char*, int) { return tavix::answerZero(); }

TavixILImage* CreateILImage(void) {
    tavix::ensureLibrary();
    auto* image = new (std::nothrow) TavixILImage{0};
    if (!image) {
        return nullptr;
    }
    image->name = ilGenImage();
    ilBindImage(image->name);
    return image;
}

void DeleteILImage(TavixILImage* image) {
    if (!image) {
        return;
    }
    ilDeleteImage(image->name);
    delete image;
}

} // extern "C"
