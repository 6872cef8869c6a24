/*
 * Turns the uninstall model's data into rows, texts and flags for a page, and passes the page's
 * actions back to that model. Model signals connected in setModel() lead to refresh(), which
 * rebuilds the application rows and the detail lines of the expanded application and then emits
 * viewChanged. Search and filter live here, while ticks, expansion and results stay in the model,
 * so most getters compute their answer anew on each call. Static helpers build the texts from
 * plain values, and the member getters feed them the current plan or result. A getter that finds
 * uninstall() null returns an empty value, and code past that check uses model_ without a further
 * test. appear() and disappear() must pair up so that the model watches only while the page is
 * shown.
 */
#include "app/apps/UninstallPresenter.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

#include <QDateTime>
#include <unistd.h>

#include "app/model/HomePath.hpp"
#include "app/model/ShowElsewhere.hpp"
#include "app/model/TextFormatting.hpp"
#include "scanning/AppInventoryRules.hpp"

namespace sorvane {

namespace {

// Read in both directions: filter() goes from value to name, setFilter() from name to value. The
// "value" strings in filterOptions() must equal these names, or choosing that option would change
// nothing.
constexpr std::array<std::pair<UninstallPresenter::Filter, const char*>, 3> filterNames{{
    {UninstallPresenter::Filter::all, "all"},
    {UninstallPresenter::Filter::unused, "unused"},
    {UninstallPresenter::Filter::largest, "largest"},
}};

const QString middleDot = QStringLiteral(" \u00B7 ");

} // namespace

UninstallPresenter::UninstallPresenter(QObject* parent) : QObject(parent) {}

// Does nothing unless the page is still watching; otherwise the model would go on watching for a
// presenter that is gone.
UninstallPresenter::~UninstallPresenter() {
    disappear();
}

// Search and filter both have to pass, and the order of apps is kept except under the largest
// filter. The unused test goes by path against a set the caller has worked out, so this function
// needs neither a clock nor a model.
std::vector<InstalledApp> UninstallPresenter::visibleApps(const std::vector<InstalledApp>& apps,
                                                          const QString& search, Filter filter,
                                                          const std::set<std::string>& unusedPaths,
                                                          const std::vector<std::string>& locales) {
    std::vector<InstalledApp> shown;
    const auto matches = [&search](const std::string& name) {
        return QString::fromStdString(name).contains(search, Qt::CaseInsensitive);
    };
    for (const auto& app : apps) {
        // An application is dropped when neither its plain name nor its name in the user's
        // languages contains the text, so it can be found by either. An empty search skips the
        // test.
        if (!search.isEmpty() && !matches(app.name) && !matches(app.displayName(locales))) continue;
        if (filter == Filter::unused && !unusedPaths.contains(app.path)) continue;
        shown.push_back(app);
    }
    if (filter == Filter::largest) {
        // Biggest first. The sort is stable so that equal sizes hold their incoming order and do
        // not swap places between refreshes: sizes 5, 9, 5 become 9, first 5, second 5.
        std::ranges::stable_sort(shown, [](const InstalledApp& a, const InstalledApp& b) { return a.size > b.size; });
    }
    return shown;
}

// A single application is called by name. Any other number, zero included, goes through the plural
// text. The size is the plan's own total, not a sum made here.
QString UninstallPresenter::dockHeadlineFor(const Localizer& t, const UninstallPlanner::Plan& plan) {
    const QString who = plan.apps.size() == 1
                            ? QString::fromStdString(plan.apps.front().displayName(entryLocales(t)))
                            : t.plural(QStringLiteral("uninstall.unusedCount"), static_cast<qint64>(plan.apps.size()));
    return who + middleDot + formatFileBytes(t, plan.totalSize.bytes);
}

QString UninstallPresenter::confirmTitleFor(const Localizer& t, const UninstallPlanner::Plan& plan) {
    if (plan.apps.size() == 1)
        return t.format(QStringLiteral("uninstall.confirm"),
                        {QString::fromStdString(plan.apps.front().displayName(entryLocales(t)))});
    return t.format(QStringLiteral("uninstall.confirmMany"), {static_cast<qint64>(plan.apps.size())});
}

// The text depends on which removal modes occur among the plan's items, not on how many there are.
// Flatpak and package together give the mixed text, either one alone gives its own, and a plan
// with neither gets the general text. Items of other modes do not alter the choice.
QString UninstallPresenter::confirmDetailFor(const Localizer& t, const UninstallPlanner::Plan& plan) {
    const auto has = [&](CleanupItem::Mode mode) {
        return std::ranges::any_of(plan.items, [mode](const CleanupItem& item) { return item.mode == mode; });
    };
    const bool flatpak = has(CleanupItem::Mode::flatpak);
    const bool package = has(CleanupItem::Mode::package);
    if (flatpak && package) return t.string(QStringLiteral("uninstall.confirmDetailMixed"));
    if (package) return t.string(QStringLiteral("uninstall.confirmDetailPackage"));
    return t.string(flatpak ? QStringLiteral("uninstall.confirmDetailFlatpak")
                            : QStringLiteral("uninstall.confirmDetail"));
}

// Explains why an application can't be removed from here, or returns an empty string when there is
// nothing to explain. For something that isn't a package, only protection counts. For a package,
// the hold is looked at first, and a missing package manager matters only when there is no hold.
// administrator merely decides whether the shown commands begin with sudo.
QString UninstallPresenter::holdTextFor(const Localizer& t, const InstalledApp& app, bool packageManager,
                                        bool administrator) {
    if (app.kind != InstalledApp::Kind::package || !app.package)
        return app.isProtected() ? t.string(QStringLiteral("uninstall.hold.system")) : QString();
    // Names at most three holders, with an ellipsis standing for the rest: five holders a to e
    // read "a, b, c, …", while exactly three read "a, b, c".
    const auto names = [&] {
        QStringList shown;
        for (std::size_t i = 0; i < app.package->holders.size() && i < 3; ++i)
            shown.append(QString::fromStdString(app.package->holders[i]));
        if (app.package->holders.size() > 3) shown.append(QStringLiteral("…"));
        return shown.join(QStringLiteral(", "));
    };
    using Hold = AppPackage::Hold;
    // Each hold but none returns its text here. There is no default branch, so a newly added hold
    // without a case would fall through to the package manager check below.
    switch (app.package->hold) {
    case Hold::essential:
    case Hold::priority: return t.string(QStringLiteral("uninstall.hold.essential"));
    case Hold::desktop: return t.format(QStringLiteral("uninstall.hold.desktop"), {names()});
    case Hold::automatic: return t.string(QStringLiteral("uninstall.hold.automatic"));
    case Hold::neededBy: return t.format(QStringLiteral("uninstall.hold.neededBy"), {names()});
    case Hold::unfinished:
        return t.format(QStringLiteral("uninstall.hold.unfinished"),
                        {unbroken(administrator ? QStringLiteral("dpkg --configure -a")
                                                : QStringLiteral("sudo dpkg --configure -a"))});
    case Hold::none: break;
    }
    // Without a hold, a package that can be removed from here needs no text. Otherwise the user is
    // given the command to run by hand.
    if (packageManager) return {};
    return t.format(QStringLiteral("uninstall.hold.command"),
                    {unbroken(QString::fromStdString((administrator ? "apt remove " : "sudo apt remove ") +
                                                     app.package->name))});
}

// Keeps a command on one line by swapping spaces for no-break spaces and adding word joiners.
// "dpkg --configure -a" has two spaces and three hyphens, so its 19 characters become 22. The
// result is for display: its spaces are no longer the ones a shell splits on.
QString UninstallPresenter::unbroken(const QString& command) {
    QString shown;
    for (const QChar c : command) {
        if (c == u' ') {
            shown += QChar(0x00A0);
            continue;
        }
        shown += c;
        // A line may break after a hyphen or a slash; a word joiner holds the word together, unseen.
        if (c == u'-' || c == u'/') shown += QChar(0x2060);
    }
    return shown;
}

// Uses the short location when the leftover lies directly in that folder of the home, and the
// abbreviated parent folder otherwise. With home /home/u and location .config, /home/u/.config/x
// is titled ".config", but /home/u/.config/a/x is titled by its folder a. An empty location gives
// an empty title.
QString UninstallPresenter::leftoverTitleFor(const Leftover& leftover, const std::string& home) {
    const auto slash = leftover.path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : leftover.path.substr(0, slash);
    if (leftover.location.empty() || folder == home + "/" + leftover.location)
        return QString::fromStdString(leftover.location);
    return QString::fromStdString(abbreviateHome(folder, home));
}

// An object that isn't an AppModel casts to null and counts as no model. Setting the same model
// again is a no-op, so connections are not doubled. Watching does not carry over to the new model:
// appear() has to be called again.
void UninstallPresenter::setModel(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    if (model_ == appModel) return;
    // Must come before model_ is replaced, since it switches watching off through the model that
    // is still set.
    disappear();
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    model_ = appModel;
    if (model_) {
        // One handler serves every signal. It rebuilds everything instead of tracking what
        // changed, so a signal added to the list below needs no code of its own.
        const auto changed = [this] { refresh(); };
        connections_.push_back(connect(model_, &AppModel::tChanged, this, changed));
        UninstallModel* m = model_->uninstall();
        // The braced list needs pointers of one type, so a signal that carries arguments would
        // have to be connected separately.
        for (auto signal : {&UninstallModel::appsRunChanged, &UninstallModel::appsChanged,
                            &UninstallModel::scanDoneChanged, &UninstallModel::scanTotalChanged,
                            &UninstallModel::flowRunChanged, &UninstallModel::leftoversByAppChanged,
                            &UninstallModel::leftoversLoadingChanged,
                            &UninstallModel::vendorUninstallersChanged, &UninstallModel::deselectedLeftoversChanged,
                            &UninstallModel::lastKeptChanged, &UninstallModel::runningChanged}) {
            connections_.push_back(connect(m, signal, this, changed));
        }
    }
    emit modelChanged();
    refresh();
}

// Rebuilds both lists from the current state. Without a model both end up empty. Unused and
// running paths are fetched once, before the loop, so that all rows are judged against the same
// sets. viewChanged comes last, because getters such as noMatch() and ids() read the rows just
// set.
void UninstallPresenter::refresh() {
    std::vector<UninstallRows::Row> next;
    if (uninstall()) {
        std::set<std::string> unusedPaths;
        for (const auto& app : unusedApps()) unusedPaths.insert(app.path);
        const auto running = uninstall()->runningPaths();
        for (const auto& app :
             visibleApps(uninstall()->apps(), search_, filter_, unusedPaths, entryLocales(model_->t()))) {
            next.push_back({QString::fromStdString(app.path),
                            rowFor(app, unusedPaths.contains(app.path), running.contains(app.path))});
        }
    }
    rows_.setRows(std::move(next));
    // Each line is identified by the "path" in its map, so every map that openLines() builds has
    // to carry that key.
    std::vector<UninstallRows::Row> lines;
    for (const QVariant& line : openLines()) {
        const QVariantMap values = line.toMap();
        lines.push_back({values.value(QStringLiteral("path")).toString(), values});
    }
    lines_.setRows(std::move(lines));
    emit viewChanged();
}

void UninstallPresenter::setSearch(const QString& value) {
    if (search_ == value) return;
    search_ = value;
    refresh();
}

QString UninstallPresenter::filter() const {
    for (const auto& [value, name] : filterNames) {
        if (value == filter_) return QString::fromLatin1(name);
    }
    return {};
}

// An unknown name matches no entry and is ignored. Choosing the current filter again does not
// trigger a refresh.
void UninstallPresenter::setFilter(const QString& value) {
    for (const auto& [filter, name] : filterNames) {
        if (value == QLatin1String(name) && filter != filter_) {
            filter_ = filter;
            refresh();
        }
    }
}

// Judged against the present time on each call and not cached, so an application can become unused
// without any change in the list.
std::vector<InstalledApp> UninstallPresenter::unusedApps() const {
    if (!uninstall()) return {};
    return AppInventoryRules::unusedApps(uninstall()->apps(), std::chrono::system_clock::now());
}

// Formatting needs the model's localizer, so without a model the text is empty.
QString UninstallPresenter::bytes(qint64 value) const {
    return model_ ? formatFileBytes(model_->t(), value) : QString();
}

QString UninstallPresenter::shownPath(const std::string& path) const {
    return QString::fromStdString(abbreviateHome(path, model_ ? model_->home() : std::string()));
}

// Needs model_ to be set when the application is a package; shownPath() manages without one.
QString UninstallPresenter::shownApplication(const InstalledApp& app) const {
    // A package's entry is only how it was found: the package manager removes all of the package.
    if (app.kind == InstalledApp::Kind::package && app.package)
        return model_->t().format(QStringLiteral("uninstall.packageLine"),
                                  {QString::fromStdString(app.package->name)});
    return shownPath(app.path);
}

// Builds the values of one row. The caller makes sure that uninstall() is not null, as refresh()
// does, and passes in the unused and running flags it has already worked out.
QVariantMap UninstallPresenter::rowFor(const InstalledApp& app, bool unused, bool running) const {
    const UninstallModel& m = *uninstall();
    const auto& state = m.flowRun().state;
    const bool ticked = state.checked.contains(app.path);
    const bool expanded = state.expanded == app.path;
    std::int64_t size = app.size.bytes;
    // A collapsed row shows the application's own size; an expanded one adds the leftovers still
    // ticked. With an application of 100 bytes and leftovers of 40 and 10, the 10 unticked, the
    // row reads 140. Unticking a leftover therefore lowers the figure at the next refresh.
    if (expanded) {
        if (const auto found = m.leftoversByApp().find(app.path); found != m.leftoversByApp().end()) {
            for (const auto& leftover : found->second) {
                if (!m.deselectedLeftovers().contains(leftover.path)) size += leftover.size.bytes;
            }
        }
    }
    const Localizer& t = model_->t();
    QString use = t.string(QStringLiteral("uninstall.neverUsed"));
    // No recorded use leaves the "never used" text in place. A recorded time is cut to whole
    // milliseconds, the unit QDateTime takes, and then worded as a relative date.
    if (app.lastUsed) {
        const auto date = QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(app.lastUsed->time_since_epoch()).count());
        use = t.format(QStringLiteral("uninstall.lastUsed"), {model_->relativeDate(date)});
    }
    // The hold text takes the effective user id, not the real one, to decide whether commands are
    // shown with sudo. The tick rule here is the one toggle() applies again, so the two have to
    // change together.
    return {
        {QStringLiteral("path"), QString::fromStdString(app.path)},
        {QStringLiteral("name"), QString::fromStdString(app.displayName(entryLocales(t)))},
        {QStringLiteral("bundleIdentifier"), QString::fromStdString(app.bundleIdentifier)},
        {QStringLiteral("useText"), use},
        {QStringLiteral("unused"), unused},
        {QStringLiteral("running"), running},
        {QStringLiteral("runningText"), t.string(QStringLiteral("uninstall.running"))},
        {QStringLiteral("keptText"), keptTextFor(t, app, m.lastKept())},
        {QStringLiteral("ticked"), ticked},
        // A running application may still be unticked, never ticked.
        {QStringLiteral("tickEnabled"), m.canRemove(app) && (!running || ticked)},
        {QStringLiteral("holdText"), holdTextFor(t, app, m.packageManagerAvailable(), ::geteuid() == 0)},
        {QStringLiteral("expanded"), expanded},
        {QStringLiteral("sizeText"), bytes(size)},
        {QStringLiteral("hasUninstaller"), m.canOpenVendorUninstaller(app.path)},
    };
}

