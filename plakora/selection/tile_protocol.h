// What a thumbnail helper process and its caller say to each other over one
// stream socket, in the machine's own byte order (both ends are this build):
//
//   request:  u32 path length (1 to kMaxTilePath), the path's bytes, i32 width, i32 height
//   answer:   u32 0 (no tile), or u32 1, i32 width, i32 height, then the colour
//             rows (24-bit, bottom-up, padded to 4 bytes) and the mask rows
//             (1 bit a pixel, padded to 4 bytes)
//
// The helper makes each tile with the image library and answers in order;
// it ends when the caller closes its end.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plakora {

constexpr uint32_t kMaxTilePath = 65536;
constexpr int32_t kMaxTileSide = 4096;

// Reads or writes exactly size bytes; false when the other end went away or
// (with a positive timeout in milliseconds) it took longer.
bool readExactly(int fd, void* data, size_t size, int timeoutMs);
bool writeExactly(int fd, const void* data, size_t size, int timeoutMs);

} // namespace plakora
