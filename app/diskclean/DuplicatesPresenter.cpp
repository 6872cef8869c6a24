/*
 * Turns the state of DuplicatesModel into the texts, rows and button states of one page, which
 * shows either duplicate files or similar photos depending on photos_. connectModel links the
 * signals of the chosen half to this object's own signals and rebuilds the rows. User actions
 * travel the other way: they are passed to the model, and their outcome returns through those
 * signals rather than through a return value. Without a model, the getters fall back to keys,
 * zeros or empty values.
 */
#include "app/diskclean/DuplicatesPresenter.hpp"

#include <algorithm>

#include "app/diskclean/BigFilesPresenter.hpp"
#include "app/diskclean/ThumbnailProvider.hpp"
#include "app/model/TextFormatting.hpp"
#include "platform/qt/FolderPhotoLibrary.hpp"
#include "scanning/PhotoLibraryFinder.hpp"
#include "app/model/ShowElsewhere.hpp"

namespace sorvane {

namespace {

QString qtText(const std::string& text) {
    return QString::fromStdString(text);
}

// With no slash lastIndexOf gives -1, so the cut starts at 0 and the whole text is returned. For
// "/a/b.txt" the last slash is at 2 and the result is "b.txt".
QString lastComponent(const QString& path) {
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// The file a path of the similar-photo groups stands for: a plain file is its own, a photo of a folder
// library that folder's file; a library that keeps its files to itself has none to show.
std::optional<std::string> photoFile(const PhotoLibrary& library, const std::string& path) {
    if (!isPhotoLibraryPath(path)) return path;
    // The pointer form of the cast yields null for any other kind of library instead of throwing,
    // and that becomes an empty result.
    const auto* folder = dynamic_cast<const FolderPhotoLibrary*>(&library);
    return folder ? folder->fileOf(PhotoLibraryFinder::localIdentifier(path)) : std::nullopt;
}

} // namespace

// Counts all groups, including those beyond the number the page lists, so the figure can exceed
// what the visible rows add up to.
DuplicatesPresenter::Summary DuplicatesPresenter::summaryOf(const std::vector<DuplicateGroup>& groups) {
    Summary summary{ByteCount{0}, groups.size()};
    for (const DuplicateGroup& group : groups) summary.reclaimable.bytes += group.reclaimableBytes().bytes;
    return summary;
}

DuplicatesPresenter::Summary DuplicatesPresenter::summaryOf(const std::vector<SimilarPhotoGroup>& groups) {
    Summary summary{ByteCount{0}, groups.size()};
    for (const SimilarPhotoGroup& group : groups) summary.reclaimable.bytes += group.reclaimableBytes().bytes;
    return summary;
}

// Both callbacks look up the model when they are called, so they follow a later setModel or
// setPhotos without being set again.
DuplicatesPresenter::DuplicatesPresenter(QObject* parent)
    : QObject(parent), revealFile([this](const QString& path) {
          if (model_) showInFileManager(*model_, path);
      }),
      rows_([this](const QString& path) { return isSelected(path); }, this) {}

void DuplicatesPresenter::setModel(QObject* model) {
    // An object of another type casts to null and is treated like no model: the links are dropped
    // and the rows emptied.
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    model_ = appModel;
    connectModel();
}

void DuplicatesPresenter::setPhotos(bool photos) {
    if (photos == photos_) return;
    // The two halves of the model have separate signals, so switching the page means linking
    // again, not just redrawing.
    photos_ = photos;
    connectModel();
}

// Old links go first, otherwise the previous model or the other half would keep driving this page.
// The signals at the end go out even without a model, so that bindings read the fallback values.
void DuplicatesPresenter::connectModel() {
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    if (DuplicatesModel* dup = duplicates()) {
        const auto run = [this] { emit runChanged(); };
        const auto progress = [this] { emit progressChanged(); };
        const auto actions = [this] { emit actionsChanged(); };
        const auto groups = [this] {
            // The rows are rebuilt before the signal, so a listener finds them already matching
            // the new groups.
            refreshGroups();
            emit groupsChanged();
        };
        // Ticks leave the rows in place and refresh just their selection, which spares a full
        // rebuild on each click.
        const auto ticks = [this] {
            rows_.refreshSelection();
            emit actionsChanged();
        };
        if (photos_) {
            // The visibility of the cancel notice is announced through progressChanged. The bytes
            // link is needed beside the ticks link, because new groups can change the total while
            // the ticks stay the same.
            connections_ = {
                connect(dup, &DuplicatesModel::photosRunChanged, this, run),
                connect(dup, &DuplicatesModel::photosProgressChanged, this, progress),
                connect(dup->photosCancelled(), &TransientNotice::visibleChanged, this, progress),
                connect(dup, &DuplicatesModel::photoGroupsChanged, this, groups),
                connect(dup, &DuplicatesModel::selectedPhotosChanged, this, ticks),
                connect(dup, &DuplicatesModel::selectedPhotoBytesChanged, this, actions),
            };
        } else {
            connections_ = {
                connect(dup, &DuplicatesModel::duplicatesRunChanged, this, run),
                connect(dup, &DuplicatesModel::duplicatesProgressChanged, this, progress),
                connect(dup->duplicatesCancelled(), &TransientNotice::visibleChanged, this, progress),
                connect(dup, &DuplicatesModel::duplicateGroupsChanged, this, groups),
                connect(dup, &DuplicatesModel::selectedDuplicatesChanged, this, ticks),
                connect(dup, &DuplicatesModel::selectedDuplicateBytesChanged, this, actions),
            };
        }
        // The junk clean-up decides whether trashEnabled allows a removal, so its changes must
        // refresh the actions as well.
        connections_.push_back(connect(model_->junk(), &JunkModel::cleanRunChanged, this, actions));
        // The rows hold finished texts, so new wording means building them again, not just
        // announcing a change.
        connections_.push_back(connect(model_, &AppModel::tChanged, this, [this] {
            refreshGroups();
            emit runChanged();
            emit progressChanged();
            emit groupsChanged();
            emit actionsChanged();
        }));
    }
    refreshGroups();
    emit modelChanged();
    emit runChanged();
    emit progressChanged();
    emit groupsChanged();
    emit actionsChanged();
}

DuplicatesModel* DuplicatesPresenter::duplicates() const {
    return model_ ? model_->duplicates() : nullptr;
}

// Reads the plain ticks. The keep-one rule is applied when the model counts bytes, so a ticked
// path is not always part of the total.
bool DuplicatesPresenter::isSelected(const QString& path) const {
    const DuplicatesModel* dup = duplicates();
    if (!dup) return false;
    return (photos_ ? dup->selectedPhotos() : dup->selectedDuplicates()).contains(path.toStdString());
}

// Builds one row per group up to the limit, in the model's order. The group's hash identifies the
// row, and its size is formatted once because the files share it.
std::vector<DuplicateGroupRow> DuplicatesPresenter::fileRows(const std::vector<DuplicateGroup>& groups,
                                                             const Localizer& t, const QString& home) {
    std::vector<DuplicateGroupRow> rows;
    // Taking the smaller number keeps the index in range: with a limit of 50, 70 groups give 50
    // rows and 3 groups give 3.
    const std::size_t shown = std::min(groups.size(), fileGroupsShown);
    for (std::size_t g = 0; g < shown; ++g) {
        const DuplicateGroup& group = groups[g];
        const QString size = formatFileBytes(t, group.size.bytes);
        DuplicateGroupRow row{
            qtText(group.hash),
            t.format(QStringLiteral("dup.groupHeader"), {static_cast<qint64>(group.files.size()), size}),
            {}};
        for (std::size_t i = 0; i < group.files.size(); ++i) {
            const QString path = qtText(group.files[i].path);
            // Filled by position, so the order must match the entry type's fields. The thumbnail
            // source stays empty for files, and the flag set by i == 0 marks the first file of the
            // group.
            row.entries.push_back({path,
                                   lastComponent(path),
                                   BigFilesPresenter::folderText(path, home),
                                   size,
                                   {},
                                   i == 0,
                                   false});
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Differs from fileRows in that the header is empty, each photo has its own size, and name and
// folder come from the file behind the photo where there is one.
std::vector<DuplicateGroupRow> DuplicatesPresenter::photoRows(const std::vector<SimilarPhotoGroup>& groups,
                                                              const Localizer& t, const QString& home,
                                                              const PhotoLibrary& library) {
    std::vector<DuplicateGroupRow> rows;
    const std::size_t shown = std::min(groups.size(), photoGroupsShown);
    for (std::size_t g = 0; g < shown; ++g) {
        DuplicateGroupRow row{qtText(groups[g].id()), {}, {}};
        const auto& photos = groups[g].photos;
        for (std::size_t i = 0; i < photos.size(); ++i) {
            const QString path = qtText(photos[i].path);
            const auto file = photoFile(library, photos[i].path);
            const QString filePath = file ? qtText(*file) : QString();
            // The entry keeps the path used in the groups, since ticks are matched on it, even
            // when the shown name comes from another file. The last flag is true when no file
            // could be found; the name is then a fixed text and the folder is empty.
            row.entries.push_back({path,
                                   file ? lastComponent(filePath) : t.string(QStringLiteral("dup.inPhotos")),
                                   file ? BigFilesPresenter::folderText(filePath, home) : QString(),
                                   formatFileBytes(t, photos[i].size.bytes),
                                   ThumbnailProvider::sourceOf(path),
                                   i == 0,
                                   !file});
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Replaces the rows as a whole. The shared pointer returned by photoLibrary() is a temporary that
// lives to the end of the statement, so the reference given to photoRows holds for the entire
// call.
void DuplicatesPresenter::refreshGroups() {
    const DuplicatesModel* dup = duplicates();
    if (!dup)
        rows_.setGroups({});
    else if (photos_)
        rows_.setGroups(
            photoRows(dup->photoGroups(), model_->t(), qtText(model_->home()), *dup->photoLibrary()));
    else
        rows_.setGroups(fileRows(dup->duplicateGroups(), model_->t(), qtText(model_->home())));
}

// Smaller files are never compared: the page says so wherever it speaks of what it finds.
QString DuplicatesPresenter::floorText(const char* key) const {
    // Without a model there is no localizer, so the key itself is returned.
    if (!model_) return QString::fromLatin1(key);
    return model_->t().format(QString::fromLatin1(key),
                              {formatFileBytes(model_->t(), DuplicatesModel::duplicateMinimumSize)});
}

QString DuplicatesPresenter::string(const char* key) const {
    return model_ ? model_->t().string(QString::fromLatin1(key)) : QString::fromLatin1(key);
}

// An empty list has two meanings: before a finished scan it gives "prompt", after one it gives
// "none". The phase is therefore checked before the groups.
QString DuplicatesPresenter::content() const {
    const DuplicatesModel* dup = duplicates();
    if (!dup) return QStringLiteral("prompt");
    const ScanPhase phase = (photos_ ? dup->photosRun() : dup->duplicatesRun()).state.phase;
    switch (phase) {
    case ScanPhase::idle: return QStringLiteral("prompt");
    case ScanPhase::working: return QStringLiteral("progress");
    case ScanPhase::done: break;
    }
    const bool found = photos_ ? !dup->photoGroups().empty() : !dup->duplicateGroups().empty();
    return found ? QStringLiteral("results") : QStringLiteral("none");
}

double DuplicatesPresenter::progress() const {
    const DuplicatesModel* dup = duplicates();
    if (!dup) return 0;
    return photos_ ? dup->photosProgress() : dup->duplicatesProgress();
}

// Empty while the notice is hidden, so the page can bind to the text alone.
QString DuplicatesPresenter::cancelledText() const {
    DuplicatesModel* dup = duplicates();
    if (!dup) return {};
    const bool shown = (photos_ ? dup->photosCancelled() : dup->duplicatesCancelled())->visible();
    return shown ? string("scan.cancelled") : QString();
}

QString DuplicatesPresenter::promptIcon() const {
    if (content() == u"none") return QStringLiteral("checkmark");
    return photos_ ? QStringLiteral("photo.on.rectangle") : QStringLiteral("square.on.square");
}

QString DuplicatesPresenter::promptText() const {
    // Comes before the other texts because an inert run stays idle: content() would still say
    // "prompt", and the refusal would never be seen.
    if (refusedInert_) return string("inert.notDone");
    if (photos_) return string(content() == u"none" ? "dup.photosNone" : "dup.photosPrompt");
    // The file page names the minimum size in both texts; the photo scan has no such minimum, so
    // its texts above are plain.
    return floorText(content() == u"none" ? "dup.none" : "dup.scanPrompt");
}

QString DuplicatesPresenter::promptAction() const {
    if (content() == u"none") return string("common.scanAgain");
    return string(photos_ ? "dup.photosScan" : "dup.scan");
}

DuplicatesPresenter::Summary DuplicatesPresenter::summary() const {
    const DuplicatesModel* dup = duplicates();
    if (!dup) return {};
    return photos_ ? summaryOf(dup->photoGroups()) : summaryOf(dup->duplicateGroups());
}

QString DuplicatesPresenter::figureText() const {
    return model_ ? formatFileBytes(model_->t(), summary().reclaimable.bytes) : QString();
}

QString DuplicatesPresenter::groupsText() const {
    if (!model_) return {};
    return model_->t().plural(QStringLiteral("dup.groups"), static_cast<qint64>(summary().groups));
}

ByteCount DuplicatesPresenter::selectedBytes() const {
    const DuplicatesModel* dup = duplicates();
    if (!dup) return ByteCount{0};
    return photos_ ? dup->selectedPhotoBytes() : dup->selectedDuplicateBytes();
}

QString DuplicatesPresenter::trashTitle() const {
    const ByteCount selected = selectedBytes();
    // Zero bytes covers a missing model as well as ticks that count for nothing, and string()
    // copes with both.
    if (selected.bytes == 0 || !model_) return string("bigFiles.selectFirst");
    return model_->t().format(QStringLiteral("dup.trash"), {formatFileBytes(model_->t(), selected.bytes)});
}

// Uses the same zero test as trashTitle, so the button is off whenever its title asks for a
// selection.
bool DuplicatesPresenter::trashEnabled() const {
    if (!model_ || selectedBytes().bytes == 0) return false;
    // One clean-up at a time: the junk clean-up holds the runner while it works.
    return model_->junk()->cleanRun().state.phase != CleanPhase::working;
}

// The map is a snapshot for the current page kind and localizer; it has to be read again after
// either changes.
QVariantMap DuplicatesPresenter::texts() const {
    QVariantMap map;
    for (const char* key : {"common.cancel", "dup.canFree", "dup.keep", "dup.reveal", "dup.keepsOne"})
        map.insert(QString::fromLatin1(key), string(key));
    map.insert(QStringLiteral("title"), string(photos_ ? "nav.similarPhotos" : "nav.duplicates"));
    map.insert(QStringLiteral("subtitle"), photos_ ? string("dup.photosSubtitle") : floorText("dup.subtitle"));
    map.insert(QStringLiteral("scanning"), string(photos_ ? "dup.photosScanning" : "dup.scanning"));
    return map;
}

void DuplicatesPresenter::scan() {
    DuplicatesModel* dup = duplicates();
    if (!dup) return;
    if (photos_ && model_->inertMode()) {
        // The model would return at once without any signal, so the refusal is remembered and
        // announced here. This applies to photos; the duplicate scan still goes ahead in inert
        // mode.
        refusedInert_ = true;
        emit runChanged();
        return;
    }
    if (photos_)
        dup->scanPhotos();
    else
        dup->scanDuplicates();
}

// Just passes on the request: the worker stops when it next checks its flag, and the page follows
// the run's signals.
void DuplicatesPresenter::cancel() {
    DuplicatesModel* dup = duplicates();
    if (!dup) return;
    if (photos_)
        dup->cancelPhotos();
    else
        dup->cancelDuplicates();
}

// The model hands out its ticks as const, so a copy is edited and given back whole. Ticking a path
// that is already ticked gives an equal set, which the model's setter drops without a signal.
void DuplicatesPresenter::setSelected(const QString& path, bool selected) {
    DuplicatesModel* dup = duplicates();
    if (!dup) return;
    DuplicatesModel::PathSet ticked = photos_ ? dup->selectedPhotos() : dup->selectedDuplicates();
    if (selected)
        ticked.insert(path.toStdString());
    else
        ticked.erase(path.toStdString());
    if (photos_)
        dup->setSelectedPhotos(ticked);
    else
        dup->setSelectedDuplicates(ticked);
}

void DuplicatesPresenter::flip(const QString& path) {
    setSelected(path, !isSelected(path));
}

// Checks trashEnabled again, because the state may have changed since the button was drawn.
// Without this check, a call with nothing ticked would still set off a new scan in the model.
void DuplicatesPresenter::trash() {
    DuplicatesModel* dup = duplicates();
    if (!dup || !trashEnabled()) return;
    if (photos_)
        dup->removeSelectedPhotos();
    else
        dup->removeSelectedDuplicates();
}

void DuplicatesPresenter::reveal(const QString& path) {
    revealFile(path);
}

// Thumbnails are known by their path in the groups, which may be a library path, so it is turned
// into a real file first. Nothing happens when the library has no file to show.
void DuplicatesPresenter::openThumbnail(const QString& path) {
    const DuplicatesModel* dup = duplicates();
    if (!dup) return;
    if (const auto file = photoFile(*dup->photoLibrary(), path.toStdString()))
        revealFile(qtText(*file));
}

} // namespace sorvane
