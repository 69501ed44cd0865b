// VqtString: one foundation string (VykString) seen from the toolkit and the foundation classes.
//
// The string owns one handle: a new string, or a new handle sharing the body of a given VykString
// or Vfc::String (the foundation string copies on write, so changes never reach the source).
#pragma once

#include <QString>

struct VykString;
namespace Vfc {
class String;
}

class VqtString
{
public:
    VqtString();
    // One unit per byte; null gives an empty string.
    explicit VqtString(const char* text);
    explicit VqtString(const VykString* s);
    explicit VqtString(const Vfc::String& s);
    explicit VqtString(const QString& s);
    ~VqtString();
    VqtString(const VqtString&) = delete;
    VqtString& operator=(const VqtString&) = delete;

    // The held handle, borrowed.
    VykString* handle() const;
    QString toQString() const;
    Vfc::String toVfcString() const;

private:
    VykString* s_;
};
