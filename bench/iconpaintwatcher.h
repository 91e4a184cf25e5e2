#pragma once

#include <QHash>
#include <QObject>
#include <QString>

// Notes when the tile of each store app is first painted showing its own
// (fetched) icon rather than the default picture.
class IconPaintWatcher : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void reset() { m_paintedAt.clear(); }
    int count() const { return int(m_paintedAt.size()); }
    // Monotonic time of the latest first paint; 0 before any.
    qint64 lastPaintNs() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QHash<QString, qint64> m_paintedAt;
};
