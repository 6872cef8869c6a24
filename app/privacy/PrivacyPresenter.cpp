/*
 * Turns the privacy model's current report into the strings, flags and row maps the page binds to,
 * and passes the page's commands back to that model. No derived value is stored: each getter
 * starts again from privacy(), which is null without a model, so a getter called then returns an
 * empty or false value. setModel() funnels the model's signals into the single changed signal, on
 * which the bindings read everything again. Groups split on their unreadable flag: sections()
 * takes the readable ones, lockedRows() the others, and both build their maps through row().
 */
#include "app/privacy/PrivacyPresenter.hpp"

#include <algorithm>
#include <utility>

#include "app/model/TextFormatting.hpp"
#include "scanning/JunkScanner.hpp"
#include "app/model/ShowElsewhere.hpp"

namespace sorvane {
namespace {

// One held item is enough to count the whole group as in use, so row() then offers no switch for
// it.
bool inUse(const JunkGroup& group) {
    return std::ranges::any_of(group.items, [](const JunkItem& item) { return item.inUseBy.has_value(); });
}

} // namespace

// The default action looks model_ up when it runs, not here, so it follows later setModel() calls
// and does nothing while no model is set.
PrivacyPresenter::PrivacyPresenter(QObject* parent) : QObject(parent), openTrashFolder([this] {
          if (model_) showTrashInFileManager(*model_);
      }) {}

QString PrivacyPresenter::browserName(const QString& owner) {
    // Debian's desktop identifiers and program names, then the Flatpak identifiers, all lower-cased.
    static const std::pair<const char*, const char*> names[] = {
        {"firefox", "Firefox"},
        {"firefox-esr", "Firefox"},
        {"org.mozilla.firefox", "Firefox"},
        {"chromium", "Chromium"},
        {"org.chromium.chromium", "Chromium"},
        {"chrome", "Chrome"},
        {"google-chrome", "Chrome"},
        {"com.google.chrome", "Chrome"},
        {"brave", "Brave"},
        {"brave-browser", "Brave"},
        {"com.brave.browser", "Brave"},
        {"msedge", "Edge"},
        {"microsoft-edge", "Edge"},
        {"com.microsoft.edge", "Edge"},
        {"com.apple.safari", "Safari"},
        {"com.microsoft.edgemac", "Edge"},
    };
    // Lower-casing first lets one table entry match every spelling: "Google-Chrome" becomes
    // "google-chrome" and yields "Chrome".
    const QString key = owner.toLower();
    for (const auto& [id, name] : names) {
        if (key == QLatin1String(id)) return QString::fromLatin1(name);
    }
    // The caller's own spelling goes back, not the lower-cased key, because this text is shown as
    // a title.
    return owner;
}

std::vector<std::optional<std::string>> PrivacyPresenter::ownerOrder(const JunkReport& report) {
    std::vector<std::optional<std::string>> owners;
    for (const JunkGroup& group : report.groups) {
        // An owner with only unreadable groups must not get an entry, or sections() would show a
        // heading without rows.
        if (group.unreadable) continue;
        // Two absent owners compare equal, so all rules without one share a single entry. Owners
        // firefox, none, firefox, brave give firefox, none, brave. The linear search keeps that
        // order, which a set would not.
        if (std::ranges::find(owners, group.rule.owner) == owners.end()) owners.push_back(group.rule.owner);
    }
    return owners;
}

void PrivacyPresenter::setModel(QObject* model) {
    // An object of another type casts to null and is treated like clearing the model.
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    // Without this the previous model, if still alive, would go on triggering changed for a page
    // that no longer shows it.
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    model_ = appModel;
    if (model_) {
        // The braced list compiles only while all these signals have the same signature; one with
        // other parameters needs its own connect call.
        for (auto signal : {&PrivacyModel::privacyRunChanged, &PrivacyModel::reportChanged,
                            &PrivacyModel::selectionChanged, &PrivacyModel::privacyResultChanged,
                            &PrivacyModel::runningAppsChanged})
            connections_.push_back(connect(model_->privacy(), signal, this, &PrivacyPresenter::changed));
        // The getters return translated text, so a new language has to refresh them just as a new
        // report does.
        connections_.push_back(connect(model_, &AppModel::tChanged, this, &PrivacyPresenter::changed));
    }
    emit modelChanged();
    emit changed();
}

bool PrivacyPresenter::scanning() const {
    return privacy() && privacy()->privacyRun().state.phase == ScanPhase::working;
}

QString PrivacyPresenter::listState() const {
    if (!privacy()) return QStringLiteral("none");
    const auto& report = privacy()->report();
    // A report that is still held wins over a running scan: the list stays on "results" or
    // "nothing" while scanning() is true. "scanning" is returned only when there is no report to
    // show.
    if (!report) return scanning() ? QStringLiteral("scanning") : QStringLiteral("none");
    // Unreadable groups count here, so a report with nothing but locked rules is "results" and the
    // page can still show them.
    return report->groups.empty() ? QStringLiteral("nothing") : QStringLiteral("results");
}

QString PrivacyPresenter::doneText() const {
    if (!privacy() || !privacy()->privacyResult()) return {};
    // model_ needs no check of its own here, since privacy() is non-null only with a model.
    return model_->t().plural(QStringLiteral("privacy.done"), privacy()->privacyResult()->removedItems);
}

QString PrivacyPresenter::summaryText() const {
    if (!privacy() || !privacy()->report()) return {};
    qint64 total = 0;
    for (const JunkGroup& group : privacy()->report()->groups) {
        // Counts items, not groups: readable groups of 3 and 2 items beside an unreadable one give
        // 5.
        if (!group.unreadable) total += static_cast<qint64>(group.items.size());
    }
    return model_->t().plural(QStringLiteral("privacy.summaryCount"), total);
}

QString PrivacyPresenter::runningText() const {
    if (!privacy() || !privacy()->report()) return {};
    const auto& groups = privacy()->report()->groups;
    const bool any = std::ranges::any_of(groups, [](const JunkGroup& g) { return !g.unreadable && inUse(g); });
    return any ? model_->t().string(QStringLiteral("privacy.summaryRunning")) : QString();
}

// Needs a model with a privacy part; both callers return before this when there is no report. The
// running set matters only for readable groups that are in use.
QVariantMap PrivacyPresenter::row(const JunkGroup& group, const std::unordered_set<std::string>& running) const {
    const Localizer& t = model_->t();
    const std::string code = t.code().toStdString();
    const QString id = QString::fromStdString(group.rule.id);
    const QString owner = QString::fromStdString(group.rule.owner.value_or(std::string()));
    QString control = QStringLiteral("switch");
    // Unreadable is tested first and decides alone. For the rest, a group without held items keeps
    // "switch", a held one whose owner is in the running set gets "quit", and a held one whose
    // owner is not gets an empty control.
    if (group.unreadable) {
        control.clear();
    } else if (inUse(group)) {
        // Quitting is offered only for an owner that can be asked, and is still running to be asked.
        const bool ownerRuns = JunkScanner::runningRuleOwner(group.rule, running).has_value();
        control = ownerRuns ? QStringLiteral("quit") : QString();
    }
    ByteCount size;
    for (const JunkItem& item : group.items) size += item.size;
    // The symbol depends only on how the rule id ends: an id ending in "cookies" gets the key
    // badge, any other the clock. The size is blank for an unreadable group, so that it does not
    // pass for a measured zero.
    return QVariantMap{
        {QStringLiteral("id"), id},
        {QStringLiteral("size"), group.unreadable ? QString() : formatFileBytes(t, size.bytes)},
        {QStringLiteral("title"), QString::fromStdString(group.rule.localizedTitle(code))},
        {QStringLiteral("explanation"), group.unreadable
                                            ? t.string(QStringLiteral("junk.needsAccess"))
                                            : QString::fromStdString(group.rule.localizedExplanation(code))},
        {QStringLiteral("symbol"), id.endsWith(QLatin1String("cookies")) ? QStringLiteral("person.badge.key")
                                                                          : QStringLiteral("clock.arrow.circlepath")},
        {QStringLiteral("control"), control},
        {QStringLiteral("quitLabel"), t.format(QStringLiteral("privacy.quit"), {browserName(owner)})},
        {QStringLiteral("selected"), privacy()->selectedPrivacyRules().contains(group.rule.id)},
    };
}

QVariantList PrivacyPresenter::sections() const {
    QVariantList list;
    if (!privacy() || !privacy()->report()) return list;
    const JunkReport& report = *privacy()->report();
    // Read once before the loops, so every row is judged against the same set of running
    // applications.
    const auto running = privacy()->runningBundleIDs();
    for (const std::optional<std::string>& owner : ownerOrder(report)) {
        QVariantList rows;
        for (const JunkGroup& group : report.groups) {
            // Sections go by the raw identifier, not the displayed name: "firefox" and
            // "firefox-esr" form two sections, both titled "Firefox".
            if (!group.unreadable && group.rule.owner == owner) rows.append(row(group, running));
        }
        // The section without an owner carries an empty owner string and takes its title from the
        // "privacy.other" text.
        const QString ownerText = QString::fromStdString(owner.value_or(std::string()));
        list.append(QVariantMap{
            {QStringLiteral("owner"), ownerText},
            {QStringLiteral("title"), owner ? browserName(ownerText) : model_->t().string(QStringLiteral("privacy.other"))},
            {QStringLiteral("rows"), rows},
        });
    }
    return list;
}

QString PrivacyPresenter::lockedTitle() const {
    if (!privacy() || !privacy()->report()) return {};
    const auto locked = std::ranges::count_if(privacy()->report()->groups, &JunkGroup::unreadable);
    return locked == 0 ? QString() : model_->t().plural(QStringLiteral("privacy.lockedCount"), locked);
}

QVariantList PrivacyPresenter::lockedRows() const {
    QVariantList rows;
    if (!privacy() || !privacy()->report()) return rows;
    for (const JunkGroup& group : privacy()->report()->groups) {
        // An empty running set will do, because row() clears the control of an unreadable group
        // before it looks at the set.
        if (group.unreadable) rows.append(row(group, {}));
    }
    return rows;
}

bool PrivacyPresenter::removeEnabled() const {
    // A selection alone is not enough: the button also stays off while a scan is working.
    return privacy() && !privacy()->selectedPrivacyRules().empty() && !scanning();
}

QVariantMap PrivacyPresenter::texts() const {
    QVariantMap map;
    if (!model_) return map;
    // Each entry is stored under its localization key, so QML looks texts up by the same names. A
    // text the page newly needs must be added here.
    for (const char* key : {"nav.privacy", "privacy.emptyTrash", "privacy.openTrash", "privacy.scanning",
                            "privacy.nothing", "privacy.nothingDetail", "privacy.summaryKicker", "privacy.note",
                            "privacy.remove", "finding.fda.action"})
        map.insert(QString::fromLatin1(key), model_->t().string(QString::fromLatin1(key)));
    return map;
}

void PrivacyPresenter::scan() {
    if (privacy()) privacy()->scan();
}

void PrivacyPresenter::setSelected(const QString& id, bool selected) {
    if (privacy()) privacy()->setRuleSelected(id.toStdString(), selected);
}

void PrivacyPresenter::remove() {
    if (privacy()) privacy()->clean();
}

void PrivacyPresenter::quit(const QString& id) {
    if (!privacy() || !privacy()->report()) return;
    for (const JunkGroup& group : privacy()->report()->groups) {
        // A group without an owner is passed over even if its id matches, as there is nothing to
        // ask to quit.
        if (group.rule.id == id.toStdString() && group.rule.owner) {
            // Hands over all the names the rule lists for its owner, not only the one used for the
            // section. Returning straight afterwards means the report is not read again once the
            // call has been made.
            privacy()->quitBrowser(group.rule.ownerNames());
            return;
        }
    }
}

void PrivacyPresenter::openTrash() { openTrashFolder(); }

} // namespace sorvane
