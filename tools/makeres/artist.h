/*
 * Describes pictures as data, with a name, a size and a draw function for each, and turns one such
 * entry into a QImage. A caller takes entries from pictures(), hands each to render() and saves
 * the image under the entry's name. An entry can also be built by hand, as the icon writer does
 * around AppIcon::draw. Private functions that take just a painter and a size match Picture::draw,
 * while the shared pieces take other arguments and so cannot be entries themselves.
 */
#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

class QPainter;
class QRectF;

// Draws the program's pictures. Every picture has a fixed name and size that
// code and style sheet rely on; the drawing itself is ours.
class Artist
{
public:
    // Callers fill this with braces in field order and may leave out the last field, so keep the
    // order and add new fields at the end with a default.
    struct Picture
    {
        // Used unchanged as the file name in the output folder, so it must carry its own
        // extension.
        QString name;
        // In pixels. The review sheet shows only pictures up to 60 wide, which fill its 240 pixel
        // cell at zoom 4.
        QSize size;
        // A plain pointer, so a function that needs an object or a capture does not fit. Passing
        // the size lets one function serve several entries.
        void (*draw)(QPainter &painter, const QSize &size);
        // Written with a colour table: for a large picture read at every start.
        bool indexed = false;
    };

    static QList<Picture> pictures();
    static QImage render(const Picture &picture);

private:
    static void background(QPainter &p, const QSize &s);
    static void storeIcon(QPainter &p, const QSize &s);
    static void headsetIcon(QPainter &p, const QSize &s);
    static void homeIcon(QPainter &p, const QSize &s);
    static void backArrow(QPainter &p, const QSize &s);
    static void trash(QPainter &p, const QSize &s);
    static void logoutButton(QPainter &p, const QSize &s);
    static void helpGlyph(QPainter &p, const QSize &s);
    static void minimiseGlyph(QPainter &p, const QSize &s);
    static void closeGlyph(QPainter &p, const QSize &s);
    static void messagePanel(QPainter &p, const QSize &s);
    static void dialogButtonFrame(QPainter &p, const QSize &s);
    static void defaultIcon(QPainter &p, const QSize &s);
    static void downloadNew(QPainter &p, const QSize &s);
    static void downloadDone(QPainter &p, const QSize &s);
    static void ratingFrame(QPainter &p, const QSize &s);
    static void selectorArrowPressed(QPainter &p, const QSize &s);
    static void selectorArrow(QPainter &p, const QSize &s);
    static void searchFrame(QPainter &p, const QSize &s);
    static void searchGlyph(QPainter &p, const QSize &s);
    static void pageMarkCurrent(QPainter &p, const QSize &s);
    static void pageMarkOther(QPainter &p, const QSize &s);
    static void pathBar(QPainter &p, const QSize &s);
    static void starFilled(QPainter &p, const QSize &s);
    static void starEmpty(QPainter &p, const QSize &s);
    static void screenshotPlaceholder(QPainter &p, const QSize &s);
    static void head(QPainter &p, const QSize &s);
    static void dotBlack(QPainter &p, const QSize &s);
    static void dotRed(QPainter &p, const QSize &s);
    static void dotOrange(QPainter &p, const QSize &s);
    static void dotYellow(QPainter &p, const QSize &s);
    static void dotGreen(QPainter &p, const QSize &s);

    // Shared pieces.
    static void logo(QPainter &p, const QRectF &mark, qreal textSize, bool withText);
    static void appTile(QPainter &p, const QSize &s, const QColor &top, const QColor &bottom);
    static void titleGlyphBase(QPainter &p, const QSize &s, const QColor &fill);
    static void downloadArrow(QPainter &p, const QSize &s, const QColor &light, const QColor &dark);
    static void arrowChevron(QPainter &p, const QSize &s, const QColor &fill,
                             const QColor &chevron);
    static void pageMark(QPainter &p, const QSize &s, const QColor &light, const QColor &dark);
    static void star(QPainter &p, const QColor &light, const QColor &dark, const QColor &rim);
    static void dot(QPainter &p, const QSize &s, const QColor &colour);
};
