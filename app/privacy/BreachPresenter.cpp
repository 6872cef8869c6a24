/*
 * Turns the state of the breach check into strings, flags and rows that the QML page can show
 * directly. The getters work their values out from the model on each read and give empty, false or
 * idle values without one, so the page relies on `changed` to read them again. Input goes the
 * other way: the address and the check are handed to the privacy model, whose signals return
 * through the connections made in `setModel`. A counter of started checks decides whose answer may
 * set the error line.
 */
#include "app/privacy/BreachPresenter.hpp"

#include <QTextBoundaryFinder>

#include "breaches/BreachClient.hpp"

namespace sorvane {
namespace {

// The first `count` user-perceived characters of `text`.
QString leadingCharacters(const QString& text, int count) {
    // Counts graphemes, not UTF-16 units, so an "e" followed by a combining accent is one
    // character of two units and is not cut apart. The finder answers -1 past the end, which
    // leaves `end` at the last boundary: a shorter text comes back whole, an empty one empty.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) break;
        end = next;
    }
    return text.left(end);
}

} // namespace

BreachPresenter::BreachPresenter(QObject* parent) : QObject(parent) {}

// Upper-casing comes after the cut and can lengthen the text: "ß" becomes "SS".
QString BreachPresenter::monogram(const QString& title) { return leadingCharacters(title, 1).toUpper(); }

QString BreachPresenter::dataClassLine(const std::vector<std::string>& classes) {
    QStringList shown;
    // A fifth class and those after it are dropped without a mark.
    for (std::size_t i = 0; i < classes.size() && i < 4; ++i) shown.append(QString::fromStdString(classes[i]));
    return shown.join(QStringLiteral(" · "));
}

QString BreachPresenter::year(const QString& date) { return leadingCharacters(date, 4); }

void BreachPresenter::setModel(QObject* model) {
    // The cast gives null for a null pointer and for an object of another type, so either one
    // detaches the page from its model.
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    // Without this the former model's signals would keep refreshing the page.
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    model_ = appModel;
    if (model_) {
        connections_.push_back(connect(model_->privacy(), &PrivacyModel::breachChanged, this, &BreachPresenter::changed));
        connections_.push_back(connect(model_->privacy(), &PrivacyModel::breachEmailChanged, this, [this] {
            emit emailChanged();
            // `checkEnabled` depends on the address but is announced by `changed`, so an edit
            // needs both signals.
            emit changed();
        }));
        connections_.push_back(connect(model_, &AppModel::tChanged, this, &BreachPresenter::changed));
    }
    emit modelChanged();
    emit emailChanged();
    emit changed();
}

QString BreachPresenter::email() const {
    return privacy() ? QString::fromStdString(privacy()->breachEmail()) : QString();
}

void BreachPresenter::setEmail(const QString& value) {
    // Nothing is emitted here; the model's own signal comes back as `emailChanged`, and only if
    // the value differs.
    if (privacy()) privacy()->setBreachEmail(value.toStdString());
}

bool BreachPresenter::working() const { return privacy() && privacy()->breachPhase() == ScanPhase::working; }

bool BreachPresenter::checkEnabled() const {
    // Trimmed as the check itself trims, so the button never offers an address the check refuses.
    return privacy() && !working() &&
           BreachClient::isValidEmail(BreachClient::normalizedEmail(privacy()->breachEmail()));
}

QString BreachPresenter::errorText() const {
    // The key is kept and looked up at each read, so the line follows when the model's texts
    // change.
    return model_ && error_ ? model_->t().string(*error_) : QString();
}

QString BreachPresenter::resultState() const {
    // A report outlives later edits of the address and failed checks, so this can stay "found"
    // while a new check works or an error is shown.
    if (!privacy() || !privacy()->breachReport()) return QStringLiteral("idle");
    return privacy()->breachReport()->breaches.empty() ? QStringLiteral("none") : QStringLiteral("found");
}

QString BreachPresenter::reportEmail() const {
    if (!privacy() || !privacy()->breachReport()) return {};
    return QString::fromStdString(privacy()->breachReport()->email);
}

QString BreachPresenter::noneDetail() const {
    if (!privacy() || !privacy()->breachReport()) return {};
    return model_->t().format(QStringLiteral("breach.noneDetail"), {reportEmail()});
}

QString BreachPresenter::foundText() const {
    if (!privacy() || !privacy()->breachReport()) return {};
    return model_->t().plural(QStringLiteral("breach.found"),
                              static_cast<qint64>(privacy()->breachReport()->breaches.size()));
}

QString BreachPresenter::passwordsText() const {
    if (!privacy() || !privacy()->breachReport()) return {};
    const auto exposed = static_cast<qint64>(privacy()->breachReport()->passwordBreaches().size());
    return exposed > 0 ? model_->t().plural(QStringLiteral("breach.passwords"), exposed)
                       : model_->t().string(QStringLiteral("breach.noPasswords"));
}

bool BreachPresenter::showsAdvice() const {
    return privacy() && privacy()->breachReport() && !privacy()->breachReport()->passwordBreaches().empty();
}

QVariantList BreachPresenter::rows() const {
    QVariantList list;
    if (!privacy() || !privacy()->breachReport()) return list;
    // Rows keep the report's order; nothing is sorted here.
    for (const Breach& breach : privacy()->breachReport()->breaches) {
        const QString title = QString::fromStdString(breach.title);
        list.append(QVariantMap{
            {QStringLiteral("id"), QString::fromStdString(breach.id())},
            {QStringLiteral("title"), title},
            {QStringLiteral("monogram"), monogram(title)},
            {QStringLiteral("classes"), dataClassLine(breach.dataClasses)},
            {QStringLiteral("passwords"), breach.exposesPasswords()},
            {QStringLiteral("year"), year(QString::fromStdString(breach.date))},
            {QStringLiteral("domain"), QString::fromStdString(breach.domain)},
        });
    }
    return list;
}

QVariantMap BreachPresenter::texts() const {
    QVariantMap map;
    if (!model_) return map;
    for (const char* key : {"nav.breaches", "breach.placeholder", "breach.idleTitle", "breach.idleDetail",
                            "breach.none", "breach.whatToDo", "breach.step1", "breach.step2", "breach.step3", "breach.list",
                            "breach.passwordTag", "breach.barNote", "breach.check", "common.cancel"})
        map.insert(QString::fromLatin1(key), model_->t().string(QString::fromLatin1(key)));
    return map;
}

void BreachPresenter::check() {
    if (!privacy()) return;
    const std::uint64_t check = ++checks_;
    // The model signals its new phase before this answer arrives, so `changed` is emitted again
    // once the error is stored. A success brings an empty key, which clears an earlier error. With
    // checks 1 and 2 under way, answer 1 finds the counter at 2 and is dropped.
    privacy()->checkBreach().then(this, [this, check](const std::optional<QString>& key) {
        if (check != checks_) return;
        error_ = key;
        emit changed();
    });
}

void BreachPresenter::cancel() {
    if (!privacy() || !working()) return;
    // The cancelled check still delivers an answer, which the raised counter makes stale. The
    // error is cleared before the model is told, because the model's phase signal makes the page
    // read `errorText` at once.
    ++checks_;
    error_.reset();
    privacy()->cancelBreachCheck();
    emit changed();
}

} // namespace sorvane
