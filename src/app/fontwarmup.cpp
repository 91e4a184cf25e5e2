#include "fontwarmup.h"

#include "app/applicationfont.h"

#include <QFontMetrics>
#include <QStringList>

#ifdef VEL_HAVE_FONTCONFIG
#include <QFile>

#include <fontconfig/fontconfig.h>

namespace {
bool fontconfigHasFamily(const char *family)
{
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family));
    FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet *fonts = FcFontList(nullptr, pattern, objects);
    const bool found = fonts && fonts->nfont > 0;
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

// Before the application object, while this thread would only wait: the
// font database then lists the faces with the system's, and registering
// them no longer delays the first widget.
void addFacesToFontconfig()
{
    if (fontconfigHasFamily(ApplicationFont::DialogFamily))
        return;
    for (const QString &file : ApplicationFont::compatibleFaceFiles()) {
        if (!QFile::exists(file))
            continue;
        const QByteArray path = QFile::encodeName(file);
        FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8 *>(path.constData()));
    }
}
} // namespace
#endif

FontWarmUp::FontWarmUp() : m_thread(&FontWarmUp::run, this) {}

FontWarmUp::~FontWarmUp()
{
    wait();
}

void FontWarmUp::applicationReady()
{
    m_gate.open();
}

void FontWarmUp::waitForFaces()
{
    m_faces.wait();
}

QString FontWarmUp::chosenFamily() const
{
    return m_familyChosen ? m_family : ApplicationFont::chosenFamily();
}

void FontWarmUp::wait()
{
    m_gate.stopWaiting();
    if (m_thread.joinable())
        m_thread.join();
}

void FontWarmUp::run()
{
#ifdef VEL_HAVE_FONTCONFIG
    // Safe on any thread: a second caller finds the configuration loaded, or
    // loads its own and keeps the first one installed.
    FcInit();
    addFacesToFontconfig();
#endif
    const ApplicationGate::State state = m_gate.wait();
    const bool fillDatabase = state.applicationReady && !state.stopping;
    // The font database is thread-safe; the GUI thread's first text waits
    // for it under the database's own lock.
    if (fillDatabase) {
        ApplicationFont::registerFaces();
        m_family = ApplicationFont::chosenFamily();
        m_familyChosen = true;
    }
    m_faces.open();
}

void FontWarmUp::loadApplicationFontEngine(const QString &family)
{
    // Font engines are per thread: the first text of a font sets one up. The
    // tiles' names are drawn on a worker (TileTitlePictures).
    QFontMetrics(ApplicationFont::font(family)).height();
}
