/*
 * Measures the plain text of labels, buttons and combo boxes against the room their style leaves
 * them, on the main view's pages, an app's detail page and message dialogs. verifyFits() gathers
 * the misfits of a widget tree before it fails, so one failure names them all. The slots share one
 * MainView and one demo store and run in declared order, each finding the view as the slot before
 * left it. main() is written out here because the start-up object and the simulated headset must
 * surround the test run.
 */
#include "app/velmessagebox.h"
#include "app/velstartup.h"
#include "app/velstyle.h"
#include "demostore.h"
#include "fakestorehost.h"
#include "headset/cqwidget.h"
#include "local/thumbnailitem.h"
#include "local/velfavpanel.h"
#include "model/velglobalapp.h"
#include "simulatedheadset.h"
#include "store/appinfopage.h"
#include "store/toppagestorewidget.h"
#include "storesignin.h"
#include "view/loginpage.h"
#include "view/mainview.h"
#include "view/updaterules.h"
#include "view/velcombobox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Texts that the design lets run past their box: the hover text shows them.
const char *const CutByDesign[] = {"pathLabel2"};

bool isCutByDesign(const QWidget *widget)
{
    for (const char *name : CutByDesign) {
        if (widget->objectName() == QLatin1String(name))
            return true;
    }
    return false;
}

QString describe(const QWidget *widget, const QString &text, const QSize &needed, const QSize &room)
{
    return QStringLiteral("%1 %2 \"%3\": needs %4x%5, has %6x%7")
        .arg(QLatin1String(widget->metaObject()->className()), widget->objectName(), text)
        .arg(needed.width())
        .arg(needed.height())
        .arg(room.width())
        .arg(room.height());
}

// Equal sizes fit: text of 80x16 passes in a box of 80x16, while 81x16 does not.
bool fits(const QSize &needed, const QSize &room)
{
    return needed.width() <= room.width() && needed.height() <= room.height();
}

// Only plain text is measured. An AutoText label is drawn as rich text when mightBeRichText() says
// so, and font metrics would count its tags as letters.
void checkLabel(const QLabel *label, QStringList &misfits)
{
    const QString text = label->text();
    const bool plain = label->textFormat() == Qt::PlainText ||
                       (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(text));
    if (text.isEmpty() || !plain || isCutByDesign(label))
        return;
    const QFontMetrics metrics(label->font());
    // contentsRect() leaves out the frame and the contents margins, so a label can fail although
    // its text is narrower than the whole widget.
    const QRect room = label->contentsRect();
    QSize needed;
    // Wrapping happens at the width of the room, so too much text shows up as height: three lines
    // of 16 pixels need 48 and fail in a room 40 high. A single word wider than the room still
    // shows up as width.
    if (label->wordWrap())
        needed = metrics.boundingRect(room, Qt::TextWordWrap | label->alignment(), text).size();
    else
        needed = QSize(metrics.horizontalAdvance(text), metrics.height());
    if (!fits(needed, room.size()))
        misfits << describe(label, text, needed, room.size());
}

void checkButton(const QPushButton *button, QStringList &misfits)
{
    const QString text = button->text();
    if (text.isEmpty())
        return;
    // QPushButton's own initStyleOption() is protected, so the option is put together by hand. A
    // property that changes the layout has to be copied here too, as the flat flag is, or the
    // style computes the room for a different button.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = text;
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    if (button->isFlat())
        option.features |= QStyleOptionButton::Flat;
    // The style gives the area inside border and padding, which under a style sheet can be much
    // smaller than the button's own rectangle.
    const QRect room =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    const QFontMetrics metrics(button->font());
    const QSize needed(metrics.horizontalAdvance(text), metrics.height());
    if (!fits(needed, room.size()))
        misfits << describe(button, text, needed, room.size());
}

// Tries each entry as the current one, since any of them may be chosen later. Changing the index
// emits the box's change signals, so slots connected to them run during the measurement.
void checkComboBox(QComboBox *box, QStringList &misfits)
{
    const int current = box->currentIndex();
    for (int i = 0; i < box->count(); ++i) {
        box->setCurrentIndex(i);
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.currentText = box->currentText();
        // The edit field is the part left for the text beside the drop-down arrow.
        const QRect room = box->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                        QStyle::SC_ComboBoxEditField, box);
        const QFontMetrics metrics(box->font());
        const QSize needed(metrics.horizontalAdvance(box->currentText()), metrics.height());
        if (!fits(needed, room.size()))
            misfits << describe(box, box->currentText(), needed, room.size());
    }
    // Puts the user's choice back; an index of -1, meaning no choice, is restored just as well.
    box->setCurrentIndex(current);
}

