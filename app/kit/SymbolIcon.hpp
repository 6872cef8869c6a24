#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// A system symbol by name (`Symbol { name: "checkmark"; size: 11; weight: Font.Black; color: … }`), drawn
// from the bundled icon set in one colour. A name without an icon, or a missing icon file, draws a crossed
// box in the colour, so that a gap shows instead of passing unseen.
class SymbolIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(Symbol)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // The point size of the symbol, as a font size. The icons leave a margin inside their square, so the
    // item's implicit square is a fifth larger to draw the glyph about as large as a symbol font would.
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)
    // A font weight; semibold and heavier draw the bold icons.
    Q_PROPERTY(int weight READ weight WRITE setWeight NOTIFY weightChanged)
    Q_PROPERTY(bool found READ found NOTIFY foundChanged)

public:
    static constexpr qreal boxPerPoint = 1.2;

    explicit SymbolIcon(QQuickItem* parent = nullptr);

    [[nodiscard]] QString name() const { return name_; }
    void setName(const QString& name);
    [[nodiscard]] QColor color() const { return color_; }
    void setColor(const QColor& color);
    [[nodiscard]] qreal size() const { return size_; }
    void setSize(qreal size);
    [[nodiscard]] int weight() const { return weight_; }
    void setWeight(int weight);
    [[nodiscard]] bool found() const { return !svg_.isEmpty(); }

    void paint(QPainter* painter) override;

signals:
    void nameChanged();
    void colorChanged();
    void sizeChanged();
    void weightChanged();
    void foundChanged();

private:
    void load();
    void paintPlaceholder(QPainter* painter) const;

    QString name_;
    QColor color_{Qt::black};
    qreal size_ = 16;
    int weight_ = 400;
    QByteArray svg_;
    QImage rendered_;
};

} // namespace sorvane
