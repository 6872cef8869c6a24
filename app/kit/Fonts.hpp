#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// Registers, for this process only, every ".ttf" file at the top level of `folder` (the bundled
// "fonts" folder when empty), in name order. A file that cannot be registered is skipped without a word,
// and a missing folder registers nothing: views then get the default font. Call once, before the first
// window. Returns how many files were registered.
int registerBundledFonts(const QString& folder = {});

// The application's typeface for QML: `Fonts.family` with a size, and a weight from Qt's `Font.*`; heavy
// headings take `Fonts.heavy`, the family's heaviest weight.
class Fonts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString family READ family CONSTANT)
    Q_PROPERTY(int heavy READ heavy CONSTANT)

public:
    static constexpr QStringView familyName = u"Plus Jakarta Sans";
    // The family's files stop at extra-bold.
    static constexpr QFont::Weight heavyWeight = QFont::ExtraBold;

    using QObject::QObject;

    [[nodiscard]] QString family() const { return familyName.toString(); }
    [[nodiscard]] int heavy() const { return heavyWeight; }
};

} // namespace sorvane
