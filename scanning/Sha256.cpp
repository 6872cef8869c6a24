/*
 * Computes SHA-256 over data that arrives in pieces, either with the processor's SHA instructions
 * or, where those are lacking, through OpenSSL; a non-null context_ marks the second route. On the
 * first, update compresses whole 64-byte blocks into state_, keeps the unfinished rest in block_
 * and counts the bytes in length_, and finish pads that rest and writes the digest. updateTogether
 * does the same for several streams at once. After finish, reset must come before the next
 * message.
 */
#include "scanning/Sha256.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ranges>

#include <openssl/evp.h>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace sorvane {

namespace {

constexpr std::array<std::uint32_t, 8> kInitial{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

#if defined(__x86_64__)
// Aligned to 16 bytes because compress reads four constants at a time with an aligned load, which
// faults on other addresses.
alignas(16) constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

bool hasShaInstructions() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    // SSSE3 and SSE4.1 are required as well, since compress shuffles and blends with them. They
    // must be tested here, before the next query overwrites the registers.
    if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_SSSE3) == 0 || (c & bit_SSE4_1) == 0) return false;
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 && (b & bit_SHA) != 0;
}

// `blocks` blocks of 64 bytes into each of N states. The rounds of the N streams are written one beside
// the other so that the processor overlaps them; both loops must unroll for that.
template <int N>
__attribute__((target("sha,sse4.1,ssse3"))) void compress(std::uint32_t* const* states,
                                                          const unsigned char* const* data, std::size_t blocks) {
    // The message is made of big-endian words, so the bytes of each 32-bit lane are reversed: 61
    // 62 63 80 in memory becomes 0x61626380.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i abef[N];
    __m128i cdgh[N];
#pragma GCC unroll 4
    for (int n = 0; n < N; ++n) {
        // The state lies in memory as a to h, but the round instruction wants a, b, e, f in one
        // register and c, d, g, h in the other, highest lane first. These shuffles regroup it once
        // per call, not once per block.
        const __m128i dcba = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(states[n])), 0xB1);
        const __m128i efgh =
            _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(states[n] + 4)), 0x1B);
        abef[n] = _mm_alignr_epi8(dcba, efgh, 8);
        cdgh[n] = _mm_blend_epi16(efgh, dcba, 0xF0);
    }
    for (std::size_t block = 0; block < blocks; ++block) {
        __m128i savedAbef[N];
        __m128i savedCdgh[N];
        __m128i schedule[N][4];
#pragma GCC unroll 4
        for (int n = 0; n < N; ++n) {
            // The state from before the block is added back after its 64 rounds, so it has to be
            // kept.
            savedAbef[n] = abef[n];
            savedCdgh[n] = cdgh[n];
        }
#pragma GCC unroll 16
        for (int group = 0; group < 16; ++group) {
#pragma GCC unroll 4
            for (int n = 0; n < N; ++n) {
                __m128i words;
                // The first four groups take the block's sixteen words as they are; later groups
                // derive four new words from the previous sixteen.
                if (group < 4) {
                    words = _mm_shuffle_epi8(
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(data[n] + block * 64 + group * 16)),
                        byteSwap);
                } else {
                    // The schedule is a ring of four vectors with the oldest at group & 3. In
                    // group 4, making words 16 to 19, the unaligned pick below yields words 9 to
                    // 12, those seven places back.
                    const __m128i* w = schedule[n];
                    __m128i next = _mm_sha256msg1_epu32(w[group & 3], w[(group + 1) & 3]);
                    next = _mm_add_epi32(next, _mm_alignr_epi8(w[(group + 3) & 3], w[(group + 2) & 3], 4));
                    words = _mm_sha256msg2_epu32(next, w[(group + 3) & 3]);
                }
                // Overwrites the oldest four words, so it must follow the reads above.
                schedule[n][group & 3] = words;
                const __m128i keyed =
                    _mm_add_epi32(words, _mm_load_si128(reinterpret_cast<const __m128i*>(&kRound[group * 4])));
                // Each instruction does two rounds and returns the new a, b, e, f, while the old
                // ones become c, d, g, h. The variables thus trade roles here and trade back on
                // the next line, where the shuffle brings up the upper two keyed words.
                cdgh[n] = _mm_sha256rnds2_epu32(cdgh[n], abef[n], keyed);
                abef[n] = _mm_sha256rnds2_epu32(abef[n], cdgh[n], _mm_shuffle_epi32(keyed, 0x0E));
            }
        }
