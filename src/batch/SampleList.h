// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace clipvane {

// The key that scrambles the stored sample list.
QString SampleKey();

// "Samples" beside the program: the folder the sample clips are installed in.
QString SampleFolder(const QString& programFolder);

// The Yes/No question asked after the samples are loaded.
QString SampleFolderQuestion();

// Scrambles the UTF-8 bytes of text with key: each byte plus the next key byte, less 255
// when the sum passes 255. The result holds one character per byte, its code being the
// scrambled byte (0..255), so it survives a text settings file although the bytes are
// rarely valid UTF-8. yield runs once before each byte. Throws Failure for an empty key.
QString ScrambleText(const QString& text, const QString& key,
                     const std::function<void()>& yield = {});

// Reverses ScrambleText: each character's code less the key byte, plus 255 when the
// result is below 1, and the bytes read as UTF-8. Every text whose bytes lie in 1..255
// comes back unchanged.
QString UnscrambleText(const QString& text, const QString& key,
                       const std::function<void()>& yield = {});

// The sample list: programFolder "/Samples/" name for each file directly in the sample
// folder, in listing order, joined with "|". Empty when the folder is missing or empty.
QString SampleListText(const QString& programFolder);

// The value to store under `Snapshot`: the scrambled sample list.
QString BuildSampleList(const QString& programFolder, const std::function<void()>& yield = {});

// The paths a stored sample list names, in order ("False", the value of a missing key,
// names none that exists).
QStringList StoredSamplePaths(const QString& stored, const std::function<void()>& yield = {});

// True when a stored sample list must be built anew: none of the folders it names is
// still there (the program was moved, or the list was never built).
bool SampleFolderGone(const QStringList& storedPaths);

// The message that tells that no sample file was found, instead of offering to open an
// empty or missing folder.
QString NoSamplesMessage(const QString& programFolder);

// The paths the sample button adds, given the stored value ("False" when the key is
// missing) and the job list's rows: each listed path that exists and is not a row yet, in
// order, each once.
QStringList LoadSampleFiles(const QString& stored, const QStringList& rows,
                            const std::function<void()>& yield = {});

} // namespace clipvane
