// SPDX-License-Identifier: GPL-3.0-or-later
// The Debian package as a user gets it: built by tools/package.sh (the package_build
// test runs it first), checked with Debian's own tools, and unpacked into a temporary
// root to run from there.
#include "engine/TranscoderFolder.h"
#include "support/Probe.h"
#include "support/ScopedEnv.h"
#include "support/TestClip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace clipvane;

namespace {

const QString kAppId = QStringLiteral(CLIPVANE_APP_ID);
const QString kVersion = QStringLiteral(CLIPVANE_VERSION);

struct Ran {
    int status = -1;
    QString out;
    QString err;
};

// Runs a tool to its end with the environment of the test; a tool that cannot start or
// crashes reports status -1.
Ran RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.closeWriteChannel();
    Ran ran;
    if (!process.waitForFinished(600'000) || process.exitStatus() != QProcess::NormalExit)
        process.kill();
    else
        ran.status = process.exitCode();
    ran.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    ran.err = QString::fromLocal8Bit(process.readAllStandardError());
    return ran;
}

// Splits a relation field ("a (>= 1) | b, c:any") into groups of alternative package
// names, without versions or architecture qualifiers.
QList<QStringList> RelationGroups(const QString& field) {
    QList<QStringList> groups;
    for (const QString& group : field.split(u',', Qt::SkipEmptyParts)) {
        QStringList names;
        for (QString alternative : group.split(u'|', Qt::SkipEmptyParts)) {
            alternative = alternative.section(u'(', 0, 0).trimmed().section(u':', 0, 0);
            if (!alternative.isEmpty())
                names << alternative;
        }
        if (!names.isEmpty())
            groups << names;
    }
    return groups;
}

// Every installed package that a Depends field brings in, directly or through the
// dependencies of what it brings in. Of a group of alternatives, the installed ones
// count; a virtual name counts as the installed packages providing it. The package
// database is read once.
QSet<QString> DependencyClosure(const QString& depends) {
    QSet<QString> installed;
    QHash<QString, QStringList> providers;
    QHash<QString, QString> dependsOf;
    const Ran ran = RunTool(
        QStringLiteral("dpkg-query"),
        {QStringLiteral("-W"), QStringLiteral("-f=${db:Status-Abbrev}\t${Package}\t${Provides}"
                                              "\t${Depends}, ${Pre-Depends}\n")});
    for (const QString& line : ran.out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() < 4 || !fields[0].startsWith(QStringLiteral("ii")))
            continue;
        installed.insert(fields[1]);
        dependsOf.insert(fields[1], fields[3]);
        for (const QStringList& provided : RelationGroups(fields[2]))
            providers[provided.first()] << fields[1];
    }

    QSet<QString> closure;
    QList<QStringList> pending = RelationGroups(depends);
    while (!pending.isEmpty()) {
        for (const QString& name : pending.takeFirst()) {
            QStringList packages = providers.value(name);
            if (installed.contains(name))
                packages << name;
            for (const QString& package : std::as_const(packages)) {
                if (!closure.contains(package)) {
                    closure.insert(package);
                    pending << RelationGroups(dependsOf.value(package));
                }
            }
        }
    }
    return closure;
}

// The shared libraries the dynamic loader finds for an executable, as absolute paths.
QStringList SharedLibraries(const QString& executable) {
    const Ran ran = RunTool(QStringLiteral("ldd"), {executable});
    QStringList libraries;
    static const QRegularExpression path(QStringLiteral(R"((?:=>\s*)?(/\S+)\s+\(0x)"));
    for (const QString& line : ran.out.split(u'\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = path.match(line);
        if (match.hasMatch())
            libraries << match.captured(1);
    }
    return libraries;
}

// The package owning each file, asked of dpkg in one call. With a merged /usr the
// loader may name a library by its /usr/lib path while dpkg knows it as /lib (or the
// other way round), so both spellings, and the file each resolves to, are asked for.
QHash<QString, QString> OwnersOf(const QStringList& paths) {
    QHash<QString, QString> spellingOf;
    for (const QString& path : paths) {
        for (const QString& spelling : {path, QFileInfo(path).canonicalFilePath()}) {
            spellingOf.insert(spelling, path);
            spellingOf.insert(spelling.startsWith(QStringLiteral("/usr/"))
                                  ? spelling.mid(4)
                                  : QStringLiteral("/usr") + spelling,
                              path);
        }
    }
    // "package[:arch][, package...]: path" for each path dpkg knows.
    const Ran ran =
        RunTool(QStringLiteral("dpkg"), QStringList{QStringLiteral("-S")} << spellingOf.keys());
    QHash<QString, QString> owners;
    for (const QString& line : ran.out.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(QStringLiteral(": /"));
        if (colon < 0)
            continue;
        const QString path = spellingOf.value(line.mid(colon + 2));
        if (!path.isEmpty())
            owners.insert(path, line.left(colon).section(u',', 0, 0).section(u':', 0, 0));
    }
    return owners;
}

// A deb822 file (Debian's control-file form) as its paragraphs: each maps a field name
// to its value, continuation lines joined with "\n" and their leading blank removed.
QList<QHash<QString, QString>> Deb822Paragraphs(const QString& text) {
    QList<QHash<QString, QString>> paragraphs;
    QHash<QString, QString> paragraph;
    QString field;
    for (const QString& line : text.split(u'\n')) {
        if (line.trimmed().isEmpty()) {
            if (!paragraph.isEmpty())
                paragraphs << paragraph;
            paragraph.clear();
        } else if (line.startsWith(u' ') || line.startsWith(u'\t')) {
            paragraph[field] += u'\n' + line.mid(1);
        } else {
            field = line.section(u':', 0, 0);
            paragraph.insert(field, line.section(u':', 1).trimmed());
        }
    }
    if (!paragraph.isEmpty())
        paragraphs << paragraph;
    return paragraphs;
}

QString DesktopEntryValue(const QString& desktopFile, const QString& key) {
    QFile file(desktopFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(key.toUtf8() + '='))
            return QString::fromUtf8(line.mid(key.size() + 1)).trimmed();
    }
    return {};
}

// The texts of every element with the given name in the metainfo file, in order.
QStringList MetainfoTexts(const QString& metainfoFile, const QString& element,
                          const QString& attribute = {}) {
    QFile file(metainfoFile);
    QStringList texts;
    if (!file.open(QIODevice::ReadOnly))
        return texts;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != element)
            continue;
        texts << (attribute.isEmpty() ? xml.readElementText()
                                      : xml.attributes().value(attribute).toString());
    }
    return texts;
}

} // namespace

