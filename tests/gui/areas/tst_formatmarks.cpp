// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/CarriedFormats.h"
#include "gui/Form1.h"
#include "gui/WindowHarness.h"
#include "gui/areas/FormatFrames.h"
#include "profiles/Catalogue.h"
#include "support/WindowPart.h"

#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

using namespace clipvane;

// The custom-format items that the carried FFmpeg cannot write: they keep their places in
// the lists, shown disabled with the reason as their tooltip, and which they are agrees
// with what the carried ffmpeg program itself lists as its encoders and muxers.
class TestFormatMarks : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void listsStayAsTheyAre();
    void codecMarksAgreeWithTheEncoderList_data();
    void codecMarksAgreeWithTheEncoderList();
    void extensionMarksAgreeWithTheMuxers();
    void windowMarksOnceShown();

private:
    struct Encoder {
        QChar type; // 'V', 'A' or 'S'
        bool experimental = false;
        QString codec;
    };
    QHash<QString, Encoder> m_encoders; // by encoder name
    QSet<QString> m_muxers;
    FormatFrames m_frames;
};

namespace {

QString ffmpeg(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(CLIPVANE_FFMPEG),
                  QStringList{QStringLiteral("-hide_banner")} + arguments);
    if (!process.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

bool itemEnabled(const QComboBox* box, int index) {
    const auto* model = qobject_cast<const QStandardItemModel*>(box->model());
    return model->item(index)->isEnabled();
}

} // namespace

void TestFormatMarks::initTestCase() {
    // " V....D libx264   libx264 H.264 / AVC ... (codec h264)"
    static const QRegularExpression encoderLine(
        QStringLiteral("^ ([VAS])[.F][.S]([.X])[.B][.D] (\\S+) +(.*)$"));
    static const QRegularExpression codecNote(QStringLiteral("\\(codec (\\S+)\\)\\s*$"));
    for (const QString& line : ffmpeg({QStringLiteral("-encoders")}).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = encoderLine.match(line);
        if (!match.hasMatch() || match.captured(3) == QLatin1String("="))
            continue;
        const QRegularExpressionMatch note = codecNote.match(match.captured(4));
        m_encoders.insert(match.captured(3),
                          Encoder{match.captured(1).at(0), match.captured(2) == QLatin1String("X"),
                                  note.hasMatch() ? note.captured(1) : match.captured(3)});
    }
    QVERIFY2(m_encoders.size() > 50, "ffmpeg -encoders listed too little");
    // "  E avi             AVI (Audio Video Interleaved)"
    static const QRegularExpression muxerLine(QStringLiteral("^ [ D]E (\\S+) "));
    for (const QString& line : ffmpeg({QStringLiteral("-muxers")}).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = muxerLine.match(line);
        if (match.hasMatch())
            m_muxers.insert(match.captured(1));
    }
    QVERIFY(m_muxers.contains(QStringLiteral("avi")));
    m_frames.FillFormatLists();
    m_frames.markUnwritable();
}

void TestFormatMarks::listsStayAsTheyAre() {
    for (const auto& [box, items] :
         {std::pair{test::part<QComboBox>(m_frames, "Combo2"), Catalogue::videoCodecs()},
          std::pair{test::part<QComboBox>(m_frames, "Combo4"), Catalogue::audioCodecs()},
          std::pair{test::part<QComboBox>(m_frames, "Combo9"), Catalogue::extensions()}}) {
        QStringList shown;
        int marked = 0;
        for (int i = 0; i < box->count(); ++i) {
            shown.append(box->itemText(i));
            if (!itemEnabled(box, i)) {
                ++marked;
                QVERIFY(box->itemData(i, Qt::ToolTipRole)
                            .toString()
                            .startsWith(QLatin1String("Cannot be written: ")));
            } else {
                QVERIFY(box->itemData(i, Qt::ToolTipRole).toString().isEmpty());
            }
        }
        QCOMPARE(shown, items);
        // Some of every list are marked, and most of none: the lists are unchanged, the
        // marks only say what this FFmpeg lacks.
        QVERIFY2(marked > 0 && marked < items.size(), qPrintable(box->objectName()));
    }
    // The first-start values are all writable.
    for (const auto& [box, value] :
         {std::pair{test::part<QComboBox>(m_frames, "Combo2"), QStringLiteral("mpeg4")},
          std::pair{test::part<QComboBox>(m_frames, "Combo4"), QStringLiteral("mp2")},
          std::pair{test::part<QComboBox>(m_frames, "Combo9"), QStringLiteral(".avi")}})
        QVERIFY(itemEnabled(box, box->findText(value)));
}

void TestFormatMarks::codecMarksAgreeWithTheEncoderList_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("type");
    for (const QString& codec : Catalogue::videoCodecs())
        QTest::addRow("video %s", qPrintable(codec)) << "Combo2" << codec << "V";
    for (const QString& codec : Catalogue::audioCodecs())
        QTest::addRow("audio %s", qPrintable(codec)) << "Combo4" << codec << "A";
}

