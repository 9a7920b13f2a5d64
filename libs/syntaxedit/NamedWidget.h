#pragma once

// The syntax editor's forms build their controls in code; each control takes
// the name its form's routines and the tests find it by.

#include <QString>

template <class T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