class TestPackage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void lintianFindsNoError_data();
    void lintianFindsNoError();
    void commandPackageNeedsNoDesktop();
    void noFileIsInBothPackages();
    void catalogueEntriesValidate();
    void catalogueEntryMatchesThePackage();
    void copyrightIsMachineReadable_data();
    void copyrightIsMachineReadable();
    void layout_data();
    void layout();
    void dependsCoversEveryLoadedLibrary_data();
    void dependsCoversEveryLoadedLibrary();
    void unpackedProgramRuns();
    void commandAloneSaysTheWindowIsMissing();
    void unpackedProgramConvertsToMp3();

private:
    // The two packages: the command, and the window that depends on it.
    struct Package {
        QString deb;
        QString listing;
        QString depends;
    };
    Package m_cli;
    Package m_gui;
    // Both packages unpacked, as installing the window puts them; and the command's alone.
    QTemporaryDir m_root;
    QTemporaryDir m_cliRoot;

    QString installed(const QString& path) const { return m_root.filePath(path.mid(1)); }
    QString installedCli(const QString& path) const { return m_cliRoot.filePath(path.mid(1)); }
    const Package& package(const QString& name) const {
        return name == QStringLiteral("clipvane-cli") ? m_cli : m_gui;
    }
};

void TestPackage::initTestCase() {
    const QDir packageDir(QStringLiteral(CLIPVANE_PACKAGE_DIR));
    QCOMPARE(packageDir.entryList({QStringLiteral("*.deb")}, QDir::Files, QDir::Name),
             QStringList({QStringLiteral("clipvane-cli_%1_amd64.deb").arg(kVersion),
                          QStringLiteral("clipvane_%1_amd64.deb").arg(kVersion)}));
    m_cli.deb = packageDir.filePath(QStringLiteral("clipvane-cli_%1_amd64.deb").arg(kVersion));
    m_gui.deb = packageDir.filePath(QStringLiteral("clipvane_%1_amd64.deb").arg(kVersion));

    QVERIFY(m_root.isValid());
    QVERIFY(m_cliRoot.isValid());
    for (Package* each : {&m_cli, &m_gui}) {
        const Ran unpack =
            RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), each->deb, m_root.path()});
        QVERIFY2(unpack.status == 0, qPrintable(unpack.err));
        const Ran listing = RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), each->deb});
        QCOMPARE(listing.status, 0);
        each->listing = listing.out;
        const Ran depends = RunTool(QStringLiteral("dpkg-deb"),
                                    {QStringLiteral("-f"), each->deb, QStringLiteral("Depends")});
        QCOMPARE(depends.status, 0);
        each->depends = depends.out.trimmed();
        qInfo("%s Depends: %s", qPrintable(QFileInfo(each->deb).fileName()),
              qPrintable(each->depends));
    }
    const Ran unpack =
        RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_cli.deb, m_cliRoot.path()});
    QVERIFY2(unpack.status == 0, qPrintable(unpack.err));
}

