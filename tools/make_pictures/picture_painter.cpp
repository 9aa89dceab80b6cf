/*
 * Paints the tool's pictures with QPainter: a scalable logo and three animations whose frames are
 * chosen by a phase from 0 up to 1. Motion comes from sin and cos of phase × 2π, so phase 0 and
 * phase 1 give the same picture and the loop closes. The colour constants carry the same values as
 * the key colours main builds the GIF palette from; canvas and drawShadow are shared by the frame
 * functions.
 */
#include "picture_painter.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

const QColor brandBlue(0x1E, 0x3A, 0x8A);
const QColor lightBlue(0xDB, 0xE4, 0xF7);
const QColor midBlue(0x3B, 0x5B, 0xC4);
const QColor orange(0xF9, 0x73, 0x16);
const QColor paleOrange(0xFE, 0xD7, 0xAA);
const QColor grey(0x9C, 0xA3, 0xAF);
const QColor lightGrey(0xE5, 0xE7, 0xEB);
const QColor red(0xDC, 0x26, 0x26);

constexpr double pi = 3.14159265358979;

// Opaque canvases start white; the logo's starts transparent.
QImage canvas(int w, int h, bool opaque)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(opaque ? Qt::white : Qt::transparent);
    return img;
}

void drawShadow(QPainter &p, QPointF centre, double width, double scale)
{
    p.setPen(Qt::NoPen);
    p.setBrush(lightGrey);
    // Horizontal radius is half the width, vertical radius 10, both times scale.
    p.drawEllipse(centre, width / 2 * scale, 10 * scale);
}

} // namespace

namespace PicturePainter {

QImage logo(int size)
{
    QImage img = canvas(size, size, false);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawing uses a 512-unit square scaled to the requested size: size 256 halves every
    // coordinate.
    p.scale(size / 512.0, size / 512.0);

    // Badge: a brand-blue disc with a thin lighter ring.
    p.setPen(Qt::NoPen);
    p.setBrush(brandBlue);
    p.drawEllipse(QPointF(256, 256), 248, 248);
    p.setPen(QPen(midBlue, 10));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(256, 256), 222, 222);

    // Open book: two pages that curve towards the spine.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The two pages mirror each other around x = 256, leaving a gap from 252 to 260 as the spine.
    QPainterPath left;
    left.moveTo(252, 380);
    left.cubicTo(210, 350, 160, 345, 110, 360);
    left.lineTo(110, 240);
    left.cubicTo(160, 225, 210, 232, 252, 262);
    left.closeSubpath();
    p.drawPath(left);
    QPainterPath right;
    right.moveTo(260, 380);
    right.cubicTo(302, 350, 352, 345, 402, 360);
    right.lineTo(402, 240);
    right.cubicTo(352, 225, 302, 232, 260, 262);
    right.closeSubpath();
    p.drawPath(right);
    p.setPen(QPen(lightBlue, 6, Qt::SolidLine, Qt::RoundCap));
    // Three text lines per page at y = 280, 306 and 332, each sloping down towards the spine.
    for (int i = 0; i < 3; ++i) {
        const double y = 280 + i * 26;
        p.drawLine(QPointF(140, y - 8 + i * 2), QPointF(228, y + 6));
        p.drawLine(QPointF(284, y + 6), QPointF(372, y - 8 + i * 2));
    }

    // Mortarboard in the brand orange above the book.
    p.setPen(Qt::NoPen);
    p.setBrush(orange);
    // A diamond centred on x = 256; the cap hangs below it and the tassel cord runs from its
    // centre to (350, 180) and down to the knot at (350, 238).
    QPolygonF board({QPointF(256, 110), QPointF(366, 160), QPointF(256, 210), QPointF(146, 160)});
    p.drawPolygon(board);
    QPainterPath cap;
    cap.moveTo(196, 186);
    cap.lineTo(196, 226);
    cap.cubicTo(230, 248, 282, 248, 316, 226);
    cap.lineTo(316, 186);
    cap.lineTo(256, 212);
    cap.closeSubpath();
    p.drawPath(cap);
    p.setPen(QPen(paleOrange, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(256, 160), QPointF(350, 180));
    p.drawLine(QPointF(350, 180), QPointF(350, 232));
    p.setPen(Qt::NoPen);
    p.setBrush(paleOrange);
    p.drawEllipse(QPointF(350, 238), 10, 12);
    return img;
}

QImage emptyBox(double phase)
{
    QImage img = canvas(400, 300, true);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // bob swings from -6 to 6, so the shadow scale 1 - bob / 60 is 1.1 when the box is highest and
    // 0.9 when it is lowest.
    const double bob = std::sin(phase * 2 * pi) * 6;
    drawShadow(p, QPointF(200, 262), 200, 1.0 - bob / 60);

    // Dust motes drifting up out of the empty box, each on its own part of the loop.
    for (int i = 0; i < 3; ++i) {
        // Motes are a third of a loop apart; alpha sin(t × π) is 0 at t = 0 and t = 1, so each
        // fades out before it wraps to the bottom, shrinking from radius 6 to 3 as it rises 90
        // units.
        const double t = std::fmod(phase + i / 3.0, 1.0);
        const double x = 170 + i * 30 + std::sin((t + i) * 2 * pi) * 8;
        const double y = 150 - t * 90;
        QColor c = grey;
        c.setAlphaF(std::sin(t * pi));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(x, y), 6 - t * 3, 6 - t * 3);
    }

