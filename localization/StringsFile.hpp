#pragma once

#include <optional>

#include <QByteArray>
#include <QHash>
#include <QString>

namespace sorvane {

// One language's texts by key.
using StringTable = QHash<QString, QString>;

// Parses a string table in the old-style strings format: `"key" = "text";` entries (quoted or bare words),
// `/* */` and `//` comments, backslash escapes, and an optional pair of braces around the whole. The bytes
// are UTF-8, or UTF-16 with a byte-order mark. Anything malformed, including a value that is not a string,
// gives no table: a half-read table would hide which texts are missing.
std::optional<StringTable> parseStringsFile(const QByteArray& bytes);

} // namespace sorvane