void TestPackage::lintianFindsNoError_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("clipvane-cli") << QStringLiteral("clipvane-cli");
    QTest::newRow("clipvane") << QStringLiteral("clipvane");
}

void TestPackage::lintianFindsNoError() {
    QFETCH(QString, name);
    const Ran ran = RunTool(QStringLiteral("lintian"),
                            {QStringLiteral("--fail-on"), QStringLiteral("error"),
                             QStringLiteral("--no-tag-display-limit"), package(name).deb});
    // The remaining warnings and notes go into the log, so that they are seen.
    for (const QString& line : ran.out.split(u'\n', Qt::SkipEmptyParts))
        qInfo("lintian: %s", qPrintable(line));
    QVERIFY2(!QRegularExpression(QStringLiteral("^E: "), QRegularExpression::MultilineOption)
                  .match(ran.out)
                  .hasMatch(),
             qPrintable(ran.out));
    QVERIFY2(ran.status == 0, qPrintable(ran.err));
}

// A server or a cluster node installs the command without a desktop: its package names no
// library of Qt's desktop side, of X or of OpenGL, and no platform plugin. The window's
// package brings them, and the command's package of exactly its own version.
void TestPackage::commandPackageNeedsNoDesktop() {
    static const QRegularExpression desktop(
        QStringLiteral("^(libqt6(gui|widgets|opengl|dbus|xcbqpa|waylandclient)|qt6-qpa-plugins|"
                       "qt6-wayland|libx11|libxcb|libx[a-z]|libegl|libgl|libopengl|libwayland|"
                       "libxkbcommon|libfontconfig|libfreetype)"));
    QStringList named;
    for (const QStringList& group : RelationGroups(m_cli.depends))
        named << group;
    QVERIFY(named.contains(QStringLiteral("libqt6core6")));
    QVERIFY(named.contains(QStringLiteral("libavcodec-extra")));
    for (const QString& name : std::as_const(named))
        QVERIFY2(!desktop.match(name).hasMatch(), qPrintable(name + " in " + m_cli.depends));

    QVERIFY2(m_gui.depends.contains(QStringLiteral("clipvane-cli (= %1)").arg(kVersion)),
             qPrintable(m_gui.depends));
    QStringList window;
    for (const QStringList& group : RelationGroups(m_gui.depends))
        window << group;
    QVERIFY(window.contains(QStringLiteral("libqt6widgets6")));
    QVERIFY(window.contains(QStringLiteral("qt6-qpa-plugins")));
}

// dpkg refuses to install a package with a file another package already holds.
void TestPackage::noFileIsInBothPackages() {
    const auto files = [](const QString& listing) {
        QSet<QString> paths;
        for (const QString& line : listing.split(u'\n', Qt::SkipEmptyParts)) {
            if (!line.startsWith(u'd'))
                paths.insert(line.section(u' ', 5, -1, QString::SectionSkipEmpty)
                                 .section(QStringLiteral(" -> "), 0, 0));
        }
        return paths;
    };
    const QSet<QString> both = files(m_cli.listing) & files(m_gui.listing);
    QVERIFY2(both.isEmpty(), qPrintable(QStringList(both.begin(), both.end()).join(u' ')));
}

void TestPackage::catalogueEntriesValidate() {
    const QString metainfo =
        installed(QStringLiteral("/usr/share/metainfo/%1.metainfo.xml").arg(kAppId));
    const Ran appstream = RunTool(QStringLiteral("appstreamcli"),
                                  {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                   QStringLiteral("--pedantic"), metainfo});
    QVERIFY2(appstream.status == 0, qPrintable(appstream.out + appstream.err));

    // The tree check also finds the desktop entry the catalogue entry launches.
    const Ran tree =
        RunTool(QStringLiteral("appstreamcli"),
                {QStringLiteral("validate-tree"), QStringLiteral("--no-net"), m_root.path()});
    QVERIFY2(tree.status == 0, qPrintable(tree.out + tree.err));

    const QString desktop =
        installed(QStringLiteral("/usr/share/applications/%1.desktop").arg(kAppId));
    const Ran desktopCheck = RunTool(QStringLiteral("desktop-file-validate"), {desktop});
    QVERIFY2(desktopCheck.status == 0 && desktopCheck.out.isEmpty(),
             qPrintable(desktopCheck.out + desktopCheck.err));
}

