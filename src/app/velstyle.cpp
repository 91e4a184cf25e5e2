#include "velstyle.h"

#include <QFile>
#include <QPalette>
#include <QPointer>
#include <QTextStream>
#include <QWidget>

#include <utility>
#include <vector>

namespace {
struct WaitingSheets
{
    bool held = false;
    std::vector<std::pair<QPointer<QWidget>, QString>> sheets;
    std::vector<QPointer<QWidget>> palettes;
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
    if (waiting().held)
        waiting().sheets.emplace_back(widget, sheet);
    else
        widget->setStyleSheet(sheet);
}

void VelStyle::setFirstFramePalette(QWidget *widget, const QPalette &palette)
{
    if (!waiting().held)
        return;
    widget->setPalette(palette);
    waiting().palettes.emplace_back(widget);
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
    state.held = false;
    for (const QPointer<QWidget> &widget : std::exchange(state.palettes, {})) {
        if (widget)
            widget->setPalette(QPalette());
    }
    const auto sheets = std::exchange(state.sheets, {});
    for (const auto &[widget, sheet] : sheets) {
        if (widget && widget->styleSheet().isEmpty())
            widget->setStyleSheet(sheet);
    }
}