// Paths in the order shown, after search, filter and sorting, as of the last refresh().
QStringList UninstallPresenter::ids() const {
    QStringList list;
    for (const auto& row : rows_.rows()) list.append(row.path);
    return list;
}

// True only while a scan runs with nothing listed yet. A later scan that still has the earlier
// applications to show does not count as loading.
bool UninstallPresenter::loading() const {
    return uninstall() && uninstall()->appsRun().state.phase == ScanPhase::working && uninstall()->apps().empty();
}

// A total of zero gives 0 and avoids the division; 30 of 120 gives 0.25.
double UninstallPresenter::progress() const {
    if (!uninstall() || uninstall()->scanTotal() == 0) return 0;
    return static_cast<double>(uninstall()->scanDone()) / static_cast<double>(uninstall()->scanTotal());
}

// Tells a list emptied by search or filter from an inventory that is empty itself. It reads the
// rows, so it is right only after refresh() has run.
bool UninstallPresenter::noMatch() const {
    return uninstall() && !uninstall()->apps().empty() && rows_.rows().empty();
}

// Shown under the unused filter alone, and only when there is something to sum up.
bool UninstallPresenter::showSummary() const {
    return filter_ == Filter::unused && !unusedApps().empty();
}

// Sums up all unused applications, whatever the search hides. Sizes are those of the applications
// themselves, without their leftovers.
QString UninstallPresenter::summaryFigure() const {
    if (!model_) return {};
    const auto unused = unusedApps();
    std::int64_t total = 0;
    for (const auto& app : unused) total += app.size.bytes;
    return model_->t().plural(QStringLiteral("uninstall.unusedCount"), static_cast<qint64>(unused.size())) +
           middleDot + bytes(total);
}

