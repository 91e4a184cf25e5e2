/*
 * Flattens a widget tree into bytes and builds plain Qt widgets from them. WindowCopy::save writes
 * a leading string and then lets saveWidget recurse: common properties, optional font and palette,
 * content by kind, then each child behind its length. WindowCopy::build checks the string and
 * buildWidget reads the same sequence back, creating each widget before its children. The stream
 * carries no field names, so saveWidget and buildWidget, saveContent and buildContent, and
 * writeImage and readImage must agree on order and types. Read errors gather in the stream's
 * status, which build checks last.
 */
#include "windowcopy.h"

#include <QComboBox>
#include <QDataStream>
#include <QIODevice>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace {

// Written first and compared by build. Change it whenever the layout of the bytes changes, since
// nothing else tells an older copy from a newer one.
const char *const Magic = "velstore window copy 2";

// The values are stored as numbers, so reordering them changes the format. MainWindow must stay
// last: buildWidget takes it as the upper bound of a valid kind.
enum class Kind : qint32
{
    Widget,
    Label,
    PushButton,
    ToolButton,
    LineEdit,
    ComboBox,
    MenuBar,
    ToolBar,
    StatusBar,
    MainWindow,
};

// Where a main window keeps a child; plain children are placed by geometry.
enum class Role : qint32
{
    Child,
    Central,
    MenuBar,
    ToolBar,
    StatusBar
};

// qobject_cast also accepts subclasses, which is how a program's own class becomes its Qt base.
// What matches none of these, such as a QCheckBox or a QTextEdit, is copied as a plain QWidget.
Kind kindOf(const QWidget *w)
{
    // Most derived Qt class first.
    if (qobject_cast<const QMainWindow *>(w))
        return Kind::MainWindow;
    if (qobject_cast<const QMenuBar *>(w))
        return Kind::MenuBar;
    if (qobject_cast<const QToolBar *>(w))
        return Kind::ToolBar;
    if (qobject_cast<const QStatusBar *>(w))
        return Kind::StatusBar;
    if (qobject_cast<const QComboBox *>(w))
        return Kind::ComboBox;
    if (qobject_cast<const QLineEdit *>(w))
        return Kind::LineEdit;
    if (qobject_cast<const QToolButton *>(w))
        return Kind::ToolButton;
    if (qobject_cast<const QPushButton *>(w))
        return Kind::PushButton;
    if (qobject_cast<const QLabel *>(w))
        return Kind::Label;
    return Kind::Widget;
}

// Qt's composite widgets make their own children again when rebuilt.
bool copiesChildren(Kind kind)
{
    // The other kinds are saved with a child count of 0. Copying the line edit inside an editable
    // combo box, for instance, would give the rebuilt one a second.
    return kind == Kind::Widget || kind == Kind::Label || kind == Kind::MainWindow;
}

// The central widget is compared by pointer before the kind is looked at, so a tool bar used as
// the central widget is still put back as central. A widget without a parent gets Child.
Role roleOf(const QWidget *w)
{
    const auto *window = qobject_cast<const QMainWindow *>(w->parentWidget());
    if (!window)
        return Role::Child;
    if (window->centralWidget() == w)
        return Role::Central;
    switch (kindOf(w)) {
    case Kind::MenuBar:
        return Role::MenuBar;
    case Kind::ToolBar:
        return Role::ToolBar;
    case Kind::StatusBar:
        return Role::StatusBar;
    default:
        return Role::Child;
    }
}

// Pixels as they are, so that rebuilding decodes nothing.
void writeImage(QDataStream &out, const QImage &image)
{
    // The three numbers are written even for a null image, as 0 by 0, so that the reader always
    // finds them. A 24 by 24 image with 4 bytes a pixel takes 12 + 24 * 96 = 2316 bytes.
    out << qint32(image.width()) << qint32(image.height()) << qint32(image.format());
    if (image.isNull())
        return;
    for (int y = 0; y < image.height(); ++y)
        out.writeRawData(reinterpret_cast<const char *>(image.constScanLine(y)),
                         int(image.bytesPerLine()));
}

