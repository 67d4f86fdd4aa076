// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace clipvane {

// A folder below the output folder that results go into when the folders' structure is
// kept, made as needed and held open by descriptor: the result's name is reserved and its
// file written in the folder that was made and checked here, whatever is put at its path
// meanwhile.
class OutputFolder {
public:
    // Opens base/relative, making each missing folder of relative on the way (as mkdir
    // does, with the user's umask). A symbolic link on the way is followed only when it is
    // the user's own and stands in a folder of the user's own; one that somebody else put
    // into a shared output folder (or a link in a folder others own) could lead the
    // results anywhere, so it ends the opening instead. relative holds plain names only
    // (no "." or ".."). No value, with the reason in error, when it cannot be opened.
    static std::optional<OutputFolder> open(const QString& base, const QString& relative,
                                            QString* error);

    OutputFolder(OutputFolder&& other) noexcept;
    OutputFolder& operator=(OutputFolder&& other) noexcept;
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    ~OutputFolder();

    int descriptor() const { return m_folder; }

private:
    explicit OutputFolder(int folder)
        : m_folder(folder) {}

    int m_folder = -1;
};

} // namespace clipvane
