#pragma once
// The program's icon: a blue tile with film-strip bands and an orange play
// disc, drawn on a 256-unit square. The same shapes are painted (any size)
// and written as SVG, so the scalable icon and the pictures agree.

#include <QByteArray>
#include <QImage>

QImage paintIcon(int size);
QByteArray iconSvg();
// 48 x 48 with 16 colours (one of them transparent): the executable's own.
QImage smallIcon();
