// SPDX-License-Identifier: GPL-3.0-or-later
// The README's recipes for many machines, run as they are written there: the GNU parallel
// recipe spreads a list over "host1" and "host2", which are a private sshd on a loopback
// port, and this machine; the Slurm array script's body runs for two tasks at once. Each
// converts the whole list once into one shared folder, and nothing is overwritten.
#include "support/Probe.h"
#include "support/TestClip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <pwd.h>
#include <unistd.h>

using namespace clipvane;

namespace {

// Sources in the list. The parallel recipe hands each call 50 of them, so more than 100
// make three calls, enough for both hosts and this machine.
constexpr int kSources = 101;

// The README's indented code block that starts with firstLine, without its indent.
QString ReadmeBlock(const QString& firstLine) {
    QFile file(QStringLiteral(CLIPVANE_SOURCE_DIR "/README.md"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList block;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (block.isEmpty()) {
            if (line == QStringLiteral("    ") + firstLine)
                block << line.mid(4);
        } else if (line.startsWith(QStringLiteral("    "))) {
            block << line.mid(4);
        } else {
            break;
        }
    }
    return block.join(u'\n') + u'\n';
}

bool WriteText(const QString& path, const QString& text,
               QFileDevice::Permissions permissions = QFileDevice::ReadOwner |
                                                      QFileDevice::WriteOwner) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.toUtf8()) == text.toUtf8().size() && file.setPermissions(permissions);
}

QString ReadText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

struct Ran {
    bool ended = false;
    int status = -1;
    QString out;
    QString err;
};

Ran Run(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
        const QString& folder = {}, int timeoutMs = 60000) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    Ran ran;
    ran.ended = process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit;
    if (!ran.ended) {
        process.kill();
        process.waitForFinished();
    }
    ran.status = process.exitCode();
    ran.out = QString::fromUtf8(process.readAllStandardOutput());
    ran.err = QString::fromUtf8(process.readAllStandardError());
    return ran;
}

// A port on the loopback interface that nobody listens on just now.
quint16 FreeLoopbackPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// An sshd of the test's own: its configuration, keys, log and accounts file all in a
// temporary folder, listening on a loopback port, letting in only this user with a
// throw-away key. The sessions it starts find `clipvane` first on their PATH.
class PrivateSshd {
public:
    // Why it cannot run on this machine at all, when it cannot (then the test skips).
    QString cannotRun;
    // Why it did not start although it could have (then the test fails).
    QString failed;

