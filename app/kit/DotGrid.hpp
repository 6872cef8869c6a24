#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QQuickItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// The window background's dot grid: 2-pt dots every 22 pt from (11, 11), only in the top 520 pt, fading
// out away from the top centre.
class DotGrid : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    static constexpr qreal spacing = 22;
    static constexpr qreal firstOffset = 11;
    static constexpr qreal maximumDepth = 520;

    explicit DotGrid(QQuickItem* parent = nullptr);

    // The centres of the dots for a canvas of this size.
    [[nodiscard]] static QList<QPointF> dotCentres(QSizeF size);
    // The mask's opacity at a point: 1 at (0.5 w, 0.05 h), falling linearly to 0 at 520 pt from there.
    [[nodiscard]] static qreal fade(QPointF point, QSizeF size);

    [[nodiscard]] QColor color() const { return color_; }
    void setColor(const QColor& color);

signals:
    void colorChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    QColor color_{Qt::transparent};
};

} // namespace sorvane