void TestFormatMarks::codecMarksAgreeWithTheEncoderList() {
    QFETCH(QString, box);
    QFETCH(QString, codec);
    QFETCH(QString, type);

    // The old names the program spells anew for the carried FFmpeg.
    QString asked = codec;
    if (codec == QLatin1String("xvid"))
        asked = QStringLiteral("libxvid");
    else if (codec == QLatin1String("h264"))
        asked = QStringLiteral("libx264");
    // FFmpeg takes an encoder of that name, or else an encoder of the codec of that name.
    bool writable = false;
    if (m_encoders.contains(asked)) {
        const Encoder& encoder = m_encoders.value(asked);
        writable = encoder.type == type.at(0) && !encoder.experimental;
    } else {
        for (const Encoder& encoder : std::as_const(m_encoders))
            writable = writable || (encoder.codec == asked && encoder.type == type.at(0) &&
                                    !encoder.experimental);
    }
    const auto* combo = m_frames.findChild<QComboBox*>(box);
    const int index = combo->findText(codec, Qt::MatchExactly | Qt::MatchCaseSensitive);
    QVERIFY(index >= 0);
    QCOMPARE(itemEnabled(combo, index), writable);
}

void TestFormatMarks::extensionMarksAgreeWithTheMuxers() {
    QTemporaryDir dir;
    const QComboBox* box = test::part<QComboBox>(m_frames, "Combo9");
    for (int i = 0; i < box->count(); ++i) {
        const QString extension = box->itemText(i);
        if (itemEnabled(box, i)) {
            // Written with a muxer that ffmpeg lists.
            const QString muxer = CarriedFormats::muxerName(extension);
            QVERIFY2(m_muxers.contains(muxer), qPrintable(extension + QLatin1String(" ") + muxer));
            continue;
        }
        const QString tip = box->itemData(i, Qt::ToolTipRole).toString();
        if (tip.contains(QLatin1String("writes several files or none")))
            continue; // a muxer that ffmpeg has, but that writes no single result file
        // ffmpeg itself knows no format for a result of that name.
        const QString said =
            ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("nullsrc=s=16x16:d=0.04"), QStringLiteral("-frames:v"),
                    QStringLiteral("1"), QStringLiteral("-y"),
                    dir.filePath(QStringLiteral("clip") + extension)});
        QVERIFY2(said.contains(QLatin1String("Unable to find a suitable output format")),
                 qPrintable(extension + QLatin1String(": ") + said));
    }
}

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    TestFormatMarks test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
// The window is on the screen before FFmpeg's libraries are asked what they cannot write;
// its boxes then carry the same marks.
void TestFormatMarks::windowMarksOnceShown() {
    test::WindowHarness h;
    Form1& w = h.start();
    for (const char* name : {"Combo2", "Combo4", "Combo9"}) {
        const QComboBox* shown = test::part<QComboBox>(w, name);
        const QComboBox* alone = test::part<QComboBox>(m_frames, name);
        QCOMPARE(shown->count(), alone->count());
        for (int i = 0; i < alone->count(); ++i)
            QTRY_COMPARE(itemEnabled(shown, i), itemEnabled(alone, i));
    }
}

#include "tst_formatmarks.moc"
