/*
 * Turns the startup model's list of items into the texts, rows and sections of a page, and passes
 * the page's actions back to that model. Nothing derived is stored: each getter reads the model
 * anew, and one changed signal tells QML to read them again. Setting a model wires its signals to
 * changed; appear then follows the startup folders and starts the first scan. A folder change goes
 * through refresh, whose flag keeps scanning false, so the rows stay while the list is read. With
 * no model set, the getters return empty or false and the actions do nothing.
 */
#include "app/apps/StartupPresenter.hpp"

#include <array>
#include <ranges>
#include <utility>

#include "app/model/HomePath.hpp"
#include "app/model/TextFormatting.hpp"
#include "scanning/DesktopEntry.hpp"
#include "scanning/StartupItemScanner.hpp"
#include "scanning/StartupItems.hpp"

namespace sorvane {
namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

bool isLower(QChar c) {
    return c.isLower();
}

} // namespace

StartupPresenter::StartupPresenter(QObject* parent) : QObject(parent) {
    connect(&folders_, &FolderWatch::changed, this, &StartupPresenter::refresh);
}

// Tries the translated name, the plain name, the app bundle in the program path, then the label.
// The label "com.example.sync.agent" loses "com" and becomes "Example sync agent".
QString StartupPresenter::title(const StartupItem& item, const std::vector<std::string>& locales) {
    if (const auto translated = DesktopEntry::translated(item.translatedNames, locales)) return text(*translated);
    if (item.name && !item.name->empty()) return text(*item.name);
    const QString label = text(item.label);
    QStringList pieces = label.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (item.program) {
        const QString program = text(*item.program);
        // The first ".app/" is taken, so a helper bundle nested inside an app is named after the
        // outer app. "/Applications/Foo.app/Contents/MacOS/x" gives "Foo".
        if (const auto at = program.indexOf(QLatin1String(".app/")); at >= 0) {
            const QString app = program.left(at).section(QLatin1Char('/'), -1);
            const QString last = pieces.isEmpty() ? QString() : pieces.last().toLower();
            for (const char* word : {"helper", "agent", "daemon", "updater"}) {
                const QString needle = QLatin1String(word);
                // The role word comes from the label's last piece, which tells apart several items
                // of one app: "com.foo.updater" gives "Foo updater". A word the app's name already
                // holds is not added twice.
                if (last.contains(needle) && !app.toLower().contains(needle)) return app + QLatin1Char(' ') + needle;
            }
            return app;
        }
    }
    static const QStringList prefixes{"com", "org", "net", "io", "sh", "de", "co", "app", "me"};
    // At least three pieces are required, so a short label such as "io.tool" keeps both its parts
    // and reads "Io tool".
    if (pieces.size() >= 3 && prefixes.contains(pieces.first().toLower())) pieces.removeFirst();
    // A label that is empty or made of dots leaves no pieces; returning here also keeps front()
    // below from being called on an empty string.
    if (pieces.isEmpty()) return label;
    QString joined = pieces.join(QLatin1Char(' '));
    if (isLower(joined.front())) joined[0] = joined.front().toUpper();
    return joined;
}

QString StartupPresenter::signingText(const Localizer& t, const SigningInfo& signing) {
    switch (signing.trust) {
    case SigningInfo::Trust::appleIssued:
        return signing.signer ? text(*signing.signer).remove(QStringLiteral("Developer ID Application: "))
                              : QStringLiteral("—");
    case SigningInfo::Trust::untrusted:
        return t.format(QStringLiteral("startup.untrusted"), {signing.signer ? text(*signing.signer) : QStringLiteral("?")});
    case SigningInfo::Trust::unsigned_: return t.string(QStringLiteral("startup.unsigned"));
    case SigningInfo::Trust::invalid: return t.string(QStringLiteral("startup.invalid"));
    }
    return {};
}

QString StartupPresenter::subtitle(const Localizer& t, const StartupItem& item) {
    const QString scope = t.string(QStringLiteral("startup.scope.") + QLatin1String(toRaw(item.scope).data()));
    if (!item.signing) return scope;
    return scope + QStringLiteral("  ·  ") + signingText(t, *item.signing);
}