QString UninstallPresenter::searchPlaceholder() const {
    if (!uninstall()) return {};
    return model_->t().format(QStringLiteral("uninstall.searchCount"), {static_cast<qint64>(uninstall()->apps().size())});
}

// The unused option carries its count in the label and is left out at zero, unless it is the
// chosen filter.
QVariantList UninstallPresenter::filterOptions() const {
    QVariantList options;
    if (!model_) return options;
    const Localizer& t = model_->t();
    const auto unusedCount = static_cast<qint64>(unusedApps().size());
    options.append(QVariantMap{{"value", "all"}, {"label", t.string(QStringLiteral("uninstall.filter.all"))}});
    // A chosen unused filter stays offered after its last application is gone.
    if (unusedCount > 0 || filter_ == Filter::unused) {
        options.append(QVariantMap{{"value", "unused"},
                                   {"label", t.format(QStringLiteral("uninstall.filter.unused"), {unusedCount})}});
    }
    options.append(QVariantMap{{"value", "largest"}, {"label", t.string(QStringLiteral("uninstall.filter.largest"))}});
    return options;
}

// Lines for the expanded application in a fixed order: the application, its own launcher if that
// goes too, then its leftovers. The "application" flag marks the lines tied to the row's tick, as
// against leftovers, which are ticked one by one. The list is empty when nothing is expanded or
// the expanded path is no longer in the inventory.
QVariantList UninstallPresenter::openLines() const {
    QVariantList lines;
    if (!uninstall()) return lines;
    const auto& expanded = uninstall()->flowRun().state.expanded;
    const InstalledApp* app = expanded ? uninstall()->app(*expanded) : nullptr;
    if (app == nullptr) return lines;
    // There is room for one note: a launcher that stays is mentioned first, and a folder's
    // contents only when there is no such launcher.
    lines.append(QVariantMap{
        {"path", QString::fromStdString(app->path)},
        {"title", model_->t().string(QStringLiteral("uninstall.application"))},
        {"pathText", shownApplication(*app)},
        {"note", !app->launcher.empty() ? model_->t().format(QStringLiteral("uninstall.launcherStays"),
                                                             {shownPath(app->launcher)})
                 : app->folderContents ? contentsNoteFor(model_->t(), *app->folderContents)
                                       : QString()},
        {"sizeText", bytes(app->size.bytes)},
        {"possible", false},
        // It goes with the row's tick; one that cannot go never reads as ticked.
        {"ticked", uninstall()->canRemove(*app)},
        {"application", true},
    });
    // The user's own launcher goes with the program, so it is shown with it.
    if ((app->kind == InstalledApp::Kind::appImage || app->kind == InstalledApp::Kind::homeProgram) &&
        !app->desktopEntry.empty() && app->desktopEntry != app->path) {
        // The condition above also demands that the entry differs from the application's path;
        // otherwise two lines would carry the same path as their identity. The size is left blank.
        lines.append(QVariantMap{
            {"path", QString::fromStdString(app->desktopEntry)},
            {"title", model_->t().string(QStringLiteral("uninstall.launcher"))},
            {"pathText", shownPath(app->desktopEntry)},
            {"note", QString()},
            {"sizeText", QString()},
            {"possible", false},
            {"ticked", uninstall()->canRemove(*app)},
            {"application", true},
        });
    }
    // No entry for the application means no leftover lines, but the lines built so far are still
    // returned.
    const auto found = uninstall()->leftoversByApp().find(app->path);
    if (found == uninstall()->leftoversByApp().end()) return lines;
    for (const auto& leftover : found->second) {
        // A program folder or a startup item is titled by its kind; anything else by where it
        // lies.
        const QString title = leftover.kind == Leftover::Kind::programFolder
                                  ? model_->t().string(QStringLiteral("uninstall.programFolder"))
                              : leftover.kind == Leftover::Kind::startup
                                  ? model_->t().string(QStringLiteral("uninstall.startupItem"))
                                  : leftoverTitleFor(leftover, model_->home());
        // The model records what was unticked, not what was ticked, so a leftover reads as ticked
        // until its path is in that set. "possible" marks a less certain match, which also changes
        // the footnote.
        lines.append(QVariantMap{
            {"path", QString::fromStdString(leftover.path)},
            {"title", title},
            {"note", folderNoteFor(model_->t(), leftover, model_->home())},
            {"pathText", shownPath(leftover.path)},
            {"sizeText", bytes(leftover.size.bytes)},
            {"possible", leftover.match == Leftover::Match::possible},
            {"ticked", !uninstall()->deselectedLeftovers().contains(leftover.path)},
            {"application", false},
        });
    }
    return lines;
}

