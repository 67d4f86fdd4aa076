// SPDX-License-Identifier: GPL-3.0-or-later
// Preset files come from other people (mailed, downloaded, edited by hand) and preset
// names from what the user types. The first byte picks which half runs.

#include "FuzzCheck.h"

#include "profiles/PresetFile.h"
#include "profiles/PresetStore.h"

#include <QStringDecoder>

using namespace clipvane;

namespace {

bool OneWord(const QString& value) {
    for (const QChar c : value)
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    return !value.startsWith(QLatin1Char('-'));
}

// Any bytes: either refused with a reason, or values that are safe to hand over (one word
// each, an extension that stays in its folder) and that come back the same when written
// and read again.
void ReadFile(const QByteArray& bytes) {
    const PresetFile::Read read = PresetFile::parse(bytes);
    if (!read.values) {
        FUZZ_CHECK(!read.error.isEmpty());
        return;
    }
    FUZZ_CHECK(read.error.isEmpty());
    const ProfileFormValues& values = *read.values;
    for (const QString* text : {&values.Combo2, &values.Combo3, &values.Combo4, &values.Combo5,
                                &values.Combo6, &values.Combo7, &values.Combo8, &values.Combo9})
        FUZZ_CHECK(OneWord(*text));
    FUZZ_CHECK(!values.Combo9.contains(QLatin1Char('/')));
    FUZZ_CHECK(!(values.Option1 && values.Option2));
    FUZZ_CHECK(!values.Option3 && !values.Option4 && values.Text2.isEmpty());
    const PresetFile::Read again = PresetFile::parse(PresetFile::format(values));
    FUZZ_CHECK(again.values.has_value());
    FUZZ_CHECK(*again.values == values);
}

// Any name: refused, or a file name in the presets folder itself (no separator, not
// hidden, not "." or "..", within a file name's length) that gives the name back.
void NameToFile(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString name = utf8(bytes);
    if (!PresetStore::nameProblem(name).isEmpty())
        return;
    const QString file = PresetStore::fileNameFor(name);
    FUZZ_CHECK(!file.contains(QLatin1Char('/')) && !file.contains(QChar(0)));
    FUZZ_CHECK(!file.startsWith(QLatin1Char('.')));
    FUZZ_CHECK(file.toUtf8().size() <= 255);
    FUZZ_CHECK_EQ(PresetStore::nameOfFile(file), name);
    const PresetStore store(QStringLiteral("/presets"));
    FUZZ_CHECK_EQ(store.pathFor(name), QStringLiteral("/presets/") + file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const QByteArray rest = fuzz::Bytes(data + 1, size - 1);
    if (data[0] % 2 == 0)
        ReadFile(rest);
    else
        NameToFile(rest);
    return 0;
}
