#include "message_event.h"

#include "libvqt/vqtcore/settings.h"

VMessageEvent::VMessageEvent(int kind, const QString& text, int number, int buttons)
    : QEvent(VMessageEventType)
    , kind(kind)
    , buttons(buttons)
    , text(text)
    , number(number)
    , helpText(number ? Vqt::preferenceHelp(number) : QString())
{
}
