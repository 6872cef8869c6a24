#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/model/AppTheme.hpp"

class QQmlEngine;

namespace sorvane {

class DesktopAppearance;

// The application's colour scheme and motion preference: the "theme" setting over the desktop's colour
// scheme, and the desktop's animation setting. One per QML engine; `Environment` and `Color` resolve
// against it wherever no subtree forces a scheme.
class Appearance : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // "system", "light" or "dark"; any other text counts as "system". The application binds it to the
    // "theme" setting.
    Q_PROPERTY(QString theme READ theme WRITE setTheme NOTIFY themeChanged)
    // The desktop's preference: the portal's colour scheme, else a dark window palette.
    Q_PROPERTY(bool systemDark READ systemDark WRITE setSystemDark NOTIFY systemDarkChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
    // No animations and no repeating decorations while true.
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)

public:
    // Follows the desktop's portal settings on the session bus.
    explicit Appearance(QObject* parent = nullptr);
    // Follows `desktop`, which it adopts.
    Appearance(DesktopAppearance* desktop, QObject* parent);
    // For tests and previews: starts light, with motion, and listens to nothing.
    static Appearance* standalone(QObject* parent);

    // The instance of the engine; never null once the module is registered.
    [[nodiscard]] static Appearance* of(QQmlEngine* engine);

    [[nodiscard]] QString theme() const;
    void setTheme(const QString& theme);
    [[nodiscard]] AppTheme appTheme() const { return theme_; }
    void setAppTheme(AppTheme theme);
    [[nodiscard]] bool systemDark() const { return systemDark_; }
    void setSystemDark(bool dark);
    [[nodiscard]] bool dark() const;
    [[nodiscard]] bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool reduce);

signals:
    void themeChanged();
    void systemDarkChanged();
    void darkChanged();
    void reduceMotionChanged();

private:
    void followDesktop();
    void changeDark(auto&& change);

    AppTheme theme_ = AppTheme::system;
    bool systemDark_ = false;
    bool reduceMotion_ = false;
    DesktopAppearance* desktop_ = nullptr;
};

} // namespace sorvane
