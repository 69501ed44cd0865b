// Typed property objects that the document's components publish through Vcom::CProperties.
//
// A VProperty<T> binds a value of type T of its component through a getter and an optional setter.
// Its type name says what T is ("int", "bool", "Vfc::String"); its label is its name; its group
// names the page an editor shows it on. setValue writes through the setter only when the new value
// differs from what the getter reads, and then announces it on valueChangedSignal with the new
// value. A property without a setter is read-only and ignores setValue.
//
// Ownership: the container that accepted a property owns it; the getter and setter must not
// outlive the component that made them, which the container's lifetime guarantees.
// Threads: as the owning component; nothing here locks.
#pragma once

#include "component/properties.h"
#include "component/signal.h"

#include <functional>
#include <utility>

template <class T> class VProperty : public Vcom::Property
{
public:
    using Getter = std::function<T()>;
    using Setter = std::function<void(const T&)>;

    VProperty(const char* typeName, const char* name, const char* group, Getter getter,
        Setter setter = Setter())
        : Vcom::Property(typeName, name)
        , label_(name)
        , group_(group)
        , getter_(std::move(getter))
        , setter_(std::move(setter))
    {
    }

    Vfc::String label() const { return label_; }
    Vfc::String group() const { return group_; }
    bool isReadOnly() const { return !setter_; }

    T getValue() const { return getter_(); }

    // True when the value changed.
    bool setValue(const T& value)
    {
        if (!setter_ || getter_() == value)
            return false;
        setter_(value);
        valueChanged_.emitSignal(value);
        return true;
    }

    Vcom::Signal<T>* valueChangedSignal() { return &valueChanged_; }

private:
    Vfc::String label_;
    Vfc::String group_;
    Getter getter_;
    Setter setter_;
    Vcom::Signal<T> valueChanged_;
};

using VIntProperty = VProperty<int>;
using VBoolProperty = VProperty<bool>;
using VStringProperty = VProperty<Vfc::String>;