// An application with no entry and one with an empty list read the same. One possible match is
// enough to replace the count: five leftovers with one possible among them give the possible note,
// not "five".
QString UninstallPresenter::footnote() const {
    if (!uninstall() || !uninstall()->flowRun().state.expanded) return {};
    const auto found = uninstall()->leftoversByApp().find(*uninstall()->flowRun().state.expanded);
    const Localizer& t = model_->t();
    if (found == uninstall()->leftoversByApp().end() || found->second.empty())
        return t.string(QStringLiteral("uninstall.noLeftovers"));
    if (std::ranges::any_of(found->second, [](const Leftover& l) { return l.match == Leftover::Match::possible; }))
        return t.string(QStringLiteral("uninstall.possibleNote"));
    return t.plural(QStringLiteral("uninstall.leftoverCount"), static_cast<qint64>(found->second.size()));
}

// The guard for the dock and confirmation getters. When it holds, uninstall() and model_ are there
// to use. It asks for ticks, not for a plan with items, so the dock stays visible even when every
// ticked application is skipped for running.
bool UninstallPresenter::showDock() const {
    return uninstall() && !uninstall()->flowRun().state.checked.empty();
}

QString UninstallPresenter::dockHeadline() const {
    return showDock() ? dockHeadlineFor(model_->t(), uninstall()->plan()) : QString();
}

