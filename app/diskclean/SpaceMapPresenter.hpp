#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app/model/AppModel.hpp"
#include "scanning/SpaceNode.hpp"

namespace sorvane {

// What the space-map page shows and does: the breadcrumb, the treemap's tiles for the card's size, the
// list rows, and the entry waiting for the Move-to-Trash confirmation, from the space-map model.
class SpaceMapPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The application model; a QObject so QML can hand over its `appModel`.
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    // A folder is measured and has no entries yet: the progress card.
    Q_PROPERTY(bool showsProgress READ showsProgress NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    // The cancelled notice's text while it shows, else empty.
    Q_PROPERTY(QString cancelledText READ cancelledText NOTIFY changed)
    Q_PROPERTY(bool hasEntries READ hasEntries NOTIFY changed)
    // Nothing measured, nothing measuring: the empty card.
    Q_PROPERTY(bool showsEmpty READ showsEmpty NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    // [{ name, last }] from the root.
    Q_PROPERTY(QVariantList crumbs READ crumbs NOTIFY changed)
    // The treemap card's size; the tiles follow it.
    Q_PROPERTY(double mapWidth READ mapWidth WRITE setMapWidth NOTIFY changed)
    // [{ index, x, y, width, height, name, sizeText, showsLabel, openable }], x and y from the card.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    // [{ path, name, sizeText, measured, isDirectory, openable, canTrash, size, color }]; the path is for
    // the file icon only.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // The largest entry's size, at least 1, for the bars.
    Q_PROPERTY(double largest READ largest NOTIFY changed)
    Q_PROPERTY(bool confirming READ confirming NOTIFY confirmChanged)
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY confirmChanged)
    // Why the last Move to Trash left its entry where it was; empty when it went, or once dismissed.
    Q_PROPERTY(QString trashFailure READ trashFailure NOTIFY trashFailureChanged)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)

public:
    static constexpr double mapHeight = 340;
    static constexpr int topTiles = 14;
    static constexpr int listedRows = 60;

    struct Crumb {
        QString name;
        std::string path;

        friend bool operator==(const Crumb&, const Crumb&) = default;
    };

    struct Tile {
        int index = 0;
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
        // The node's; none for the other tile.
        std::optional<SpaceNode> node;
        std::int64_t bytes = 0;
        bool showsLabel = false;

        friend bool operator==(const Tile&, const Tile&) = default;
    };

    explicit SpaceMapPresenter(QObject* parent = nullptr);

    // From the home folder ("~") when the path is the home folder or lies inside it, else from "/".
    [[nodiscard]] static std::vector<Crumb> breadcrumb(const std::string& path, const std::string& home,
                                                    const QString& homeName);
    // The first 14 measured entries and, when the rest measures more than nothing, the other tile, laid
    // out in a card of the given size: 8 in from its edges, 4 between tiles.
    [[nodiscard]] static std::vector<Tile> tilesFor(const std::vector<SpaceNode>& nodes, double width,
                                                    double height);
    // For each entry, the index of the tile that draws it, which picks the tile's shade and the list
    // row's dot alike: its own tile, the other tile past the first 14, or -1 when it was not measured.
    [[nodiscard]] static std::vector<int> tileIndexes(const std::vector<SpaceNode>& nodes);
    // The fill of a size bar: in proportion to the largest entry, never narrower than 4.
    Q_INVOKABLE [[nodiscard]] static double barFill(double size, double largest, double width);
    // A folder that was measured; only those open on a click.
    [[nodiscard]] static bool isOpenable(const SpaceNode& node) { return node.isDirectory && node.measured; }

    [[nodiscard]] QObject* model() const { return model_; }
    void setModel(QObject* model);
    [[nodiscard]] bool showsProgress() const;
    [[nodiscard]] double progress() const;
    [[nodiscard]] QString cancelledText() const;
    [[nodiscard]] bool hasEntries() const;
    [[nodiscard]] bool showsEmpty() const;
    [[nodiscard]] QString totalText() const;
    [[nodiscard]] QVariantList crumbs() const;
    [[nodiscard]] double mapWidth() const { return mapWidth_; }
    void setMapWidth(double width);
    [[nodiscard]] QVariantList tiles() const;
    [[nodiscard]] QVariantList rows() const;
    [[nodiscard]] double largest() const;
    [[nodiscard]] bool confirming() const { return confirmTrash_.has_value(); }
    [[nodiscard]] QString confirmTitle() const;
    [[nodiscard]] QString trashFailure() const;
    [[nodiscard]] QVariantMap texts() const;

    // The page came on screen: measures the current folder when it has no entries.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void cancel();
    // Entries by their place in `crumbs`, `tiles` and `rows`: QML sees only the paths' texts, which need
    // not be UTF-8. A tile or row opens only an openable entry; the menu opens any folder.
    Q_INVOKABLE void openCrumb(int index);
    Q_INVOKABLE void openTile(int index);
    Q_INVOKABLE void openRow(int index);
    Q_INVOKABLE void openFolderOfRow(int index);
    Q_INVOKABLE void revealRow(int index);
    // "space.trash" in a row's menu: the confirmation asks about this entry.
    Q_INVOKABLE void askTrash(int index);
    // The confirmation's two buttons; either closes it.
    Q_INVOKABLE void confirmTrash();
    Q_INVOKABLE void dismissTrash();
    Q_INVOKABLE void dismissTrashFailure();

    // Shows a file in the file manager; tests replace it.
    std::function<void(const QString&)> revealFile;

signals:
    void modelChanged();
    void changed();
    void confirmChanged();
    void trashFailureChanged();

private:
    [[nodiscard]] SpaceMapModel* space() const;
    [[nodiscard]] const std::vector<SpaceNode>& nodes() const;
    [[nodiscard]] const SpaceNode* row(int index) const;
    void open(const std::string& path);

    QPointer<AppModel> model_;
    std::vector<QMetaObject::Connection> connections_;
    double mapWidth_ = 0;
    std::optional<SpaceNode> confirmTrash_;
    // The entry's name and the skip's reason word, worded when read so a language change follows.
    struct TrashFailure {
        QString name;
        QString reason;
    };
    std::optional<TrashFailure> trashFailure_;
    void setTrashFailure(std::optional<TrashFailure> value);
};

} // namespace sorvane
