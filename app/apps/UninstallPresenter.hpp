#pragma once

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include <QAbstractItemModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app/apps/UninstallRows.hpp"
#include "app/model/AppModel.hpp"
#include "cleanup/CleanupResult.hpp"
#include "cleanup/UninstallPlanner.hpp"
#include "scanning/InstalledApp.hpp"

namespace sorvane {

// What the uninstaller page shows and does: the search and the filter are its own; the list, ticks, open
// row and leftovers come from the uninstaller model and are derived again on every change.
class UninstallPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY viewChanged)
    // "all", "unused" or "largest".
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY viewChanged)
    // The visible applications, one map per line (see `rowFor`) in the role "row".
    Q_PROPERTY(QAbstractItemModel* rows READ rows CONSTANT)
    Q_PROPERTY(QStringList ids READ ids NOTIFY viewChanged)
    // The first scan runs and nothing is listed yet: the progress card stands for the list.
    Q_PROPERTY(bool loading READ loading NOTIFY viewChanged)
    Q_PROPERTY(double progress READ progress NOTIFY viewChanged)
    Q_PROPERTY(bool noMatch READ noMatch NOTIFY viewChanged)
    Q_PROPERTY(bool showSummary READ showSummary NOTIFY viewChanged)
    Q_PROPERTY(QString summaryFigure READ summaryFigure NOTIFY viewChanged)
    Q_PROPERTY(QString searchPlaceholder READ searchPlaceholder NOTIFY viewChanged)
    // [{ value, label }] in row order.
    Q_PROPERTY(QVariantList filterOptions READ filterOptions NOTIFY viewChanged)
    // The open application's lines (`openLines`) in the role "row", changing in place, so a tick keeps
    // them and the page where they are.
    Q_PROPERTY(QAbstractItemModel* lines READ lines CONSTANT)
    Q_PROPERTY(QString footnote READ footnote NOTIFY viewChanged)
    Q_PROPERTY(bool showDock READ showDock NOTIFY viewChanged)
    Q_PROPERTY(QString dockHeadline READ dockHeadline NOTIFY viewChanged)
    Q_PROPERTY(QString dockDetail READ dockDetail NOTIFY viewChanged)
    Q_PROPERTY(bool dockWarning READ dockWarning NOTIFY viewChanged)
    Q_PROPERTY(QString confirmDetail READ confirmDetail NOTIFY viewChanged)
    // Every path the confirmed removal takes, in the order it goes, as shown; and the button that shows them.
    Q_PROPERTY(QStringList confirmPaths READ confirmPaths NOTIFY viewChanged)
    Q_PROPERTY(QString confirmListText READ confirmListText NOTIFY viewChanged)
    // What the last removal kept and why (changed after it was listed, a file system mounted in it); empty
    // when nothing was.
    Q_PROPERTY(QString keptNote READ keptNote NOTIFY viewChanged)
    // The applications the last removal found already uninstalled by other means.
    Q_PROPERTY(QString goneNote READ goneNote NOTIFY viewChanged)
    // The applications the last removal took, with what it freed and moved to the Trash; empty when none.
    Q_PROPERTY(QString resultNote READ resultNote NOTIFY viewChanged)
    // Why the last removal's packages did not start: dpkg's unfinished work and how to finish it.
    Q_PROPERTY(QString packageNote READ packageNote NOTIFY viewChanged)
    Q_PROPERTY(bool goEnabled READ goEnabled NOTIFY viewChanged)
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY viewChanged)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY viewChanged)