QImage readImage(QDataStream &in)
{
    qint32 width = 0, height = 0, format = 0;
    in >> width >> height >> format;
    // A null image has no rows behind its header, so nothing more may be read here.
    if (width <= 0 || height <= 0)
        return {};
    QImage image(width, height, QImage::Format(format));
    // QImage is null for an unusable format or when memory runs out. The rows are then still
    // unread, so the stream is marked corrupt to stop buildWidget from taking pixels for fields.
    if (image.isNull()) {
        in.setStatus(QDataStream::ReadCorruptData);
        return {};
    }
    for (int y = 0; y < height && in.status() == QDataStream::Ok; ++y)
        in.readRawData(reinterpret_cast<char *>(image.scanLine(y)), int(image.bytesPerLine()));
    return image;
}

QImage iconImage(const QAbstractButton *button)
{
    // Renders the icon once, at the size the button shows; its pictures for other modes and states
    // are not kept.
    return button->icon().isNull() ? QImage() : button->icon().pixmap(button->iconSize()).toImage();
}

void saveContent(QDataStream &out, const QWidget *w, Kind kind)
{
    switch (kind) {
    case Kind::Label: {
        const auto *label = static_cast<const QLabel *>(w);
        out << label->text() << qint32(label->alignment()) << qint32(label->textFormat())
            << label->wordWrap() << label->hasScaledContents();
        writeImage(out, label->pixmap().toImage());
        break;
    }
    case Kind::PushButton:
    case Kind::ToolButton: {
        const auto *button = static_cast<const QAbstractButton *>(w);
        const auto *push = qobject_cast<const QPushButton *>(w);
        // Both button kinds write the flat flag, false for a tool button, so that buildContent can
        // read them with one sequence.
        out << button->text() << button->iconSize() << button->isCheckable() << button->isChecked()
            << (push && push->isFlat());
        writeImage(out, iconImage(button));
        break;
    }
    case Kind::LineEdit: {
        const auto *edit = static_cast<const QLineEdit *>(w);
        out << edit->text() << edit->placeholderText() << qint32(edit->echoMode())
            << edit->hasFrame() << qint32(edit->alignment());
        break;
    }
    case Kind::ComboBox: {
        const auto *combo = static_cast<const QComboBox *>(w);
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        out << items << qint32(combo->currentIndex()) << combo->hasFrame();
        break;
    }
    // Kinds without content write no bytes, and buildContent reads none for them.
    default:
        break;
    }
}

// Style sheets set every styled widget's palette; only the window's own is
// the program's.
bool copiesPalette(const QWidget *w)
{
    return w->isWindow() && w->testAttribute(Qt::WA_SetPalette);
}

void saveWidget(QDataStream &out, const QWidget *w)
{
    const Kind kind = kindOf(w);
    // The last two flags tell the reader whether a font and a palette follow. They must come from
    // the same tests as the two writes below, or every later field is read from the wrong place.
    out << qint32(kind) << qint32(roleOf(w)) << w->objectName() << w->geometry() << w->isHidden()
        << w->styleSheet() << qint32(w->focusPolicy()) << w->toolTip() << w->minimumSize()
        << w->maximumSize() << w->windowTitle() << qint32(w->windowFlags())
        << w->testAttribute(Qt::WA_TranslucentBackground) << w->testAttribute(Qt::WA_SetFont)
        << copiesPalette(w);
    if (w->testAttribute(Qt::WA_SetFont))
        out << w->font();
    if (copiesPalette(w))
        out << w->palette();
    saveContent(out, w, kind);

    QList<const QWidget *> children;
    if (copiesChildren(kind)) {
        // Layouts, actions and other plain objects fail the cast. Dialogs and menus parented to
        // this widget are windows of their own and are left out.
        for (const QObject *child : w->children()) {
            const auto *widget = qobject_cast<const QWidget *>(child);
            if (widget && !widget->isWindow())
                children << widget;
        }
    }
    // Each child with its length, so that a rebuild can leave it out unread.
    out << qint32(children.size());
    // A child goes to a buffer of its own first, because its length must precede it and is known
    // only afterwards. The stream version is handed down, as a new QDataStream would otherwise use
    // the default of the Qt it runs on.
    for (const QWidget *child : children) {
        QByteArray bytes;
        QDataStream childOut(&bytes, QIODevice::WriteOnly);
        childOut.setVersion(out.version());
        saveWidget(childOut, child);
        out << qint32(bytes.size());
        out.writeRawData(bytes.constData(), int(bytes.size()));
    }
}

