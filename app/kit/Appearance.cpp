/*
 * Combines the chosen theme with the desktop's preference into one dark flag and mirrors the
 * desktop's motion setting. Desktop changes arrive through a single slot that reads both values
 * again and passes them to the setters, which signal only real changes. Both inputs of the dark
 * flag change through one helper, so its signal follows the outcome and not the input.
 */
#include "app/kit/Appearance.hpp"

#include <QGuiApplication>
#include <QPalette>
#include <QQmlEngine>

#include "app/kit/DesktopAppearance.hpp"

namespace sorvane {

Appearance::Appearance(QObject* parent)
    : Appearance(new DesktopAppearance(QDBusConnection::sessionBus()), parent) {}

Appearance::Appearance(DesktopAppearance* desktop, QObject* parent) : QObject(parent), desktop_(desktop) {
    // Without a desktop object the defaults stay until a setter is called; followDesktop is never
    // connected, so it may use the pointer unchecked.
    if (desktop_ == nullptr) return;
    desktop_->setParent(this);
    connect(desktop_, &DesktopAppearance::changed, this, &Appearance::followDesktop);
    // Reads the present state once, as the signal only reports later changes.
    followDesktop();
}

Appearance* Appearance::standalone(QObject* parent) {
    return new Appearance(nullptr, parent);
}

Appearance* Appearance::of(QQmlEngine* engine) {
    if (engine == nullptr) return nullptr;
    return engine->singletonInstance<Appearance*>(qmlTypeId("Sorvane", 1, 0, "Appearance"));
}

QString Appearance::theme() const {
    const std::string_view raw = toRaw(theme_);
    return QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
}

void Appearance::setTheme(const QString& theme) {
    setAppTheme(fromRaw<AppTheme>(theme.toStdString()).value_or(AppTheme::system));
}

void Appearance::setAppTheme(AppTheme theme) {
    if (theme == theme_) return;
    changeDark([&] { theme_ = theme; });
    emit themeChanged();
}

void Appearance::setSystemDark(bool dark) {
    if (dark == systemDark_) return;
    changeDark([&] { systemDark_ = dark; });
    emit systemDarkChanged();
}

bool Appearance::dark() const {
    switch (theme_) {
    case AppTheme::light: return false;
    case AppTheme::dark: return true;
    case AppTheme::system: return systemDark_;
    }
    return false;
}

void Appearance::setReduceMotion(bool reduce) {
    if (reduce == reduceMotion_) return;
    reduceMotion_ = reduce;
    emit reduceMotionChanged();
}

// Compares the outcome around the change: with the theme set to dark, a desktop switching from
// light to dark leaves dark() true and sends no darkChanged.
void Appearance::changeDark(auto&& change) {
    const bool before = dark();
    change();
    if (dark() != before) emit darkChanged();
}

void Appearance::followDesktop() {
    bool dark = false;
    if (const auto prefersDark = desktop_->prefersDark()) {
        // The palette belongs to QGuiApplication, so under a plain core application the answer
        // stays light. Lightness runs from 0 to 255, and 128 is its middle.
        dark = *prefersDark;
    } else if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    }
    setSystemDark(dark);
    setReduceMotion(desktop_->reduceMotion().value_or(false));
}

} // namespace sorvane
