/*
 * Checks the pictures under :/res/ and the style sheet that VelStyle loads, without opening the
 * program's own windows. The data functions turn tables into one row per picture or selector, so a
 * failure names the entry. The last test joins both parts by drawing a label through the sheet and
 * comparing it with the picture.
 */
#include "app/velstyle.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void imageHasItsSize_data();
    void imageHasItsSize();
    void styleSheetCarriesTheRules_data();
    void styleSheetCarriesTheRules();
    void styleSheetDrawsTheBackground();
};

void TestResources::imageHasItsSize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");

    // The sizes are exact, so a picture replaced by one of other dimensions fails here. Spaces in
    // a name belong to the resource path.
    const struct
    {
        const char *name;
        QSize size;
    } images[] = {
        {"BG-1.png", {675, 480}},
        {"01.png", {48, 48}},
        {"04.png", {48, 48}},
        {"home-1.png", {48, 48}},
        {"back.png", {20, 16}},
        {"trash-01.png", {48, 48}},
        {"logout-1.png", {48, 14}},
        {"nut-help.png", {16, 16}},
        {"nut-mini.png", {16, 16}},
        {"nut-thoat.png", {16, 16}},
        {"MessBox.png", {300, 145}},
        {"vien-01.png", {54, 22}},
        {"default_icon.png", {48, 48}},
        {"down-1.png", {16, 20}},
        {"down-2.png", {16, 20}},
        {"khung-rating.png", {96, 17}},
        {"mui ten-rating1.png", {17, 17}},
        {"mui ten-rating2.png", {17, 17}},
        {"khung-seach.png", {145, 19}},
        {"seach-1.png", {16, 16}},
        {"nut-3.png", {15, 6}},
        {"nut-4.png", {15, 6}},
        {"thanh-rating.png", {528, 21}},
        {"star-1.png", {16, 16}},
        {"star-2.png", {16, 16}},
        {"screen shot-1.png", {96, 96}},
        {"headLargeSplash.png", {200, 200}},
        {"black.png", {16, 16}},
        {"red.png", {16, 16}},
        {"orange.png", {16, 16}},
        {"yellow.png", {16, 16}},
        {"green.png", {16, 16}},
        {"VelStore-64.png", {64, 64}},
    };
    for (const auto &image : images)
        QTest::newRow(image.name) << QString::fromLatin1(image.name) << image.size;
}

void TestResources::imageHasItsSize()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);

    const QImage image(QStringLiteral(":/res/") + name);
    // Comes before the size check so that a missing picture is reported by its name; a null image
    // would otherwise show only as a size of 0 x 0.
    QVERIFY2(!image.isNull(), qPrintable(name));
    QCOMPARE(image.size(), size);
}

void TestResources::styleSheetCarriesTheRules_data()
{
    QTest::addColumn<QString>("selector");

    // Each entry is the whole text before the brace. A list such as "#pathLabel, #pathLabel2" has
    // to stand in the sheet with the same order and spacing.
    for (const char *selector : {"QLineEdit, QPushButton",
                                 "QLabel",
                                 "#lbBG",
                                 "QToolTip",
                                 "VelMessageBox QPushButton",
                                 "VelMessageBox QLabel",
                                 "QComboBox",
                                 "ThumbnailItem:focus",
                                 "QComboBox::down-arrow",
                                 "QComboBox::down-arrow:pressed",
                                 "QComboBox::drop-down QAbstractItemView",
                                 "#appTitle",
                                 "LoginPage QLabel#lbTitle",
                                 "LoginPage QLabel#lbMess",
                                 "#pathLabel, #pathLabel2",
                                 "AppInfoPage QPushButton",
                                 "AppInfoPage QLabel#lbInfor, #lbInfor2, #lbDescTitle",
                                 "AppInfoPage QLabel#lbDesc",
                                 "AppInfoPage QLabel#lbCost",
                                 "OnlineStoreWidget QLabel#lbNullData"})
        QTest::newRow(selector) << QString::fromLatin1(selector);
}

void TestResources::styleSheetCarriesTheRules()
{
    QFETCH(QString, selector);

    const QString sheet = VelStyle::loadStyleSheet();
    // The selector must begin a line and be followed by " {". So "QLabel" is not satisfied by
    // "VelMessageBox QLabel {", where other text comes before it. The second test is for a rule at
    // the very start of the sheet, which has no line break in front.
    QVERIFY(sheet.contains(QLatin1Char('\n') + selector + QStringLiteral(" {")) ||
            sheet.startsWith(selector + QStringLiteral(" {")));
}

// The background label shows BG-1.png through the "#lbBG" rule.
void TestResources::styleSheetDrawsTheBackground()
{
    QWidget view;
    // Set on the parent only; the label gets its rules from there.
    view.setStyleSheet(VelStyle::loadStyleSheet());
    view.resize(675, 480);
    auto *background = new QLabel(&view);
    // The rule selects by object name, so without this name the label would stay without its
    // picture.
    background->setObjectName(QStringLiteral("lbBG"));
    background->resize(675, 480);
    // grab() renders the widget without showing it. Both images are brought to one format so that
    // their pixel values can be compared directly.
    const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage expected =
        QImage(QStringLiteral(":/res/BG-1.png")).convertToFormat(QImage::Format_ARGB32);
    // Two points, one near the top and one lower down, so that a picture that is shifted or covers
    // only part of the label is likely to show.
    QCOMPARE(shown.pixel(300, 40), expected.pixel(300, 40));
    QCOMPARE(shown.pixel(300, 300), expected.pixel(300, 300));
}

// Supplies the QApplication that the label test needs for its widgets.
QTEST_MAIN(TestResources)
#include "tst_resources.moc"