// A parent owns the new widget; with a null parent the caller does.
QWidget *makeWidget(Kind kind, QWidget *parent)
{
    switch (kind) {
    case Kind::Label:
        return new QLabel(parent);
    case Kind::PushButton:
        return new QPushButton(parent);
    case Kind::ToolButton:
        return new QToolButton(parent);
    case Kind::LineEdit:
        return new QLineEdit(parent);
    case Kind::ComboBox:
        return new QComboBox(parent);
    case Kind::MenuBar:
        return new QMenuBar(parent);
    case Kind::ToolBar:
        return new QToolBar(parent);
    case Kind::StatusBar:
        return new QStatusBar(parent);
    case Kind::MainWindow:
        return new QMainWindow(parent);
    case Kind::Widget:
        break;
    }
    return new QWidget(parent);
}

void buildContent(QDataStream &in, QWidget *w, Kind kind)
{
    switch (kind) {
    case Kind::Label: {
        auto *label = static_cast<QLabel *>(w);
        QString text;
        qint32 alignment = 0, format = 0;
        bool wordWrap = false, scaled = false;
        in >> text >> alignment >> format >> wordWrap >> scaled;
        const QImage picture = readImage(in);
        label->setTextFormat(Qt::TextFormat(format));
        label->setAlignment(Qt::Alignment(alignment));
        label->setWordWrap(wordWrap);
        label->setScaledContents(scaled);
        // A QLabel holds either a picture or a text, and setting one clears the other, so only one
        // is set and the picture wins.
        if (!picture.isNull())
            label->setPixmap(QPixmap::fromImage(picture));
        else if (!text.isEmpty())
            label->setText(text);
        break;
    }
    case Kind::PushButton:
    case Kind::ToolButton: {
        auto *button = static_cast<QAbstractButton *>(w);
        QString text;
        QSize iconSize;
        bool checkable = false, checked = false, flat = false;
        in >> text >> iconSize >> checkable >> checked >> flat;
        const QImage icon = readImage(in);
        button->setText(text);
        button->setIconSize(iconSize);
        // Checkable has to come first: setChecked does nothing on a button that is not checkable.
        button->setCheckable(checkable);
        button->setChecked(checked);
        if (auto *push = qobject_cast<QPushButton *>(button))
            push->setFlat(flat);
        if (!icon.isNull())
            button->setIcon(QIcon(QPixmap::fromImage(icon)));
        break;
    }
    case Kind::LineEdit: {
        auto *edit = static_cast<QLineEdit *>(w);
        QString text, placeholder;
        qint32 echo = 0, alignment = 0;
        bool frame = true;
        in >> text >> placeholder >> echo >> frame >> alignment;
        edit->setText(text);
        edit->setPlaceholderText(placeholder);
        edit->setEchoMode(QLineEdit::EchoMode(echo));
        edit->setFrame(frame);
        edit->setAlignment(Qt::Alignment(alignment));
        break;
    }
    case Kind::ComboBox: {
        auto *combo = static_cast<QComboBox *>(w);
        QStringList items;
        qint32 current = -1;
        bool frame = true;
        in >> items >> current >> frame;
        combo->addItems(items);
        // Adding items to an empty combo box selects the first, so the saved index is set
        // afterwards, even when it is -1 for no selection.
        combo->setCurrentIndex(current);
        combo->setFrame(frame);
        break;
    }
    default:
        break;
    }
}