// What the catalogue says must agree with what the package holds: this release, the
// desktop entry it launches, and the command it provides.
void TestPackage::catalogueEntryMatchesThePackage() {
    const QString metainfo =
        installed(QStringLiteral("/usr/share/metainfo/%1.metainfo.xml").arg(kAppId));
    QCOMPARE(MetainfoTexts(metainfo, QStringLiteral("id")), QStringList{kAppId});
    const QStringList releases =
        MetainfoTexts(metainfo, QStringLiteral("release"), QStringLiteral("version"));
    QVERIFY(!releases.isEmpty());
    QCOMPARE(releases.first(), kVersion);
    QCOMPARE(MetainfoTexts(metainfo, QStringLiteral("launchable")),
             QStringList{kAppId + QStringLiteral(".desktop")});
    QCOMPARE(MetainfoTexts(metainfo, QStringLiteral("binary")),
             QStringList{QStringLiteral("clipvane")});

    const QString desktop =
        installed(QStringLiteral("/usr/share/applications/%1.desktop").arg(kAppId));
    QCOMPARE(DesktopEntryValue(desktop, QStringLiteral("Exec")).section(u' ', 0, 0),
             QStringLiteral("clipvane"));
    // The catalogue offers the program for exactly the types the file manager opens
    // with it.
    const QStringList desktopTypes =
        DesktopEntryValue(desktop, QStringLiteral("MimeType")).split(u';', Qt::SkipEmptyParts);
    const QStringList catalogueTypes = MetainfoTexts(metainfo, QStringLiteral("mediatype"));
    QVERIFY(!desktopTypes.isEmpty());
    QCOMPARE(QSet<QString>(desktopTypes.begin(), desktopTypes.end()),
             QSet<QString>(catalogueTypes.begin(), catalogueTypes.end()));

    // The changelog's newest entry is this version too.
    const Ran changelog =
        RunTool(QStringLiteral("zcat"),
                {installed(QStringLiteral("/usr/share/doc/clipvane/changelog.gz"))});
    QCOMPARE(changelog.out.section(u'\n', 0, 0).section(u' ', 0, 1),
             QStringLiteral("clipvane (%1)").arg(kVersion));
}

// Debian's machine-readable copyright format: a header naming the format, Files
// paragraphs with Copyright and License, and the full text of every licence named,
// among them the carried ffmpeg's own.
void TestPackage::copyrightIsMachineReadable_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("clipvane-cli") << QStringLiteral("clipvane-cli");
    QTest::newRow("clipvane") << QStringLiteral("clipvane");
}

void TestPackage::copyrightIsMachineReadable() {
    QFETCH(QString, name);
    QFile file(installed(QStringLiteral("/usr/share/doc/%1/copyright").arg(name)));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QList<QHash<QString, QString>> paragraphs =
        Deb822Paragraphs(QString::fromUtf8(file.readAll()));
    QVERIFY(paragraphs.size() > 2);
    QCOMPARE(paragraphs.first().value(QStringLiteral("Format")),
             QStringLiteral("https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"));
    QCOMPARE(paragraphs.first().value(QStringLiteral("Upstream-Name")), QStringLiteral("Clipvane"));

    QSet<QString> named;
    QSet<QString> texts;
    QStringList filesPatterns;
    for (const auto& paragraph : paragraphs.mid(1)) {
        const QString licence = paragraph.value(QStringLiteral("License"));
        QVERIFY(!licence.isEmpty());
        const QString shortName = licence.section(u'\n', 0, 0);
        if (paragraph.contains(QStringLiteral("Files"))) {
            QVERIFY(!paragraph.value(QStringLiteral("Copyright")).isEmpty());
            filesPatterns << paragraph.value(QStringLiteral("Files"));
            for (const QString& name :
                 shortName.split(QRegularExpression(QStringLiteral(" (and|or) "))))
                named.insert(name.trimmed());
        } else {
            QVERIFY2(licence.contains(u'\n'), qPrintable(shortName + " has no text"));
            texts.insert(shortName);
        }
    }
    QVERIFY(filesPatterns.contains(QStringLiteral("*")));
    QCOMPARE(named, (QSet<QString>{QStringLiteral("GPL-3+"), QStringLiteral("GPL-2+")}));
    QCOMPARE(texts, named);
}

