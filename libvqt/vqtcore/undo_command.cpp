/*
 * Keeps a command's type, merge flag, description and history icon in a private heap block that
 * the command owns and deletes with itself. The base redo, undo, cost and mergeWith do nothing,
 * cost nothing and refuse to merge, so subclasses supply the real behaviour. setIcon caps the
 * height of the stored icon.
 */
#include "libvqt/vqtcore/undo_command.h"

#include <QImage>

namespace {

// The history list shows icons beside one line of text.
constexpr int kMaxIconHeight = 16;

} // namespace

struct QtCommand::Private {
    Type type = Command;
    bool mergeable = false;
    QString description;
    QPixmap icon;
};

QtCommand::QtCommand(const QString& description, bool mergeable)
    : QtCommand(Command, description, mergeable)
{
}

// Both constructors end here; the one without a type makes a plain Command.
QtCommand::QtCommand(Type type, const QString& description, bool mergeable)
    : d(new Private)
{
    d->type = type;
    d->mergeable = mergeable;
    d->description = description;
}

QtCommand::~QtCommand()
{
    delete d;
}

void QtCommand::redo() { }

void QtCommand::undo() { }

unsigned QtCommand::cost() const
{
    return 0;
}

bool QtCommand::mergeWith(QtCommand*)
{
    return false;
}

QtCommand::Type QtCommand::type() const
{
    return d->type;
}

bool QtCommand::isMacroBegin() const
{
    return d->type == MacroBegin;
}

bool QtCommand::isMacroEnd() const
{
    return d->type == MacroEnd;
}

bool QtCommand::isMergeable() const
{
    return d->mergeable;
}

QString QtCommand::description() const
{
    return d->description;
}

void QtCommand::setDescription(const QString& description)
{
    d->description = description;
}

QPixmap QtCommand::icon() const
{
    return d->icon;
}

void QtCommand::setIcon(const QPixmap& picture)
{
    // A picture at or below the limit is kept as given.
    if (picture.height() <= kMaxIconHeight) {
        d->icon = picture;
        return;
    }
    // The width scales by the same factor as the height: 48 x 32 becomes 48*16/32 = 24 wide, and
    // odd results round down.
    const int width = picture.width() * kMaxIconHeight / picture.height();
    const QImage scaled
        = picture.toImage().scaled(width, kMaxIconHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    d->icon = QPixmap::fromImage(scaled);
}
