#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// The application's own font. The window's fixed boxes were laid out for the
// dialog font at 8 points; where that family is missing, a face with its
// metrics is registered from its files, and a face with Arial's metrics is
// the last resort. Widgets with a font of their own keep it.
class ApplicationFont
{
public:
    static constexpr int PointSize = 8;
    static constexpr const char *DialogFamily = "Tahoma";
    static constexpr const char *FallbackFamily = "Liberation Sans";

    // Files of a face with the dialog font's metrics.
    static QStringList compatibleFaceFiles();
    // Registers those files unless the family is installed. Fills the font
    // database on first use (its largest cost); safe on any thread once the
    // application object exists.
    static void registerFaces();
    // The first family the font database has: the dialog family, the
    // fallback, else the toolkit's default.
    static QString chosenFamily();
    static QFont font();
    // font() with the family chosen already.
    static QFont font(const QString &family);
    // Sets font(family) as the application font; before the first widget.
    static void apply(const QString &family);
};