void TestPackage::layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("linkTarget");

    const auto row = [](const char* name, const QString& path, const char* mode,
                        const QString& target = {}) {
        QTest::newRow(qPrintable(path))
            << QString::fromLatin1(name) << path << QString::fromLatin1(mode) << target;
    };
    row("clipvane-cli", QStringLiteral("/usr/libexec/clipvane/clipvane"), "-rwxr-xr-x");
    row("clipvane-cli", QStringLiteral("/usr/libexec/clipvane/clipvane-cli"), "-rwxr-xr-x");
    row("clipvane-cli", QStringLiteral("/usr/bin/clipvane"), "lrwxrwxrwx",
        QStringLiteral("../libexec/clipvane/clipvane"));
    row("clipvane-cli", QStringLiteral("/usr/share/man/man1/clipvane.1.gz"), "-rw-r--r--");
    row("clipvane-cli", QStringLiteral("/usr/share/doc/clipvane-cli/copyright"), "-rw-r--r--");
    row("clipvane-cli", QStringLiteral("/usr/share/doc/clipvane-cli/changelog.gz"), "-rw-r--r--");
    row("clipvane", QStringLiteral("/usr/libexec/clipvane/clipvane-window"), "-rwxr-xr-x");
    for (const char* clip : {"Test Pattern.avi", "Colour Bars.mp4", "Moving Pattern.mpg"})
        row("clipvane",
            QStringLiteral("/usr/libexec/clipvane/Samples/") + QString::fromLatin1(clip),
            "-rw-r--r--");
    for (const char* size : {"16x16", "32x32", "48x48", "64x64", "128x128", "256x256"})
        row("clipvane",
            QStringLiteral("/usr/share/icons/hicolor/%1/apps/clipvane.png")
                .arg(QString::fromLatin1(size)),
            "-rw-r--r--");
    row("clipvane", QStringLiteral("/usr/share/icons/hicolor/scalable/apps/clipvane.svg"),
        "-rw-r--r--");
    row("clipvane", QStringLiteral("/usr/share/applications/%1.desktop").arg(kAppId), "-rw-r--r--");
    row("clipvane", QStringLiteral("/usr/share/metainfo/%1.metainfo.xml").arg(kAppId),
        "-rw-r--r--");
    row("clipvane", QStringLiteral("/usr/share/doc/clipvane/copyright"), "-rw-r--r--");
    row("clipvane", QStringLiteral("/usr/share/doc/clipvane/changelog.gz"), "-rw-r--r--");
}

// dpkg-deb -c lines read "MODE OWNER/GROUP SIZE DATE TIME ./PATH[ -> TARGET]".
void TestPackage::layout() {
    QFETCH(QString, name);
    QFETCH(QString, path);
    QFETCH(QString, mode);
    QFETCH(QString, linkTarget);

    QString entry;
    const QString& listing = package(name).listing;
    for (const QString& line : listing.split(u'\n', Qt::SkipEmptyParts)) {
        const QString shown = line.section(u' ', 5, -1, QString::SectionSkipEmpty);
        if (shown.section(QStringLiteral(" -> "), 0, 0) == u'.' + path)
            entry = line;
    }
    QVERIFY2(!entry.isEmpty(), qPrintable(listing));
    const QStringList fields = entry.split(u' ', Qt::SkipEmptyParts);
    QCOMPARE(fields[0], mode);
    QCOMPARE(fields[1], QStringLiteral("root/root"));
    QCOMPARE(entry.section(QStringLiteral(" -> "), 1, 1), linkTarget);
}

void TestPackage::dependsCoversEveryLoadedLibrary_data() {
    QTest::addColumn<QString>("executable");
    QTest::addColumn<bool>("window"); // the window's package is installed too
    QTest::newRow("command") << QStringLiteral("/usr/libexec/clipvane/clipvane") << false;
    QTest::newRow("command line") << QStringLiteral("/usr/libexec/clipvane/clipvane-cli") << false;
    QTest::newRow("carried ffmpeg") << QString() << false;
    QTest::newRow("window") << QStringLiteral("/usr/libexec/clipvane/clipvane-window") << true;
}