    PrivateSshd(const QString& folder, const QString& binFolder)
        : m_folder(folder) {
        const QString sshd = QStandardPaths::findExecutable(
            QStringLiteral("sshd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        const QString keygen = QStandardPaths::findExecutable(QStringLiteral("ssh-keygen"));
        if (sshd.isEmpty() || keygen.isEmpty()) {
            failed = QStringLiteral("sshd or ssh-keygen is missing (tools/install-deps.sh "
                                    "installs openssh-server and openssh-client)");
            return;
        }
        // sshd started by root confines its unprivileged half to this folder, and refuses to
        // start without it; a machine that never ran an sshd may not have it yet.
        if (::geteuid() == 0) {
            const QString privsep = QStringLiteral("/run/sshd");
            if (!QFileInfo(privsep).isDir() && !QDir().mkpath(privsep)) {
                cannotRun = QStringLiteral("sshd cannot run here: its privilege separation "
                                           "folder /run/sshd cannot be made");
                return;
            }
            if (::getpwnam("sshd") == nullptr) {
                cannotRun = QStringLiteral("sshd cannot run here: there is no user sshd for "
                                           "its privilege separation");
                return;
            }
        }
        const passwd* me = ::getpwuid(::geteuid());
        if (me == nullptr) {
            cannotRun = QStringLiteral("sshd cannot run here: this user has no account entry");
            return;
        }
        const QString user = QString::fromLocal8Bit(me->pw_name);

        const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* key : {"host_key", "user_key"}) {
            const Ran made = Run(keygen,
                                 {QStringLiteral("-q"), QStringLiteral("-t"),
                                  QStringLiteral("ed25519"), QStringLiteral("-N"), QString(),
                                  QStringLiteral("-C"), QStringLiteral("clipvane-test"),
                                  QStringLiteral("-f"), path(QString::fromLatin1(key))},
                                 env);
            if (!made.ended || made.status != 0) {
                failed = QStringLiteral("ssh-keygen failed: ") + made.err;
                return;
            }
        }
        if (!WriteText(path(QStringLiteral("authorized_keys")),
                       ReadText(path(QStringLiteral("user_key.pub")))) ||
            !WriteText(path(QStringLiteral("known_hosts")),
                       QStringLiteral("clipvane-test-sshd ") +
                           ReadText(path(QStringLiteral("host_key.pub"))))) {
            failed = QStringLiteral("cannot write the key files");
            return;
        }

        // What the sessions need: the program first on the PATH, and the sanitizer settings
        // of this test run (sshd gives its sessions a fresh environment).
        QStringList sessionEnv{
            QStringLiteral("\"PATH=%1:/usr/local/bin:/usr/bin:/bin\"").arg(binFolder)};
        for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
            const QString value = env.value(QString::fromLatin1(name));
            if (!value.isEmpty())
                sessionEnv << QStringLiteral("\"%1=%2\"").arg(QString::fromLatin1(name), value);
        }
        for (int attempt = 0; attempt < 5 && !m_process; ++attempt) {
            m_port = FreeLoopbackPort();
            if (m_port == 0) {
                cannotRun = QStringLiteral("sshd cannot run here: no loopback port is free");
                return;
            }
            const QString config =
                QStringLiteral("ListenAddress 127.0.0.1:%1\n"
                               "HostKey %2\n"
                               "PidFile none\n"
                               "AuthorizedKeysFile %3\n"
                               "StrictModes no\n"
                               "PubkeyAuthentication yes\n"
                               "PasswordAuthentication no\n"
                               "KbdInteractiveAuthentication no\n"
                               "UsePAM no\n"
                               "PermitRootLogin prohibit-password\n"
                               "AllowUsers %4\n"
                               "AllowTcpForwarding no\n"
                               "X11Forwarding no\n"
                               "PrintMotd no\n"
                               "LogLevel VERBOSE\n"
                               "SetEnv %5\n")
                    .arg(m_port)
                    .arg(path(QStringLiteral("host_key")), path(QStringLiteral("authorized_keys")),
                         user, sessionEnv.join(u' '));
            if (!WriteText(path(QStringLiteral("sshd_config")), config)) {
                failed = QStringLiteral("cannot write sshd_config");
                return;
            }
            auto process = std::make_unique<QProcess>();
            process->setProcessChannelMode(QProcess::MergedChannels);
            process->start(sshd, {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"),
                                  path(QStringLiteral("sshd_config"))});
            const QString listening =
                QStringLiteral("Server listening on 127.0.0.1 port %1").arg(m_port);
            [[maybe_unused]] const bool ended = QTest::qWaitFor(
                [&] {
                    m_log += QString::fromLocal8Bit(process->readAll());
                    return process->state() == QProcess::NotRunning || m_log.contains(listening);
                },
                30000);
            if (process->state() == QProcess::Running && m_log.contains(listening)) {
                m_process = std::move(process);
            } else if (process->state() == QProcess::Running) {
                process->kill();
                process->waitForFinished();
                failed = QStringLiteral("sshd did not start listening: ") + m_log;
                return;
            } else if (m_log.contains(QStringLiteral("Missing privilege separation")) ||
                       m_log.contains(QStringLiteral("Privilege separation user"))) {
                cannotRun = QStringLiteral("sshd cannot run here: ") + m_log;
                return;
            } else if (!m_log.contains(QStringLiteral("Address already in use"))) {
                failed = QStringLiteral("sshd ended at once: ") + m_log;
                return;
            }
        }
        if (!m_process) {
            failed = QStringLiteral("sshd found no free port: ") + m_log;
            return;
        }

        const QString client =
            QStringLiteral("Host host1 host2 host3 host4\n"
                           "    HostName 127.0.0.1\n"
                           "    Port %1\n"
                           "    User %2\n"
                           "    IdentityFile %3\n"
                           "    IdentitiesOnly yes\n"
                           "    HostKeyAlias clipvane-test-sshd\n"
                           "    UserKnownHostsFile %4\n"
                           "    GlobalKnownHostsFile /dev/null\n"
                           "    StrictHostKeyChecking yes\n"
                           "    BatchMode yes\n"
                           "    LogLevel ERROR\n")
                .arg(m_port)
                .arg(user, path(QStringLiteral("user_key")), path(QStringLiteral("known_hosts")));
        if (!WriteText(path(QStringLiteral("ssh_config")), client))
            failed = QStringLiteral("cannot write ssh_config");
    }

    ~PrivateSshd() {
        if (m_process) {
            m_process->terminate();
            if (!m_process->waitForFinished(10000)) {
                m_process->kill();
                m_process->waitForFinished();
            }
        }
    }

    // The ssh command that reaches this sshd as host1 ... host4.
    QString sshCommand() const {
        return QStringLiteral("ssh -F ") + path(QStringLiteral("ssh_config"));
    }

    QString log() const { return m_log; }

private:
    QString path(const QString& name) const { return m_folder + u'/' + name; }

    QString m_folder;
    quint16 m_port = 0;
    std::unique_ptr<QProcess> m_process;
    QString m_log;
};