// Skipped running applications take precedence over the general explanation, in step with
// dockWarning(), which is true in the same case.
QString UninstallPresenter::dockDetail() const {
    if (!showDock()) return {};
    const auto plan = uninstall()->plan();
    if (!plan.skippedRunning.empty())
        return model_->t().plural(QStringLiteral("uninstall.skipRunning"), static_cast<qint64>(plan.skippedRunning.size()));
    return confirmDetailFor(model_->t(), plan);
}

bool UninstallPresenter::dockWarning() const {
    return showDock() && !uninstall()->plan().skippedRunning.empty();
}

// The items are checked as well as the ticks, because ticked applications may leave a plan with
// nothing to remove.
bool UninstallPresenter::goEnabled() const {
    // Go waits for the leftovers: the confirmation must say what goes with the application.
    return showDock() && !uninstall()->removing() && !uninstall()->leftoversPending() &&
           !uninstall()->plan().items.empty();
}

// Starts from the general explanation and adds a line for each item that belongs to an application
// itself. Leftovers are passed over here; confirmPaths() lists them. The map points into
// plan.apps, so the plan is held in a local variable for as long as the map is used.
QString UninstallPresenter::confirmDetail() const {
    if (!showDock()) return {};
    const auto plan = uninstall()->plan();
    QString detail = confirmDetailFor(model_->t(), plan);
    // Every application's own files by name, as they will go: nothing beside them is taken.
    std::map<std::string, const InstalledApp*> own;
    // appItems runs parallel to apps and gives the path that goes for each one, which may be a
    // folder around the program. Desktop entries are added with a null pointer to mark them as
    // mere files. emplace keeps the first entry for a key, so an application whose item is its
    // desktop entry keeps its pointer.
    for (std::size_t i = 0; i < plan.apps.size(); ++i) {
        own.emplace(plan.appItems[i], &plan.apps[i]);
        own.emplace(plan.apps[i].desktopEntry, nullptr);
    }
    for (const auto& item : plan.items) {
        const auto found = own.find(item.path);
        if (found == own.end()) continue;
        const InstalledApp* app = found->second;
        // A desktop entry or a surrounding folder is shown by its path. Only an item that is the
        // application's own path goes through shownApplication(), which names a package instead of
        // a file.
        if (app == nullptr || item.path != app->path) {
            detail += u'\n' + shownPath(item.path);
        } else {
            detail += u'\n' + shownApplication(*app);
        }
        // A folder that goes whole is shown for what it holds.
        const FolderContents* contents = nullptr;
        // Contents come from folderContents when the item is the application's path, and from
        // ownFolder when the item is the folder around it. The path is compared so that one
        // folder's contents are not shown under another.
        if (app != nullptr && item.path == app->path && app->folderContents) contents = &*app->folderContents;
        if (app != nullptr && item.path != app->path && app->ownFolder && app->ownFolder->path == item.path &&
            app->ownFolder->contents)
            contents = &*app->ownFolder->contents;
        if (contents) detail += u'\n' + contentsNoteFor(model_->t(), *contents);
    }
    return detail;
}

