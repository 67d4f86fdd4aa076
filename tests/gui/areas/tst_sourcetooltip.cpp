// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/WindowHarness.h"
#include "gui/areas/JobListArea.h"
#include "support/RunToEnd.h"
#include "support/SourceKinds.h"
#include "support/WindowPart.h"

#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

using namespace clipvane;
using clipvane::test::part;

namespace {

// Whether the lines hold the expected ones one after another.
bool HoldsInTurn(const QStringList& lines, const QStringList& expected) {
    for (qsizetype at = 0; at + expected.size() <= lines.size(); ++at)
        if (lines.mid(at, expected.size()) == expected)
            return true;
    return false;
}

} // namespace

// A row's tooltip in the window, for a film that carries much: it shows what the file
// holds, each of many tracks on a line of its own, and fits on the screen.
namespace {

// The text a tooltip shows: rows' tooltips are handed over as plain text made markup, so
// that a name holding "<i>" shows as it is.
QString ShownText(const QString& tip) {
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

} // namespace

class TestSourceToolTip : public QObject {
    Q_OBJECT
private slots:
    void filmWithSixTracksFitsTheScreen();
};

void TestSourceToolTip::filmWithSixTracksFitsTheScreen() {
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString srt = work.filePath(QStringLiteral("lines.srt"));
    QFile text(srt);
    const QByteArray line("1\n00:00:00,000 --> 00:00:01,500\nHello there\n\n");
    QVERIFY(text.open(QIODevice::WriteOnly) && text.write(line) == line.size());
    text.close();
    // A disc's copy: a wide picture of narrow pixels, three sound tracks and two
    // subtitle tracks, each in its own language, and a title.
    const QString path = work.filePath(QStringLiteral("The Long Way Home (2024).mkv"));
    const auto input = [](const char* graph) {
        return QStringList{"-f", "lavfi", "-i", test::detail::Lavfi(QString::fromLatin1(graph))};
    };
    // The tracks' choices, none with a space of its own.
    const QStringList tracks =
        QStringLiteral("-map 0:v -map 1:a -map 2:a -map 3:a -map 4:s -map 5:s -vf setsar=4/3 "
                       "-c:v libx264 -preset ultrafast -c:a:0 aac -c:a:1 ac3 -c:a:2 flac -c:s srt "
                       "-metadata:s:a:0 language=eng -metadata:s:a:1 language=fra "
                       "-metadata:s:a:2 language=deu -metadata:s:s:0 language=eng "
                       "-metadata:s:s:1 language=fra")
            .split(u' ');
    QVERIFY(test::RunToEnd(QStringLiteral(CLIPVANE_FFMPEG),
                           QStringList{"-nostdin", "-v", "error", "-y"} +
                               input("testsrc2=size=1440x1080:rate=30000/1001") +
                               input("sine=frequency=440:sample_rate=48000") +
                               input("anullsrc=channel_layout=5.1:sample_rate=48000") +
                               input("anullsrc=channel_layout=7.1:sample_rate=48000") +
                               QStringList{"-i", srt, "-i", srt} + tracks +
                               QStringList{"-metadata", "title=The long way home", path}));

    test::WindowHarness h;
    Form1& w = h.start();
    auto* list = part<JobListArea>(w, "ListView1");
    list->append(path);
    QTRY_VERIFY(list->rowToolTip(0).contains(QLatin1String("\nSize on disk: ")));

    const QRect row = list->visualItemRect(list->topLevelItem(0));
    QHelpEvent help(QEvent::ToolTip, row.center(), list->viewport()->mapToGlobal(row.center()));
    QApplication::sendEvent(list->viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    const QString shown = ShownText(QToolTip::text());
    QCOMPARE(shown, list->rowToolTip(0));

    const QStringList lines = shown.split(u'\n');
    QCOMPARE(lines.first(), path);
    for (const QString& one : lines.mid(1))
        QVERIFY2(one.size() <= 80, qPrintable(one));
    QVERIFY2(
        HoldsInTurn(lines, {QStringLiteral("Picture: 1440x1080 shown as 1920x1080, h264, "
                                           "29.97 a second"),
                            QStringLiteral("Sound (3 tracks):"),
                            QStringLiteral("  aac mono 48 kHz (eng, default)"),
                            QStringLiteral("  ac3 5.1 48 kHz (fra)"),
                            QStringLiteral("  flac 7.1 48 kHz (deu)"),
                            QStringLiteral("Subtitles: subrip (text, eng); subrip (text, fra)"),
                            QStringLiteral("Title: The long way home")}),
        qPrintable(shown));

    // The tip as drawn: all of it on the screen, none of its lines run together.
    QWidget* tip = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->inherits("QTipLabel") && top->isVisible())
            tip = top;
    QVERIFY(tip != nullptr);
    QVERIFY2(tip->screen()->availableGeometry().contains(tip->frameGeometry()),
             qPrintable(QStringLiteral("%1x%2").arg(tip->width()).arg(tip->height())));
    QVERIFY(tip->height() >= lines.size() * tip->fontMetrics().lineSpacing());
    QToolTip::hideText();
}

QTEST_MAIN(TestSourceToolTip)
#include "tst_sourcetooltip.moc"