public:
    enum class Filter { all, unused, largest };

    explicit UninstallPresenter(QObject* parent = nullptr);
    ~UninstallPresenter() override;
    Q_DISABLE_COPY_MOVE(UninstallPresenter)

    // The search keeps names holding the text in any letter case (blanks count), the untranslated name or
    // the one shown for `locales`; then `unused` keeps the unused ones and `largest` orders by size, larger
    // first, equal sizes in their order.
    [[nodiscard]] static std::vector<InstalledApp> visibleApps(const std::vector<InstalledApp>& apps,
                                                               const QString& search, Filter filter,
                                                               const std::set<std::string>& unusedPaths,
                                                               const std::vector<std::string>& locales = {});
    // The application's name for one, else the count ("3 apps"); then " · " and the size.
    [[nodiscard]] static QString dockHeadlineFor(const Localizer& t, const UninstallPlanner::Plan& plan);
    // "Uninstall “Tool”?" for one, the count's own title for any other number.
    [[nodiscard]] static QString confirmTitleFor(const Localizer& t, const UninstallPlanner::Plan& plan);
    // What the removal does: everything goes to the Trash, unless a package manager uninstalls a Flatpak or
    // a Debian package, which cannot be brought back from there.
    [[nodiscard]] static QString confirmDetailFor(const Localizer& t, const UninstallPlanner::Plan& plan);
    // Why the application's tick is refused; empty when it may be ticked. `packageManager` says whether a
    // package can be removed from here; without it the row gives the command that removes it, as
    // `administrator` (root) would type it.
    [[nodiscard]] static QString holdTextFor(const Localizer& t, const InstalledApp& app, bool packageManager,
                                             bool administrator);
    // A command as the page shows it: no line of a wrapped text breaks inside it.
    [[nodiscard]] static QString unbroken(const QString& command);
    // The title of a leftover's line: the kind of place it was found in, or, where the user moved that
    // place, the folder it really lies in.
    [[nodiscard]] static QString leftoverTitleFor(const Leftover& leftover, const std::string& home);

    [[nodiscard]] QObject* model() const { return model_; }
    void setModel(QObject* model);
    [[nodiscard]] const QString& search() const { return search_; }
    void setSearch(const QString& value);
    [[nodiscard]] QString filter() const;
    void setFilter(const QString& value);

    [[nodiscard]] QAbstractItemModel* rows() { return &rows_; }
    [[nodiscard]] QAbstractItemModel* lines() { return &lines_; }
    [[nodiscard]] QStringList ids() const;
    [[nodiscard]] bool loading() const;
    [[nodiscard]] double progress() const;
    [[nodiscard]] bool noMatch() const;
    [[nodiscard]] bool showSummary() const;
    [[nodiscard]] QString summaryFigure() const;
    [[nodiscard]] QString searchPlaceholder() const;
    [[nodiscard]] QVariantList filterOptions() const;
    // The open application's lines: { path, title, pathText, note, sizeText, possible, ticked }, the
    // application line first; a program folder's note says what in it is the user's.
    [[nodiscard]] QVariantList openLines() const;
    [[nodiscard]] QString footnote() const;
    [[nodiscard]] bool showDock() const;
    [[nodiscard]] QString dockHeadline() const;
    [[nodiscard]] QString dockDetail() const;
    [[nodiscard]] bool dockWarning() const;
    [[nodiscard]] QString confirmDetail() const;
    [[nodiscard]] QStringList confirmPaths() const;
    [[nodiscard]] QString confirmListText() const;
    [[nodiscard]] QString keptNote() const;
    // What a removal kept because it changed after it was listed or holds a mounted file system, by
    // reason, the first few by path.
    [[nodiscard]] static QString keptNoteFor(const Localizer& t, const std::vector<CleanupResult::Skip>& skipped,
                                             const std::string& home);
    // Why a removal kept this application, in one sentence for its row; empty when it did not keep it.
    [[nodiscard]] static QString keptTextFor(const Localizer& t, const InstalledApp& app,
                                             const std::vector<CleanupResult::Skip>& skipped);
    [[nodiscard]] QString goneNote() const;
    [[nodiscard]] QString resultNote() const;
    [[nodiscard]] QString packageNote() const;
    // What in a program folder is the user's, what other applications name in it and what is mounted in it;
    // what a leftover among the user's own folders holds; empty for other lines.
    // `home` shortens the entries that keep a folder.
    [[nodiscard]] static QString folderNoteFor(const Localizer& t, const Leftover& leftover,
                                               const std::string& home = {});
    // What a program folder holds: its files, size, top-level entries and newest files.
    [[nodiscard]] static QString contentsNoteFor(const Localizer& t, const FolderContents& contents);
    [[nodiscard]] bool goEnabled() const;
    [[nodiscard]] QString confirmTitle() const;
    [[nodiscard]] QVariantMap texts() const;

    // The page is shown: lists again unless a scan runs, and follows the disk until `disappear`.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void disappear();
    // The tick of a row: refused for a protected application and for a running one not yet ticked.
    Q_INVOKABLE void toggle(const QString& path);
    Q_INVOKABLE void expand(const QString& path);
    Q_INVOKABLE void close();
    Q_INVOKABLE void setLeftoverTicked(const QString& path, bool ticked);
    Q_INVOKABLE void remove();
    Q_INVOKABLE void reveal(const QString& path);
    // Starts the application's vendor uninstaller, when it can be started safely.
    Q_INVOKABLE void openUninstaller(const QString& path);

signals:
    void modelChanged();
    void viewChanged();
    // A confirmed removal has finished; the page clears its keyboard focus.
    void removed();

private:
    [[nodiscard]] AppModel* app() const { return model_; }
    [[nodiscard]] UninstallModel* uninstall() const { return model_ ? model_->uninstall() : nullptr; }
    [[nodiscard]] std::vector<InstalledApp> unusedApps() const;
    // The lines follow every change of the model, the search and the filter.
    void refresh();
    [[nodiscard]] QVariantMap rowFor(const InstalledApp& app, bool unused, bool running) const;
    [[nodiscard]] QString bytes(qint64 value) const;
    [[nodiscard]] QString shownPath(const std::string& path) const;
    // What removing the application takes away: its path, or for a package the whole package by name.
    [[nodiscard]] QString shownApplication(const InstalledApp& app) const;

    QPointer<AppModel> model_;
    QString search_;
    Filter filter_ = Filter::all;
    UninstallRows rows_;
    UninstallRows lines_;
    std::vector<QMetaObject::Connection> connections_;
    // This page turned the model's watching on.
    bool watching_ = false;
};

} // namespace sorvane
