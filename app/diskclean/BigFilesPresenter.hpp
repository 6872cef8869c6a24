#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app/model/AppModel.hpp"
#include "app/diskclean/BigFileRows.hpp"
#include "scanning/LargeFile.hpp"

namespace sorvane {

// What the large-files page shows and does. The files, ticks, filters, run and notices live in the
// application model; the presenter keeps only the chosen kind chip and derives the rest on every change.
class BigFilesPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The application model; a QObject so QML can hand over its `appModel`.
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QAbstractItemModel* files READ files CONSTANT)
    // The paths of the shown rows, in order, for the keyboard.
    Q_PROPERTY(QStringList ids READ ids NOTIFY listChanged)
    // "scanning", "empty" or "list": what the list area shows.
    Q_PROPERTY(QString listState READ listState NOTIFY listChanged)
    Q_PROPERTY(bool scanning READ scanning NOTIFY runChanged)
    // The size of the shown files.
    Q_PROPERTY(QString figureText READ figureText NOTIFY listChanged)
    // "cancelled", "moved" or "": which notice the summary shows, and its text.
    Q_PROPERTY(QString detailKind READ detailKind NOTIFY detailChanged)
    Q_PROPERTY(QString detailText READ detailText NOTIFY detailChanged)
    Q_PROPERTY(bool rescanEnabled READ rescanEnabled NOTIFY actionsChanged)
    // Move and Trash.
    Q_PROPERTY(bool actionsEnabled READ actionsEnabled NOTIFY actionsChanged)
    Q_PROPERTY(QString trashTitle READ trashTitle NOTIFY actionsChanged)
    Q_PROPERTY(QString sizeValue READ sizeValue NOTIFY filtersChanged)
    Q_PROPERTY(QString ageValue READ ageValue NOTIFY filtersChanged)
    // [{ label, value }] in menu order.
    Q_PROPERTY(QVariantList sizeOptions READ sizeOptions NOTIFY textsChanged)
    Q_PROPERTY(QVariantList ageOptions READ ageOptions NOTIFY textsChanged)
    // [{ kind, label }] in bar order; the all chip's kind is "".
    Q_PROPERTY(QVariantList chips READ chips NOTIFY textsChanged)
    // The chosen kind's raw text, "" for all kinds.
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY kindChanged)
    // The page's fixed texts by their keys.
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY textsChanged)

public:
    static constexpr std::array<qint64, 3> sizeChoices{100'000'000, 500'000'000, 1'000'000'000};
    static constexpr std::array<int, 3> ageChoices{0, 1, 2};

    explicit BigFilesPresenter(QObject* parent = nullptr);

    // "100 MB", "500 MB"; a billion bytes or more is "1 GB".
    [[nodiscard]] static QString sizeLabel(qint64 bytes);
    // The folder holding `path`, with a leading home folder written "~".
    [[nodiscard]] static QString folderText(const QString& path, const QString& home);
    // The files the age and kind filters let through, in their order.
    [[nodiscard]] static std::vector<LargeFile> visibleFiles(const std::vector<LargeFile>& files, int years,
                                                             std::optional<LargeFile::Kind> kind,
                                                             std::chrono::system_clock::time_point now);

    [[nodiscard]] QObject* model() const { return model_; }
    void setModel(QObject* model);
    [[nodiscard]] QAbstractItemModel* files() { return &rows_; }
    [[nodiscard]] const std::vector<LargeFile>& shownFiles() const { return rows_.files(); }
    [[nodiscard]] QStringList ids() const;
    [[nodiscard]] QString listState() const;
    [[nodiscard]] bool scanning() const;
    [[nodiscard]] QString figureText() const;
    [[nodiscard]] QString detailKind() const;
    [[nodiscard]] QString detailText() const;
    [[nodiscard]] bool rescanEnabled() const;
    [[nodiscard]] bool actionsEnabled() const;
    [[nodiscard]] QString trashTitle() const;
    [[nodiscard]] QString sizeValue() const;
    [[nodiscard]] QString ageValue() const;
    [[nodiscard]] QVariantList sizeOptions() const;
    [[nodiscard]] QVariantList ageOptions() const;
    [[nodiscard]] QVariantList chips() const;
    [[nodiscard]] QString kind() const;
    void setKind(const QString& raw);
    [[nodiscard]] QVariantMap texts() const;

    // The page came on screen: scans when nothing has been scanned yet.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void rescan();
    // Stops the scan and, with it, a move that runs.
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void chooseSize(qint64 bytes);
    Q_INVOKABLE void chooseAge(int years);
    Q_INVOKABLE void setSelected(const QString& path, bool selected);
    Q_INVOKABLE void flip(const QString& path);
    Q_INVOKABLE void trash();
    // The folder the user chose; anything but a local folder is ignored.
    Q_INVOKABLE void move(const QUrl& folder);
    Q_INVOKABLE void reveal(const QString& path);

    // Shows a file in the file manager; tests replace it.
    std::function<void(const QString&)> revealFile;

signals:
    void modelChanged();
    void listChanged();
    void runChanged();
    void detailChanged();
    void actionsChanged();
    void filtersChanged();
    void kindChanged();
    void textsChanged();

private:
    void refreshList();
    [[nodiscard]] QString string(const char* key) const;

    QPointer<AppModel> model_;
    std::vector<QMetaObject::Connection> connections_;
    std::optional<LargeFile::Kind> kind_;
    BigFileRows rows_;
};

} // namespace sorvane
