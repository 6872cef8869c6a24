#pragma once

#include <optional>

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace sorvane {

// The one table from the system symbol names the screens use ("checkmark.circle.fill") to the icons of
// the bundled symbol package, read from "symbols.tsv": one "name<TAB>icon" line each, "#" for comments.
class SymbolTable {
public:
    static SymbolTable parse(QStringView text);
    // The table compiled into the program.
    static const SymbolTable& bundled();

    // The icon's file below the symbols folder ("bold/check-bold.svg"): the filled weight for a name
    // ending in ".fill", else the bold weight when `bold`, else the regular one. None for an unknown name.
    [[nodiscard]] std::optional<QString> iconFile(const QString& name, bool bold) const;
    [[nodiscard]] QStringList names() const;
    [[nodiscard]] bool contains(const QString& name) const { return icons_.contains(name); }

private:
    QHash<QString, QString> icons_;
};

} // namespace sorvane