// An object of another type casts to null and so acts like clearing the model. The folder watch
// ends and the old connections are cut before the switch, so the previous model can no longer
// trigger changed here. Following does not restart by itself; that takes another call to appear.
void StartupPresenter::setModel(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    disappear();
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    model_ = appModel;
    if (model_) {
        const auto refresh = [this] { emit changed(); };
        connections_ = {
            connect(model_, &AppModel::tChanged, this, refresh),
            connect(model_, &AppModel::helperStatusChanged, this, refresh),
            connect(model_->startup(), &StartupModel::startupItemsChanged, this, refresh),
            connect(model_->startup(), &StartupModel::startupRunChanged, this, refresh),
        };
    }
    emit changed();
}

// A scan started by refresh does not count as scanning, which is what keeps sections filled during
// it.
bool StartupPresenter::scanning() const {
    return startup() && startup()->startupRun().state.phase == ScanPhase::working && !refreshing_;
}

// A rescan with items already listed keeps the summary, while a scan over an empty list hides it.
bool StartupPresenter::summaryShown() const {
    return startup() && !(scanning() && startup()->startupItems().empty());
}

QString StartupPresenter::figureText() const {
    if (!startup()) return {};
    return t().plural(QStringLiteral("startup.summaryCount"), static_cast<qint64>(startup()->startupItems().size()));
}

bool StartupPresenter::needsAttention() const {
    if (!startup()) return false;
    return std::ranges::any_of(startup()->startupItems(),
                               [](const StartupItem& item) { return item.status != StartupItem::Status::ok; });
}

QString StartupPresenter::detailText() const {
    if (!startup()) return {};
    if (!needsAttention()) return t().string(QStringLiteral("startup.summaryFine"));
    // Broken and suspicious items are counted together here, unlike the banner's title, which
    // takes the suspicious count alone.
    const auto count = std::ranges::count_if(
        startup()->startupItems(), [](const StartupItem& item) { return item.status != StartupItem::Status::ok; });
    return t().plural(QStringLiteral("startup.summaryAttention"), count);
}

QString StartupPresenter::alertTitle() const {
    if (!startup() || startup()->suspiciousCount() == 0) return {};
    return t().plural(QStringLiteral("startup.alertTitle"), startup()->suspiciousCount());
}

// Reads model_ without a check, so callers must have made sure a model is set, as sections does
// through startup().
QVariantMap StartupPresenter::row(const StartupItem& item) const {
    const Localizer localizer = t();
    const bool ok = item.status == StartupItem::Status::ok;
    const bool broken = item.status == StartupItem::Status::broken;
    // A user agent can be removed without the helper; an item of another scope has its button
    // disabled, with the reason as tooltip, until the helper is enabled.
    const bool removable = item.scope == StartupItem::Scope::userAgent || model_->helperEnabled();
    const QString program = item.program ? text(abbreviateHome(*item.program, model_->home()))
                                         : localizer.string(QStringLiteral("startup.empty"));
    // The id is the plist path because remove hands it back to the model, which finds items by
    // that path.
    return {
        {QStringLiteral("id"), text(item.plistPath)},
        {QStringLiteral("label"), text(item.label)},
        {QStringLiteral("title"), title(item, entryLocales(localizer))},
        {QStringLiteral("subtitle"), subtitle(localizer, item)},
        {QStringLiteral("tooltip"), text(item.label) + QLatin1Char('\n') + program},
        {QStringLiteral("symbol"), ok ? QStringLiteral("power") : QStringLiteral("bolt.slash")},
        {QStringLiteral("status"), ok ? QStringLiteral("ok") : broken ? QStringLiteral("broken") : QStringLiteral("suspicious")},
        {QStringLiteral("badge"), ok ? QString()
                                     : localizer.string(broken ? QStringLiteral("startup.broken")
                                                               : QStringLiteral("startup.suspicious"))},
        {QStringLiteral("tone"), broken ? QStringLiteral("warning") : QStringLiteral("negative")},
        {QStringLiteral("removeEnabled"), removable},
        {QStringLiteral("removeTooltip"), removable ? QString() : model_->helperNeededText()},
    };
}

