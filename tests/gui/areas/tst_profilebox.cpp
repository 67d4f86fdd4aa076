// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/areas/FormatFrames.h"
#include "gui/areas/ProfileBox.h"
#include "profiles/Catalogue.h"
#include "support/WindowPart.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>

#include <algorithm>

using namespace clipvane;
using clipvane::test::part;

namespace {

// Checks the profile box with the name that is hardest to fit, in a FormatFrames on its own,
// without the main window. The tests call FillFormatLists() first, since the box has no names to
// select or list before that. longestProfile() compares numbers of characters, not pixels, and
// takes the first name on a tie; it dereferences the result, so the catalogue must not be empty.
QString longestProfile() {
    const QStringList& profiles = Catalogue::profiles();
    return *std::max_element(
        profiles.begin(), profiles.end(),
        [](const QString& a, const QString& b) { return a.size() < b.size(); });
}

} // namespace

// The profile box never widens the window for a long name: it cuts the name short in the
// box, and its list shows every name whole.
class TestProfileBox : public QObject {
    Q_OBJECT
private slots:
    void theBoxAsksNoRoomForTheLongestName();
    void aNameIsCutShortOnlyWhenItDoesNotFit_data();
    void aNameIsCutShortOnlyWhenItDoesNotFit();
    void theListShowsEveryNameWhole();
};

void TestProfileBox::theBoxAsksNoRoomForTheLongestName() {
    FormatFrames frames;
    frames.FillFormatLists();
    QVERIFY(qobject_cast<ProfileBox*>(part<QComboBox>(frames, "Combo1")));
    QVERIFY(frames.selectProfile(longestProfile()));
    // Both widths are in pixels and use the box's own font, so the check does not depend on the
    // font of the platform.
    QVERIFY(part<QComboBox>(frames, "Combo1")->minimumSizeHint().width() <
            part<QComboBox>(frames, "Combo1")->fontMetrics().horizontalAdvance(longestProfile()));
}

void TestProfileBox::aNameIsCutShortOnlyWhenItDoesNotFit_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("cut");
    // Meant to lie clearly on either side of the longest name's width, so that font differences do
    // not change the outcome.
    QTest::newRow("narrow") << 140 << true;
    QTest::newRow("wide") << 600 << false;
}

void TestProfileBox::aNameIsCutShortOnlyWhenItDoesNotFit() {
    QFETCH(int, width);
    QFETCH(bool, cut);

    FormatFrames frames;
    frames.FillFormatLists();
    QVERIFY(frames.selectProfile(longestProfile()));
    auto* box = qobject_cast<ProfileBox*>(part<QComboBox>(frames, "Combo1"));
    QVERIFY(box);
    box->setFixedWidth(width);

    const QString shown = box->shownText();
    // The box's own text, which the run reads, is always the whole name.
    QCOMPARE(box->currentText(), longestProfile());
    if (cut) {
        QVERIFY(shown.endsWith(QChar(0x2026)));
        // The last character is the ellipsis. What remains must be the beginning of the name, so
        // the cut is at the end and not in the middle.
        QVERIFY(longestProfile().startsWith(shown.chopped(1)));
        QVERIFY(box->fontMetrics().horizontalAdvance(shown) < width);
    } else {
        QCOMPARE(shown, longestProfile());
    }
}

void TestProfileBox::theListShowsEveryNameWhole() {
    FormatFrames frames;
    frames.FillFormatLists();
    // The same narrow width that cuts the name in the box, so the list has to open wider than the
    // box.
    part<QComboBox>(frames, "Combo1")->setFixedWidth(140);
    frames.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frames));

    part<QComboBox>(frames, "Combo1")->showPopup();
    QAbstractItemView* list = part<QComboBox>(frames, "Combo1")->view();
    QTRY_VERIFY(list->isVisible());
    // The viewport is the area left for the items, without the frame or a scroll bar, so the name
    // has to fit there.
    QVERIFY(list->viewport()->width() >= list->fontMetrics().horizontalAdvance(longestProfile()));
    part<QComboBox>(frames, "Combo1")->hidePopup();
}

QTEST_MAIN(TestProfileBox)
#include "tst_profilebox.moc"
