// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtGlobal>

namespace clipvane::test {

// A part of the window found the way assistive tools and users' scripts find it: by its
// type and object name. A part that is missing ends the test with its name, instead of a
// null pointer dereferenced later.
template <class T>
T* part(const QObject& root, const char* name) {
    T* found = root.findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr)
        qFatal("%s has no %s named %s", qPrintable(root.objectName()),
               T::staticMetaObject.className(), name);
    return found;
}

template <class T>
T* part(const QObject* root, const char* name) {
    return part<T>(*root, name);
}

// The same through an owning pointer (a fixture's window).
template <class T, class Owner>
    requires requires(const Owner& owner) { owner.get(); }
T* part(const Owner& root, const char* name) {
    return part<T>(*root.get(), name);
}

} // namespace clipvane::test
