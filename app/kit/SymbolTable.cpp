/*
 * Maps symbol names to icon files. The bundled text is parsed once at first use, and iconFile
 * builds a relative path from the entry.
 */
#include "app/kit/SymbolTable.hpp"

#include <algorithm>

#include <QFile>

namespace sorvane {

SymbolTable SymbolTable::parse(QStringView text) {
    SymbolTable table;
    for (QStringView line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const auto fields = line.split(u'\t', Qt::SkipEmptyParts);
        // Malformed lines are skipped silently. Of two lines with the same name the later one
        // wins.
        if (fields.size() != 2) continue;
        table.icons_.insert(fields[0].trimmed().toString(), fields[1].trimmed().toString());
    }
    return table;
}

const SymbolTable& SymbolTable::bundled() {
    static const SymbolTable table = [] {
        QFile file(QStringLiteral(":/sorvane/kit/symbols.tsv"));
        // An unreadable resource gives an empty table, so every name is then unknown.
        if (!file.open(QIODevice::ReadOnly)) return SymbolTable{};
        return parse(QString::fromUtf8(file.readAll()));
    }();
    return table;
}

std::optional<QString> SymbolTable::iconFile(const QString& name, bool bold) const {
    const auto found = icons_.constFind(name);
    if (found == icons_.constEnd()) return std::nullopt;
    // Tested before bold, so a ".fill" name has the same file at every weight.
    if (name.endsWith(QStringLiteral(".fill"))) return QStringLiteral("fill/%1-fill.svg").arg(*found);
    if (bold) return QStringLiteral("bold/%1-bold.svg").arg(*found);
    return QStringLiteral("regular/%1.svg").arg(*found);
}

QStringList SymbolTable::names() const {
    QStringList names = icons_.keys();
    // The hash has no fixed order.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace sorvane
