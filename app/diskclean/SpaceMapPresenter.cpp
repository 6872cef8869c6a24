/*
 * Turns the space-map model's session into lists, texts and tile rectangles for QML, and turns
 * clicks by index back into model calls. Little is stored here: the getters compute from the
 * current nodes each time, and setModel() forwards the model's signals as changed() so that they
 * are read again. Tiles and rows are linked by index, which tilesFor() and tileIndexes() must
 * number alike. Trashing takes two steps: askTrash() keeps a copy of the entry, then
 * confirmTrash() hands it to the model and shows a failure if the report lists a skipped item.
 */
#include "app/diskclean/SpaceMapPresenter.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "app/model/TextFormatting.hpp"
#include "scanning/SpaceMap.hpp"
#include "scanning/Treemap.hpp"
#include "app/model/ShowElsewhere.hpp"

namespace sorvane {

namespace {

QString fromBytes(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Within the card: 8 from its edges and 2 more on each side of a tile, so that neighbours stand 4 apart.
constexpr double cardInset = 8;
// Half of this gap is taken from each side of a tile.
constexpr double tileGap = 4;
constexpr double labelWidth = 84;
constexpr double labelHeight = 46;

} // namespace

// The callback reads model_ when it is called, so it follows later setModel() calls and does
// nothing while there is no model.
SpaceMapPresenter::SpaceMapPresenter(QObject* parent) : QObject(parent), revealFile([this](const QString& path) {
          if (model_) showInFileManager(*model_, path);
      }) {}

// Splits a path into crumbs that each carry the full path up to that point. With home "/home/me",
// the path "/home/me/Docs/a" gives the home crumb, then "Docs" with "/home/me/Docs" and "a" with
// "/home/me/Docs/a".
std::vector<SpaceMapPresenter::Crumb> SpaceMapPresenter::breadcrumb(const std::string& path,
                                                                    const std::string& home,
                                                                    const QString& homeName) {
    // A whole leading home folder only: "/home/me2" is not inside "/home/me".
    const bool inHome = !home.empty() && home != "/" &&
                        (path == home || (path.starts_with(home) && path[home.size()] == '/'));
    const std::string rootPath = inHome ? home : "/";
    std::vector<Crumb> crumbs{{inHome ? homeName : QStringLiteral("/"), rootPath}};
    // Empty outside the home folder, because each piece brings its own slash: starting from "/"
    // would turn "usr" into "//usr".
    std::string running = inHome ? home : std::string();
    const std::string_view rest = std::string_view(path).substr(inHome ? home.size() : 0);
    std::size_t start = 0;
    while (start <= rest.size()) {
        // Without a further slash, find gives npos and min clamps it to the end. The next start is
        // then size + 1, which ends the loop.
        const std::size_t end = std::min(rest.find('/', start), rest.size());
        // Skips empty pieces from leading, doubled or trailing slashes, so "/" alone yields just
        // the root crumb.
        if (end > start) {
            const std::string_view piece = rest.substr(start, end - start);
            running += '/';
            running += piece;
            crumbs.push_back({fromBytes(piece), running});
        }
        start = end + 1;
    }
    return crumbs;
}

// Lays out the nodes that SpaceMap::split keeps, plus one tile for the rest if that has a size.
// For a 216 by 116 card the layout gets 200 by 100; a single tile filling it ends up at 10, 10
// with a size of 196 by 96.
std::vector<SpaceMapPresenter::Tile> SpaceMapPresenter::tilesFor(const std::vector<SpaceNode>& nodes,
                                                                 double width, double height) {
    const SpaceMap::Split split = SpaceMap::split(nodes, topTiles);
    std::vector<double> sizes;
    for (const SpaceNode& node : split.shown) sizes.push_back(static_cast<double>(node.size.bytes));
    // Appended last, so its index equals split.shown.size(). The lookup below recognises it by
    // that and leaves its node empty.
    if (split.remainder > ByteCount::zero) sizes.push_back(static_cast<double>(split.remainder.bytes));

    std::vector<Tile> tiles;
    for (const Treemap::Tile& laid :
         Treemap::layout(sizes, width - 2 * cardInset, height - 2 * cardInset)) {
        Tile tile;
        tile.index = laid.index;
        tile.x = laid.x + cardInset + tileGap / 2;
        tile.y = laid.y + cardInset + tileGap / 2;
        // A tile thinner than the gap would otherwise get a negative size.
        tile.width = std::max(laid.width - tileGap, 0.0);
        tile.height = std::max(laid.height - tileGap, 0.0);
        const auto index = static_cast<std::size_t>(laid.index);
        if (index < split.shown.size()) {
            tile.node = split.shown[index];
            tile.bytes = tile.node->size.bytes;
        } else {
            tile.bytes = split.remainder.bytes;
        }
        // Both limits are exclusive, so a tile exactly 84 wide shows no label.
        tile.showsLabel = tile.width > labelWidth && tile.height > labelHeight;
        tiles.push_back(std::move(tile));
    }
    return tiles;
}

// Gives each row the index of its tile. Measured, unmeasured, measured becomes 0, -1, 1 while
// topTiles is not reached; measured rows from topTiles on all share the index topTiles, that of
// the remainder tile. This numbering has to match the order in which SpaceMap::split keeps its
// nodes.
std::vector<int> SpaceMapPresenter::tileIndexes(const std::vector<SpaceNode>& nodes) {
    std::vector<int> indexes;
    int measured = 0;
    for (const SpaceNode& node : nodes) {
        indexes.push_back(node.measured ? std::min(measured, topTiles) : -1);
        if (node.measured) ++measured;
    }
    return indexes;
}

double SpaceMapPresenter::barFill(double size, double largest, double width) {
    // The bar is proportional to the largest entry but at least 4 wide: with a width of 100 and a
    // largest size of 200, a size of 50 gives 25 and a size of 1 gives 4 instead of 0.5. The inner
    // max avoids a division by zero.
    return std::max(size * width / std::max(largest, 1.0), 4.0);
}

void SpaceMapPresenter::setModel(QObject* model) {
    // An object of another type casts to null and so detaches the presenter, just as passing null
    // does.
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    // Old connections go first, or a replaced model would still trigger changed() here.
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    model_ = appModel;
    if (model_) {
        const auto changedNow = [this] { emit changed(); };
        SpaceMapModel* map = model_->space();
        connections_ = {
            connect(map, &SpaceMapModel::sessionChanged, this, changedNow),
            connect(map, &SpaceMapModel::spaceRunChanged, this, changedNow),
            connect(map, &SpaceMapModel::spaceProgressChanged, this, changedNow),
            connect(map->spaceCancelled(), &TransientNotice::visibleChanged, this, changedNow),
            connect(model_, &AppModel::tChanged, this, [this] {
                emit changed();
                emit confirmChanged();
                emit trashFailureChanged();
            }),
        };
    }
    emit modelChanged();
    emit changed();
}

SpaceMapModel* SpaceMapPresenter::space() const {
    return model_ ? model_->space() : nullptr;
}

const std::vector<SpaceNode>& SpaceMapPresenter::nodes() const {
    // Returned by reference when there is no model, so it has to outlive the call.
    static const std::vector<SpaceNode> none;
    const SpaceMapModel* map = space();
    return map ? map->session().nodes : none;
}

// Maps a row index from QML to its node, or to null when it is negative, past the end or beyond
// the listedRows that rows() hands out. The pointer leads into the session's own list, so it must
// not be kept across a session change.
const SpaceNode* SpaceMapPresenter::row(int index) const {
    const auto& shown = nodes();
    if (index < 0 || index >= listedRows || static_cast<std::size_t>(index) >= shown.size()) return nullptr;
    return &shown[static_cast<std::size_t>(index)];
}

bool SpaceMapPresenter::showsProgress() const {
    const SpaceMapModel* map = space();
    // Progress replaces the list only while there is nothing to show; measuring a folder again
    // with entries on screen leaves them visible.
    return map && map->spaceRun().state.phase == ScanPhase::working && nodes().empty();
}

double SpaceMapPresenter::progress() const {
    const SpaceMapModel* map = space();
    return map ? map->spaceProgress() : 0;
}

QString SpaceMapPresenter::cancelledText() const {
    const SpaceMapModel* map = space();
    return map && map->spaceCancelled()->visible() ? model_->t().string(QStringLiteral("scan.cancelled"))
                                                   : QString();
}

bool SpaceMapPresenter::hasEntries() const {
    return !nodes().empty();
}

bool SpaceMapPresenter::showsEmpty() const {
    return space() && !hasEntries() && !showsProgress();
}

QString SpaceMapPresenter::totalText() const {
    ByteCount total;
    // Sums the whole folder, including entries that rows() cuts off.
    for (const SpaceNode& entry : nodes()) total += entry.size;
    return model_ ? formatFileBytes(model_->t(), total.bytes) : QString();
}

QVariantList SpaceMapPresenter::crumbs() const {
    QVariantList list;
    const SpaceMapModel* map = space();
    if (!map) return list;
    const auto all = breadcrumb(map->session().path, model_->home(), model_->t().string(QStringLiteral("space.home")));
    for (std::size_t i = 0; i < all.size(); ++i) {
        list.append(QVariantMap{{QStringLiteral("name"), all[i].name},
                                {QStringLiteral("last"), i + 1 == all.size()}});
    }
    return list;
}

void SpaceMapPresenter::setMapWidth(double width) {
    // An equal width is dropped, since changed() makes QML read everything again, the tiles
    // included.
    if (width == mapWidth_) return;
    mapWidth_ = width;
    emit changed();
}

QVariantList SpaceMapPresenter::tiles() const {
    QVariantList list;
    if (!model_) return list;
    const QString other = model_->t().string(QStringLiteral("space.other"));
    for (const Tile& tile : tilesFor(nodes(), mapWidth_, mapHeight)) {
        list.append(QVariantMap{
            {QStringLiteral("index"), tile.index},
            {QStringLiteral("x"), tile.x},
            {QStringLiteral("y"), tile.y},
            {QStringLiteral("width"), tile.width},
            {QStringLiteral("height"), tile.height},
            {QStringLiteral("name"), tile.node ? fromBytes(tile.node->name()) : other},
            {QStringLiteral("sizeText"), formatFileBytes(model_->t(), tile.bytes)},
            {QStringLiteral("showsLabel"), tile.showsLabel},
            {QStringLiteral("openable"), tile.node && isOpenable(*tile.node)},
        });
    }
    return list;
}

QVariantList SpaceMapPresenter::rows() const {
    QVariantList list;
    const SpaceMapModel* map = space();
    if (!map) return list;
    const auto& shown = nodes();
    const auto count = std::min<std::size_t>(shown.size(), listedRows);
    // Computed over the full list, then read for the listed rows only. Both start at the first
    // node, so the positions agree.
    const std::vector<int> tiles = tileIndexes(shown);
    for (std::size_t i = 0; i < count; ++i) {
        const SpaceNode& entry = shown[i];
        list.append(QVariantMap{
            {QStringLiteral("path"), QString::fromStdString(entry.path)},
            {QStringLiteral("name"), fromBytes(entry.name())},
            {QStringLiteral("sizeText"), formatFileBytes(model_->t(), entry.size.bytes)},
            {QStringLiteral("size"), static_cast<double>(entry.size.bytes)},
            {QStringLiteral("measured"), entry.measured},
            {QStringLiteral("isDirectory"), entry.isDirectory},
            {QStringLiteral("openable"), isOpenable(entry)},
            {QStringLiteral("canTrash"), map->canTrash(entry.path)},
            {QStringLiteral("tile"), tiles[i]},
        });
    }
    return list;
}

double SpaceMapPresenter::largest() const {
    // Starts at 1, so an empty folder or one with only zero sizes still gives a usable divisor for
    // the bars.
    std::int64_t most = 1;
    for (const SpaceNode& entry : nodes()) most = std::max(most, entry.size.bytes);
    return static_cast<double>(most);
}

QString SpaceMapPresenter::confirmTitle() const {
    if (!model_) return {};
    return model_->t().format(QStringLiteral("space.trashConfirm"),
                              {confirmTrash_ ? fromBytes(confirmTrash_->name()) : QString()});
}

QVariantMap SpaceMapPresenter::texts() const {
    QVariantMap map;
    if (!model_) return map;
    for (const char* key : {"nav.spaceMap", "space.measuring", "common.cancel", "space.empty", "space.open",
                            "dup.reveal", "space.trash", "common.notNow", "space.needsAccess", "common.ok"}) {
        const QString name = QString::fromLatin1(key);
        map.insert(name, model_->t().string(name));
    }
    return map;
}

void SpaceMapPresenter::appear() {
    SpaceMapModel* map = space();
    // Entries already shown are kept. The future is dropped because the outcome arrives through
    // the model's signals.
    if (map && map->session().nodes.empty()) static_cast<void>(map->open(map->session().path, false));
}

void SpaceMapPresenter::open(const std::string& path) {
    if (SpaceMapModel* map = space()) static_cast<void>(map->open(path, false));
}

void SpaceMapPresenter::cancel() {
    if (SpaceMapModel* map = space()) map->requestCancel();
}

void SpaceMapPresenter::openCrumb(int index) {
    const SpaceMapModel* map = space();
    if (!map) return;
    // Built from the same inputs as crumbs(), so the index from QML points to the same crumb.
    const auto all = breadcrumb(map->session().path, model_->home(), model_->t().string(QStringLiteral("space.home")));
    if (index >= 0 && static_cast<std::size_t>(index) < all.size()) open(all[static_cast<std::size_t>(index)].path);
}

void SpaceMapPresenter::openTile(int index) {
    // Repeats the layout of tiles() to resolve the index. The tiles hold copies of their nodes, so
    // the loop can go on after open() has changed the session.
    for (const Tile& tile : tilesFor(nodes(), mapWidth_, mapHeight)) {
        if (tile.index == index && tile.node && isOpenable(*tile.node)) open(tile.node->path);
    }
}

void SpaceMapPresenter::openRow(int index) {
    if (const SpaceNode* entry = row(index); entry && isOpenable(*entry)) open(entry->path);
}

void SpaceMapPresenter::openFolderOfRow(int index) {
    // Asks only for a directory, where openRow() asks isOpenable().
    if (const SpaceNode* entry = row(index); entry && entry->isDirectory) open(entry->path);
}

void SpaceMapPresenter::revealRow(int index) {
    if (const SpaceNode* entry = row(index); entry && revealFile) revealFile(QString::fromStdString(entry->path));
}

void SpaceMapPresenter::askTrash(int index) {
    const SpaceNode* entry = row(index);
    // A non-null row can only come from a model's session, so space() needs no check here.
    if (!entry || !space()->canTrash(entry->path)) return;
    // A copy, because the session may replace its nodes while the question is on screen.
    confirmTrash_ = *entry;
    emit confirmChanged();
}

void SpaceMapPresenter::confirmTrash() {
    // Takes the entry out before acting, so a second confirmation finds nothing and does not trash
    // twice.
    const std::optional<SpaceNode> entry = std::exchange(confirmTrash_, std::nullopt);
    emit confirmChanged();
    SpaceMapModel* map = space();
    if (!map || !entry) return;
    // Removes the message of an earlier attempt before this one starts.
    setTrashFailure(std::nullopt);
    // The model has stored the clean-up's report under its kind by the time the trash finishes.
    map->trash(*entry).then(this, [this, name = fromBytes(entry->name())] {
        const CleanupReport* report = model_ ? model_->cleanupReport(std::string(SpaceMapModel::kind)) : nullptr;
        if (report && !report->result.skipped.empty())
            setTrashFailure(TrashFailure{name, QString::fromStdString(report->result.skipped.front().reason)});
    });
}

void SpaceMapPresenter::setTrashFailure(std::optional<TrashFailure> value) {
    // Clearing what is already clear stays silent; a new failure always signals, even if it equals
    // the last one.
    if (!value && !trashFailure_) return;
    trashFailure_ = std::move(value);
    emit trashFailureChanged();
}

QString SpaceMapPresenter::trashFailure() const {
    if (!model_ || !trashFailure_) return {};
    // The reason is stored raw and put into words on each read, so the text follows tChanged.
    return model_->t().format(QStringLiteral("space.trashFailed"),
                              {trashFailure_->name, skipReasonText(model_->t(), trashFailure_->reason)});
}

void SpaceMapPresenter::dismissTrashFailure() {
    setTrashFailure(std::nullopt);
}

void SpaceMapPresenter::dismissTrash() {
    // Only forgets the pending entry; nothing has been sent to the model at this point.
    confirmTrash_.reset();
    emit confirmChanged();
}

} // namespace sorvane
