/*
 * Tests a search bar made of a text box, a button and a framed background picture. The box changes
 * its text and style sheet as focus enters and leaves, so the window also holds a plain line edit
 * that can take the focus away. A new window is built before a test and deleted after it, and the
 * tests start with the focus outside the bar. Key presses and clicks are simulated, and a spy on
 * the bar's search signal shows whether a search was asked for and with which text.
 */
#include "local/searchbar.h"
#include "local/searchbox.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

class TestSearchBar : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void geometryAtMainViewSize();
    void untouchedBoxSearchesNothing();
    void focusClearsAndLeavingEmptyRestores();
    void typedTextIsEmitted_data();
    void typedTextIsEmitted();
    void emptiedTextSearchesNothing();
    void disabling();
    void typedTextStaysReadableAfterLeaving();

private:
    void focusBox();
    void focusElsewhere();

    // Owns the two widgets below as their parent. Deleting it deletes them too, so their pointers
    // must not be used between cleanup() and the next init().
    QWidget *m_window = nullptr;
    SearchBar *m_bar = nullptr;
    QLineEdit *m_other = nullptr;
};

void TestSearchBar::init()
{
    m_window = new QWidget;
    m_window->resize(300, 100);
    m_bar = new SearchBar(m_window);
    m_bar->setGeometry(41, 40, 145, 19);
    m_other = new QLineEdit(m_window);
    m_other->move(200, 40);
    m_window->show();
    // Keyboard focus is given only in an active window, so the focus steps below would time out
    // without this wait.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    m_other->setFocus();
    QTRY_VERIFY(m_other->hasFocus());
}

void TestSearchBar::cleanup()
{
    delete m_window;
    m_window = nullptr;
}

// A failed check in this helper records the failure but returns only from the helper; the calling
// test goes on.
void TestSearchBar::focusBox()
{
    m_bar->searchBox()->setFocus();
    QTRY_VERIFY(m_bar->searchBox()->hasFocus());
}

void TestSearchBar::focusElsewhere()
{
    m_other->setFocus();
    QTRY_VERIFY(m_other->hasFocus());
}

void TestSearchBar::geometryAtMainViewSize()
{
    QCOMPARE(m_bar->searchBox()->geometry(), QRect(13, 1, 104, 15));
    QCOMPARE(m_bar->searchButton()->geometry(), QRect(117, 1, 15, 15));
    QCOMPARE(m_bar->frameLabel()->geometry(), QRect(0, 0, 145, 19));
    QCOMPARE(m_bar->frameLabel()->pixmap().size(), QSize(145, 19));
    m_bar->resize(200, 30);
    // The box keeps 41 pixels free in width and 4 in height: 145 - 41 = 104 and 19 - 4 = 15
    // before, 200 - 41 = 159 and 30 - 4 = 26 now.
    QCOMPARE(m_bar->searchBox()->geometry(), QRect(13, 1, 159, 26));
    // The button follows the box's right edge, 13 + 159 = 172, and sits at mid-height beside it: 1
    // + (26 - 15) / 2 = 6 in whole numbers.
    QCOMPARE(m_bar->searchButton()->pos(), QPoint(172, 6));
    QCOMPARE(m_bar->frameLabel()->pixmap().size(), QSize(200, 30));
    QVERIFY(!m_bar->searchBox()->hasFrame());
}

void TestSearchBar::untouchedBoxSearchesNothing()
{
    // A bar that has not yet had the focus shows its placeholder in a darker grey than one whose
    // box was entered and left empty.
    SearchBar fresh;
    QCOMPARE(fresh.searchBox()->text(), QStringLiteral("Search"));
    QVERIFY(fresh.searchBox()->showsPlaceholder());
    QCOMPARE(fresh.searchBox()->styleSheet(),
             QStringLiteral("background:transparent; color:#aaaaaa"));

    SearchBox *box = m_bar->searchBox();
    QCOMPARE(box->text(), QStringLiteral("Search"));
    QVERIFY(box->showsPlaceholder());
    QSignalSpy searched(m_bar, &SearchBar::searchEvent);
    QTest::mouseClick(m_bar->searchButton(), Qt::LeftButton);
    QTest::keyClick(m_bar, Qt::Key_Return);
    QCOMPARE(searched.count(), 0);
}

