/*
 * Holds DropRules::decide to a table: where a dragged tile comes from and what lies under the drop
 * give one action. The situations under the pointer are built once as Under values and then
 * combined with the three sources, grid, favourites and local list. No widget is involved, so the
 * rules can be checked without an application window.
 */
#include "view/droprules.h"

#include <QTest>

using Action = DropRules::Action;
using Source = DropRules::Source;
using Under = DropRules::Under;

// Test columns store their values by meta type, so these three are declared before addColumn and
// QFETCH use them.
Q_DECLARE_METATYPE(Source)
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Under)

class tst_DropRules : public QObject
{
    Q_OBJECT

private slots:
    void decide_data()
    {
        QTest::addColumn<Source>("source");
        QTest::addColumn<Under>("under");
        QTest::addColumn<Action>("action");

        // Each situation sets the flags that matter and leaves the rest at their defaults. The
        // taken variants are copies of the free ones, so that a pair of rows differs in a single
        // flag.
        Under freeSlot;
        freeSlot.onStrip = true;
        freeSlot.middleSlot = true;
        Under takenSlot = freeSlot;
        takenSlot.occupied = true;
        Under takenSlotFull = takenSlot;
        takenSlotFull.favouritesFull = true;
        Under endOfStrip;
        // On the strip but not on a middle slot: a place where no source can drop.
        endOfStrip.onStrip = true;
        Under freeCell;
        freeCell.onGrid = true;
        Under takenCell = freeCell;
        takenCell.occupied = true;
        Under trash;
        trash.onTrash = true;
        // Both flags are set to find out which of the two wins.
        Under cellOverTrash = freeCell;
        cellOverTrash.onTrash = true;
        const Under nowhere;

        // From the grid a taken slot still adds a favourite, unless the favourites are full; then
        // the tile goes back.
        QTest::newRow("grid to free favourite")
            << Source::Grid << freeSlot << Action::PlaceFavourite;
        QTest::newRow("grid to taken favourite")
            << Source::Grid << takenSlot << Action::AddFavourite;
        QTest::newRow("grid to full favourites")
            << Source::Grid << takenSlotFull << Action::Restore;
        QTest::newRow("grid to strip end") << Source::Grid << endOfStrip << Action::Restore;
        QTest::newRow("grid to free cell") << Source::Grid << freeCell << Action::PlaceOnGrid;
        QTest::newRow("grid to taken cell") << Source::Grid << takenCell << Action::Restore;
        // For a grid tile the free cell wins over the trash beneath it, so the app is moved and
        // not removed.
        QTest::newRow("grid cell before trash")
            << Source::Grid << cellOverTrash << Action::PlaceOnGrid;
        QTest::newRow("grid to trash") << Source::Grid << trash << Action::Trash;
        QTest::newRow("grid to nowhere") << Source::Grid << nowhere << Action::Restore;

        // The mirror image of the grid rows: a taken slot sends a favourite back, while a taken
        // cell adds it to the grid.
        QTest::newRow("favourite to free favourite")
            << Source::Favourites << freeSlot << Action::PlaceFavourite;
        QTest::newRow("favourite to taken favourite")
            << Source::Favourites << takenSlot << Action::Restore;
        QTest::newRow("favourite to strip end")
            << Source::Favourites << endOfStrip << Action::Restore;
        QTest::newRow("favourite to free cell")
            << Source::Favourites << freeCell << Action::PlaceOnGrid;
        QTest::newRow("favourite to taken cell")
            << Source::Favourites << takenCell << Action::AddToGrid;
        QTest::newRow("favourite to trash") << Source::Favourites << trash << Action::Trash;
        QTest::newRow("favourite to nowhere") << Source::Favourites << nowhere << Action::Restore;

        // Entries of the list can become favourites but have no place on the grid, so even a free
        // cell restores them.
        QTest::newRow("list to free favourite")
            << Source::LocalList << freeSlot << Action::PlaceFavourite;
        QTest::newRow("list to taken favourite")
            << Source::LocalList << takenSlot << Action::AddFavourite;
        QTest::newRow("list to full favourites")
            << Source::LocalList << takenSlotFull << Action::Restore;
        QTest::newRow("list to strip end") << Source::LocalList << endOfStrip << Action::Restore;
        QTest::newRow("list to a cell") << Source::LocalList << freeCell << Action::Restore;
        // As a cell is no target for the list, the trash under it decides, unlike in the grid row
        // with the same situation.
        QTest::newRow("list cell over trash")
            << Source::LocalList << cellOverTrash << Action::Trash;
        QTest::newRow("list to nowhere") << Source::LocalList << nowhere << Action::Restore;
    }

    void decide()
    {
        QFETCH(Source, source);
        QFETCH(Under, under);
        QFETCH(Action, action);
        QCOMPARE(DropRules::decide(source, under), action);
    }
};

QTEST_GUILESS_MAIN(tst_DropRules)
#include "tst_droprules.moc"
