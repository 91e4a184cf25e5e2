#include "model/storexml.h"
#include "storexmlsets.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <memory>
#include <vector>

// Saves the two registries of storexmlsets.h into "store.xml" of the working
// directory by turns, for ever, as the main view saves its registry. The kill
// test ends it with SIGKILL at random moments. It prints "saving" once it is
// about to begin, and gives up (exit code 1) when a save fails.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    std::vector<std::unique_ptr<StoreXml>> registries;
    std::vector<std::unique_ptr<VelLocalApp>> apps;
    for (int set = 0; set < storexmlsets::SetCount; ++set) {
        registries.push_back(std::make_unique<StoreXml>());
        for (const StoreXml::Record &record : storexmlsets::recordSet(set)) {
            apps.emplace_back(StoreXml::newApp(record));
            registries.back()->addApp(apps.back().get());
        }
    }
    std::puts("saving");
    std::fflush(stdout);
    for (unsigned long turn = 1;; ++turn) {
        if (!registries[turn % storexmlsets::SetCount]->save(QLatin1String(StoreXml::FileName)))
            return 1;
    }
}
