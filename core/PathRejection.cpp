/*
 * Turns a rejection into one line of text: the raw name of its kind, followed in parentheses by
 * the detail that kind carries, if it has one. Paths pass through unicode::repaired on the way,
 * and a path inside a file-system error is also quoted and escaped.
 */
#include "core/PathRejection.hpp"

#include <cstdio>

#include "core/Unicode.hpp"

namespace sorvane {

namespace {

std::string_view fileSystemErrorName(FileSystemError::Kind kind) {
    switch (kind) {
    case FileSystemError::Kind::notFound:
        return "notFound";
    case FileSystemError::Kind::permissionDenied:
        return "permissionDenied";
    case FileSystemError::Kind::notADirectory:
        return "notADirectory";
    case FileSystemError::Kind::other:
        return "other";
    }
    // Reached only by a value outside the enumeration; the switch has no default.
    return "other";
}

// A string literal as a debugger would print it: quoted, with backslash escapes.
std::string escapedLiteral(std::string_view text) {
    std::string result = "\"";
    for (const char c : unicode::repaired(text)) {
        switch (c) {
        case '"':
            result += "\\\"";
            break;
        case '\\':
            result += "\\\\";
            break;
        case '\n':
            result += "\\n";
            break;
        case '\r':
            result += "\\r";
            break;
        case '\t':
            result += "\\t";
            break;
        case '\0':
            result += "\\0";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                char escape[12];
                std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned>(c));
                result += escape;
            } else {
                result += c;
            }
        }
    }
    return result + "\"";
}

} // namespace

std::string PathRejection::description() const {
    std::string result(toRaw(kind));
    switch (kind) {
    case Kind::invalid:
        result += "(PathSafety.CanonicalPath.ParseError.";
        // The kind is a public field and can be set without its detail, so each branch has a
        // fallback instead of reading an empty optional.
        result += toRaw(parseError.value_or(CanonicalPath::ParseError::empty));
        result += ')';
        break;
    case Kind::denied:
    case Kind::symlinkComponent:
        result += '(' + unicode::repaired(path.value_or(CanonicalPath{}).description()) + ')';
        break;
    case Kind::unreadable: {
        const FileSystemError error = fileSystemError.value_or(FileSystemError{});
        result += "(SorvaneCore.FileSystemError.";
        result += fileSystemErrorName(error.kind);
        result += '(' + escapedLiteral(error.path);
        // Only this kind needs the number, as its name does not tell the cause: "/x" with errno 5
        // gives unreadable(SorvaneCore.FileSystemError.other("/x", errno: 5)).
        if (error.kind == FileSystemError::Kind::other)
            result += ", errno: " + std::to_string(error.errorNumber);
        result += "))";
        break;
    }
    default:
        break;
    }
    return result;
}

} // namespace sorvane
