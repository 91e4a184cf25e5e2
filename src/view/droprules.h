#pragma once

// Where a dropped tile lands, from where it was dragged and what lies under the drop point.
class DropRules
{
public:
    enum class Source
    {
        Grid,
        Favourites,
        LocalList
    };

    enum class Action
    {
        Restore,        // the tile goes back where it was
        PlaceFavourite, // onto the free favourites position under the point
        AddFavourite,   // onto the first free favourites position
        PlaceOnGrid,    // onto the free grid cell under the point
        AddToGrid,      // onto the first free cell of the grid page shown
        Trash           // the app is removed (after asking)
    };

    // What lies under the drop point, in the order it is looked at: the
    // favourites strip, the grid page shown, the trash.
    struct Under
    {
        bool onStrip = false;
        bool middleSlot = false; // one of the strip's positions an app may take
        bool onGrid = false;
        bool onTrash = false;
        bool occupied = false; // a tile sits at the position or cell
        bool favouritesFull = false;
    };

    static Action decide(Source source, const Under &under);

private:
    static Action ontoStrip(const Under &under);
    static Action fromGrid(const Under &under);
    static Action fromFavourites(const Under &under);
    static Action fromLocalList(const Under &under);
};