    // Shadow and motes come before this translate, so only the box bobs, and it is painted over
    // the motes.
    p.translate(0, bob);
    // Back inside of the box, then the front, then the open flaps.
    p.setPen(QPen(brandBlue, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(midBlue);
    p.drawPolygon(QPolygonF({QPointF(120, 150), QPointF(200, 125), QPointF(280, 150), QPointF(200, 175)}));
    p.setBrush(lightBlue);
    p.drawPolygon(QPolygonF({QPointF(120, 150), QPointF(200, 175), QPointF(200, 250), QPointF(120, 222)}));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(280, 150), QPointF(200, 175), QPointF(200, 250), QPointF(280, 222)}));
    // Up to 5 units, in step with the bob; the two flaps move in opposite directions.
    const double flap = std::sin(phase * 2 * pi) * 5;
    p.setBrush(lightBlue);
    p.drawPolygon(QPolygonF({QPointF(120, 150), QPointF(200, 175), QPointF(170, 205 + flap), QPointF(88, 178 + flap)}));
    p.setBrush(Qt::white);
    p.drawPolygon(
        QPolygonF({QPointF(280, 150), QPointF(200, 175), QPointF(230, 205 - flap), QPointF(312, 178 - flap)}));

    // A small orange question mark on the front.
    p.setPen(QPen(orange, 6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath q;
    q.moveTo(230, 190);
    q.cubicTo(232, 176, 256, 176, 256, 192);
    q.cubicTo(256, 204, 242, 204, 242, 216);
    p.drawPath(q);
    p.setPen(Qt::NoPen);
    p.setBrush(orange);
    p.drawEllipse(QPointF(242, 230), 4, 4);
    return img;
}

QImage offline(double phase)
{
    QImage img = canvas(200, 200, true);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF base(100, 142);
    // The arcs light up one after another, as if searching for a signal.
    const int lit = int(phase * 4) % 4;
    for (int i = 0; i < 3; ++i) {
        const double r = 28 + i * 26;
        p.setPen(QPen(lit == i + 1 ? midBlue : grey, 12, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree: the arc starts at 45° and spans 90°, the upper
        // quarter of a circle of radius 28, 54 or 80.
        p.drawArc(QRectF(base.x() - r, base.y() - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(lit == 0 ? midBlue : grey);
    p.drawEllipse(base, 9, 9);

    // The red slash pulses slightly so that the picture never looks frozen.
    const double pulse = 1.0 + 0.06 * std::sin(phase * 2 * pi);
    // Scaling about (100, 100) keeps the slash centred as it grows and shrinks between 0.94 and
    // 1.06.
    p.translate(100, 100);
    p.scale(pulse, pulse);
    // A wider white stroke beneath the red one cuts a gap where the slash crosses the arcs.
    p.setPen(QPen(Qt::white, 20, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(-62, -62), QPointF(62, 62));
    p.setPen(QPen(red, 11, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(-62, -62), QPointF(62, 62));
    return img;
}

QImage noExams(double phase)
{
    QImage img = canvas(400, 300, true);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    drawShadow(p, QPointF(200, 272), 220, 1.0);

    // Calendar page with an empty grid.
    p.setPen(QPen(brandBlue, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(110, 60, 180, 200), 18, 18);
    p.setBrush(midBlue);
    QPainterPath header;
    header.addRoundedRect(QRectF(110, 60, 180, 50), 18, 18);
    // The extra rectangle squares off the header's lower corners; simplified merges both into one
    // outline so the stroke does not draw the seam between them.
    header.addRect(QRectF(110, 90, 180, 20));
    p.drawPath(header.simplified());
    p.setBrush(orange);
    p.setPen(Qt::NoPen);
    // The two rings have no pen and start above the page's top edge at y = 60.
    p.drawRoundedRect(QRectF(145, 44, 14, 36), 7, 7);
    p.drawRoundedRect(QRectF(241, 44, 14, 36), 7, 7);
    p.setBrush(lightGrey);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col)
            p.drawRoundedRect(QRectF(132 + col * 36, 128 + row * 40, 24, 24), 6, 6);
    }

    // A pencil that hovers over the blank days, looking for something to mark.
    const double sway = std::sin(phase * 2 * pi);
    // The origin travels an 18 by 10 unit ellipse while the rotation rocks between 29° and 41°;
    // the pencil below is drawn in these local coordinates, tip at y = 36 and eraser above y =
    // -70.
    p.translate(290 + sway * 18, 150 + std::cos(phase * 2 * pi) * 10);
    p.rotate(35 + sway * 6);
    p.setPen(QPen(brandBlue, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(orange);
    p.drawRect(QRectF(-12, -70, 24, 80));
    p.setBrush(paleOrange);
    p.drawPolygon(QPolygonF({QPointF(-12, 10), QPointF(12, 10), QPointF(0, 36)}));
    p.setBrush(lightBlue);
    p.drawRect(QRectF(-12, -86, 24, 16));
    return img;
}

} // namespace PicturePainter