// Where each source of a set of "converted: SOURCE → RESULT" lines went; a source told twice
// is put in twice.
QList<QPair<QString, QString>> ConvertedLines(const QString& out, QStringList* other) {
    QList<QPair<QString, QString>> converted;
    const QString prefix = QStringLiteral("converted: ");
    const QString arrow = QStringLiteral(" \u2192 ");
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(prefix) && line.contains(arrow))
            converted.append(
                {line.mid(prefix.size()).section(arrow, 0, 0), line.section(arrow, 1)});
        else
            other->append(line);
    }
    return converted;
}

} // namespace

class TestRecipes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void parallelOverSshAndSlurmTasksConvertEachSourceOnce();

private:
    QTemporaryDir m_work;
    QStringList m_sources;
    QString m_bin;       // holds `clipvane`, first on the PATH the recipes run with here
    QString m_remoteBin; // the same for the sessions of the hosts, noting each call
};

void TestRecipes::initTestCase() {
    QVERIFY(m_work.isValid());
    m_bin = m_work.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(m_bin));
    QVERIFY(QFile::link(QStringLiteral(CLIPVANE_PROGRAM), m_bin + QStringLiteral("/clipvane")));
    m_remoteBin = m_work.filePath(QStringLiteral("remote-bin"));
    QVERIFY(QDir().mkpath(m_remoteBin));
    QVERIFY(WriteText(
        m_remoteBin + QStringLiteral("/clipvane"),
        QStringLiteral("#!/bin/sh\necho \"$$\" >> '%1'\nexec '%2' \"$@\"\n")
            .arg(m_work.filePath(QStringLiteral("remote-calls")), QStringLiteral(CLIPVANE_PROGRAM)),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    // One short clip, under the same name in many folders: the results compete for names.
    const QString clip = m_work.filePath(QStringLiteral("clip.mp4"));
    QVERIFY(test::MakeTestClip(
        clip, {.size = QStringLiteral("160x120"),
               .rate = QStringLiteral("10"),
               .seconds = 1,
               .codecArguments = {QStringLiteral("-c:v"), QStringLiteral("mpeg4")}}));
    for (int i = 0; i < kSources; ++i) {
        const QString folder =
            m_work.filePath(QStringLiteral("media/%1").arg(i, 3, 10, QChar(u'0')));
        QVERIFY(QDir().mkpath(folder));
        m_sources << folder + QStringLiteral("/clip.mp4");
        QVERIFY(QFile::copy(clip, m_sources.last()));
    }
    QVERIFY(WriteText(m_work.filePath(QStringLiteral("list.txt")), m_sources.join(u'\n') + u'\n'));
}

void TestRecipes::parallelOverSshAndSlurmTasksConvertEachSourceOnce() {
    const QString parallel = QStandardPaths::findExecutable(QStringLiteral("parallel"));
    QVERIFY2(!parallel.isEmpty(), "GNU parallel is missing (tools/install-deps.sh installs it)");
    const QString sshFolder = m_work.filePath(QStringLiteral("ssh"));
    QVERIFY(QDir().mkpath(sshFolder));
    QVERIFY(QFile::setPermissions(sshFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner));
    PrivateSshd sshd(sshFolder, m_remoteBin);
    if (!sshd.cannotRun.isEmpty())
        QSKIP(qPrintable(sshd.cannotRun));
    QVERIFY2(sshd.failed.isEmpty(), qPrintable(sshd.failed));

    const QString out = m_work.filePath(QStringLiteral("shared-out"));
    QVERIFY(QDir().mkpath(out));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), m_bin + u':' + env.value(QStringLiteral("PATH")));
    // GNU parallel reaches the hosts with this ssh, keeps its own files here, and is told
    // that its citation notice was seen.
    env.insert(QStringLiteral("PARALLEL_SSH"), sshd.sshCommand());
    const QString parallelHome = m_work.filePath(QStringLiteral("parallel-home"));
    QVERIFY(QDir().mkpath(parallelHome));
    QVERIFY(WriteText(parallelHome + QStringLiteral("/will-cite"), QString()));
    env.insert(QStringLiteral("PARALLEL_HOME"), parallelHome);

    // The hosts are reached, and find the program under test as `clipvane`.
    const Ran which = Run(
        QStringLiteral("sh"),
        {QStringLiteral("-c"), sshd.sshCommand() + QStringLiteral(" host2 command -v clipvane")},
        env);
    QVERIFY2(which.ended && which.status == 0, qPrintable(which.err + sshd.log()));
    QCOMPARE(which.out.trimmed(), m_remoteBin + QStringLiteral("/clipvane"));
    QFile::remove(m_work.filePath(QStringLiteral("remote-calls")));

    // The GNU parallel recipe, word for word, with the test's output folder.
    QString recipe = ReadmeBlock(QStringLiteral("parallel --quote --sshlogin 8/host1,8/host2,: "
                                                "-N 50 \\"));
    QVERIFY2(recipe.contains(QStringLiteral("/shared/out")), qPrintable(recipe));
    recipe.replace(QStringLiteral("/shared/out"), out);
    const Ran spread =
        Run(QStringLiteral("bash"), {QStringLiteral("-c"), recipe}, env, m_work.path(), 600000);
    QVERIFY2(spread.ended, qPrintable(spread.err));
    QVERIFY2(spread.status == 0, qPrintable(spread.out + spread.err + sshd.log()));
    QStringList other;
    const QList<QPair<QString, QString>> parallelLines = ConvertedLines(spread.out, &other);
    QVERIFY2(other.isEmpty(), qPrintable(other.join(u'\n')));
    // Calls ran on the hosts, not only here.
    QVERIFY2(!ReadText(m_work.filePath(QStringLiteral("remote-calls"))).isEmpty(),
             qPrintable(spread.err + sshd.log()));

    // The Slurm array script's body for two tasks at once, as two nodes would run them.
    QString script = ReadmeBlock(QStringLiteral("#!/bin/bash"));
    QVERIFY2(script.contains(QStringLiteral("/shared/out")) &&
                 script.contains(QStringLiteral("$SLURM_ARRAY_TASK_ID")),
             qPrintable(script));
    script.replace(QStringLiteral("/shared/out"), out);
    const QString scriptFile = m_work.filePath(QStringLiteral("convert.sbatch"));
    QVERIFY(WriteText(scriptFile, script));
    std::vector<std::unique_ptr<QProcess>> tasks;
    for (int task = 0; task < 2; ++task) {
        QProcessEnvironment taskEnv = env;
        taskEnv.insert(QStringLiteral("SLURM_ARRAY_TASK_ID"), QString::number(task));
        taskEnv.insert(QStringLiteral("SLURM_ARRAY_TASK_COUNT"), QStringLiteral("2"));
        // Slurm sets this for a script that asks for CPUs per task.
        taskEnv.insert(QStringLiteral("SLURM_CPUS_PER_TASK"), QStringLiteral("2"));
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(taskEnv);
        process->setWorkingDirectory(m_work.path());
        process->setStandardInputFile(QProcess::nullDevice());
        process->start(QStringLiteral("bash"), {scriptFile});
        tasks.push_back(std::move(process));
    }
    QList<QPair<QString, QString>> slurmResults;
    for (int task = 0; task < 2; ++task) {
        QProcess& process = *tasks[size_t(task)];
        QVERIFY(process.waitForFinished(600000));
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
                 process.readAllStandardError().constData());
        const QString json = ReadText(m_work.filePath(QStringLiteral("result-%1.json").arg(task)));
        for (const QString& line : json.split(u'\n', Qt::SkipEmptyParts)) {
            const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
            QCOMPARE(object.value(QStringLiteral("status")).toString(),
                     QStringLiteral("converted"));
            slurmResults.append({object.value(QStringLiteral("source")).toString(),
                                 object.value(QStringLiteral("output")).toString()});
        }
    }

    // Each recipe converted every source of the list exactly once; every result has a
    // name of its own and is there, so none was written over another.
    QStringList sorted = m_sources;
    sorted.sort();
    QSet<QString> results;
    using Lines = QList<QPair<QString, QString>>;
    for (const Lines* lines : {&parallelLines, static_cast<const Lines*>(&slurmResults)}) {
        QStringList sources;
        for (const auto& [source, result] : *lines) {
            sources << source;
            results.insert(result);
            QVERIFY2(QFileInfo(result).isFile() && QFileInfo(result).path() == out,
                     qPrintable(result));
        }
        sources.sort();
        QCOMPARE(sources, sorted);
    }
    QCOMPARE(results.size(), 2 * kSources);
    QCOMPARE(QDir(out).entryList(QDir::Files).size(), 2 * kSources);

    // The results are media their profiles promise.
    for (const auto& [result, codec] :
         {QPair<QString, QString>{parallelLines.last().second, QStringLiteral("mpeg4")},
          QPair<QString, QString>{slurmResults.last().second, QStringLiteral("mpeg4")}}) {
        const QJsonArray streams =
            test::ProbeFile(result).value(QStringLiteral("streams")).toArray();
        QVERIFY2(!streams.isEmpty(), qPrintable(result));
        QCOMPARE(streams.first().toObject().value(QStringLiteral("codec_name")).toString(), codec);
    }
}

QTEST_GUILESS_MAIN(TestRecipes)
#include "tst_recipes.moc"
