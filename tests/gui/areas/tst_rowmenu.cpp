// SPDX-License-Identifier: GPL-3.0-or-later
#include "RunFixture.h"

#include "gui/RowActions.h"
#include "gui/areas/FormatFrames.h"
#include "gui/areas/RowMenu.h"
#include "gui/desktop/FileOpener.h"
#include "support/ActWhen.h"
#include "support/WindowPart.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

using namespace clipvane;
using clipvane::test::ActWhen;
using clipvane::test::part;
using clipvane::test::RunFixture;

namespace {

using Action = RowActions::Action;
using Kind = FileOutcome::Kind;
using Actions = QList<Action>;

// Stands in for the desktop: records what would have been opened or shown.
class RecordingOpener : public FileOpener {
public:
    QStringList opened;
    QStringList shown;
    bool openFile(const QString& path) override {
        opened << path;
        return true;
    }
    void showInFolder(const QString& path) override { shown << path; }
};

RowActions::Row row(std::optional<Kind> mark, bool fileOnDisk = false) {
    return {mark, fileOnDisk};
}

QList<Action> allActions() {
    return RowActions::rowActions() + RowActions::listActions();
}

} // namespace

Q_DECLARE_METATYPE(RowActions::Action)
Q_DECLARE_METATYPE(RowActions::Situation)

// The job list's context menu: which items apply to which rows, and each item at work on
// the rows of a real run in the real window.
class TestRowMenu : public QObject {
    Q_OBJECT
private slots:
    void applies_data();
    void applies();
    void everyItemOnEveryOutcome();

private:
    QMenu* openOn(JobListArea& list, int row);
    Actions enabledIn(RowMenu& menu) const;
};

void TestRowMenu::applies_data() {
    QTest::addColumn<RowActions::Situation>("situation");
    QTest::addColumn<Actions>("enabled");

    const RowActions::Row converted = row(Kind::Converted, true);
    const RowActions::Row gone = row(Kind::Converted, false); // its result was deleted since
    const RowActions::Row skipped = row(Kind::Skipped, true);
    const RowActions::Row failed = row(Kind::Failed);
    const RowActions::Row refused = row(Kind::NotStarted);
    const RowActions::Row partial = row(Kind::Cancelled, true);
    const RowActions::Row cancelled = row(Kind::Cancelled, false); // nothing was written
    const RowActions::Row fresh = row(std::nullopt);
    const QList<RowActions::Row> all = {converted, failed, fresh};
    const auto on = [&all](RowActions::Row selected, bool busy = false, bool running = false) {
        return RowActions::Situation{{selected}, all, busy, running};
    };
    const Actions list = {Action::RemoveConvertedRows, Action::ConvertFailedFilesAgain};
    const Actions result = {Action::OpenResult, Action::ShowInFolder, Action::ConvertAgain,
                            Action::RemoveFromList};
    const Actions failure = {Action::WhyDidItFail, Action::ConvertAgain, Action::RemoveFromList};

    QTest::newRow("converted") << on(converted) << result + list;
    QTest::newRow("converted, result gone")
        << on(gone) << Actions{Action::ConvertAgain, Action::RemoveFromList} + list;
    QTest::newRow("skipped") << on(skipped) << result + list;
    QTest::newRow("failed") << on(failed) << failure + list;
    QTest::newRow("not started") << on(refused) << failure + list;
    QTest::newRow("cancelled, partial kept") << on(partial) << result + list;
    QTest::newRow("cancelled, nothing written")
        << on(cancelled) << Actions{Action::ConvertAgain, Action::RemoveFromList} + list;
    QTest::newRow("not converted yet") << on(fresh) << Actions{Action::RemoveFromList} + list;
    QTest::newRow("no row") << RowActions::Situation{{}, all, false, false} << list;
    // While the window is busy rows stay; while a run goes on no other run starts.
    QTest::newRow("failed, window busy")
        << on(failed, true)
        << Actions{Action::WhyDidItFail, Action::ConvertAgain, Action::ConvertFailedFilesAgain};
    QTest::newRow("converted, during a run")
        << on(converted, true, true) << Actions{Action::OpenResult, Action::ShowInFolder};
    QTest::newRow("failed, during a run")
        << on(failed, true, true) << Actions{Action::WhyDidItFail};
    QTest::newRow("nothing converted or failed")
        << RowActions::Situation{{fresh}, {fresh, cancelled}, false, false}
        << Actions{Action::RemoveFromList};
    QTest::newRow("empty list") << RowActions::Situation{} << Actions{};
}

void TestRowMenu::applies() {
    QFETCH(RowActions::Situation, situation);
    QFETCH(Actions, enabled);
    Actions found;
    for (Action action : allActions())
        if (RowActions::applies(action, situation))
            found << action;
    QCOMPARE(found, enabled);
}

