/*
 * UTF-8 text helpers built on ICU. Apart from the well-formedness check, they decode to UTF-16,
 * which repairs broken sequences on the way, so what they return or count is based on repaired
 * text. Comparison builds on normalization and falls back to the raw bytes.
 */
#include "core/Unicode.hpp"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace sorvane::unicode {

namespace {

icu::UnicodeString decode(std::string_view bytes) {
    // fromUTF8 substitutes U+FFFD for ill-formed sequences.
    return icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())));
}

std::string encode(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace

bool isWellFormed(std::string_view bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    int32_t offset = 0;
    while (offset < length) {
        UChar32 scalar = 0;
        U8_NEXT(data, offset, length, scalar);
        // U8_NEXT moves the offset on and yields a negative value for an ill-formed sequence;
        // empty text never enters the loop and passes.
        if (scalar < 0) return false;
    }
    return true;
}

std::string repaired(std::string_view bytes) { return encode(decode(bytes)); }

std::string nfc(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    const icu::UnicodeString source = decode(text);
    // The normalizer may be used only after this check; on failure the caller gets repaired but
    // unnormalized text.
    if (U_FAILURE(status)) return encode(source);
    icu::UnicodeString result = normalizer->normalize(source, status);
    return U_FAILURE(status) ? encode(source) : encode(result);
}

std::string lowercased(std::string_view text) {
    icu::UnicodeString value = decode(text);
    // The root locale keeps the result independent of the user's language: "I" becomes "i" even on
    // a Turkish system.
    value.toLower(icu::Locale::getRoot());
    return encode(value);
}

std::size_t graphemeCount(std::string_view text) {
    const icu::UnicodeString value = decode(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // The fallback counts code points, so "e" plus a combining accent gives 2 instead of 1.
    if (U_FAILURE(status) || !iterator) return static_cast<std::size_t>(value.countChar32());
    iterator->setText(value);
    std::size_t count = 0;
    iterator->first();
    while (iterator->next() != icu::BreakIterator::DONE) ++count;
    // Each step ends one cluster, so the steps before DONE equal the count, and empty text gives
    // 0.
    return count;
}

int compareText(std::string_view a, std::string_view b) {
    const int byText = nfc(a).compare(nfc(b));
    if (byText != 0) return byText < 0 ? -1 : 1;
    // Composed and decomposed "é" tie above and are told apart here, so 0 means identical bytes
    // and sorting stays deterministic.
    const int byBytes = a.compare(b);
    return byBytes < 0 ? -1 : (byBytes > 0 ? 1 : 0);
}

} // namespace sorvane::unicode
