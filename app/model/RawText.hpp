#pragma once

#include <optional>
#include <string_view>

#include <QString>

#include "core/RawEnum.hpp"

namespace sorvane {

// An enumeration's raw text for QML, where enumerations travel as their raw texts.
template <RawEnum E> QString rawText(E value) {
    const std::string_view raw = toRaw(value);
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

// The value a QML text names, or nothing.
template <RawEnum E> std::optional<E> fromRawText(const QString& text) {
    return fromRaw<E>(text.toStdString());
}

} // namespace sorvane
