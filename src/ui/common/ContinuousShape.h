#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRectF>

// A rounded rectangle with continuous ("squircle") corners: each corner's curve starts about 1.53 radii
// from the corner and eases into the edge, instead of a circular arc meeting it abruptly. The radius is
// limited so that the corners fit.
QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius);

// A soft shadow of shape: the shape filled with color, blurred by blurRadius (logical pixels), in an
// image of devicePixelRatio covering shape's bounds grown by blurRadius on every side.
QImage blurredShadow(const QPainterPath& shape, qreal blurRadius, const QColor& color, qreal devicePixelRatio);
