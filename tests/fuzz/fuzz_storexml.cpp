// StoreXml::load over arbitrary file bytes: no crash, no leak, an unreadable
// file is kept aside byte for byte, and whatever was read survives being
// written back: saving never loses an app.
//
// Most mutations work on the decoded XML lines and encode them again, so
// that the reader sees more than broken Base64.
#include "fuzzsupport.h"

#include "model/storexml.h"
#include "model/vellocalapp.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>

namespace {
QTemporaryDir *workDir()
{
    static auto *dir = new QTemporaryDir();
    return dir;
}

QString filePath(const char *name)
{
    return workDir()->filePath(QLatin1String(name));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fuzz::fail("cannot write the input file", path);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Loads a file and hands back its records; the registry's apps are freed.
QList<StoreXml::Record> load(const QString &path, StoreXml &registry)
{
    if (!registry.load(path))
        fuzz::fail("an existing file could not be loaded", path);
    QList<StoreXml::Record> records;
    const QList<VelLocalApp *> apps = registry.apps();
    for (const VelLocalApp *app : apps)
        records.append(StoreXml::recordOf(*app));
    qDeleteAll(apps); // the registry's own list of unplaced apps is guarded
    return records;
}

void clearWorkDir()
{
    QDir dir(workDir()->path());
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        dir.remove(name);
}
} // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize,
                                          unsigned int seed)
{
    if (seed % 4 == 0)
        return LLVMFuzzerMutate(data, size, maxSize);
    QByteArray text;
    const QList<QByteArray> lines = fuzz::bytes(data, size).split('\n');
    for (const QByteArray &line : lines)
        text +=
            StoreXml::decodeLine(line.endsWith('\r') ? line.chopped(1) : line).toLatin1() + '\n';
    text.chop(1);
    // Base64 twice makes 16 bytes of every 9.
    const size_t room = qMax<size_t>(maxSize * 9 / 16, 1);
    const size_t used = qMin<size_t>(size_t(text.size()), room);
    text.resize(qsizetype(room));
    const size_t mutated = LLVMFuzzerMutate(reinterpret_cast<uint8_t *>(text.data()), used, room);
    QStringList xmlLines;
    const QList<QByteArray> newLines = text.left(qsizetype(mutated)).split('\n');
    for (const QByteArray &line : newLines)
        xmlLines.append(QString::fromLatin1(line));
    const QByteArray file = StoreXml::composeFile(xmlLines);
    if (size_t(file.size()) > maxSize)
        return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, file.constData(), size_t(file.size()));
    return size_t(file.size());
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initApplication();
    if (!workDir()->isValid())
        fuzz::fail("no temporary folder");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const QString original = filePath(StoreXml::FileName);
    writeFile(original, input);

    QList<StoreXml::Record> first;
    {
        StoreXml registry;
        first = load(original, registry);
        if (registry.lastLoadFailed()) {
            if (!first.isEmpty())
                fuzz::fail("an unreadable file gave records");
            if (readFile(registry.badCopyPath()) != input)
                fuzz::fail("the unreadable file was not kept aside whole");
            clearWorkDir();
            return 0;
        }
    }

    // Write what was read and read it again: as many apps, and from then on
    // the same ones.
    const QString second = filePath("second.xml");
    writeFile(second, StoreXml::composeFile(first));
    StoreXml again;
    const QList<StoreXml::Record> reread = load(second, again);
    if (again.lastLoadFailed())
        fuzz::fail("a saved registry cannot be read back");
    if (reread.size() != first.size())
        fuzz::fail("saving lost or added apps");

    const QString third = filePath("third.xml");
    writeFile(third, StoreXml::composeFile(reread));
    StoreXml thirdRegistry;
    if (load(third, thirdRegistry) != reread)
        fuzz::fail("a saved registry does not read back the same apps");
    clearWorkDir();
    return 0;
}