// Hands a widget to its main window's layout, which from then on decides its geometry. The casts
// rely on roleOf, which gives a bar's role only to a widget of that kind. Tool bars all go to the
// top area, in the order they were saved.
void place(QWidget *w, Role role, QWidget *parent)
{
    auto *window = qobject_cast<QMainWindow *>(parent);
    if (!window)
        return;
    switch (role) {
    case Role::Central:
        window->setCentralWidget(w);
        break;
    case Role::MenuBar:
        window->setMenuBar(static_cast<QMenuBar *>(w));
        break;
    case Role::ToolBar:
        window->addToolBar(Qt::TopToolBarArea, static_cast<QToolBar *>(w));
        break;
    case Role::StatusBar:
        window->setStatusBar(static_cast<QStatusBar *>(w));
        break;
    case Role::Child:
        break;
    }
}

QWidget *buildWidget(QDataStream &in, QWidget *parent, const WindowCopy::Options &options)
{
    qint32 kindValue = 0, roleValue = 0, focus = 0, flags = 0;
    QString name, styleSheet, toolTip, title;
    QRect geometry;
    QSize minimum, maximum;
    bool hidden = false, translucent = false, hasFont = false, hasPalette = false;
    in >> kindValue >> roleValue >> name >> geometry >> hidden >> styleSheet >> focus >> toolTip >>
        minimum >> maximum >> title >> flags >> translucent >> hasFont >> hasPalette;
    // Checked before a widget is made, so a null return leaves nothing behind.
    if (in.status() != QDataStream::Ok || kindValue < 0 || kindValue > qint32(Kind::MainWindow))
        return nullptr;
    const auto kind = Kind(kindValue);
    QWidget *w = makeWidget(kind, parent);
    w->setObjectName(name);
    if (!parent)
        w->setWindowFlags(Qt::WindowFlags(flags));
    w->setAttribute(Qt::WA_TranslucentBackground, translucent);
    // The sheet has been read from the stream already, so leaving it out does not shift the fields
    // that follow.
    if (!styleSheet.isEmpty() && options.styleSheets)
        w->setStyleSheet(styleSheet);
    if (hasFont) {
        QFont font;
        in >> font;
        w->setFont(font);
    }
    if (hasPalette) {
        QPalette palette;
        in >> palette;
        w->setPalette(palette);
    }
    buildContent(in, w, kind);
    // The limits come before the geometry because Qt bounds a new size by them.
    w->setMinimumSize(minimum);
    w->setMaximumSize(maximum);
    w->setFocusPolicy(Qt::FocusPolicy(focus));
    if (!toolTip.isEmpty())
        w->setToolTip(toolTip);
    if (!title.isEmpty())
        w->setWindowTitle(title);
    // A child keeps its place in the parent; a window takes only the size, and its position is
    // left to the system.
    if (parent)
        w->setGeometry(geometry);
    else
        w->resize(geometry.size());
    place(w, Role(roleValue), parent);
    // A child that was not hidden explicitly appears with its parent. The window's own hidden flag
    // is ignored, so the caller decides when to show it.
    if (hidden && parent)
        w->hide();

    qint32 children = 0;
    in >> children;
    const bool empty = options.empty.contains(name);
    for (qint32 i = 0; i < children && in.status() == QDataStream::Ok; ++i) {
        qint32 length = 0;
        in >> length;
        // For an emptied widget each child is skipped by its length, with all its descendants.
        // Otherwise the recursive call consumes those same bytes itself. After a failure the start
        // of the next child is unknown, so the loop ends.
        if (empty ? in.skipRawData(length) != length : !buildWidget(in, w, options))
            break;
    }
    return w;
}

} // namespace

QByteArray WindowCopy::save(const QWidget *window)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Fixed here and in build, so that fonts, palettes and other Qt types have the same encoding
    // whichever Qt version runs either side.
    out.setVersion(QDataStream::Qt_6_4);
    out << QByteArray(Magic);
    saveWidget(out, window);
    return bytes;
}

std::unique_ptr<QWidget> WindowCopy::build(const QByteArray &bytes, const Options &options)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    QByteArray magic;
    in >> magic;
    if (magic != Magic)
        return nullptr;
    std::unique_ptr<QWidget> window(buildWidget(in, nullptr, options));
    // Data that ends early or is corrupt may already have produced part of a tree; the unique_ptr
    // deletes the window together with its children.
    if (in.status() != QDataStream::Ok)
        return nullptr;
    return window;
}
