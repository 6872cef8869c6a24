#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// The state behind a segmented picker, over the options' raw texts: which segment is selected, and
// whether a pressed segment asks its owner for a change. It never changes the selection itself: the
// owner stores the picked option and the selection follows.
class SegmentedChoice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList options READ options WRITE setOptions NOTIFY optionsChanged)
    Q_PROPERTY(QString selection READ selection WRITE setSelection NOTIFY selectionChanged)
    // -1 when the selection is not among the options: no segment is marked.
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)

public:
    using QObject::QObject;

    [[nodiscard]] const QStringList& options() const { return options_; }
    void setOptions(const QStringList& value);
    [[nodiscard]] const QString& selection() const { return selection_; }
    void setSelection(const QString& value);
    [[nodiscard]] int selectedIndex() const { return static_cast<int>(options_.indexOf(selection_)); }

    // A press on the selected segment asks for nothing, so an unchanged setting is never written.
    Q_INVOKABLE void press(const QString& option);

signals:
    void optionsChanged();
    void selectionChanged();
    void selectedIndexChanged();
    void picked(const QString& option);

private:
    QStringList options_;
    QString selection_;
};

} // namespace sorvane
