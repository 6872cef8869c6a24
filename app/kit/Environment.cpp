/*
 * Resolves settings that flow down the object tree: inHub, onLimeDock and the colour scheme. Each
 * EnvironmentAttached listens to its parent's inheritedChanged and to the application's
 * Appearance. Setters, relinking and those signals all end in resolve(), which alone updates the
 * resolved values and passes a change on to the children.
 */
#include "app/kit/Environment.hpp"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>

#include "app/kit/Appearance.hpp"

namespace sorvane {
namespace {

// The object whose environment this one inherits: an item's visual parent, else the owner.
QObject* environmentParent(QObject* object) {
    // The visual parent comes first because it can differ from the QObject owner, and inheritance
    // follows where the item is shown.
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        if (QQuickItem* parent = item->parentItem()) return parent;
    }
    return object->parent();
}

// Tries the object, then its window, then the engine of a QQuickView, and returns null if none is
// found.
QQmlEngine* engineOf(QObject* object) {
    if (QQmlEngine* engine = qmlEngine(object)) return engine;
    if (auto* item = qobject_cast<QQuickItem*>(object); item != nullptr && item->window() != nullptr) {
        if (QQmlEngine* engine = qmlEngine(item->window())) return engine;
        if (auto* view = qobject_cast<QQuickView*>(item->window())) return view->engine();
    }
    return nullptr;
}

} // namespace

EnvironmentAttached* Environment::qmlAttachedProperties(QObject* object) {
    return new EnvironmentAttached(object);
}

// The true argument creates a missing environment. Since the constructor links to its parent
// through this function, one request builds the chain up to the root.
EnvironmentAttached* Environment::of(QObject* object) {
    return qobject_cast<EnvironmentAttached*>(qmlAttachedPropertiesObject<Environment>(object, true));
}

EnvironmentAttached::EnvironmentAttached(QObject* object) : QObject(object), object_(object) {
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        // Items are parented after they are made, and screens move controls into the dock's bar.
        connect(item, &QQuickItem::parentChanged, this, &EnvironmentAttached::relink);
        connect(item, &QQuickItem::windowChanged, this, &EnvironmentAttached::connectAppearance);
    }
    connectAppearance();
    relink();
}

// Runs again when the item changes window, since the engine may be reachable only through the
// window.
void EnvironmentAttached::connectAppearance() {
    Appearance* appearance = Appearance::of(engineOf(object_));
    if (appearance == appearance_) return;
    if (appearance_) disconnect(appearance_, nullptr, this, nullptr);
    appearance_ = appearance;
    if (appearance_) {
        connect(appearance_, &Appearance::darkChanged, this, &EnvironmentAttached::resolve);
    }
    resolve();
}

void EnvironmentAttached::relink() {
    QObject* parentObject = environmentParent(object_);
    EnvironmentAttached* parent = parentObject != nullptr ? Environment::of(parentObject) : nullptr;
    if (parent == parent_) return;
    // Without this, the former ancestor's changes would still trigger resolve() after a move.
    if (parent_) disconnect(parent_, nullptr, this, nullptr);
    parent_ = parent;
    if (parent_)
        connect(parent_, &EnvironmentAttached::inheritedChanged, this, &EnvironmentAttached::resolve);
    resolve();
}

void EnvironmentAttached::resolve() {
    // An object's own value wins, then the parent's resolved value, then the fallback.
    const auto inherited = [this](const auto& field, auto fromParent, auto fallback) {
        if (field.set) return field.own;
        return parent_ ? fromParent(*parent_) : fallback;
    };
    const bool inHub = inherited(
        inHub_, [](const EnvironmentAttached& p) { return p.inHub(); }, false);
    const bool onLimeDock = inherited(
        onLimeDock_, [](const EnvironmentAttached& p) { return p.onLimeDock(); }, false);
    const Environment::ColorScheme scheme = inherited(
        scheme_, [](const EnvironmentAttached& p) { return p.colorScheme(); }, Environment::Inherited);
    // An unforced scheme is the application's, looked up where the item lives: its engine knows it even
    // where its ancestors (a window's root item) were not made by QML.
    const bool dark =
        scheme == Environment::Inherited ? (appearance_ && appearance_->dark()) : scheme == Environment::Dark;

    // Unchanged values emit nothing, so a cascade stops at the first object whose results stay the
    // same, such as one that overrides the changed value.
    bool changed = false;
    const auto update = [&changed](auto& field, auto value, auto notify) {
        if (field == value) return;
        field = value;
        changed = true;
        notify();
    };
    update(inHub_.value, inHub, [this] { emit inHubChanged(); });
    update(onLimeDock_.value, onLimeDock, [this] { emit onLimeDockChanged(); });
    update(scheme_.value, scheme, [this] { emit colorSchemeChanged(); });
    update(dark_, dark, [this] { emit darkChanged(); });
    // Emitted after all four fields are stored, so children never read a half-updated parent. The
    // individual signals above fire earlier: a handler of inHubChanged can still see the old dark
    // value.
    if (changed) emit inheritedChanged();
}

// Marks the field as set even if the value equals the inherited one, which pins it against later
// changes above.
template <class T> void EnvironmentAttached::set(Inheritable<T>& field, T value) {
    field.own = value;
    field.set = true;
    resolve();
}

// The old own value stays stored but is ignored while the flag is false.
template <class T> void EnvironmentAttached::reset(Inheritable<T>& field) {
    field.set = false;
    resolve();
}

void EnvironmentAttached::setInHub(bool value) {
    set(inHub_, value);
}
void EnvironmentAttached::resetInHub() {
    reset(inHub_);
}
void EnvironmentAttached::setOnLimeDock(bool value) {
    set(onLimeDock_, value);
}
void EnvironmentAttached::resetOnLimeDock() {
    reset(onLimeDock_);
}
// Passing Inherited is not a reset: below an ancestor forced to Light it is still an own value, so
// this subtree returns to the application's scheme.
void EnvironmentAttached::setColorScheme(Environment::ColorScheme value) {
    set(scheme_, value);
}
void EnvironmentAttached::resetColorScheme() {
    reset(scheme_);
}

} // namespace sorvane
