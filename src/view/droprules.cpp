#include "view/droprules.h"

DropRules::Action DropRules::decide(Source source, const Under &under)
{
    switch (source) {
    case Source::Grid:
        return fromGrid(under);
    case Source::Favourites:
        return fromFavourites(under);
    case Source::LocalList:
        return fromLocalList(under);
    }
    return Action::Restore;
}

// A tile from elsewhere takes the position under it, or the first free one
// when that is taken.
DropRules::Action DropRules::ontoStrip(const Under &under)
{
    if (!under.middleSlot || (under.occupied && under.favouritesFull))
        return Action::Restore;
    return under.occupied ? Action::AddFavourite : Action::PlaceFavourite;
}

DropRules::Action DropRules::fromGrid(const Under &under)
{
    if (under.onStrip)
        return ontoStrip(under);
    if (under.onGrid)
        return under.occupied ? Action::Restore : Action::PlaceOnGrid;
    return under.onTrash ? Action::Trash : Action::Restore;
}

// A favourite moves only to a free position of the strip; on the grid it
// takes the first free cell when the one under it is taken.
DropRules::Action DropRules::fromFavourites(const Under &under)
{
    if (under.onStrip)
        return under.middleSlot && !under.occupied ? Action::PlaceFavourite : Action::Restore;
    if (under.onGrid)
        return under.occupied ? Action::AddToGrid : Action::PlaceOnGrid;
    return under.onTrash ? Action::Trash : Action::Restore;
}

// A tile of a local list page goes to the favourites or the trash only; the
// grid is not shown beside such a page.
DropRules::Action DropRules::fromLocalList(const Under &under)
{
    if (under.onStrip)
        return ontoStrip(under);
    return under.onTrash ? Action::Trash : Action::Restore;
}