// Covers each item of the plan, leftovers included, in plan order. An item that is an
// application's path is shown as that application, so a package appears by name here just as in
// confirmDetail().
QStringList UninstallPresenter::confirmPaths() const {
    QStringList paths;
    if (!showDock()) return paths;
    const auto plan = uninstall()->plan();
    for (const auto& item : plan.items) {
        const auto app = std::ranges::find(plan.apps, item.path, &InstalledApp::path);
        paths.append(app != plan.apps.end() ? shownApplication(*app) : shownPath(item.path));
    }
    return paths;
}

// Counts items, not applications, so the number equals the length of confirmPaths().
QString UninstallPresenter::confirmListText() const {
    if (!showDock()) return {};
    const auto count = static_cast<qint64>(uninstall()->plan().items.size());
    return model_->t().plural(QStringLiteral("uninstall.confirmShow"), count);
}

QString UninstallPresenter::keptNote() const {
    if (!uninstall()) return {};
    return keptNoteFor(model_->t(), uninstall()->lastKept(), model_->home());
}

// Makes one sentence per reason, changed before mount, whatever the order of the skips. Skips with
// another reason are left out. Five changed paths use the key uninstall.keptChanged.many with the
// count 5 and the list "a, b, c, …".
QString UninstallPresenter::keptNoteFor(const Localizer& t, const std::vector<CleanupResult::Skip>& skipped,
                                        const std::string& home) {
    QStringList sentences;
    for (const char* reason : {"changed", "mount"}) {
        QStringList kept;
        for (const auto& skip : skipped) {
            if (skip.reason == reason) kept.append(QString::fromStdString(abbreviateHome(skip.path, home)));
        }
        if (kept.isEmpty()) continue;
        // Taken before the list is cut, or the sentence would count the shortened list, ellipsis
        // included.
        const auto count = static_cast<qint64>(kept.size());
        if (kept.size() > 3) kept = kept.mid(0, 3) << QStringLiteral("…");
        // The string_view makes this compare the text; comparing the bare pointers would compare
        // addresses.
        const QString key = QStringLiteral("uninstall.kept%1%2")
                                .arg(std::string_view(reason) == "changed" ? QStringLiteral("Changed")
                                                                           : QStringLiteral("Mount"),
                                     count == 1 ? QString() : QStringLiteral(".many"));
        sentences.append(t.format(key, {count, kept.join(QStringLiteral(", "))}));
    }
    return sentences.join(u' ');
}

// One application is named alone. Several are counted in full, but at most three are named: five
// give the count 5 and "a, b, c, …".
QString UninstallPresenter::goneNote() const {
    if (!uninstall() || uninstall()->lastGone().empty()) return {};
    const auto& gone = uninstall()->lastGone();
    const Localizer& t = model_->t();
    QStringList names;
    for (const auto& app : gone) names.append(QString::fromStdString(app.displayName(entryLocales(t))));
    if (names.size() == 1) return t.format(QStringLiteral("uninstall.gone"), {names.front()});
    const auto count = static_cast<qint64>(names.size());
    if (names.size() > 3) names = names.mid(0, 3) << QStringLiteral("…");
    return t.format(QStringLiteral("uninstall.gone.many"), {count, names.join(QStringLiteral(", "))});
}

// The first skip that covers the application and has a known reason decides; one with another
// reason is passed over and the search goes on. The added slash keeps the match to whole folder
// names: a skip of /opt/foo covers /opt/foo/bar but not /opt/foobar.
QString UninstallPresenter::keptTextFor(const Localizer& t, const InstalledApp& app,
                                        const std::vector<CleanupResult::Skip>& skipped) {
    for (const auto& skip : skipped) {
        // The application's item is its path, or the folder around it that was ticked to go with it.
        if (skip.path != app.path && !app.path.starts_with(skip.path + "/")) continue;
        if (skip.reason == "mount") return t.string(QStringLiteral("uninstall.keptMountRow"));
        if (skip.reason == "changed") return t.string(QStringLiteral("uninstall.keptChangedRow"));
    }
    return {};
}