#pragma GCC unroll 4
        for (int n = 0; n < N; ++n) {
            abef[n] = _mm_add_epi32(abef[n], savedAbef[n]);
            cdgh[n] = _mm_add_epi32(cdgh[n], savedCdgh[n]);
        }
    }
#pragma GCC unroll 4
    for (int n = 0; n < N; ++n) {
        // Undoes the regrouping, so that state_ again holds a to h in order for the next call and
        // for finish.
        const __m128i feba = _mm_shuffle_epi32(abef[n], 0x1B);
        const __m128i dchg = _mm_shuffle_epi32(cdgh[n], 0xB1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(states[n]), _mm_blend_epi16(feba, dchg, 0xF0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(states[n] + 4), _mm_alignr_epi8(dchg, feba, 8));
    }
}
#else
bool hasShaInstructions() {
    return false;
}

// The callers name compress on every processor, so a definition must exist even where native() is
// false.
template <int N>
void compress(std::uint32_t* const*, const unsigned char* const*, std::size_t) {
    std::abort(); // only where native() holds
}
#endif

void compressOne(std::array<std::uint32_t, 8>& state, const unsigned char* data, std::size_t blocks) {
    std::uint32_t* const states[1] = {state.data()};
    const unsigned char* const bytes[1] = {data};
    compress<1>(states, bytes, blocks);
}

} // namespace

bool Sha256::native() {
    // Asked once per process. The answer must not change, because each object settles its route
    // when it is built.
    static const bool has = hasShaInstructions();
    return has;
}

Sha256::Sha256() : state_(kInitial) {
    if (!native()) {
        context_ = EVP_MD_CTX_new();
        if (context_ == nullptr || EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1) {
            // A constructor that throws gets no destructor call, so the context is freed here;
            // freeing null does nothing.
            EVP_MD_CTX_free(context_);
            throw std::bad_alloc();
        }
    }
}

Sha256::~Sha256() {
    EVP_MD_CTX_free(context_);
}

bool Sha256::reset() {
    if (context_ != nullptr) return EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) == 1;
    state_ = kInitial;
    length_ = 0;
    // Old bytes may stay in block_, since used_ marks how many of them count.
    used_ = 0;
    return true;
}

// Tops up a block begun by an earlier update; afterwards either no block is begun or `bytes` is empty.
void Sha256::absorb(std::span<const unsigned char>& bytes) {
    if (used_ == 0) return;
    // With 60 bytes kept and 10 arriving, 4 complete the block, which is compressed at once, and 6
    // are left for the caller.
    const std::size_t taken = std::min(block_.size() - used_, bytes.size());
    std::memcpy(block_.data() + used_, bytes.data(), taken);
    used_ += taken;
    bytes = bytes.subspan(taken);
    if (used_ == block_.size()) {
        compressOne(state_, block_.data(), 1);
        used_ = 0;
    }
}

// The whole blocks of `bytes` and then the rest kept for later; no block may be begun.
void Sha256::keepTail(std::span<const unsigned char> bytes) {
    const std::size_t blocks = bytes.size() / 64;
    if (blocks > 0) compressOne(state_, bytes.data(), blocks);
    const auto tail = bytes.subspan(blocks * 64);
    // If a block is still begun, absorb has used up all the bytes and nothing is copied. Otherwise
    // used_ is 0 and the tail, under 64 bytes, fits.
    std::memcpy(block_.data() + used_, tail.data(), tail.size());
    used_ += tail.size();
}

bool Sha256::update(std::span<const unsigned char> bytes) {
    if (context_ != nullptr) return EVP_DigestUpdate(context_, bytes.data(), bytes.size()) == 1;
    // Counted first because absorb shortens the span. absorb then has to run before keepTail, or
    // later blocks would be hashed ahead of the begun one.
    length_ += bytes.size();
    absorb(bytes);
    keepTail(bytes);
    return true;
}

