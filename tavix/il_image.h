// A temporary library image that is created and bound as the current image, and
// deleted when it goes out of scope, on every path out of an export.
#pragma once

#include <IL/il.h>

namespace tavix {

class BoundImage {
public:
    BoundImage() : name_(ilGenImage()) { ilBindImage(name_); }
    ~BoundImage() { ilDeleteImage(name_); }
    BoundImage(const BoundImage&) = delete;
    BoundImage& operator=(const BoundImage&) = delete;

private:
    ILuint name_;
};

} // namespace tavix
