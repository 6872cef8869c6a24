/*
 * Drives the large-files page: it filters the model's files into rows, words the summary, filters
 * and buttons, and passes the user's choices back to the model. Control runs in a loop: a method
 * called from QML changes the model, the model signals, and the handlers connected in setModel()
 * rebuild the rows or announce the affected properties. The ticks, size limit and age limit live
 * in the model; only the kind filter is kept here. Hiding a file with a filter does not untick it,
 * so the summary figure and the trash button may count different files.
 */
#include "app/diskclean/BigFilesPresenter.hpp"

#include <algorithm>
#include <numeric>

#include "app/model/TextFormatting.hpp"
#include "cleanup/LargeFileRules.hpp"
#include "core/RawEnum.hpp"
#include "app/model/ShowElsewhere.hpp"

namespace sorvane {

namespace {

std::int64_t totalSize(const std::vector<LargeFile>& files) {
    // The starting value is a 64-bit zero because accumulate sums in that type; a plain 0 would
    // add up in int and overflow past about 2 GB.
    return std::accumulate(files.begin(), files.end(), std::int64_t{0},
                           [](std::int64_t sum, const LargeFile& file) { return sum + file.size.bytes; });
}

QVariantMap option(const QString& label, const QVariant& value) {
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}

} // namespace

BigFilesPresenter::BigFilesPresenter(QObject* parent)
    : QObject(parent), revealFile([this](const QString& path) {
          // The model is looked up when the function is called, not when it is made, since none is
          // set yet during construction.
          if (model_) showInFileManager(*model_, path);
      }), rows_(this) {}

QString BigFilesPresenter::sizeLabel(qint64 bytes) {
    // Megabytes are decimal and rounded down: 250'000'000 gives "250 MB" and 999'999'999 gives
    // "999 MB".
    if (bytes <= 999'999'999) return QString::number(bytes / 1'000'000) + QStringLiteral(" MB");
    return QStringLiteral("1 GB");
}

QString BigFilesPresenter::folderText(const QString& path, const QString& home) {
    const auto slash = path.lastIndexOf(u'/');
    // "/home/ann/video/a.mkv" gives "/home/ann/video", which becomes "~/video" for the home
    // "/home/ann". A file directly under the root keeps "/", and a path with no slash has an empty
    // folder.
    QString folder = slash < 0 ? QString() : (slash == 0 ? QStringLiteral("/") : path.first(slash));
    // Only a whole leading home folder: "/home/ann" must not shorten "/home/anna".
    if (!home.isEmpty() && (folder == home || folder.startsWith(home + u'/')))
        folder.replace(0, home.size(), QStringLiteral("~"));
    return folder;
}

std::vector<LargeFile> BigFilesPresenter::visibleFiles(const std::vector<LargeFile>& files, int years,
                                                       std::optional<LargeFile::Kind> kind,
                                                       std::chrono::system_clock::time_point now) {
    // The current time comes in as an argument, so the result depends on nothing but the inputs.
    // With no kind given, the age filter alone decides.
    std::vector<LargeFile> shown = LargeFileRules::olderThan(files, years, now);
    if (kind) std::erase_if(shown, [&](const LargeFile& file) { return file.kind != *kind; });
    return shown;
}

void BigFilesPresenter::setModel(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    model_ = appModel;
    // The rows need the new model before refreshList() below resets them, because the view may ask
    // data() for texts as soon as the reset ends.
    rows_.setModel(appModel);
    if (model_) {
        const auto actions = [this] { emit actionsChanged(); };
        const auto detail = [this] { emit detailChanged(); };
        connections_ = {
            connect(model_, &AppModel::largeFilesChanged, this, [this] {
                // The rows are rebuilt before the signals go out, so a getter read in response
                // already sees the new list.
                refreshList();
                // The trash title counts the listed files.
                emit actionsChanged();
            }),
            connect(model_, &AppModel::largeFileAgeYearsChanged, this, [this] {
                refreshList();
                emit filtersChanged();
            }),
            // A new size rescans, as the scanner applies it; the size shown when the page opens does not.
            connect(model_, &AppModel::largeFileMinimumChanged, this, [this] {
                emit filtersChanged();
                // This handler is what starts the scan after a new size is picked; chooseSize()
                // only stores the value. Scanning there as well would start it twice.
                if (model_) model_->scanLargeFiles();
            }),
            connect(model_, &AppModel::largeFilesRunChanged, this, [this] {
                emit runChanged();
                // The list state depends on whether a scan is running, so it can change while the
                // rows stay the same.
                emit listChanged();
            }),
            connect(model_, &AppModel::selectedLargeFilesChanged, this, [this] {
                rows_.refreshSelection();
                emit actionsChanged();
            }),
            connect(model_, &AppModel::isMovingLargeFilesChanged, this, actions),
            connect(model_->largeFilesCancelled(), &TransientNotice::visibleChanged, this, detail),
            connect(model_->largeFilesMoved(), &TransientNotice::visibleChanged, this, detail),
            connect(model_, &AppModel::largeFilesMoveNoticeChanged, this, detail),
            connect(model_, &AppModel::tChanged, this, [this] {
                // Row texts sit in the list model and are out of reach of this object's signals,
                // so a language change has to be passed on to them separately.
                rows_.refreshTexts();
                emit textsChanged();
                emit filtersChanged();
                emit listChanged();
                emit actionsChanged();
                emit detailChanged();
            }),
        };
    }
    // Also runs without a model, where it empties the list. The signals after it are sent in
    // either case, so that bindings drop the previous model's values.
    refreshList();
    emit modelChanged();
    emit runChanged();
    emit detailChanged();
    emit actionsChanged();
    emit filtersChanged();
    emit textsChanged();
}

void BigFilesPresenter::refreshList() {
    rows_.setFiles(model_ ? visibleFiles(model_->largeFiles(), model_->largeFileAgeYears(), kind_,
                                         std::chrono::system_clock::now())
                          : std::vector<LargeFile>{});
    emit listChanged();
}

QString BigFilesPresenter::string(const char* key) const {
    // Without a model the key itself is returned, so texts are never blank.
    return model_ ? model_->t().string(QString::fromLatin1(key)) : QString::fromLatin1(key);
}

QStringList BigFilesPresenter::ids() const {
    QStringList paths;
    for (const LargeFile& file : rows_.files()) paths.append(QString::fromStdString(file.path));
    return paths;
}

bool BigFilesPresenter::scanning() const {
    return model_ && model_->largeFilesRun().state.phase == ScanPhase::working;
}

QString BigFilesPresenter::listState() const {
    // A running scan wins over the rows, so results of an earlier scan are not presented as the
    // current list.
    if (scanning()) return QStringLiteral("scanning");
    return rows_.files().empty() ? QStringLiteral("empty") : QStringLiteral("list");
}

QString BigFilesPresenter::figureText() const {
    // Adds up only the rows the filters let through, unlike trashTitle().
    return model_ ? formatFileBytes(model_->t(), totalSize(rows_.files())) : QString();
}

QString BigFilesPresenter::detailKind() const {
    if (!model_) return {};
    // The cancelled notice wins when both show.
    if (model_->largeFilesCancelled()->visible()) return QStringLiteral("cancelled");
    if (model_->largeFilesMoved()->visible()) return QStringLiteral("moved");
    return {};
}

QString BigFilesPresenter::detailText() const {
    const QString shown = detailKind();
    if (shown == u"cancelled") return string("scan.cancelled");
    // The model needs no test here: detailKind() returns "moved" only when there is one.
    if (shown == u"moved") return model_->largeFilesMoveNotice();
    return {};
}

bool BigFilesPresenter::rescanEnabled() const {
    return model_ && !model_->isMovingLargeFiles();
}

bool BigFilesPresenter::actionsEnabled() const {
    // Blocked during a move as well, since trash and move both act on the same ticked files.
    return model_ && !model_->selectedLargeFiles().empty() && !model_->isMovingLargeFiles();
}

QString BigFilesPresenter::trashTitle() const {
    if (!model_ || model_->selectedLargeFiles().empty()) return string("bigFiles.selectFirst");
    // Every ticked file, also those the filters hide: they go to the Trash too.
    const auto& selected = model_->selectedLargeFiles();
    // With a listed file of 300 MB and a filtered-out one of 200 MB both ticked, the button says
    // 500 MB. A ticked path that is no longer among the model's files adds nothing.
    std::int64_t bytes = 0;
    for (const LargeFile& file : model_->largeFiles())
        if (selected.contains(file.path)) bytes += file.size.bytes;
    return model_->t().format(QStringLiteral("bigFiles.trash"), {formatFileBytes(model_->t(), bytes)});
}

QString BigFilesPresenter::sizeValue() const {
    return sizeLabel(model_ ? model_->largeFileMinimum() : sizeChoices.front());
}

QString BigFilesPresenter::ageValue() const {
    const int years = model_ ? model_->largeFileAgeYears() : 0;
    // Zero years means no age limit, so it gets a wording of its own instead of a plural of 0.
    if (years == 0 || !model_) return string("bigFiles.anyTime");
    return model_->t().plural(QStringLiteral("bigFiles.years"), years);
}

QVariantList BigFilesPresenter::sizeOptions() const {
    QVariantList options;
    for (const qint64 bytes : sizeChoices) options.append(option(sizeLabel(bytes), bytes));
    return options;
}

QVariantList BigFilesPresenter::ageOptions() const {
    QVariantList options;
    for (const int years : ageChoices) {
        const QString label = years == 0 || !model_ ? string("bigFiles.anyTime")
                                                    : model_->t().plural(QStringLiteral("bigFiles.years"), years);
        options.append(option(label, years));
    }
    return options;
}

QVariantList BigFilesPresenter::chips() const {
    // The "all" chip has an empty kind, the same value kind() returns when no filter is set, so
    // QML can find the active chip by comparing the two.
    QVariantList list{QVariantMap{{QStringLiteral("kind"), QString()},
                                  {QStringLiteral("label"), string("bigFiles.kind.all")}}};
    for (const auto name : EnumTraits<LargeFile::Kind>::names) {
        const QString raw = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
        // The joined key is a temporary that lives until the end of this statement; that is long
        // enough because string() copies the characters into a QString.
        list.append(QVariantMap{{QStringLiteral("kind"), raw},
                                {QStringLiteral("label"), string(("bigFiles.kind." + std::string(name)).c_str())}});
    }
    return list;
}

QString BigFilesPresenter::kind() const {
    return kind_ ? QString::fromStdString(std::string(toRaw(*kind_))) : QString();
}

void BigFilesPresenter::setKind(const QString& raw) {
    // Anything but a kind's raw text is the all chip.
    const std::optional<LargeFile::Kind> kind = fromRaw<LargeFile::Kind>(raw.toStdString());
    // Choosing the active chip again leaves the rows alone, which avoids a model reset and the
    // lost scroll position that can come with it.
    if (kind == kind_) return;
    kind_ = kind;
    refreshList();
    emit kindChanged();
}

QVariantMap BigFilesPresenter::texts() const {
    QVariantMap map;
    // The map is keyed by the full text key. As each contains a dot, QML has to look it up with
    // brackets, as in texts["nav.bigFiles"].
    for (const char* key : {"nav.bigFiles", "bigFiles.summaryKicker", "bigFiles.footnote", "bigFiles.scanning",
                            "bigFiles.none", "bigFiles.larger", "bigFiles.notOpened", "bigFiles.move",
                            "bigFiles.moveHint", "bigFiles.movePrompt", "bigFiles.reveal", "common.cancel",
                            "kb.hint.toggle"})
        map.insert(QString::fromLatin1(key), string(key));
    return map;
}

void BigFilesPresenter::appear() {
    // Only an idle run starts a scan, so returning to the page during or after one keeps its
    // progress or results.
    if (model_ && model_->largeFilesRun().state.phase == ScanPhase::idle) model_->scanLargeFiles();
}

void BigFilesPresenter::rescan() {
    if (model_) model_->scanLargeFiles();
}

void BigFilesPresenter::cancel() {
    if (model_) model_->cancelLargeFiles();
}

void BigFilesPresenter::chooseSize(qint64 bytes) {
    if (model_) model_->setLargeFileMinimum(bytes);
}

void BigFilesPresenter::chooseAge(int years) {
    if (model_) model_->setLargeFileAgeYears(years);
}

void BigFilesPresenter::setSelected(const QString& path, bool selected) {
    if (!model_) return;
    // Works on a copy and hands the whole set back, so the change goes through the model's setter
    // and the rows and buttons update from its signal. Adding a ticked path or removing an
    // unticked one leaves the set as it was.
    LargeFileRules::PathSet paths = model_->selectedLargeFiles();
    if (selected)
        paths.insert(path.toStdString());
    else
        paths.erase(path.toStdString());
    model_->setSelectedLargeFiles(paths);
}

void BigFilesPresenter::flip(const QString& path) {
    if (model_) setSelected(path, !model_->selectedLargeFiles().contains(path.toStdString()));
}

void BigFilesPresenter::trash() {
    if (model_) model_->trashSelectedLargeFiles();
}

void BigFilesPresenter::move(const QUrl& folder) {
    // The move needs a folder path on this computer, so a cancelled dialog's empty URL or a remote
    // address is ignored before the model is asked.
    if (!model_ || !folder.isLocalFile() || folder.toLocalFile().isEmpty()) return;
    model_->moveSelectedLargeFiles(folder.toLocalFile());
}

void BigFilesPresenter::reveal(const QString& path) {
    if (revealFile) revealFile(path);
}

} // namespace sorvane
