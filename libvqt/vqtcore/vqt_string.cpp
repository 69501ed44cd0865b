#include "libvqt/vqtcore/vqt_string.h"

#include "component/vfc_string.h"
#include "libvyk/ustring.h"

VqtString::VqtString()
    : s_(vyk_string_new())
{
}

VqtString::VqtString(const char* text)
    : s_(vyk_string_new_latin1(text ? text : ""))
{
}

VqtString::VqtString(const VykString* s)
    : s_(s ? vyk_string_copy(s) : vyk_string_new())
{
}

VqtString::VqtString(const Vfc::String& s)
    : VqtString(s.handle())
{
}

VqtString::VqtString(const QString& s)
    : s_(vyk_string_new())
{
    if (!s_ || s.isEmpty())
        return;
    if (!vyk_string_reserve(s_, s.size()))
        return;
    for (int i = 0; i < s.size(); ++i)
        vyk_string_set_char(s_, i, s.at(i).unicode());
}

VqtString::~VqtString()
{
    vyk_string_free(s_);
}

VykString* VqtString::handle() const
{
    return s_;
}

QString VqtString::toQString() const
{
    const int n = vyk_string_length(s_);
    QString result(n, QChar(0));
    for (int i = 0; i < n; ++i)
        result[i] = QChar(vyk_string_char_at(s_, i));
    return result;
}

Vfc::String VqtString::toVfcString() const
{
    return Vfc::String(s_);
}
