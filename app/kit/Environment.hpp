#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

class Appearance;
class EnvironmentAttached;

// Values that flow down the item tree, as `Environment.inHub`, `Environment.onLimeDock` and
// `Environment.colorScheme`: an item sees what its nearest ancestor (or itself) set, else the default.
// `dark` is the scheme the subtree resolves to.
class Environment : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Environment only has attached properties.")
    QML_ATTACHED(EnvironmentAttached)

public:
    enum ColorScheme { Inherited, Light, Dark };
    Q_ENUM(ColorScheme)

    static EnvironmentAttached* qmlAttachedProperties(QObject* object);
    // The object's environment, created when it has none yet.
    static EnvironmentAttached* of(QObject* object);
};

class EnvironmentAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    // The page is embedded in the area hub rather than shown as the detail pane.
    Q_PROPERTY(bool inHub READ inHub WRITE setInHub RESET resetInHub NOTIFY inHubChanged)
    // The controls sit on the lime action dock.
    Q_PROPERTY(
        bool onLimeDock READ onLimeDock WRITE setOnLimeDock RESET resetOnLimeDock NOTIFY onLimeDockChanged)
    // Forces a scheme on this subtree; `Inherited` takes the parent's, and at the top the application's.
    Q_PROPERTY(sorvane::Environment::ColorScheme colorScheme READ colorScheme WRITE setColorScheme RESET
                   resetColorScheme NOTIFY colorSchemeChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)

public:
    explicit EnvironmentAttached(QObject* object);

    [[nodiscard]] bool inHub() const { return inHub_.value; }
    void setInHub(bool value);
    void resetInHub();
    [[nodiscard]] bool onLimeDock() const { return onLimeDock_.value; }
    void setOnLimeDock(bool value);
    void resetOnLimeDock();
    [[nodiscard]] Environment::ColorScheme colorScheme() const { return scheme_.value; }
    void setColorScheme(Environment::ColorScheme value);
    void resetColorScheme();
    [[nodiscard]] bool dark() const { return dark_; }

signals:
    void inHubChanged();
    void onLimeDockChanged();
    void colorSchemeChanged();
    void darkChanged();
    // Any inherited value changed; the children listen to it.
    void inheritedChanged();

private:
    // `value` is what the item sees: `own` when set here, else the parent's.
    template <class T> struct Inheritable {
        T value{};
        T own{};
        bool set = false;
    };

    void relink();
    void resolve();
    void connectAppearance();
    template <class T> void set(Inheritable<T>& field, T value);
    template <class T> void reset(Inheritable<T>& field);

    QObject* object_;
    QPointer<EnvironmentAttached> parent_;
    QPointer<Appearance> appearance_;
    Inheritable<bool> inHub_;
    Inheritable<bool> onLimeDock_;
    Inheritable<Environment::ColorScheme> scheme_{Environment::Inherited, Environment::Inherited, false};
    bool dark_ = false;
};

} // namespace sorvane
