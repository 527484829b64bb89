#pragma once
// CRC-32 of IEEE 802.3 (reflected polynomial 0x04C11DB7, the zlib checksum).
// A checksum is Crc32Finish of the updates started from Crc32Init.
#include <cstddef>
#include <cstdint>

constexpr uint32_t Crc32Init() { return 0xFFFFFFFFu; }
constexpr uint32_t Crc32Finish(uint32_t crc) { return ~crc; }

// Updates state in place over the bytes [begin, end).
void Crc32Update(uint32_t& state, const uint8_t* begin, const uint8_t* end);
// Returns crc updated over length bytes.
uint32_t Crc32UpdateWithTable(uint32_t crc, const void* data, size_t length);

// The 256-entry byte table: entry i is the reflected CRC of byte i.
const uint32_t* GetCrc32Table();
