#pragma once
// The layout of a navigation-mesh cache file, without Detour: the reader and writer use it, and
// tests that damage a file on purpose. All numbers are little-endian, as the machine writes them.
//
//   0  "TNAV"
//   4  format version (uint32)
//   8  fingerprint of the build input (uint64): a file of other input is stale, not damaged
//  16  checksum (uint64): FNV-1a over every byte of the file but these eight
//  24  the tile grid (Detour's dtNavMeshParams, 28 bytes)
//  52  tile count (uint32)
//  56  per tile: its size in bytes (uint32), then Detour's tile data

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tobbin::navcache {

constexpr char kMagic[4] = {'T', 'N', 'A', 'V'};
// 2: the version, the checksum and a checked layout; version 1 files are simply rebuilt.
constexpr uint32_t kVersion = 2;
constexpr size_t kVersionAt = 4;
constexpr size_t kHashAt = 8;
constexpr size_t kChecksumAt = 16;
constexpr size_t kParamsAt = 24;
constexpr size_t kParamsBytes = 28;
constexpr size_t kTileCountAt = kParamsAt + kParamsBytes;
constexpr size_t kHeaderBytes = kTileCountAt + 4;

// The checksum the file's bytes should carry (the stored checksum itself left out).
uint64_t checksum(const std::vector<unsigned char>& file);
// Stamps the checksum into the bytes of a whole file.
void seal(std::vector<unsigned char>& file);

}  // namespace tobbin::navcache
