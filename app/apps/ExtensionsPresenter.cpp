/*
 * Turns the startup model's extensions into strings and variant lists for a QML page, and passes
 * the page's actions back to that model. It keeps no copy of the list: each getter reads the model
 * when called, and one shared signal makes QML read them all again. Actions name an extension by
 * the id that its row carries. Without a model the figures and sections are empty and the actions
 * do nothing.
 */
#include "app/apps/ExtensionsPresenter.hpp"

#include <algorithm>
#include <filesystem>

#include "app/model/HomePath.hpp"

namespace sorvane {
namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

} // namespace

ExtensionsPresenter::ExtensionsPresenter(QObject* parent) : QObject(parent) {}

QString ExtensionsPresenter::symbolOf(MacExtension::Kind kind) {
    using Kind = MacExtension::Kind;
    // There is no default case, so the compiler can warn when a kind is added without a symbol.
    switch (kind) {
    case Kind::safari: return QStringLiteral("safari");
    case Kind::finder: return QStringLiteral("folder");
    case Kind::share: return QStringLiteral("square.and.arrow.up");
    case Kind::quickLook: return QStringLiteral("eye");
    case Kind::widget: return QStringLiteral("square.grid.2x2");
    case Kind::other: return QStringLiteral("puzzlepiece.extension");
    case Kind::preferencePane: return QStringLiteral("gearshape");
    case Kind::spotlight: return QStringLiteral("magnifyingglass");
    case Kind::internetPlugin: return QStringLiteral("globe");
    }
    // Reached only by a value that is none of the cases above; it gets the same symbol as
    // Kind::other.
    return QStringLiteral("puzzlepiece.extension");
}

void ExtensionsPresenter::setModel(QObject* model) {
    // The cast gives null for an object of another type, which detaches the presenter just as
    // passing null does.
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    // Without this the previous model would go on refreshing the page.
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    model_ = appModel;
    if (model_) {
        const auto refresh = [this] { emit changed(); };
        // tChanged is among them because the getters return translated text, which goes stale when
        // the language changes.
        connections_ = {
            connect(model_, &AppModel::tChanged, this, refresh),
            connect(model_->startup(), &StartupModel::extensionsChanged, this, refresh),
            connect(model_->startup(), &StartupModel::extensionsRunChanged, this, refresh),
        };
    }
    // Also sent when the model was taken away, so the page drops the old list.
    emit changed();
}

QString ExtensionsPresenter::listState() const {
    // Each phase but done counts as scanning, including idle and having no model, so a list from
    // an earlier scan is not shown until the phase is done again.
    if (!startup() || startup()->extensionsRun().state.phase != ScanPhase::done) return QStringLiteral("scanning");
    return startup()->extensions().empty() ? QStringLiteral("empty") : QStringLiteral("list");
}

QString ExtensionsPresenter::figureText() const {
    if (!startup()) return {};
    return t().plural(QStringLiteral("ext.summaryCount"), static_cast<qint64>(startup()->extensions().size()));
}

QString ExtensionsPresenter::detailText() const {
    if (!startup()) return {};
    const auto& all = startup()->extensions();
    // Extensions in the state fixed are in neither count, so the two may add up to less than
    // figureText: 5 extensions with 2 on, 1 off and 2 fixed give 2 and 1.
    const auto on = std::ranges::count(all, MacExtension::State::on, &MacExtension::state);
    const auto off = std::ranges::count(all, MacExtension::State::off, &MacExtension::state);
    return t().format(QStringLiteral("ext.summaryDetail"), {static_cast<qint64>(on), static_cast<qint64>(off)});
}

QVariantList ExtensionsPresenter::sections() const {
    // The state "list" also means that model_ and startup() are not null, which the code below
    // relies on.
    if (listState() != QStringLiteral("list")) return {};
    const std::string& home = model_->home();
    QVariantList result;
    for (std::size_t index = 0; index < EnumTraits<MacExtension::Kind>::names.size(); ++index) {
        // Relies on the kinds being numbered from 0 without gaps, in the order of names. That
        // order is also the order of the sections.
        const auto kind = static_cast<MacExtension::Kind>(index);
        QVariantList rows;
        for (const MacExtension& extension : startup()->extensions()) {
            if (extension.kind != kind) continue;
            // What remains for a fixed extension that has no removal folder.
            QString control = QStringLiteral("reveal");
            // An extension that can be switched gets the switch even if it could also be moved to
            // the Trash.
            if (extension.state != MacExtension::State::fixed) {
                control = QStringLiteral("switch");
            } else if (startup()->removalFolder(extension)) {
                control = QStringLiteral("trash");
            }
            // For a parent app at "/Applications/Example.app" this is "Example.app"; without a
            // parent it is the extension's own path, shortened for the home folder.
            const QString subtitle =
                extension.parentApp
                    ? text(std::filesystem::path(*extension.parentApp).filename().string())
                    : text(abbreviateHome(extension.path, home));
            rows.append(QVariantMap{
                {QStringLiteral("id"), text(extension.id())},
                {QStringLiteral("name"), text(extension.name)},
                {QStringLiteral("subtitle"), subtitle},
                {QStringLiteral("tooltip"),
                 text(extension.identifier) + QLatin1Char('\n') + text(abbreviateHome(extension.path, home))},
                {QStringLiteral("control"), control},
                {QStringLiteral("on"), extension.state == MacExtension::State::on},
                {QStringLiteral("dimmed"), extension.state == MacExtension::State::off},
            });
        }
        if (rows.isEmpty()) continue;
        // Only the pointer is passed on, so the raw name has to end in a null character. It also
        // completes the key of the header text, so a new kind needs its own "ext.kind." entry.
        const QString raw = QLatin1String(toRaw(kind).data());
        result.append(QVariantMap{
            {QStringLiteral("kind"), raw},
            {QStringLiteral("symbol"), symbolOf(kind)},
            {QStringLiteral("header"),
             t().string(QStringLiteral("ext.kind.") + raw) + QStringLiteral(" · ") + QString::number(rows.size())},
            {QStringLiteral("rows"), rows},
        });
    }
    return result;
}

QVariantMap ExtensionsPresenter::texts() const {
    QVariantMap map;
    // Each text is stored under its own key, so a key the page looks up has to be listed here.
    for (const char* key : {"nav.extensions", "ext.summaryKicker", "ext.scanning", "ext.none", "space.trash",
                            "dup.reveal", "common.scanAgain"}) {
        map.insert(QLatin1String(key), t().string(QLatin1String(key)));
    }
    return map;
}

void ExtensionsPresenter::appear() {
    // Only idle starts a scan, so coming back to the page during or after one does not start
    // another.
    if (startup() && startup()->extensionsRun().state.phase == ScanPhase::idle) startup()->scanExtensions();
}

void ExtensionsPresenter::rescan() {
    if (startup()) startup()->scanExtensions();
}

void ExtensionsPresenter::setEnabled(const QString& id, bool enabled) {
    if (startup() && !startup()->inertMode()) startup()->setExtensionEnabledById(id, enabled);
}

void ExtensionsPresenter::trash(const QString& id) {
    // The returned future is not waited for; the page learns the outcome from the signals of the
    // scan that follows a removal.
    if (startup()) startup()->removeExtensionById(id);
}

void ExtensionsPresenter::reveal(const QString& id) {
    if (startup()) startup()->revealExtension(id);
}

} // namespace sorvane
