#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app/diskclean/DuplicateRows.hpp"
#include "app/model/AppModel.hpp"
#include "core/ByteCount.hpp"
#include "scanning/DuplicateGroup.hpp"
#include "scanning/PhotoLibrary.hpp"
#include "scanning/SimilarPhoto.hpp"

namespace sorvane {

// What the duplicates page shows in one of its two modes, duplicate files or similar photos. Everything
// lives in the duplicates model; the presenter derives the page's state and texts on every change and
// passes the ticks back.
class DuplicatesPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The application model; a QObject so QML can hand over its `appModel`.
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    // False: duplicate files; true: similar photos.
    Q_PROPERTY(bool photos READ photos WRITE setPhotos NOTIFY modelChanged)
    // "prompt", "progress", "results" or "none" (a scan that found nothing).
    Q_PROPERTY(QString content READ content NOTIFY runChanged)
    Q_PROPERTY(bool dockShown READ dockShown NOTIFY runChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    // "scan.cancelled" while the cancelled notice shows, else empty.
    Q_PROPERTY(QString cancelledText READ cancelledText NOTIFY progressChanged)
    Q_PROPERTY(QString promptIcon READ promptIcon NOTIFY runChanged)
    Q_PROPERTY(QString promptText READ promptText NOTIFY runChanged)
    Q_PROPERTY(QString promptAction READ promptAction NOTIFY runChanged)
    // The bytes of every group but its kept copy, and the number of groups, over all groups.
    Q_PROPERTY(QString figureText READ figureText NOTIFY groupsChanged)
    Q_PROPERTY(QString groupsText READ groupsText NOTIFY groupsChanged)
    // The groups listed: the first 100 file groups, the first 60 photo groups.
    Q_PROPERTY(QAbstractItemModel* groups READ groups CONSTANT)
    Q_PROPERTY(QString trashTitle READ trashTitle NOTIFY actionsChanged)
    Q_PROPERTY(bool trashEnabled READ trashEnabled NOTIFY actionsChanged)
    // The page's fixed texts by their keys, the mode's title and subtitle under "title" and "subtitle".
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY runChanged)

public:
    static constexpr std::size_t fileGroupsShown = 100;
    static constexpr std::size_t photoGroupsShown = 60;

    struct Summary {
        ByteCount reclaimable;
        std::size_t groups = 0;

        friend bool operator==(const Summary&, const Summary&) = default;
    };
    [[nodiscard]] static Summary summaryOf(const std::vector<DuplicateGroup>& groups);
    [[nodiscard]] static Summary summaryOf(const std::vector<SimilarPhotoGroup>& groups);

    // The groups listed, capped, with their texts. A photo is named by the file the library keeps it in.
    [[nodiscard]] static std::vector<DuplicateGroupRow> fileRows(const std::vector<DuplicateGroup>& groups,
                                                                 const Localizer& t, const QString& home);
    [[nodiscard]] static std::vector<DuplicateGroupRow>
    photoRows(const std::vector<SimilarPhotoGroup>& groups, const Localizer& t, const QString& home,
              const PhotoLibrary& library);

    explicit DuplicatesPresenter(QObject* parent = nullptr);

    [[nodiscard]] QObject* model() const { return model_; }
    void setModel(QObject* model);
    [[nodiscard]] bool photos() const { return photos_; }
    void setPhotos(bool photos);

    [[nodiscard]] QString content() const;
    [[nodiscard]] bool dockShown() const { return content() == u"results"; }
    [[nodiscard]] double progress() const;
    [[nodiscard]] QString cancelledText() const;
    [[nodiscard]] QString promptIcon() const;
    [[nodiscard]] QString promptText() const;
    [[nodiscard]] QString promptAction() const;
    [[nodiscard]] QString figureText() const;
    [[nodiscard]] QString groupsText() const;
    [[nodiscard]] QAbstractItemModel* groups() { return &rows_; }
    [[nodiscard]] const DuplicateGroupRows& groupRows() const { return rows_; }
    [[nodiscard]] QString trashTitle() const;
    [[nodiscard]] bool trashEnabled() const;
    [[nodiscard]] QVariantMap texts() const;

    Q_INVOKABLE void scan();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void setSelected(const QString& path, bool selected);
    Q_INVOKABLE void flip(const QString& path);
    Q_INVOKABLE void trash();
    Q_INVOKABLE void reveal(const QString& path);
    // A tap on a photo's thumbnail: shows its file, nothing for a photo the library keeps to itself.
    Q_INVOKABLE void openThumbnail(const QString& path);

    // Shows a file in the file manager; tests replace it.
    std::function<void(const QString&)> revealFile;

signals:
    void modelChanged();
    void runChanged();
    void progressChanged();
    void groupsChanged();
    void actionsChanged();

private:
    [[nodiscard]] DuplicatesModel* duplicates() const;
    [[nodiscard]] bool isSelected(const QString& path) const;
    [[nodiscard]] Summary summary() const;
    [[nodiscard]] ByteCount selectedBytes() const;
    [[nodiscard]] QString string(const char* key) const;
    [[nodiscard]] QString floorText(const char* key) const;
    void connectModel();
    void refreshGroups();

    QPointer<AppModel> model_;
    bool photos_ = false;
    // The photo search was asked for in inert mode, which does not run it: the prompt says so.
    bool refusedInert_ = false;
    std::vector<QMetaObject::Connection> connections_;
    DuplicateGroupRows rows_;
};

} // namespace sorvane