// Every shown label, button and selector below the widget.
QStringList misfitsIn(QWidget *root)
{
    QStringList misfits;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    // findChildren() does not return the widget it is called on, so a root that is itself a combo
    // box, as in selectorList(), would otherwise go unchecked.
    widgets.prepend(root);
    for (QWidget *widget : widgets) {
        // isVisibleTo() asks whether the widget would show if the root did, so anything under a
        // hidden parent is skipped. The root is exempt from the test.
        if (!widget->isVisibleTo(root) && widget != root)
            continue;
        if (auto *label = qobject_cast<QLabel *>(widget))
            checkLabel(label, misfits);
        else if (auto *button = qobject_cast<QPushButton *>(widget))
            checkButton(button, misfits);
        else if (auto *box = qobject_cast<QComboBox *>(widget))
            checkComboBox(box, misfits);
    }
    return misfits;
}

// The open list of the selector: each entry in the row the view gives it,
// and every row shown at once, without scrolling.
QStringList misfitsInList(QComboBox *box)
{
    QStringList misfits;
    QAbstractItemView *view = box->view();
    const QFontMetrics metrics(view->font());
    // visualRect() answers in viewport coordinates, so the rows can be compared with this
    // rectangle directly. The rows have their place only once the list is open; the caller waits
    // for that.
    const QRect shown = view->viewport()->rect();
    for (int i = 0; i < box->count(); ++i) {
        const QModelIndex index = box->model()->index(i, 0);
        const QRect row = view->visualRect(index);
        const QString text = box->itemText(i);
        const QSize needed(metrics.horizontalAdvance(text), metrics.height());
        if (!fits(needed, row.size()))
            misfits << describe(view, text, needed, row.size());
        // QRect::bottom() is the last pixel inside, so equality is still shown. With rows of 20
        // pixels in a list of 40 (0 to 39), the second row ends at 39 and passes; the third ends
        // at 59 and is reported.
        if (row.top() < shown.top() || row.bottom() > shown.bottom())
            misfits << QStringLiteral("\"%1\" is not shown: row %2 to %3, list %4 to %5")
                           .arg(text)
                           .arg(row.top())
                           .arg(row.bottom())
                           .arg(shown.top())
                           .arg(shown.bottom());
    }
    return misfits;
}

// A failing QVERIFY2 returns from this function only. The test is marked as failed, but the
// calling slot goes on with its next statement.
void verifyFits(QWidget *root, const char *page)
{
    const QStringList misfits = misfitsIn(root);
    QVERIFY2(misfits.isEmpty(), qPrintable(QLatin1String(page) + QLatin1String(": ") +
                                           misfits.join(QLatin1String("; "))));
}

// The caller owns the returned app. Price and bought are parameters because detailPage() varies
// them.
VelGlobalApp *storeApp(const QString &id, float price, bool bought)
{
    auto *app =
        new VelGlobalApp(id, QStringLiteral("Brain Monitor"), QString(), QString(),
                         QStringLiteral("Attention and relaxation"), QStringLiteral("1.0.2"));
    app->setRate(4);
    app->setUserRate(3);
    app->setPrice(price);
    app->setCategoryId(QStringLiteral("1"));
    app->setDownloadCount(1234);
    app->setBought(bought);
    return app;
}
} // namespace

