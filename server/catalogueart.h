#pragma once

#include <QImage>
#include <QString>

namespace velserver {

// Pictures of the demo catalogue, drawn rather than stored, so every app has
// its own look: a colour from its position and a glyph.
namespace CatalogueArt {

constexpr int IconSize = 48;
constexpr int ScreenshotWidth = 320;
constexpr int ScreenshotHeight = 240;

QImage icon(int appIndex, const QString &name);
QImage screenshot(int appIndex, const QString &name, int shotIndex);
QImage categoryImage(int categoryIndex, const QString &name);

} // namespace CatalogueArt

} // namespace velserver
