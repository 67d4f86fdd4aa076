// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace clipvane {

// Bits of the attribute word the folder ways test. Linux has no such word, so it is put
// together from the entry's metadata; the rules stay stated in these values ("a file of
// exactly 34 is skipped", "a folder of 22 or 1046 is not walked").
namespace Attribute {
inline constexpr int ReadOnly = 1;        // the user may not write the entry
inline constexpr int Hidden = 2;          // the name begins with "."
inline constexpr int System = 4;          // never set here
inline constexpr int Folder = 16;         // a directory, after following a symbolic link
inline constexpr int Archive = 32;        // a regular file, after following a symbolic link
inline constexpr int ReparsePoint = 1024; // the entry itself is a symbolic link
} // namespace Attribute

// The attribute word of path. Throws Failure when the entry's metadata cannot be read
// (missing, no access to its folder, name too long), as the platform call would.
int AttributeWord(const QString& path);

// The same without throwing: nothing when the metadata cannot be read.
std::optional<int> TryAttributeWord(const QString& path);

// True when path names an existing file that is not a folder, as an open that asks for no
// access rights would find it: the file's own permissions play no part, so a file the user
// cannot read is still taken and its conversion then says why it failed. Only regular
// files count (links followed): a FIFO or a device is no video file to convert, and
// opening one could block the window or disturb the device. Every failure gives false.
bool IsOpenableFile(const QString& path);

// True when name holds a code point below 32, from 127 to 159, or "?".
bool HasBadNameChar(const QString& name);

// True for the root folder "/" (with any number of separators), which the walk always
// enters whatever its attribute word.
bool IsRootFolder(const QString& path);

} // namespace clipvane