// Empty until there is both a result and at least one removed application. The parts are joined by
// middle dots: two removed applications, one gone with its folder, and 300 bytes trashed give
// three parts, for done, folders and trashed.
QString UninstallPresenter::resultNote() const {
    if (!uninstall() || !uninstall()->lastResult() || uninstall()->lastRemoved().empty()) return {};
    const auto& removed = uninstall()->lastRemoved();
    const Localizer& t = model_->t();
    const QString who = removed.size() == 1
                            ? QString::fromStdString(removed.front().name)
                            : t.plural(QStringLiteral("uninstall.unusedCount"), static_cast<qint64>(removed.size()));
    // Returns before folders and sizes come in, so a dry run does not report any space as freed or
    // trashed.
    if (model_->dryRun() || model_->inertMode()) return t.format(QStringLiteral("uninstall.doneDryRun"), {who});
    // A program that went with its folder is named with it.
    QStringList folders;
    // A program with no launcher whose path differs from the program file itself is taken to have
    // gone with the folder at that path.
    for (const auto& app : removed) {
        if (app.launcher.empty() && !app.program.empty() && app.path != app.program)
            folders.append(shownPath(app.path));
    }
    // With a single application the folder fits into the same sentence. With several, the folders
    // get a part of their own, since the first part gives only a count.
    QStringList parts{removed.size() == 1 && folders.size() == 1
                          ? t.format(QStringLiteral("uninstall.doneWithFolder"), {who, folders.front()})
                          : t.format(QStringLiteral("uninstall.done"), {who})};
    if (removed.size() > 1 && !folders.isEmpty())
        parts.append(t.format(QStringLiteral("uninstall.doneFolders"), {folders.join(QStringLiteral(", "))}));
    const CleanupResult& result = *uninstall()->lastResult();
    // Freed and trashed bytes are separate amounts. Either is left out at zero, and both appear
    // when both are positive.
    if (result.freedBytes > 0) parts.append(t.format(QStringLiteral("uninstall.doneFreed"), {bytes(result.freedBytes)}));
    if (result.trashedBytes > 0)
        parts.append(t.format(QStringLiteral("uninstall.doneTrashed"), {bytes(result.trashedBytes)}));
    return parts.join(middleDot);
}

// No package work means no note. Package work without any packages reads as dpkg being busy;
// otherwise up to three packages are named with their states. Both texts include the command, made
// unbreakable by unbroken().
QString UninstallPresenter::packageNote() const {
    if (!uninstall() || !uninstall()->packageWork()) return {};
    const Localizer& t = model_->t();
    const QString command = QStringLiteral("sudo dpkg --configure -a");
    QStringList names;
    for (const auto& package : uninstall()->packageWork()->packages)
        names.append(QStringLiteral("%1 (%2)").arg(QString::fromStdString(package.name), QString::fromStdString(package.state)));
    if (names.isEmpty()) return t.format(QStringLiteral("uninstall.dpkgBusy"), {unbroken(command)});
    if (names.size() > 3) names = names.mid(0, 3) << QStringLiteral("…");
    return t.format(QStringLiteral("uninstall.dpkgUnfinished"), {names.join(QStringLiteral(", ")), unbroken(command)});
}

// Describes a folder by file count, size, top entries and newest files. The name lists may hold
// fewer names than there are, so the true count is passed along: three names with a count of 7 end
// in an ellipsis, three with a count of 3 do not. Zero files use the plural text.
QString UninstallPresenter::contentsNoteFor(const Localizer& t, const FolderContents& contents) {
    const auto listed = [](const std::vector<std::string>& names, std::int64_t count) {
        QStringList shown;
        for (const auto& name : names) shown.append(QString::fromStdString(name));
        if (count > static_cast<std::int64_t>(names.size())) shown.append(QStringLiteral("…"));
        return shown.join(QStringLiteral(", "));
    };
    // The count 0 for the newest files can't exceed the number of names, so that list gets no
    // ellipsis.
    return t.format(contents.files == 1 ? QStringLiteral("uninstall.folderContents")
                                        : QStringLiteral("uninstall.folderContents.many"),
                    {static_cast<qint64>(contents.files), formatFileBytes(t, static_cast<qint64>(contents.bytes)),
                     listed(contents.topEntries, contents.topEntryCount), listed(contents.newestFiles, 0)});
}

