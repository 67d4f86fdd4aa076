// SPDX-License-Identifier: GPL-3.0-or-later
// Scrambling and unscrambling of the stored sample list. The input is a key, a line break
// and a text; the stored value is outside input too (anyone may edit the settings file),
// so the whole input is also unscrambled and loaded as a stored value.

#include "FuzzCheck.h"

#include "batch/SampleList.h"
#include "core/Failure.h"

#include <QFileInfo>
#include <QSet>

using namespace clipvane;

namespace {

void CheckRoundTrip(const QString& text, const QString& key) {
    if (key.isEmpty()) {
        bool refused = false;
        try {
            ScrambleText(text, key);
        } catch (const Failure&) {
            refused = true;
        }
        FUZZ_CHECK(refused);
        return;
    }
    const qsizetype bytes = text.toUtf8().size();
    int yields = 0;
    const QString scrambled = ScrambleText(text, key, [&yields] { ++yields; });
    FUZZ_CHECK(scrambled.size() == bytes);
    FUZZ_CHECK(yields == bytes);
    const bool hasNul = text.contains(QChar(0));
    for (const QChar c : scrambled) {
        FUZZ_CHECK(c.unicode() <= 255);
        // No scrambled character is a NUL unless the text held one, so the stored value
        // survives any text store.
        FUZZ_CHECK(hasNul || c.unicode() >= 1);
    }

    yields = 0;
    const QString back = UnscrambleText(scrambled, key, [&yields] { ++yields; });
    FUZZ_CHECK(yields == scrambled.size());
    if (!hasNul)
        FUZZ_CHECK_EQ(back, text);
}

void CheckStoredValue(const QString& stored) {
    // Whatever the value, unscrambling gives some text and loading adds only existing
    // paths, each once.
    UnscrambleText(stored, SampleKey());
    const QStringList added = LoadSampleFiles(stored, {});
    FUZZ_CHECK(QSet<QString>(added.cbegin(), added.cend()).size() == added.size());
    for (const QString& path : added) {
        FUZZ_CHECK(!path.isEmpty());
        FUZZ_CHECK(QFileInfo::exists(path));
    }
    FUZZ_CHECK(LoadSampleFiles(stored, added).isEmpty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzz::Bytes(data, size);
    const qsizetype lineEnd = input.indexOf('\n');
    const QString key = lineEnd < 0 ? SampleKey() : QString::fromUtf8(input.left(lineEnd));
    const QString text = QString::fromUtf8(lineEnd < 0 ? input : input.mid(lineEnd + 1));
    CheckRoundTrip(text, key);
    CheckRoundTrip(text, SampleKey());
    // The settings file holds text; a damaged value may hold any character.
    CheckStoredValue(QString::fromUtf8(input));
    CheckStoredValue(QString::fromLatin1(input));
    return 0;
}
