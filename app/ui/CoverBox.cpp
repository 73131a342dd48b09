/*
 * Holds one decoded image and paints it scaled to fit and centred. When it holds none, it paints a
 * dashed rounded placeholder card with a note symbol and "No cover". ShowPicture and Clear replace
 * the image and schedule a repaint, and paintEvent chooses which of the two to draw.
 */
#include "app/ui/CoverBox.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>

namespace corvane {

TCoverBox::TCoverBox(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("imgCover"));
    setMinimumSize(64, 64);
}

bool TCoverBox::ShowPicture(const QByteArray& data) {
    // Empty bytes skip decoding. A failed decode also leaves a null image, so the placeholder is
    // painted and the call returns false.
    FPicture = data.isEmpty() ? QImage() : QImage::fromData(data);
    update();
    return !FPicture.isNull();
}

void TCoverBox::Clear() {
    FPicture = QImage();
    update();
}

void TCoverBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    if (FPicture.isNull()) {
        PaintPlaceholder(painter);
        return;
    }
    // For example, a 400x200 image in a 100x100 box scales to 100x50 and is drawn at (0,25).
    const QSize size = FPicture.size().scaled(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.drawImage(target, FPicture);
}

// A soft card with a note: no cover.
void TCoverBox::PaintPlaceholder(QPainter& painter) {
    // The card is the largest centred square with 8 pixels spare on each side; a box 16 pixels or
    // smaller in either direction draws nothing.
    const int side = std::min(width(), height()) - 16;
    if (side <= 0) return;
    const QRectF card((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    QPainterPath path;
    path.addRoundedRect(card, 10, 10);
    painter.fillPath(path, QColor(226, 234, 250));
    painter.setPen(QPen(QColor(170, 190, 230), 1.5, Qt::DashLine));
    painter.drawPath(path);

    QFont font = painter.font();
    font.setPixelSize(side / 3);
    painter.setFont(font);
    painter.setPen(QColor(100, 149, 237));
    // The note glyph sits in the card's upper part: 8% of the side is cut from the top and 32%
    // from the bottom, leaving room for the caption below.
    painter.drawText(card.adjusted(0, side * 0.08, 0, -side * 0.32), Qt::AlignCenter, QString(QChar(0x266B)));
    font.setPixelSize(std::max(10, side / 14));
    painter.setFont(font);
    painter.setPen(QColor(120, 135, 165));
    painter.drawText(card.adjusted(0, side * 0.72, 0, 0), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("No cover"));
}

}  // namespace corvane
