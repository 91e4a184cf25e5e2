/*
 * Holds the demo store's contents as compiled-in tables and turns them into the records the server
 * works with. The first call to demoCatalogue() runs buildCatalogue(), which completes the
 * categories with image paths, converts each app seed through demoAppFrom() and adds the accounts;
 * later calls return the same object. Ids tie the parts together: apps name their category by id,
 * and accounts name apps by id. Nothing here checks those links, so an edit to one table has to be
 * matched in the others.
 */
#include "democatalogue.h"

#include "serveroptions.h"

namespace velserver {

namespace {

// One row of the app table, filled by position, so the order of these fields must match the rows.
// Votes and screenshots are neighbouring ints, and swapping them in a row would still compile. The
// price is in whole currency units and the rating is an average; demoAppFrom() converts both.
struct AppSeed
{
    const char *id;
    const char *name;
    const char *categoryId;
    double price;
    const char *version;
    const char *exeName;
    const char *created;
    qint64 downloads;
    double rating;
    int votes;
    int screenshots;
    PackageKind package;
    const char *description;
};

// Second screenshots are JPEG, the others PNG, so both formats are served.
constexpr int JpegScreenshotIndex = 1;
constexpr int SingleInstanceRunSeconds = 30;

// The empty third value is the image, which buildCatalogue() fills in from the id. The app rows
// refer to these ids as text, so renumbering a category means changing its apps too.
const Category categorySeeds[] = {
    {"1", "Education", {}},    {"2", "Music", {}},   {"3", "Meditation", {}}, {"4", "Health", {}},
    {"5", "Productivity", {}}, {"6", "Tools", {}},   {"7", "Games", {}},      {"8", "Puzzles", {}},
    {"9", "Science", {}},      {"10", "Sports", {}}, {"11", "Art", {}},       {"12", "Social", {}},
};

// Ids must stay unique, since findApp() returns the first match. The rows 13551 and 13784 repeat
// SingleInstanceAppId and SelfUpdateAppId from the header as plain text: if 13551 changed only
// here, demoAppFrom() would no longer give that app its running time. Descriptions may carry
// simple markup such as bold and italics, and one has a bare ampersand.
const AppSeed appSeeds[] = {
    {"13501", "Puzzle Box", "8", 0, "1.2.0", "Puzzle Box.exe", "2012-03-14 10:25", 5210, 4.4, 96, 3,
     PackageKind::ZipWithInstaller,
     "Slide, turn and stack wooden pieces with your concentration. <b>40 boxes</b> to open, each "
     "one harder than the last."},
    {"13502", "Mind Racer", "7", 4.99, "2.0.1", "MindRacer.exe", "2013-06-02 18:40", 8830, 4.7, 210,
     4, PackageKind::Zip,
     "Race a hover car down neon tracks: the calmer you are, the faster it goes. Includes "
     "<b>12 tracks</b> and a ghost mode."},
    {"13503", "Calm Waves", "3", 0, "1.0.3", "CalmWaves.exe", "2012-09-21 07:15", 3400, 4.1, 58, 2,
     PackageKind::Zip,
     "Guided breathing over the sound of the sea. The waves slow down as your mind settles."},
    {"13504", "Focus Trainer", "1", 2.99, "3.1", "FocusTrainer.exe", "2013-01-09 12:00", 2760, 3.8,
     44, 3, PackageKind::ZipWithInstaller,
     "Daily exercises that train your attention span. Tracks your progress over <i>weeks</i>, "
     "not minutes."},
    {"13505", "BrainPad", "5", 0, "1.4.2", "BrainPad.exe", "2012-11-30 16:45", 6120, 4.0, 130, 2,
     PackageKind::Zip,
     "A note pad you can scroll and mark hands-free. <b>Blink twice</b> to start a new page."},
    {"13506", "Neuro Drums", "2", 1.99, "0.9.8", "NeuroDrums.exe", "2013-08-17 21:05", 1980, 3.5,
     27, 1, PackageKind::Zip,
     "Play a drum kit with facial expressions. Smile for the snare, "
     "raise your brows for the cymbal."},
    {"13507", "Sleep Coach", "4", 3.49, "2.2", "SleepCoach.exe", "2013-04-25 23:10", 1450, 3.9, 31,
     2, PackageKind::ZipWithInstaller,
     "Wind down before bed with a routine that adapts to how relaxed you are tonight."},
    {"13508", "Signal Scope", "9", 0, "5.0.0", "SignalScope.exe", "2012-05-05 09:30", 4300, 4.5, 77,
     4, PackageKind::PlainExecutable,
     "Watch the raw signal of every electrode in real time. A single program, no installation."},
    {"13509", "Blink Keyboard", "6", 0, "1.1", "BlinkKeyboard.exe", "2012-07-19 14:20", 2890, 3.6,
     40, 1, PackageKind::ZipWithoutFolderEntries,
     "Type by blinking: rows and keys light up in turn and a blink picks the one you want."},
    {"13510", "Goal Keeper", "10", 0.99, "1.0", "GoalKeeper.exe", "2013-10-03 19:55", 990, 3.2, 15,
     2, PackageKind::Zip, "Stop penalty kicks by looking left or right just in time."},
    {"13511", "Thought Canvas", "11", 5.99, "2.3.4", "ThoughtCanvas.exe", "2013-02-14 11:11", 1730,
     4.3, 39, 3, PackageKind::Zip,
     "Paint with your mood: calm strokes come out blue, excitement turns them <b>red</b>."},
    {"13512", "Mood Share", "12", 0, "1.0.1", "MoodShare.exe", "2013-11-20 08:00", 760, 2.9, 12, 1,
     PackageKind::Zip, "Post how you feel, measured, not typed. Friends see a colour, not words."},
    {"13513", "Memory Lane", "8", 1.49, "1.3", "MemoryLane.exe", "2012-12-12 12:12", 2210, 3.7, 33,
     2, PackageKind::Zip, "Find the matching pairs before your focus fades."},
    {"13514", "Star Pilot", "7", 2.49, "1.7", "StarPilot.exe", "2013-07-07 20:30", 4650, 4.2, 88, 4,
     PackageKind::Zip,
     "Steer a starship through asteroid fields. <b>Push</b> to thrust, <b>pull</b> to brake."},
    {"13515", "Deep Breath", "3", 0, "2.0", "DeepBreath.exe", "2013-03-03 06:45", 3980, 4.6, 101, 1,
     PackageKind::Zip, "Five-minute breathing breaks with a gentle chime at the end."},
    {"13516", "Word Weaver", "1", 0, "1.2.1", "WordWeaver.exe", "2012-08-08 15:00", 1320, 3.3, 20,
     2, PackageKind::Zip, "Learn new words while the app watches when you lose attention."},
    {"13517", "Alpha Tunes", "2", 0, "3.0", "AlphaTunes.exe", "2013-09-09 17:35", 5570, 4.0, 140, 3,
     PackageKind::Zip, "Music that follows your alpha waves & keeps you in the flow."},
    {"13518", "Posture Guard", "4", 1.99, "1.5", "PostureGuard.exe", "2013-05-15 13:40", 870, 3.0,
     18, 1, PackageKind::Zip, "Reminds you to sit up straight when your head tilts too long."},
    {"13519", "Task Flow", "5", 3.99, "4.0.2", "TaskFlow.exe", "2013-12-01 10:05", 1640, 3.4, 25, 2,
     PackageKind::Zip, "A to-do list that schedules hard tasks for the hours when you focus best."},
    {"13520", "Head Mouse", "6", 6.99, "2.1", "HeadMouse.exe", "2012-10-10 10:10", 3120, 4.1, 64, 3,
     PackageKind::Zip, "Move the mouse pointer with your head and click with a wink."},
    {"13521", "Wave Lab", "9", 9.99, "1.0", "WaveLab.exe", "2014-01-15 09:00", 540, 4.8, 9, 4,
     PackageKind::Zip,
     "Record sessions and study <b>alpha, beta and theta</b> bands side by side."},
    {"13522", "Reflex Run", "10", 0, "1.1.5", "ReflexRun.exe", "2013-06-28 16:25", 2480, 3.1, 36, 2,
     PackageKind::Zip, "Jump over obstacles at the moment you decide to, not when you press."},
    {"13523", "Color Mind", "11", 0, "1.0", "ColorMind.exe", "2014-02-02 14:14", 410, 2.7, 8, 1,
     PackageKind::Zip, "Colour a mandala one area at a time, picked by where you look."},
    {"13551", "Brain Monitor", "9", 0, "2.4", "BrainMonitor.exe", "2012-04-01 08:30", 7020, 4.3,
     150, 2, PackageKind::Zip,
     "Shows your attention and relaxation levels. Only one Brain Monitor runs at a time."},
    {"13784", "VelStore", "6", 0, ServerOptions::DefaultClientVersion, "VelStore.exe",
     "2012-01-02 09:00", 9990, 4.0, 300, 1, PackageKind::ClientRelease,
     "The store client itself: browse, buy and install apps for your headset."},
};

// The accounts cover different histories: the first has bought three apps, downloaded one of them
// and rated it; the second has bought three and rated one without a download; the third has none.
// The bought apps all have a price in the table above, and each rated app is among those its
// account bought.
QList<DemoAccount> accountSeeds()
{
    return {
        {QStringLiteral("demo"),
         QStringLiteral("demo"),
         {QStringLiteral("13502"), QStringLiteral("13504"), QStringLiteral("13507")},
         {QStringLiteral("13502")},
         {{QStringLiteral("13502"), 4}}},
        {QStringLiteral("alice"),
         QStringLiteral("wonderland"),
         {QStringLiteral("13511"), QStringLiteral("13519"), QStringLiteral("13521")},
         {},
         {{QStringLiteral("13511"), 5}}},
        {QStringLiteral("bob"), QStringLiteral("builder"), {}, {}, {}},
    };
}

// Derives the file name from the kind of package. A plain executable keeps its name unchanged,
// spaces included, and the client release has a fixed name that does not follow its version. The
// three remaining ZIP kinds share the default branch.
QString packageFileFor(const AppSeed &seed)
{
    const QString exe = QString::fromUtf8(seed.exeName);
    switch (seed.package) {
    case PackageKind::PlainExecutable:
        return exe;
    case PackageKind::ClientRelease:
        return QString::fromLatin1(SelfUpdatePackage);
    default:
        // Cuts off the four characters of ".exe", so each exeName that gets here must end that
        // way. "Puzzle Box.exe" in version 1.2.0 becomes "PuzzleBox-1.2.0.zip".
        return exe.chopped(4).remove(QLatin1Char(' ')) + QLatin1Char('-') +
               QString::fromLatin1(seed.version) + QStringLiteral(".zip");
    }
}

DemoApp demoAppFrom(const AppSeed &seed)
{
    DemoApp app;
    AppRecord &record = app.record;
    record.id = QString::fromLatin1(seed.id);
    record.name = QString::fromUtf8(seed.name);
    record.description = QString::fromUtf8(seed.description);
    record.version = QString::fromLatin1(seed.version);
    record.exeName = QString::fromUtf8(seed.exeName);
    record.categoryId = QString::fromLatin1(seed.categoryId);
    // Picture paths are derived from the id, so the table needs only the number of screenshots,
    // not their names.
    record.icon = iconPath(record.id);
    for (int i = 0; i < seed.screenshots; ++i)
        record.screenshots.append(screenshotPath(record.id, i));
    record.packageFile = packageFileFor(seed);
    // Rounds because decimal prices are not exact in binary: 0.29 * 100 falls just below 29, and
    // cutting it off would lose a cent. 4.99 becomes 499.
    record.priceCents = qRound64(seed.price * 100);
    record.created = QDateTime::fromString(QString::fromLatin1(seed.created),
                                           QStringLiteral("yyyy-MM-dd HH:mm"));
    // fromString() reads the text as local time. This keeps the clock reading and declares it UTC,
    // so the moment does not depend on the time zone of the machine.
    record.created.setTimeSpec(Qt::UTC);
    record.downloads = seed.downloads;
    // The seed holds an average but the record a sum with its count, so the average is multiplied
    // back: 4.4 over 96 votes comes to 422.4.
    record.rateSum = seed.rating * seed.votes;
    record.rateCount = seed.votes;
    app.package = seed.package;
    // Other apps keep the default of 0 seconds.
    if (record.id == QLatin1String(SingleInstanceAppId))
        app.runSeconds = SingleInstanceRunSeconds;
    return app;
}

DemoCatalogue buildCatalogue()
{
    DemoCatalogue catalogue;
    // Taken by value on purpose: the seeds are const, and the image path is set on the copy.
    for (Category category : categorySeeds) {
        category.image = categoryImagePath(category.id);
        catalogue.categories.append(category);
    }
    for (const AppSeed &seed : appSeeds)
        catalogue.apps.append(demoAppFrom(seed));
    catalogue.accounts = accountSeeds();
    return catalogue;
}

} // namespace

// Searches the list in order and returns null for an id that is not listed, as happens with
// ThroughputAppId, which has no row in the table. The pointer leads into the apps list, so it
// holds only while that list is unchanged; for the shared catalogue, which is const, that is until
// the program ends.
const DemoApp *DemoCatalogue::findApp(const QString &id) const
{
    for (const DemoApp &app : apps) {
        if (app.record.id == id)
            return &app;
    }
    return nullptr;
}

const DemoCatalogue &demoCatalogue()
{
    // Built on the first call rather than at program start. C++ makes this initialisation happen
    // once even when several threads arrive together, and afterwards the object is only read.
    static const DemoCatalogue catalogue = buildCatalogue();
    return catalogue;
}

QString iconPath(const QString &appId)
{
    return QStringLiteral("/images/icons/%1.png").arg(appId);
}

// The index counts from 0 but the file name from 1: for app 13501, index 0 gives
// "/images/shots/13501-1.png" and index 1 "/images/shots/13501-2.jpg". Only index 1 gets the JPEG
// suffix.
QString screenshotPath(const QString &appId, int index)
{
    const char *suffix = index == JpegScreenshotIndex ? "jpg" : "png";
    return QStringLiteral("/images/shots/%1-%2.%3")
        .arg(appId)
        .arg(index + 1)
        .arg(QLatin1String(suffix));
}

// Categories have a folder of their own, so their ids cannot clash with app ids in a path.
QString categoryImagePath(const QString &categoryId)
{
    return QStringLiteral("/images/categories/%1.png").arg(categoryId);
}

} // namespace velserver