// Every library the loader finds for a program, and for the ffmpeg it carries once
// written out as a run writes it, must come from a package that installing its .deb
// brings in: one named in Depends, or one of their dependencies. The command and the
// ffmpeg have the command's package alone.
void TestPackage::dependsCoversEveryLoadedLibrary() {
    QFETCH(QString, executable);
    QFETCH(bool, window);

    QTemporaryDir transcoderFolder;
    QVERIFY(transcoderFolder.isValid());
    QVERIFY(QFile::setPermissions(transcoderFolder.path(), QFileDevice::ReadOwner |
                                                               QFileDevice::WriteOwner |
                                                               QFileDevice::ExeOwner));
    if (executable.isEmpty()) {
        const test::ScopedEnv temp("TEMP", QFile::encodeName(transcoderFolder.path()));
        PlaceTranscoder();
        executable = TranscoderPath();
        QVERIFY(QFileInfo(executable).isExecutable());
    } else {
        executable = installed(executable);
    }

    const QStringList libraries = SharedLibraries(executable);
    QVERIFY(libraries.size() > 3);
    const QSet<QString> closure =
        DependencyClosure(window ? m_cli.depends + u',' + m_gui.depends : m_cli.depends);
    const QHash<QString, QString> owners = OwnersOf(libraries);
    QStringList uncovered;
    for (const QString& library : libraries) {
        const QString owner = owners.value(library);
        if (!closure.contains(owner))
            uncovered << QStringLiteral("%1 (%2)").arg(library, owner);
    }
    QVERIFY2(uncovered.isEmpty(), qPrintable(uncovered.join(u'\n')));
}

// The package unpacked anywhere runs: the command on the path is a relative link that
// the program follows to its own folder.
void TestPackage::unpackedProgramRuns() {
    const Ran version =
        RunTool(installedCli(QStringLiteral("/usr/bin/clipvane")), {QStringLiteral("--version")});
    QCOMPARE(version.status, 0);
    QCOMPARE(version.out, QStringLiteral("Clipvane %1\n").arg(kVersion));
}

// Without the window's package, a start that would open the window says what is missing
// instead of failing obscurely.
void TestPackage::commandAloneSaysTheWindowIsMissing() {
    const Ran ran = RunTool(installedCli(QStringLiteral("/usr/bin/clipvane")), {});
    QCOMPARE(ran.status, 1);
    QCOMPARE(ran.out, QString());
    QVERIFY2(ran.err.startsWith(QStringLiteral("clipvane: the window is not installed")),
             qPrintable(ran.err));
}

// A conversion from the command line with the command's package alone and no display:
// the ffmpeg it carries is written out and runs with the libraries the package depends on.
void TestPackage::unpackedProgramConvertsToMp3() {
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString source = work.filePath(QStringLiteral("tone.avi"));
    QVERIFY(test::MakeTestClip(
        source, {.size = QStringLiteral("320x240"),
                 .rate = QStringLiteral("25"),
                 .seconds = 1,
                 .codecArguments = {QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
                                    QStringLiteral("-c:a"), QStringLiteral("mp2")}}));
    const QString results = work.filePath(QStringLiteral("results"));
    QVERIFY(QDir().mkpath(results));
    const QString transcoderFolder = work.filePath(QStringLiteral("transcoder"));
    QVERIFY(QDir().mkpath(transcoderFolder));
    QVERIFY(QFile::setPermissions(transcoderFolder, QFileDevice::ReadOwner |
                                                        QFileDevice::WriteOwner |
                                                        QFileDevice::ExeOwner));

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(display));
    environment.insert(QStringLiteral("TEMP"), transcoderFolder);
    program.setProcessEnvironment(environment);
    program.start(installedCli(QStringLiteral("/usr/bin/clipvane")),
                  {QStringLiteral("--convert"), QStringLiteral("--profile"),
                   QStringLiteral("MP3 Sound (MP3)"), QStringLiteral("--output-folder"), results,
                   source});
    QVERIFY(program.waitForFinished(300'000));
    QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
             program.readAllStandardError().constData());

    const QString result = QDir(results).filePath(QStringLiteral("tone.mp3"));
    const QJsonArray streams = test::ProbeFile(result).value(QStringLiteral("streams")).toArray();
    QCOMPARE(streams.size(), 1);
    QCOMPARE(streams.first().toObject().value(QStringLiteral("codec_name")).toString(),
             QStringLiteral("mp3"));
    // The run removes the transcoder it wrote out.
    QVERIFY(QDir(transcoderFolder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
