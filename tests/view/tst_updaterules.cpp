/*
 * Checks the comparison and the user-visible texts of UpdateRules against tables of examples. Qt
 * Test pairs a function with the one of the same name ending in _data: the latter fills the rows,
 * and the former runs once per row and fetches the columns by name. A column's name and type must
 * therefore agree in both functions. No application object is created, so code tested here must
 * not need an event loop or widgets.
 */
#include "view/updaterules.h"

#include <QtTest>

// Lets a list of failures be stored in a test table, whose cells are held as meta types. The macro
// has to stand outside any namespace or class.
Q_DECLARE_METATYPE(QList<UpdateRules::Failure>)

class TestUpdateRules : public QObject
{
    Q_OBJECT

private slots:
    // The rule is difference, not order: any store version that is not empty and not identical to
    // the installed one is an update, even a lower one.
    void hasUpdate_data()
    {
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("store");
        QTest::addColumn<bool>("update");
        QTest::newRow("same") << "1.4.2"
                              << "1.4.2" << false;
        QTest::newRow("newer") << "1.4.2"
                               << "1.4.3" << true;
        QTest::newRow("older is no less different") << "1.4.3"
                                                    << "1.4.2" << true;
        QTest::newRow("letter case") << "1.0b"
                                     << "1.0B" << true;
        QTest::newRow("trailing space") << "1.0"
                                        << "1.0 " << true;
        QTest::newRow("installed without version") << ""
                                                   << "1.0" << true;
        QTest::newRow("store names none") << "1.0"
                                          << "" << false;
        // A null string stands beside the empty one above to fix that both mean no update.
        QTest::newRow("store record missing") << "1.0" << QString() << false;
    }
    void hasUpdate()
    {
        QFETCH(QString, installed);
        QFETCH(QString, store);
        QFETCH(bool, update);
        QCOMPARE(UpdateRules::hasUpdate(installed, store), update);
    }

    // With a count of 0 the entry loses its brackets and the badge text is empty; from 1 on both
    // show the number.
    void entryText_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("badge");
        QTest::newRow("none") << 0 << "Updates"
                              << "";
        QTest::newRow("one") << 1 << "Updates (1)"
                             << "1";
        QTest::newRow("two") << 2 << "Updates (2)"
                             << "2";
        QTest::newRow("twelve") << 12 << "Updates (12)"
                                << "12";
    }
    void entryText()
    {
        QFETCH(int, count);
        QFETCH(QString, entry);
        QFETCH(QString, badge);
        QCOMPARE(UpdateRules::entryText(count), entry);
        QCOMPARE(UpdateRules::badgeText(count), badge);
    }

    // Only a count of 1 takes the singular, so 0 reads "0 apps were". Failures follow as "name:
    // reason", joined by "; " and closed with one full stop, so a reason must not end in a full
    // stop of its own.
    void summary_data()
    {
        using Failures = QList<UpdateRules::Failure>;
        QTest::addColumn<int>("updated");
        QTest::addColumn<Failures>("failures");
        QTest::addColumn<QString>("text");
        QTest::newRow("all") << 2 << Failures() << "2 apps were updated.";
        QTest::newRow("one") << 1 << Failures() << "1 app was updated.";
        QTest::newRow("one failed")
            << 1 << Failures{{"Blink Keyboard", "the download broke off"}}
            << "1 app was updated. Not updated: Blink Keyboard: the download broke off.";
        // The reasons come from UpdateRules::reason, so this row also fixes the wording for NoLink
        // and StillRunning.
        QTest::newRow("none of two")
            << 0
            << Failures{{"A", UpdateRules::reason(UpdateRules::Stage::NoLink)},
                        {"B", UpdateRules::reason(UpdateRules::Stage::StillRunning)}}
            << "0 apps were updated. Not updated: A: the store gave no download link; B: it is "
               "still running.";
    }
    void summary()
    {
        QFETCH(int, updated);
        QFETCH(QList<UpdateRules::Failure>, failures);
        QFETCH(QString, text);
        QCOMPARE(UpdateRules::summary(updated, failures), text);
    }

    // A cause given for the Install stage is returned unchanged; without one there must still be
    // some text, as the summary would otherwise end in a bare colon.
    void installReasonNamesTheCause()
    {
        QCOMPARE(
            UpdateRules::reason(UpdateRules::Stage::Install, QStringLiteral("the disk is full")),
            QStringLiteral("the disk is full"));
        QVERIFY(!UpdateRules::reason(UpdateRules::Stage::Install).isEmpty());
    }
};


QTEST_APPLESS_MAIN(TestUpdateRules)
#include "tst_updaterules.moc"