namespace {
// Relative luminance as used for web contrast checks: the channels are made linear and then
// weighted. The weights add up to 1, so white gives 1 and black gives 0.
double luminance(const QColor &colour)
{
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double contrastOnWhite(const QColor &colour)
{
    // White has luminance 1, hence 1 + 0.05 on top. For #aaaaaa this gives about 2.3 and for
    // #eeeeee about 1.2, so neither placeholder grey would reach the 3.0 asked for below.
    return 1.05 / (luminance(colour) + 0.05);
}
} // namespace

// After a search the typed text stays legible on the light frame; only the
// placeholder turns near-white. The cursor stops with the focus.
void TestSearchBar::typedTextStaysReadableAfterLeaving()
{
    SearchBox *box = m_bar->searchBox();
    focusBox();
    QTest::keyClicks(box, QStringLiteral("Pad"));
    focusElsewhere();
    QCOMPARE(box->text(), QStringLiteral("Pad"));
    // Makes the style sheet take effect on the palette before the text colour is read from it.
    box->ensurePolished();
    const QColor text = box->palette().color(QPalette::Text);
    QVERIFY2(contrastOnWhite(text) >= 3.0, qPrintable(text.name()));
    QVERIFY(!box->styleSheet().contains(QLatin1String("#eeeeee")));
    QVERIFY(!box->testAttribute(Qt::WA_InputMethodEnabled) || !box->hasFocus());
}

void TestSearchBar::focusClearsAndLeavingEmptyRestores()
{
    SearchBox *box = m_bar->searchBox();
    focusBox();
    QVERIFY(box->text().isEmpty());
    // The flag stays true although the box is now blank: it tells that nothing has been typed, not
    // that the word is on show.
    QVERIFY(box->showsPlaceholder());
    QCOMPARE(box->styleSheet(), QStringLiteral("background-color:rgba(200,200,200,150)"));
    focusElsewhere();
    QCOMPARE(box->text(), QStringLiteral("Search"));
    QVERIFY(box->showsPlaceholder());
    QCOMPARE(box->styleSheet(), QStringLiteral("background:transparent; color:#eeeeee"));
    QSignalSpy searched(m_bar, &SearchBar::searchEvent);
    QTest::mouseClick(m_bar->searchButton(), Qt::LeftButton);
    QCOMPARE(searched.count(), 0);
}

void TestSearchBar::typedTextIsEmitted_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("word") << "Pad";
    // This row has the same text as an untouched box, so the bar cannot decide by comparing the
    // text with the placeholder word.
    QTest::newRow("the placeholder word itself") << "Search";
    QTest::newRow("only spaces") << "   ";
    QTest::newRow("untrimmed") << " Pad ";
}

void TestSearchBar::typedTextIsEmitted()
{
    QFETCH(QString, typed);
    SearchBox *box = m_bar->searchBox();
    focusBox();
    QTest::keyClicks(box, typed);
    QVERIFY(!box->showsPlaceholder());
    QSignalSpy searched(m_bar, &SearchBar::searchEvent);
    QTest::keyClick(box, Qt::Key_Return); // passes through the box to the bar
    QCOMPARE(searched.count(), 1);
    QCOMPARE(searched.first().first().toString(), typed);
    // Leaving a box with text keeps the text.
    focusElsewhere();
    QCOMPARE(box->text(), typed);
    QTest::mouseClick(m_bar->searchButton(), Qt::LeftButton);
    QCOMPARE(searched.count(), 2);
    QCOMPARE(searched.last().first().toString(), typed);
}

void TestSearchBar::emptiedTextSearchesNothing()
{
    SearchBox *box = m_bar->searchBox();
    focusBox();
    QTest::keyClicks(box, "ab");
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Backspace);
    // Deleting the last character must bring the flag back while the box still has the focus,
    // otherwise Return would send an empty search.
    QVERIFY(box->showsPlaceholder());
    QSignalSpy searched(m_bar, &SearchBar::searchEvent);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(searched.count(), 0);
}

void TestSearchBar::disabling()
{
    m_bar->setSearchEnabled(false);
    QVERIFY(!m_bar->searchBox()->isEnabled());
    QVERIFY(!m_bar->searchButton()->isEnabled());
    m_bar->setSearchEnabled(true);
    QVERIFY(m_bar->searchBox()->isEnabled());
    QVERIFY(m_bar->searchButton()->isEnabled());
}

QTEST_MAIN(TestSearchBar)
#include "tst_searchbar.moc"
