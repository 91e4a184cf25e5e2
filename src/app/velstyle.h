#pragma once

#include <QString>

#include <functional>

class QObject;
class QPalette;
class QWidget;

// The application style sheet compiled into the program, and the widgets'
// own sheets. Matching a widget against the rules of every sheet above it
// when it is polished is most of what the first frame costs; the program's
// start-up draws its first frame without them and applies them right after.
class VelStyle
{
public:
    // The whole text of ":/res/VelStore.qss", or an empty text when the
    // resource cannot be opened. The caller applies it.
    static QString loadStyleSheet();

    // Sets the widget's style sheet, or keeps it for applyWaitingSheets()
    // while sheets wait for the first frame.
    static void setSheet(QWidget *widget, const QString &sheet);
    enum Fill
    {
        NoFill,
        // The widget fills its background with the palette meanwhile.
        FillBackground
    };
    // While sheets wait: gives the widget the palette that draws it as its
    // sheets will, until they apply.
    static void setFirstFramePalette(QWidget *widget, const QPalette &palette, Fill fill = NoFill);
    // Runs the step once the sheets are in place: now, or after the kept
    // ones apply (while the context lives).
    static void afterSheets(QObject *context, std::function<void()> step);
    // From now on setSheet() keeps the sheets.
    static void holdSheets();
    static bool sheetsHeld();
    // Takes the first frame's palettes back, sets the kept sheets in the
    // order they came (except on widgets that got a sheet of their own
    // meanwhile), runs the steps that waited for them and ends holding them.
    static void applyWaitingSheets();
};