QVariantList StartupPresenter::sections() const {
    if (!startup() || scanning()) return {};
    QVariantList attention;
    QVariantList fine;
    // Within each section the rows keep the model's order.
    for (const StartupItem& item : startup()->startupItems())
        (item.status == StartupItem::Status::ok ? fine : attention).append(row(item));
    QVariantList result;
    const auto add = [&](const char* key, const QVariantList& rows) {
        if (rows.isEmpty()) return;
        result.append(QVariantMap{
            {QStringLiteral("key"), QLatin1String(key)},
            {QStringLiteral("header"), t().string(QLatin1String(key)) + QStringLiteral(" · ") + QString::number(rows.size())},
            {QStringLiteral("rows"), rows},
        });
    };
    add("startup.needsLook", attention);
    add("startup.fine", fine);
    return result;
}

// The bar depends on what can be removed now: when the helper is off and removableBroken returns
// nothing, the text is empty even if broken items are listed.
QString StartupPresenter::brokenBarText() const {
    if (!startup() || StartupItems::removableBroken(startup()->startupItems(), model_->helperEnabled()).empty())
        return {};
    if (refusedInert_) return t().string(QStringLiteral("inert.notDone"));
    return t().plural(QStringLiteral("startup.brokenBar"), startup()->brokenCount());
}

QVariantMap StartupPresenter::texts() const {
    QVariantMap map;
    for (const char* key : {"nav.startup", "startup.summaryKicker", "startup.alertDetail", "startup.remove",
                            "startup.confirmDetail", "startup.removeBroken", "common.cancel"}) {
        map.insert(QLatin1String(key), t().string(QLatin1String(key)));
    }
    return map;
}

StartupPresenter::~StartupPresenter() {
    disappear();
}

void StartupPresenter::appear() {
    if (!startup()) return;
    std::vector<std::string> followed;
    if (startupFolders) {
        followed = *startupFolders;
    } else {
        for (const auto& directory : StartupItemScanner(model_->home(), nullptr).directories)
            followed.push_back(directory.path);
    }
    // Following starts before the first scan is asked for. A page shown again after a scan keeps
    // the list it has, since the phase is no longer idle.
    folders_.follow(std::move(followed));
    if (startup()->startupRun().state.phase == ScanPhase::idle) startup()->scanStartup();
}

void StartupPresenter::disappear() {
    folders_.follow({});
}

// Folder changes that arrive during a refresh are merged: three of them set one flag and lead to
// one further scan. Before the first scan there is no list to renew, so a change is ignored.
void StartupPresenter::refresh() {
    if (!startup() || startup()->startupRun().state.phase == ScanPhase::idle) return;
    if (refreshing_) {
        refreshAgain_ = true;
        return;
    }
    // Set before the scan starts, so that when the model reports the working phase, scanning()
    // already answers false and the rows do not vanish.
    refreshing_ = true;
    emit changed();
    startup()->scanStartup().then(this, [this] {
        // Must be cleared before refresh is called again, or that call would just set
        // refreshAgain_ and return. The exchange clears the second flag first, so a change during
        // the next scan can set it anew.
        refreshing_ = false;
        emit changed();
        if (std::exchange(refreshAgain_, false)) refresh();
    });
}

// Unlike refresh, this leaves refreshing_ alone, so a rescan asked for while no refresh is under
// way shows as scanning and empties the sections.
void StartupPresenter::rescan() {
    if (startup()) startup()->scanStartup();
}

QString StartupPresenter::confirmTitle(const QString& label) const {
    return t().format(QStringLiteral("startup.confirm"), {label});
}

void StartupPresenter::remove(const QString& id) {
    if (startup()) startup()->removeItem(id);
}

void StartupPresenter::removeBroken() {
    if (!startup()) return;
    // Inert mode is caught here so the bar can say that nothing was done. The flag is not reset
    // afterwards, so the bar keeps that text for as long as it is shown.
    if (model_->inertMode()) {
        refusedInert_ = true;
        emit changed();
        return;
    }
    startup()->removeBrokenItems();
}

} // namespace sorvane