// Only two kinds of leftover get a note: data that holds user files, and a program folder. The
// program folder's note strings together a sentence for each finding that applies, and is empty
// when none does.
QString UninstallPresenter::folderNoteFor(const Localizer& t, const Leftover& leftover, const std::string& home) {
    const auto listed = [](const std::vector<std::string>& names, std::int64_t count) {
        QStringList shown;
        for (const auto& name : names) shown.append(QString::fromStdString(name));
        if (count > static_cast<std::int64_t>(names.size())) shown.append(QStringLiteral("…"));
        return shown.join(QStringLiteral(", "));
    };
    if (leftover.kind == Leftover::Kind::data && leftover.userFileCount > 0) {
        // Among the user's own folders only when it lies in the home with no hidden folder on its way.
        const std::string below = home.empty() ? std::string() : home + "/";
        // The search starts at the slash that ends the home, so a hidden folder directly in it is
        // caught while a dot earlier in the home's own path is ignored. With home /home/u it
        // starts at index 7: /home/u/.config/x matches there and is not visible, /home/u/Docs/x
        // has no match and is.
        const bool visible = !below.empty() && leftover.path.starts_with(below) &&
                             leftover.path.find("/.", below.size() - 1) == std::string::npos;
        const QString key = visible ? QStringLiteral("uninstall.visibleHolds") : QStringLiteral("uninstall.holds");
        return t.format(leftover.userFileCount == 1 ? key : key + QStringLiteral(".many"),
                        {static_cast<qint64>(leftover.userFileCount),
                         listed(leftover.userFiles, leftover.userFileCount)});
    }
    if (leftover.kind != Leftover::Kind::programFolder) return {};
    QStringList parts;
    // Things that look like the user's come first, before the user files, other programs, entries
    // that keep the folder, mounts and contents.
    if (!leftover.usersThings.empty()) {
        QStringList things;
        for (const auto& thing : leftover.usersThings) {
            const QString name = QString::fromStdString(thing.path);
            // A folder is told by its files; a single file by its name.
            things.append(!thing.folder ? name
                                        : t.format(thing.files == 1 ? QStringLiteral("uninstall.folderHeld")
                                                                    : QStringLiteral("uninstall.folderHeld.many"),
                                                   {static_cast<qint64>(thing.files), name}));
        }
        parts.append(t.format(QStringLiteral("uninstall.folderLooksYours"), {things.join(QStringLiteral(", "))}));
    }
    // userFileCount is the full number, while userFiles may name only some of them; the list then
    // ends in an ellipsis.
    if (leftover.userFileCount > 0) {
        parts.append(t.format(leftover.userFileCount == 1 ? QStringLiteral("uninstall.folderYours")
                                                          : QStringLiteral("uninstall.folderYours.many"),
                              {static_cast<qint64>(leftover.userFileCount),
                               listed(leftover.userFiles, leftover.userFileCount)}));
    }
    if (!leftover.otherPrograms.empty()) {
        QStringList names;
        for (const auto& name : leftover.otherPrograms) names.append(QString::fromStdString(name));
        parts.append(t.format(QStringLiteral("uninstall.folderOthers"), {names.join(QStringLiteral(", "))}));
    }
    if (!leftover.keptBy.empty()) {
        QStringList entries;
        for (const auto& entry : leftover.keptBy) entries.append(QString::fromStdString(abbreviateHome(entry, home)));
        parts.append(t.format(QStringLiteral("uninstall.folderKeptBy"), {entries.join(QStringLiteral(", "))}));
    }
    if (!leftover.mountPoints.empty()) {
        // A first mount point of "." stands for the folder itself, so it gets its own text and no
        // list.
        if (leftover.mountPoints.front() == ".") {
            parts.append(t.string(QStringLiteral("uninstall.folderIsMount")));
        } else {
            parts.append(t.format(QStringLiteral("uninstall.folderMounts"),
                                  {listed(leftover.mountPoints, 0)}));
        }
    }
    // Ticked, it goes whole: what it holds is shown first.
    if (leftover.contents) parts.append(contentsNoteFor(t, *leftover.contents));
    return parts.join(u' ');
}

QString UninstallPresenter::confirmTitle() const {
    return showDock() ? confirmTitleFor(model_->t(), uninstall()->plan()) : QString();
}

// Fixed texts that take no values, keyed by their own names. A text with a number or a name in it
// needs a getter instead.
QVariantMap UninstallPresenter::texts() const {
    QVariantMap map;
    if (!model_) return map;
    for (const char* key : {"nav.uninstall", "uninstall.unusedKicker", "uninstall.loading", "uninstall.noMatch",
                            "uninstall.possible", "uninstall.go",
                            "dup.reveal", "uninstall.openUninstaller", "kb.hint.toggle", "common.cancel",
                            "uninstall.confirmHide"}) {
        map.insert(QString::fromLatin1(key), model_->t().string(QString::fromLatin1(key)));
    }
    return map;
}

// Lists again on each call, except while a scan is already at work. watching_ makes sure that
// repeated calls switch the model's watching on just once.
void UninstallPresenter::appear() {
    if (!uninstall()) return;
    // What changed while the page was away is only seen by listing again.
    if (uninstall()->appsRun().state.phase != ScanPhase::working) uninstall()->scan();
    if (!watching_) {
        watching_ = true;
        uninstall()->setWatching(true);
    }
}

// Can be called at any time, also twice or without a model. The flag is cleared even when the
// model is gone, so a later appear() starts watching afresh.
void UninstallPresenter::disappear() {
    if (!watching_) return;
    watching_ = false;
    if (uninstall()) uninstall()->setWatching(false);
}

// Applies the tick rules itself and does not rely on the row being disabled. An unknown path or an
// application that can't be removed is ignored, and a running one can be unticked but not ticked.
void UninstallPresenter::toggle(const QString& path) {
    if (!uninstall()) return;
    const InstalledApp* app = uninstall()->app(path.toStdString());
    if (app == nullptr || !uninstall()->canRemove(*app)) return;
    if (uninstall()->isRunning(*app) && !uninstall()->flowRun().state.checked.contains(app->path)) return;
    uninstall()->toggleChecked(path);
}

// Changes nothing here: the expanded path is the model's state, and the view follows through the
// signals connected in setModel().
void UninstallPresenter::expand(const QString& path) {
    if (uninstall()) uninstall()->toggleExpanded(path);
}

void UninstallPresenter::close() {
    if (uninstall()) uninstall()->close();
}

void UninstallPresenter::setLeftoverTicked(const QString& path, bool ticked) {
    if (uninstall()) uninstall()->setLeftoverTicked(path, ticked);
}

// Removal runs asynchronously. Passing this as context makes the continuation run in the
// presenter's thread and drops it if the presenter is destroyed first. A cancelled or failed
// future does not reach it, so removed() is not emitted then.
void UninstallPresenter::remove() {
    if (!uninstall()) return;
    uninstall()->remove().then(this, [this] { emit removed(); });
}

void UninstallPresenter::reveal(const QString& path) {
    if (model_) showInFileManager(*model_, path);
}

void UninstallPresenter::openUninstaller(const QString& path) {
    if (uninstall()) uninstall()->openVendorUninstaller(path);
}

} // namespace sorvane
