/*
 * Lets style sheets be set at once or held back until a single release. Between holdSheets() and
 * applyWaitingSheets(), the setters queue their work in one shared state; outside that span sheets
 * and steps take effect immediately. The release undoes the temporary palettes, then sets the
 * sheets, then runs the steps. The state has no lock.
 */
#include "velstyle.h"

#include <QFile>
#include <QPalette>
#include <QPointer>
#include <QTextStream>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace {
struct FirstFramePalette
{
    // Becomes null if the widget is deleted while it waits, and the release then skips it.
    QPointer<QWidget> widget;
    bool filled = false;
};

struct WaitingStep
{
    QPointer<QObject> context;
    std::function<void()> step;
};

struct WaitingSheets
{
    bool held = false;
    std::vector<std::pair<QPointer<QWidget>, QString>> sheets;
    std::vector<FirstFramePalette> palettes;
    std::vector<WaitingStep> steps;
};

WaitingSheets &waiting()
{
    static WaitingSheets state;
    return state;
}
} // namespace

QString VelStyle::loadStyleSheet()
{
    QFile file(QStringLiteral(":/res/VelStore.qss"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QTextStream stream(&file);
    return stream.readAll();
}

void VelStyle::setSheet(QWidget *widget, const QString &sheet)
{
    if (!waiting().held) {
        widget->setStyleSheet(sheet);
        return;
    }
    // A widget given a sheet twice while they wait gets the later one.
    auto &sheets = waiting().sheets;
    // The entry of a deleted widget compares as null, so a new widget at the same address doesn't
    // take it over.
    const auto kept = std::find_if(sheets.begin(), sheets.end(),
                                   [widget](const auto &entry) { return entry.first == widget; });
    if (kept != sheets.end())
        kept->second = sheet;
    else
        sheets.emplace_back(widget, sheet);
}

void VelStyle::setFirstFramePalette(QWidget *widget, const QPalette &palette, Fill fill)
{
    // Without a hold the real sheets are already in use, so the palette is dropped.
    if (!waiting().held)
        return;
    widget->setPalette(palette);
    if (fill == FillBackground)
        widget->setAutoFillBackground(true);
    waiting().palettes.push_back({widget, fill == FillBackground});
}

void VelStyle::afterSheets(QObject *context, std::function<void()> step)
{
    if (waiting().held)
        waiting().steps.push_back({context, std::move(step)});
    else
        step();
}

void VelStyle::holdSheets()
{
    waiting().held = true;
}

bool VelStyle::sheetsHeld()
{
    return waiting().held;
}

void VelStyle::applyWaitingSheets()
{
    WaitingSheets &state = waiting();
    if (!state.held)
        return;
    // Cleared before the loops, so that a step calling setSheet() or afterSheets() acts at once;
    // otherwise its entry would join a list already emptied.
    state.held = false;
    // The exchange empties the shared list and lets the loop own the entries, so changes to the
    // list can't disturb the iteration.
    for (const FirstFramePalette &kept : std::exchange(state.palettes, {})) {
        if (!kept.widget)
            continue;
        if (kept.filled)
            kept.widget->setAutoFillBackground(false);
        // A default palette clears the widget's own colours, so it inherits them again.
        kept.widget->setPalette(QPalette());
    }
    for (const auto &[widget, sheet] : std::exchange(state.sheets, {})) {
        if (widget && widget->styleSheet().isEmpty())
            widget->setStyleSheet(sheet);
    }
    for (const WaitingStep &kept : std::exchange(state.steps, {})) {
        if (kept.context)
            kept.step();
    }
}
