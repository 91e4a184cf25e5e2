#pragma once

#include <QByteArray>
#include <QStringList>

#include <memory>

class QWidget;

// A copy of a window's widget tree as plain Qt widgets: for each widget its
// Qt class, object name, geometry, visibility, style sheet, font, palette,
// texts and pictures, in stacking order. Rebuilding it shows the same window
// without any of the program that made it, which tells what showing that
// window costs by itself.
//
// Classes of the program become their nearest Qt class, so style-sheet rules
// that name them do not apply to the copy, and nothing paints itself: the
// copy is never more work than the original.
class WindowCopy
{
public:
    // Parts to leave out of a rebuild, to tell what each costs.
    struct Options
    {
        bool styleSheets = true;
        // Object names of widgets rebuilt without their children.
        QStringList empty;
    };

    static QByteArray save(const QWidget *window);
    // Null when the bytes are not a saved copy.
    static std::unique_ptr<QWidget> build(const QByteArray &bytes, const Options &options);
};
