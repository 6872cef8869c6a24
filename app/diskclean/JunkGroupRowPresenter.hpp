#pragma once

#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/diskclean/JunkItemList.hpp"
#include "app/diskclean/JunkModel.hpp"
#include "core/CanonicalPath.hpp"
#include "core/Category.hpp"
#include "localization/Localizer.hpp"

namespace sorvane {

// What one row of the junk page's group list shows: the texts and state of the group with `ruleId` in the
// junk model's report, and its first items. Follows the model; the row changes things only through the
// model's operations.
class JunkGroupRowPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(sorvane::JunkModel* junk READ junk WRITE setJunk NOTIFY inputsChanged)
    Q_PROPERTY(QString ruleId READ ruleId WRITE setRuleId NOTIFY inputsChanged)
    Q_PROPERTY(sorvane::Localizer localizer READ localizer WRITE setLocalizer NOTIFY inputsChanged)
    // The group's share of the largest group's bytes.
    Q_PROPERTY(double fraction READ fraction WRITE setFraction NOTIFY inputsChanged)

    // False while the report has no such group; the rest is then empty.
    Q_PROPERTY(bool found READ found NOTIFY changed)
    Q_PROPERTY(QString symbolName READ symbolName NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // Empty for a group whose folder could not be read.
    Q_PROPERTY(QString explanation READ explanation NOTIFY changed)
    Q_PROPERTY(bool checkFirst READ checkFirst NOTIFY changed)
    Q_PROPERTY(QString checkFirstText READ checkFirstText NOTIFY changed)
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY changed)
    Q_PROPERTY(bool showsBar READ showsBar NOTIFY changed)
    Q_PROPERTY(double barFillWidth READ barFillWidth NOTIFY changed)
    Q_PROPERTY(bool selected READ selected NOTIFY changed)
    // Empty when every item is listed.
    Q_PROPERTY(QString moreText READ moreText NOTIFY changed)
    Q_PROPERTY(QString inUseText READ inUseText NOTIFY changed)
    Q_PROPERTY(QString ignoreText READ ignoreText NOTIFY changed)
    Q_PROPERTY(QString ignoreHelp READ ignoreHelp NOTIFY changed)
    Q_PROPERTY(sorvane::JunkItemList* items READ items CONSTANT)

public:
    static constexpr double barWidth = 72;
    static constexpr double minimumBarFill = 4;
    // Rows built per open group; the rest is one line.
    static constexpr int listedItems = 200;

    explicit JunkGroupRowPresenter(QObject* parent = nullptr);

    [[nodiscard]] JunkModel* junk() const { return junk_; }
    void setJunk(JunkModel* junk);
    [[nodiscard]] const QString& ruleId() const { return ruleId_; }
    void setRuleId(const QString& ruleId);
    [[nodiscard]] const Localizer& localizer() const { return localizer_; }
    void setLocalizer(const Localizer& localizer);
    [[nodiscard]] double fraction() const { return fraction_; }
    void setFraction(double fraction);

    [[nodiscard]] bool found() const { return state_.found; }
    [[nodiscard]] const QString& symbolName() const { return state_.symbolName; }
    [[nodiscard]] const QString& title() const { return state_.title; }
    [[nodiscard]] const QString& explanation() const { return state_.explanation; }
    [[nodiscard]] bool checkFirst() const { return state_.checkFirst; }
    [[nodiscard]] const QString& checkFirstText() const { return state_.checkFirstText; }
    [[nodiscard]] const QString& sizeText() const { return state_.sizeText; }
    [[nodiscard]] bool showsBar() const { return state_.showsBar; }
    [[nodiscard]] double barFillWidth() const { return state_.barFillWidth; }
    [[nodiscard]] bool selected() const { return state_.selected; }
    [[nodiscard]] const QString& moreText() const { return state_.moreText; }
    [[nodiscard]] const QString& inUseText() const { return state_.inUseText; }
    [[nodiscard]] const QString& ignoreText() const { return state_.ignoreText; }
    [[nodiscard]] const QString& ignoreHelp() const { return state_.ignoreHelp; }
    [[nodiscard]] JunkItemList* items() const { return items_; }

    // The row's controls; items by their place in `items`.
    Q_INVOKABLE void setGroupSelected(bool selected);
    Q_INVOKABLE void setItemSelected(int row, bool selected);
    Q_INVOKABLE void ignoreItem(int row);

    [[nodiscard]] static QString symbolFor(Category category);
    // Never narrower than the minimum, so the smallest group still shows a bar.
    [[nodiscard]] static double barFill(double fraction);
    // The path text with the home folder at its start written "~".
    [[nodiscard]] static QString displayPath(const CanonicalPath& path, std::string_view home);

signals:
    void inputsChanged();
    void changed();

private:
    struct State {
        bool found = false;
        QString symbolName;
        QString title;
        QString explanation;
        bool checkFirst = false;
        QString checkFirstText;
        QString sizeText;
        bool showsBar = false;
        double barFillWidth = 0;
        bool selected = true;
        QString moreText;
        QString inUseText;
        QString ignoreText;
        QString ignoreHelp;

        friend bool operator==(const State&, const State&) = default;
    };

    void update();
    [[nodiscard]] const JunkGroup* group() const;

    QPointer<JunkModel> junk_;
    QString ruleId_;
    Localizer localizer_;
    double fraction_ = 0;
    State state_;
    // The paths of `items_`' rows: QML sees only their texts, which need not be UTF-8.
    std::vector<CanonicalPath> listedPaths_;
    JunkItemList* items_;
};

} // namespace sorvane
