/*
 * Turns the raw bytes of a strings file into a hash of texts in two steps: the bytes are decoded
 * to one QString, then a parser walks that string once with a single cursor. The reading methods
 * share the cursor and leave it on the first character they did not take, so blanks have to be
 * skipped before each look at the next token. A failure travels up as an empty optional, or as
 * false from the blank skipper, and the first one drops the entries gathered so far.
 */
#include "localization/StringsFile.hpp"

#include <QStringDecoder>

namespace sorvane {

namespace {

// Without a byte-order mark the bytes count as UTF-8. The mark is skipped, three bytes for UTF-8
// and two for UTF-16, so that it never becomes part of the first key.
std::optional<QString> decode(const QByteArray& bytes) {
    QStringDecoder::Encoding encoding = QStringDecoder::Utf8;
    qsizetype skip = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        skip = 3;
    } else if (bytes.startsWith("\xFF\xFE")) {
        encoding = QStringDecoder::Utf16LE;
        skip = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        encoding = QStringDecoder::Utf16BE;
        skip = 2;
    }
    // Stateless makes a sequence cut off at the end of the bytes an error instead of a remainder
    // kept for a next call.
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(bytes).sliced(skip));
    // The decoding happens when the result is turned into the QString above, so the error flag
    // means something only after that line.
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// Characters a bare (unquoted) word may hold.
bool isWordChar(QChar c) {
    if (c.unicode() >= 0x80) return false;
    const char a = static_cast<char>(c.unicode());
    return (a >= 'a' && a <= 'z') || (a >= 'A' && a <= 'Z') || (a >= '0' && a <= '9') || a == '_' ||
           a == '$' || a == '+' || a == '/' || a == ':' || a == '.' || a == '-';
}

// Gives -1 for anything but a hex digit, including the null character that peek() returns past the
// end.
int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

class Parser {
public:
    explicit Parser(const QString& text) : text_(text) {}

    std::optional<StringTable> parse() {
        StringTable table;
        if (!skipBlank()) return std::nullopt;
        // The opening brace settles how the text may end: with it a "}" is required, without it
        // the end of the text closes the table.
        const bool braced = peek() == u'{';
        if (braced) ++pos_;
        while (true) {
            if (!skipBlank()) return std::nullopt;
            if (atEnd()) {
                if (braced) return std::nullopt;
                return table;
            }
            if (braced && peek() == u'}') {
                ++pos_;
                // Only blanks and comments may follow the closing brace.
                if (!skipBlank() || !atEnd()) return std::nullopt;
                return table;
            }
            auto key = readString();
            if (!key || !skipBlank()) return std::nullopt;
            QString value = *key; // `"key";` names itself
            if (peek() == u'=') {
                ++pos_;
                if (!skipBlank()) return std::nullopt;
                auto text = readString();
                if (!text || !skipBlank()) return std::nullopt;
                value = std::move(*text);
            }
            // The semicolon is required after the last entry too; at the end of the text peek()
            // gives a null character, which fails here.
            if (peek() != u';') return std::nullopt;
            ++pos_;
            // insert() replaces, so the later of two entries with the same key wins.
            table.insert(*key, value);
        }
    }

private:
    [[nodiscard]] bool atEnd() const { return pos_ >= text_.size(); }
    // Past the end this gives a null character, so callers can compare without checking bounds
    // first.
    [[nodiscard]] QChar peek(qsizetype ahead = 0) const {
        return pos_ + ahead < text_.size() ? text_.at(pos_ + ahead) : QChar();
    }

    // Skips white space and comments; false on a comment that never closes.
    bool skipBlank() {
        while (!atEnd()) {
            const QChar c = peek();
            if (c.isSpace()) {
                ++pos_;
            } else if (c == u'/' && peek(1) == u'*') {
                const qsizetype close = text_.indexOf(u"*/", pos_ + 2);
                if (close < 0) return false;
                pos_ = close + 2;
            } else if (c == u'/' && peek(1) == u'/') {
                while (!atEnd() && peek() != u'\n' && peek() != u'\r') ++pos_;
            } else {
                break;
            }
        }
        return true;
    }

    std::optional<QString> readString() {
        if (peek() == u'"') return readQuoted();
        QString word;
        while (!atEnd() && isWordChar(peek())) word.append(text_.at(pos_++));
        if (word.isEmpty()) return std::nullopt; // also arrays, dictionaries and data: not strings
        return word;
    }

    // Expects the cursor on the opening quote and leaves it behind the closing one.
    std::optional<QString> readQuoted() {
        ++pos_;
        QString out;
        while (!atEnd()) {
            const QChar c = text_.at(pos_++);
            if (c == u'"') return out;
            if (c != u'\\') {
                out.append(c);
                continue;
            }
            if (atEnd()) return std::nullopt;
            const QChar e = text_.at(pos_++);
            switch (e.unicode()) {
            case 'n': out.append(u'\n'); break;
            case 't': out.append(u'\t'); break;
            case 'r': out.append(u'\r'); break;
            case 'a': out.append(QChar(0x07)); break;
            case 'b': out.append(QChar(0x08)); break;
            case 'f': out.append(QChar(0x0C)); break;
            case 'v': out.append(QChar(0x0B)); break;
            case 'U':
            // Exactly four hex digits make one UTF-16 unit: `\U0041` goes 0, 0, 4, 65 and gives
            // "A". A character outside the basic plane takes two such escapes, one for each
            // surrogate.
            case 'u': {
                char16_t unit = 0;
                for (int i = 0; i < 4; ++i) {
                    const int digit = hexValue(peek());
                    if (digit < 0) return std::nullopt;
                    unit = static_cast<char16_t>(unit * 16 + digit);
                    ++pos_;
                }
                out.append(QChar(unit));
                break;
            }
            default:
                // Up to three octal digits: `\101` goes 1, 8, 65 and gives "A". The largest,
                // `\777`, is 511 and fits one unit.
                if (e >= u'0' && e <= u'7') {
                    int value = e.unicode() - '0';
                    for (int i = 0; i < 2 && peek() >= u'0' && peek() <= u'7'; ++i) {
                        value = value * 8 + (text_.at(pos_++).unicode() - '0');
                    }
                    out.append(QChar(static_cast<char16_t>(value)));
                } else {
                    out.append(e); // \" \\ \' and any other character stand for themselves
                }
            }
        }
        return std::nullopt;
    }

    // A reference, so the decoded text has to outlive the parser.
    const QString& text_;
    qsizetype pos_ = 0;
};

} // namespace

std::optional<StringTable> parseStringsFile(const QByteArray& bytes) {
    const auto text = decode(bytes);
    if (!text) return std::nullopt;
    return Parser(*text).parse();
}

} // namespace sorvane
