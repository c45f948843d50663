/*
 * Paints an 18 x 18 pixel icon of a bar and an arrow running towards it; the two directions are
 * mirror images about x = 9.
 */
#include "common/ui/blockglyph.h"

#include <QPainter>
#include <QPen>
#include <QPixmap>

QIcon blockGlyphIcon(bool toLeft)
{
    QPixmap pm(18, 18);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    const int bar = toLeft ? 3 : 15;
    p.drawLine(bar, 2, bar, 16);
    const int from = toLeft ? 15 : 3, to = toLeft ? 6 : 12;
    p.drawLine(from, 9, to, 9);
    p.drawLine(to, 9, to + (toLeft ? 4 : -4), 5);
    p.drawLine(to, 9, to + (toLeft ? 4 : -4), 13);
    return QIcon(pm);
}
