/*
 * Gives the scanning tests repeatable bytes and a reference SHA-256 in hex, taken with libcrypto
 * in one call.
 */
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include <openssl/evp.h>

namespace sorvane::testing {

// Reproducible bytes that differ from seed to seed.
inline std::string noise(std::size_t size, std::uint32_t seed) {
    // The standard fixes what mt19937 yields for a seed, so the bytes are the same on every
    // platform.
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator() & 0xff);
    return bytes;
}

inline std::string sha256Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: 0x0A becomes "0a".
        text.push_back(digits[digest[i] >> 4]);
        text.push_back(digits[digest[i] & 0xf]);
    }
    return text;
}

} // namespace sorvane::testing
