#pragma once

#include <optional>

#include <QString>
#include <QVariantMap>

namespace sorvane {

// One tile of the disk-health screen's tile rows: a caption, a figure and a note line below it.
struct StatTile {
    QString title;
    QString value;
    std::optional<QString> note;
    bool warning = false; // the note in the warning colour
    bool first = false;   // no separator on its leading edge

    // For QML: a missing note is an empty text, so that every tile keeps its height.
    [[nodiscard]] QVariantMap toVariant() const {
        return {{QStringLiteral("title"), title},
                {QStringLiteral("value"), value},
                {QStringLiteral("note"), note.value_or(QString())},
                {QStringLiteral("warning"), warning},
                {QStringLiteral("first"), first}};
    }

    friend bool operator==(const StatTile&, const StatTile&) = default;
};

} // namespace sorvane
