/*
 * Builds all that one group row displays from four inputs: the junk model, a rule id, the
 * localizer and a size fraction. A change to an input or to the model's report or selection leads
 * to one full rebuild, which looks the group up again and replaces the texts, the item rows and
 * their paths together. User actions travel the other way, into the model, whose signals then
 * bring the new state back here.
 */
#include "app/diskclean/JunkGroupRowPresenter.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/model/TextFormatting.hpp"
#include "scanning/JunkSelection.hpp"

namespace sorvane {

// The item list is a child of the presenter and is never swapped, which lets QML treat the
// property as constant while its rows change.
JunkGroupRowPresenter::JunkGroupRowPresenter(QObject* parent)
    : QObject(parent), items_(new JunkItemList(this)) {}

void JunkGroupRowPresenter::setJunk(JunkModel* junk) {
    if (junk_ == junk) return;
    // Without this, the previous model would go on triggering rebuilds of a row that no longer
    // shows it.
    if (junk_) disconnect(junk_, nullptr, this, nullptr);
    junk_ = junk;
    if (junk_) {
        connect(junk_, &JunkModel::reportChanged, this, &JunkGroupRowPresenter::update);
        connect(junk_, &JunkModel::deselectedRulesChanged, this, &JunkGroupRowPresenter::update);
        connect(junk_, &JunkModel::deselectedItemsChanged, this, &JunkGroupRowPresenter::update);
    }
    // Emitted before the rebuild, so a direct handler of this signal still reads the old texts;
    // the new ones are announced by changed().
    emit inputsChanged();
    update();
}

void JunkGroupRowPresenter::setRuleId(const QString& ruleId) {
    if (ruleId_ == ruleId) return;
    ruleId_ = ruleId;
    emit inputsChanged();
    update();
}

// Has no equality check, unlike the other setters: each assignment rebuilds the row.
void JunkGroupRowPresenter::setLocalizer(const Localizer& localizer) {
    localizer_ = localizer;
    emit inputsChanged();
    update();
}

void JunkGroupRowPresenter::setFraction(double fraction) {
    if (fraction_ == fraction) return;
    fraction_ = fraction;
    emit inputsChanged();
    update();
}

QString JunkGroupRowPresenter::symbolFor(Category category) {
    // With no default label, a compiler that checks enum switches can report a category missing
    // here. The return after the switch covers values outside the enumeration.
    switch (category) {
    case Category::userCaches:
    case Category::containerCaches:
    case Category::systemCaches: return QStringLiteral("shippingbox");
    case Category::userLogs:
    case Category::systemLogs: return QStringLiteral("doc.text");
    case Category::developer: return QStringLiteral("hammer");
    case Category::downloads: return QStringLiteral("arrow.down.circle");
    case Category::trash:
    case Category::privacy: return QStringLiteral("trash");
    case Category::mail: return QStringLiteral("envelope");
    }
    return QStringLiteral("trash");
}

double JunkGroupRowPresenter::barFill(double fraction) {
    const double width = fraction * barWidth;
    // NaN is caught first because clamp would pass it through. Otherwise 0.5 gives 36, 0.01 gives
    // 0.72 and is raised to 4, and anything above 1 stops at 72.
    if (std::isnan(width)) return minimumBarFill;
    return std::clamp(width, minimumBarFill, barWidth);
}

// With home "/home/a", "/home/a/x" becomes "~/x" and "/home/a" becomes "~". A home ending in a
// slash would match no path below it, since the character after the prefix must be the slash.
QString JunkGroupRowPresenter::displayPath(const CanonicalPath& path, std::string_view home) {
    const std::string text = path.text();
    // Only a whole leading home folder: "/home/ab" is not inside "/home/a".
    const bool inHome =
        !home.empty() && text.starts_with(home) && (text.size() == home.size() || text[home.size()] == '/');
    return QString::fromStdString(inHome ? "~" + text.substr(home.size()) : text);
}

void JunkGroupRowPresenter::setGroupSelected(bool selected) {
    if (const JunkGroup* shown = group()) junk_->setRuleSelected(shown->rule, selected);
}

void JunkGroupRowPresenter::setItemSelected(int row, bool selected) {
    // The negative test has to come before the cast, which would turn -1 into a huge index. Rows
    // outside the current list are ignored.
    if (!junk_ || row < 0 || static_cast<std::size_t>(row) >= listedPaths_.size()) return;
    junk_->setItemSelected(listedPaths_[static_cast<std::size_t>(row)], selected);
}

void JunkGroupRowPresenter::ignoreItem(int row) {
    if (!junk_ || row < 0 || static_cast<std::size_t>(row) >= listedPaths_.size()) return;
    // A copy: the model's change rebuilds the list.
    const CanonicalPath path = listedPaths_[static_cast<std::size_t>(row)];
    junk_->ignore(path);
}

// The pointer leads into the model's report, so it is looked up anew for each use and not stored.
// If two groups shared an id, the first would win.
const JunkGroup* JunkGroupRowPresenter::group() const {
    if (!junk_ || !junk_->report()) return nullptr;
    const std::string id = ruleId_.toStdString();
    for (const JunkGroup& candidate : junk_->report()->groups)
        if (candidate.rule.id == id) return &candidate;
    return nullptr;
}

// Starts from an empty state, so a missing group clears the texts, items and paths instead of
// leaving the previous ones.
void JunkGroupRowPresenter::update() {
    const JunkGroup* shown = group();

    State next;
    std::vector<JunkItemList::Row> rows;
    std::vector<CanonicalPath> paths;
    if (shown != nullptr) {
        const std::string code = localizer_.code().toStdString();
        next.found = true;
        next.symbolName = symbolFor(shown->rule.category);
        next.title = QString::fromStdString(shown->rule.localizedTitle(code));
        if (!shown->unreadable)
            next.explanation = QString::fromStdString(shown->rule.localizedExplanation(code));
        next.checkFirst = shown->rule.safety == SafetyLevel::reviewable;
        next.checkFirstText = localizer_.string(QStringLiteral("junk.checkFirst"));
        next.sizeText = shown->unreadable ? QStringLiteral("—")
                                          : formatFileBytes(localizer_, shown->availableBytes().bytes);
        next.showsBar = !shown->unreadable;
        next.barFillWidth = barFill(fraction_);
        next.selected = JunkSelection::isGroupSelected(*shown, junk_->deselectedRules());
        const auto count = static_cast<qint64>(shown->items.size());
        // 250 items give a line for 50 more; exactly 200 leave the text empty.
        if (count > listedItems)
            next.moreText = localizer_.format(QStringLiteral("junk.more"), {count - listedItems});
        next.inUseText = localizer_.string(QStringLiteral("junk.inUse"));
        next.ignoreText = localizer_.string(QStringLiteral("junk.ignore"));
        next.ignoreHelp = localizer_.string(QStringLiteral("junk.ignoreHelp"));

        const auto listed = std::min<std::size_t>(shown->items.size(), listedItems);
        rows.reserve(listed);
        paths.reserve(listed);
        for (std::size_t i = 0; i < listed; ++i) {
            const JunkItem& item = shown->items[i];
            const bool inUse = item.inUseBy.has_value();
            rows.push_back(JunkItemList::Row{
                .key = item.id(),
                .name = QString::fromStdString(item.path.lastComponent().value_or(std::string())),
                .pathText = displayPath(item.path, junk_->home()),
                .sizeText = formatFileBytes(localizer_, item.size.bytes),
                .inUse = inUse,
                .checked = JunkSelection::isItemSelected(item, junk_->deselectedItems()),
                .checkable = !inUse && next.selected,
            });
            paths.push_back(item.path);
        }
    }
    // Row actions find items by position, so paths and rows are filled in step. The paths go in
    // first, so anything reacting to the list's signals already finds the matching ones.
    listedPaths_ = std::move(paths);
    items_->setRows(std::move(rows));
    // Item changes reach QML through the list model, so ticking one item can end here without
    // changed().
    if (next == state_) return;
    state_ = std::move(next);
    emit changed();
}

} // namespace sorvane