// A mismatch is refused before any stream changes. The streams must be distinct: each state is
// loaded at the start of compress and stored at its end, so a stream given twice would lose one of
// its results.
bool Sha256::updateTogether(std::span<Sha256* const> streams,
                            std::span<const std::span<const unsigned char>> bytes) {
    if (streams.size() > kTogether || bytes.size() != streams.size()) return false;
    if (!native()) {
        // Stops at the first failure, so later streams may not have received their bytes.
        return std::ranges::all_of(std::views::iota(std::size_t{0}, streams.size()),
                                   [&](std::size_t i) { return streams[i]->update(bytes[i]); });
    }
    std::array<std::span<const unsigned char>, kTogether> left{};
    for (std::size_t i = 0; i < streams.size(); ++i) {
        left[i] = bytes[i];
        streams[i]->length_ += left[i].size();
        streams[i]->absorb(left[i]);
    }
    // The streams that still hold whole blocks, as many blocks at once as all of them hold.
    while (true) {
        std::array<std::uint32_t*, kTogether> states{};
        std::array<const unsigned char*, kTogether> data{};
        std::array<std::size_t, kTogether> which{};
        std::size_t count = 0;
        std::size_t blocks = SIZE_MAX;
        for (std::size_t i = 0; i < streams.size(); ++i) {
            // Streams of 640 and 128 bytes first run 2 blocks side by side, then the longer one
            // runs its other 8 alone. Each pass uses up the whole blocks of at least one stream,
            // so the loop ends.
            if (left[i].size() < 64) continue;
            states[count] = streams[i]->state_.data();
            data[count] = left[i].data();
            // The streams taking part are packed to the front; this remembers where each came
            // from, so the right span is advanced.
            which[count++] = i;
            blocks = std::min(blocks, left[i].size() / 64);
        }
        if (count == 0) break;
        switch (count) {
        case 1: compress<1>(states.data(), data.data(), blocks); break;
        case 2: compress<2>(states.data(), data.data(), blocks); break;
        case 3: compress<3>(states.data(), data.data(), blocks); break;
        // Counts above three run as four, so raising kTogether beyond that needs further cases
        // here.
        default: compress<4>(states.data(), data.data(), blocks); break;
        }
        for (std::size_t k = 0; k < count; ++k) left[which[k]] = left[which[k]].subspan(blocks * 64);
    }
    for (std::size_t i = 0; i < streams.size(); ++i) streams[i]->keepTail(left[i]);
    return true;
}

bool Sha256::finish(Digest& digest) {
    if (context_ != nullptr) {
        unsigned int size = 0;
        return EVP_DigestFinal_ex(context_, digest.data(), &size) == 1 && size == digest.size();
    }
    const std::uint64_t bits = length_ * 8;
    // A full block is compressed as soon as it fills, so there is always room for this byte.
    block_[used_++] = 0x80;
    // The length needs the last 8 bytes of a block. A rest of 55 bytes just fits with the marker,
    // while 56 bytes force a second block.
    if (used_ > 56) {
        std::fill(block_.begin() + static_cast<std::ptrdiff_t>(used_), block_.end(), 0);
        compressOne(state_, block_.data(), 1);
        used_ = 0;
    }
    std::fill(block_.begin() + static_cast<std::ptrdiff_t>(used_), block_.begin() + 56, 0);
    // Highest byte first: a message of 3 bytes has 24 bits, so the last byte is 0x18 and the seven
    // before it are 0.
    for (int i = 0; i < 8; ++i) block_[56 + i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    compressOne(state_, block_.data(), 1);
    used_ = 0;
    for (std::size_t i = 0; i < state_.size(); ++i) {
        // Words leave highest byte first too, whatever the processor's own order: 0x12345678 is
        // written as 12 34 56 78.
        for (int j = 0; j < 4; ++j) digest[i * 4 + j] = static_cast<unsigned char>(state_[i] >> (24 - 8 * j));
    }
    return true;
}

} // namespace sorvane
