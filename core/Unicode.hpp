#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sorvane::unicode {

// True when the bytes are well-formed UTF-8 (file names on Linux need not be).
bool isWellFormed(std::string_view bytes);

// UTF-8 with every ill-formed sequence replaced by U+FFFD; for display only, never for finding a file again.
std::string repaired(std::string_view bytes);

// Canonical composition (NFC) of the repaired text.
std::string nfc(std::string_view text);

// Locale-independent lower-casing of the repaired text.
std::string lowercased(std::string_view text);

// The number of user-perceived characters (extended grapheme clusters).
std::size_t graphemeCount(std::string_view text);

// Text order: Unicode scalar values of the NFC texts (UTF-8 byte order equals scalar order),
// so it is case-sensitive. Equal texts that differ in bytes fall back to byte order.
int compareText(std::string_view a, std::string_view b);

inline bool textLess(std::string_view a, std::string_view b) { return compareText(a, b) < 0; }

} // namespace sorvane::unicode