// Every page the user meets, built as the program builds it, with the
// program's application font: no fixed box cuts its plain text.
class TestTextFit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Relative file names resolve in the temporary folder from here on, so this comes before
        // the store starts and the view is built.
        QVERIFY(QDir::setCurrent(m_dir.path()));
        QVERIFY2(m_store.start(), qPrintable(m_store.error()));
        m_view = std::make_unique<MainView>(nullptr);
        m_view->resize(MainView::ViewWidth, MainView::ViewHeight);
        m_view->show();
        // The view has to be on screen before anything is measured, as layouts and style sheets
        // settle the sizes when it is shown.
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    void cleanupTestCase()
    {
        // The view goes while the temporary folder is still the working directory. The folder is
        // left after that, because some systems refuse to delete a current directory.
        m_view.reset();
        QDir::setCurrent(QDir::tempPath());
    }

    // Has to stay the first page test: signInPage() moves the view to another page.
    void homeGrid() { verifyFits(m_view.get(), "home grid"); }

    void signInPage()
    {
        QVERIFY(StoreSignIn::openPage(m_view.get()));
        QVERIFY(qobject_cast<LoginPage *>(m_view->currentPage()));
        verifyFits(m_view.get(), "sign-in");
    }

    void storeList()
    {
        // The view is not signed out afterwards, so the later slots work with a signed-in view.
        QVERIFY(StoreSignIn::signIn(m_view.get(), QStringLiteral("demo"), QStringLiteral("demo")));
        QVERIFY(qobject_cast<TopPageStoreWidget *>(m_view->currentPage()));
        verifyFits(m_view.get(), "front page");
    }

    void selectorList()
    {
        VelComboBox *selector = m_view->listSelector();
        // The updates entry with a two-digit count.
        selector->setItemText(MainView::ListUpdates, UpdateRules::entryText(99));
        verifyFits(selector, "selector");
        selector->showPopup();
        // The popup may need some turns of the event loop to appear, and its rows are measured
        // only after that.
        QTRY_VERIFY(selector->view()->isVisible());
        const QStringList misfits = misfitsInList(selector);
        // Closed before the verdict, since a failing QVERIFY2 returns at once and would leave the
        // popup open over the next test.
        selector->hidePopup();
        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QLatin1String("; "))));
    }

    void contactQualityPage()
    {
        QTest::mouseClick(m_view->favPanel()->tileAt(4), Qt::LeftButton);
        QVERIFY(qobject_cast<CQWidget *>(m_view->currentPage()));
        verifyFits(m_view.get(), "CQ page");
    }

    // The values carry the f suffix because the data must have exactly the column's type; a double
    // would not be accepted for a float column. A price of 0 stands for an owned app even though
    // it was not bought.
    void detailPage_data()
    {
        QTest::addColumn<float>("price");
        QTest::addColumn<bool>("bought");
        QTest::newRow("owned") << 0.0f << false;
        QTest::newRow("bought") << 4.99f << true;
        QTest::newRow("not owned") << 4.99f << false;
    }

    void detailPage()
    {
        QFETCH(float, price);
        QFETCH(bool, bought);
        FakeStoreHost host;
        // The main view's sheet, which reaches every page in the program.
        host.setStyleSheet(VelStyle::loadStyleSheet());
        host.resize(MainView::ViewWidth, MainView::ViewHeight);
        std::unique_ptr<VelGlobalApp> app(storeApp(QStringLiteral("13502"), price, bought));
        // Declared after the host and the app it is given, so it is destroyed before both of them.
        AppInfoPage page(nullptr, app.get(), QStringLiteral("demo"), QString(), &host, nullptr);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        verifyFits(&page, "detail page");
    }

    void messageDialog_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QString>("text");
        // 65535 is the highest port number, which makes this the longest address a local store can
        // put into the message.
        const QString failure = QStringLiteral("Error! Problem occurs when requesting data!\n"
                                               "The store did not answer "
                                               "(http://127.0.0.1:65535).");
        const QString question =
            QStringLiteral("Some apps are being downloaded. Do you want to stop them?");
        // The casts are needed because the column holds int, and a flag or enum value would be of
        // another type.
        QTest::newRow("OK") << int(VelMessageBox::Ok) << failure;
        QTest::newRow("Yes No") << int(VelMessageBox::Yes | VelMessageBox::No) << question;
        QTest::newRow("Cancel") << int(VelMessageBox::Cancel) << question;
        QTest::newRow("all four") << int(VelMessageBox::Ok | VelMessageBox::Cancel |
                                         VelMessageBox::Yes | VelMessageBox::No)
                                  << question;
        QTest::newRow("none") << 0 << failure;
        QTest::newRow("running apps to update")
            << int(VelMessageBox::Yes | VelMessageBox::No)
            << QStringLiteral("Some of these apps are running. To update them, you have to stop "
                              "them. Do you want to update?");
        QTest::newRow("update all outcome")
            << int(VelMessageBox::Ok)
            << UpdateRules::summary(1, {{QStringLiteral("Thought Canvas"),
                                         UpdateRules::reason(UpdateRules::Stage::NoLink)}});
    }

    void messageDialog()
    {
        QFETCH(int, buttons);
        QFETCH(QString, text);
        // Lives on the stack with the main view as its parent. It is gone when the slot returns,
        // so the view never deletes it.
        VelMessageBox box(text, buttons, m_view.get());
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        verifyFits(&box, "message dialog");
    }

private:
    // Members are destroyed in reverse order: the view, then the store, and the folder last.
    QTemporaryDir m_dir;
    DemoStore m_store;
    std::unique_ptr<MainView> m_view;
};

// Start-up's own steps around the application object, so that the pages get
// the program's font.
int main(int argc, char *argv[])
{
    QString error;
    VelStartup startup;
    QApplication app(argc, argv);
    // The simulated headset is loaded first, and connectEngine() is not tried if that fails.
    // Without an engine no test runs and the exit code is 1.
    if (!SimulatedHeadset::load(&error) || !startup.connectEngine()) {
        qCritical("the headset engine did not start: %s", qPrintable(error));
        return 1;
    }
    int status = 0;
    {
        // The inner block destroys the test object, with its store and folder, before finish()
        // runs and while the application still exists.
        TestTextFit test;
        status = QTest::qExec(&test, argc, argv);
    }
    startup.finish();
    return status;
}

#include "tst_textfit.moc"
