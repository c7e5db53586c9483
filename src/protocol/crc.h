#pragma once

#include <cstdint>

// CRC-16/IBM-3740 (CCITT-FALSE): poly 0x1021, init 0xFFFF, no reflection, no final XOR.
// Check value 0x29B1 for "123456789". Guards every packet payload and the docking-box files.
std::uint16_t Crc16Ccitt(const std::uint8_t* bytes, std::uint16_t count);

// CRC-8/SMBUS: poly 0x07, init 0x00, no reflection, no final XOR. Check value 0xF4 for
// "123456789". Guards each instrument log record.
std::uint8_t Crc8(const std::uint8_t* bytes, std::uint16_t count);

// Continues a CRC-16 over more bytes (for lengths beyond 16 bits or data in pieces).
std::uint16_t Crc16CcittUpdate(std::uint16_t crc, const std::uint8_t* bytes, std::size_t count);