QMenu* TestRowMenu::openOn(JobListArea& list, int row) {
    QMenu* menu = list.findChild<QMenu*>(QStringLiteral("RowMenu"));
    if (menu == nullptr)
        return nullptr;
    menu->hide();
    // The right button pressed on the row, and the menu event the platform sends with it;
    // the release then goes to the menu that opened, as it does on the screen.
    const QPoint at = list.visualItemRect(list.topLevelItem(row)).center();
    QTest::mousePress(list.viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list.viewport(), &event);
    if (!QTest::qWaitFor([&] { return menu->isVisible(); }, 5000))
        return nullptr;
    return menu;
}

Actions TestRowMenu::enabledIn(RowMenu& menu) const {
    Actions enabled;
    for (Action action : allActions())
        if (menu.action(action)->isEnabled())
            enabled << action;
    return enabled;
}

// A run leaves one row of each kind of end; the menu on each offers what applies to it,
// and every item does its work: results opened and shown, the reason told in full, files
// converted again alone, rows removed.
void TestRowMenu::everyItemOnEveryOutcome() {
    RunFixture f;
    QVERIFY(f.placeFake());
    Form1& w = f.start();
    JobListArea& list = *part<JobListArea>(w, "ListView1");
    RecordingOpener opener;
    part<RowMenu>(w, "RowMenu")->setOpener(opener);
    part<QCheckBox>(w, "SkipExisting")->setChecked(true);

    // The menu's captions, in their order.
    QStringList captions;
    for (QAction* action : part<RowMenu>(w, "RowMenu")->menu()->actions())
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(captions, (QStringList{"Open Result", "Show in Folder", "Why Did It Fail?",
                                    "Convert Again", "Remove from List", "-",
                                    "Remove Converted Rows", "Convert Failed Files Again"}));

    const QString good = f.addSource(QStringLiteral("good.mpg"));
    const QString bad = f.addSource(QStringLiteral("bad.mpg"), "fail Unknown encoder 'nothing'");
    const QString notVideo = f.media.filePath(QStringLiteral("notvideo.mpg"));
    {
        QFile text(notVideo);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("just words\n");
    }
    list.append(notVideo);
    const QString done = f.addSource(QStringLiteral("done.mpg"));
    {
        QFile result(f.out.filePath(QStringLiteral("done.avi")));
        QVERIFY(result.open(QIODevice::WriteOnly));
        result.write(test::TinyClipBytes());
    }
    const QString longOne = f.addSource(QStringLiteral("long.mpg"), "sleep 30000");
    const ActWhen cancel(
        "the long file and the double-click interval",
        [&] { return f.transcoded().size() == 3 && f.doubleClickIntervalPassed(); },
        [&] { QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton); });
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);
    QVERIFY(cancel.acted());
    const QString fresh = f.media.filePath(QStringLiteral("fresh.mpg"));
    list.append(fresh);
    QCOMPARE(list.rowMark(0), std::optional(Kind::Converted));
    QCOMPARE(list.rowMark(1), std::optional(Kind::Failed));
    QCOMPARE(list.rowMark(2), std::optional(Kind::NotStarted));
    QCOMPARE(list.rowMark(3), std::optional(Kind::Skipped));
    QCOMPARE(list.rowMark(4), std::optional(Kind::Cancelled));
    QVERIFY(!list.rowMark(5));

    const Actions listItems = {Action::RemoveConvertedRows, Action::ConvertFailedFilesAgain};
    const Actions result = {Action::OpenResult, Action::ShowInFolder, Action::ConvertAgain,
                            Action::RemoveFromList};
    const Actions failure = {Action::WhyDidItFail, Action::ConvertAgain, Action::RemoveFromList};
    const QList<Actions> expected = {
        result + listItems, failure + listItems, failure + listItems,
        result + listItems, result + listItems,  Actions{Action::RemoveFromList} + listItems};
    for (int r = 0; r < list.rowCount(); ++r) {
        QMenu* menu = openOn(list, r);
        QVERIFY2(menu, qPrintable(list.rowText(r)));
        QCOMPARE(list.selectedRow(), r);
        QCOMPARE(enabledIn(*part<RowMenu>(w, "RowMenu")), expected.at(r));
        if (r == 1 && qEnvironmentVariableIsSet("CLIPVANE_GRAB_DIR")) {
            const QString folder = qEnvironmentVariable("CLIPVANE_GRAB_DIR");
            QDir().mkpath(folder);
            // The window as it is drawn now, with the menu where it opened over it.
            QPixmap shot = w.grab();
            QPainter painter(&shot);
            painter.drawPixmap(w.mapFromGlobal(menu->pos()), menu->grab());
            painter.end();
            shot.save(folder + QStringLiteral("/row-menu.png"));
        }
        menu->hide();
    }
    // The row's file as the desktop gets it.
    openOn(list, 0);
    part<RowMenu>(w, "RowMenu")->action(Action::OpenResult)->trigger();
    part<RowMenu>(w, "RowMenu")->action(Action::ShowInFolder)->trigger();
    openOn(list, 3);
    part<RowMenu>(w, "RowMenu")->action(Action::OpenResult)->trigger();
    openOn(list, 4);
    part<RowMenu>(w, "RowMenu")->action(Action::ShowInFolder)->trigger();
    QCOMPARE(opener.opened, (QStringList{f.out.filePath(QStringLiteral("good.avi")),
                                         f.out.filePath(QStringLiteral("done.avi"))}));
    QCOMPARE(opener.shown, (QStringList{f.out.filePath(QStringLiteral("good.avi")),
                                        f.out.filePath(QStringLiteral("long.partial.avi"))}));

    // The whole reason, with the transcoder's last lines.
    f.h.dialogs.calls.clear();
    openOn(list, 1);
    part<RowMenu>(w, "RowMenu")->action(Action::WhyDidItFail)->trigger();
    openOn(list, 2);
    part<RowMenu>(w, "RowMenu")->action(Action::WhyDidItFail)->trigger();
    const auto told = f.h.reports();
    QCOMPARE(told.size(), 2);
    QCOMPARE(told[0].text, bad + QStringLiteral("\n\nIt was not converted: Unknown encoder "
                                                "'nothing'\n\nThe transcoder's last lines:\n"
                                                "Input #0, mpeg, from 'clip':\nStream #0:0: "
                                                "Video: mpeg1video\nUnknown encoder 'nothing'"));
    QVERIFY2(told[1].text.startsWith(notVideo + QStringLiteral("\n\nIt was not started: ")),
             qPrintable(told[1].text));
    QVERIFY(!told[1].text.contains(QStringLiteral("last lines")));

    // Convert Again on the failed row, now that it would succeed: it alone is converted,
    // and every other row keeps its mark.
    QVERIFY(test::WriteFakeSource(bad));
    QFile::remove(bad + QStringLiteral(".order"));
    const qsizetype before = f.transcoded().size();
    // A run removes the transcoder it used; the stand-in goes back for the next one.
    QVERIFY(f.placeFake());
    openOn(list, 1);
    part<RowMenu>(w, "RowMenu")->action(Action::ConvertAgain)->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(list.rowMark(1), std::optional(Kind::Converted), 30000);
    QTRY_VERIFY(!part<RunArea>(w, "RunArea")->running());
    QCOMPARE(f.transcoded().mid(before), QStringList{bad});
    QCOMPARE(list.rowMark(0), std::optional(Kind::Converted));
    QCOMPARE(list.rowMark(2), std::optional(Kind::NotStarted));
    QCOMPARE(list.rowMark(4), std::optional(Kind::Cancelled));
    QVERIFY(!list.rowMark(5));
    QCOMPARE(f.output(QStringLiteral("bad.avi")), test::TinyClipBytes());

    // The failed files of the whole list: here only the one that is no video.
    f.h.dialogs.calls.clear();
    QVERIFY(f.placeFake());
    openOn(list, 5);
    part<RowMenu>(w, "RowMenu")->action(Action::ConvertFailedFilesAgain)->trigger();
    QTRY_VERIFY(!f.h.reports().isEmpty());
    QTRY_VERIFY(!part<RunArea>(w, "RunArea")->running());
    QVERIFY2(f.h.reports().last().text.contains(QStringLiteral("notvideo.mpg")),
             qPrintable(f.h.reports().last().text));
    QCOMPARE(f.transcoded().mid(before), QStringList{bad});
    QVERIFY(!list.rowMark(5));

    // Removing: the converted and skipped rows, then one row from the Menu key's menu.
    openOn(list, 0);
    part<RowMenu>(w, "RowMenu")->action(Action::RemoveConvertedRows)->trigger();
    QCOMPARE(list.rows(), (QStringList{notVideo, longOne, fresh}));
    list.setCurrentItem(list.topLevelItem(2));
    list.setFocus();
    QMenu* menu = list.findChild<QMenu*>(QStringLiteral("RowMenu"));
    menu->hide();
    QTest::keyClick(&list, Qt::Key_Menu);
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(enabledIn(*part<RowMenu>(w, "RowMenu")),
             (Actions{Action::RemoveFromList, Action::ConvertFailedFilesAgain}));
    part<RowMenu>(w, "RowMenu")->action(Action::RemoveFromList)->trigger();
    menu->hide();
    QCOMPARE(list.rows(), (QStringList{notVideo, longOne}));
    // A right click opens no row move: moving the pointer afterwards exchanges nothing.
    openOn(list, 0);
    menu->hide();
    QTest::mouseMove(list.viewport(), list.visualItemRect(list.topLevelItem(1)).center());
    QCOMPARE(list.rows(), (QStringList{notVideo, longOne}));
    QVERIFY(!list.rowMoveActive());
}

QTEST_MAIN(TestRowMenu)
#include "tst_rowmenu.moc"
