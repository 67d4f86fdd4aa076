// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace clipvane::test {

// How a frame looks, measured the same way on the browser's canvas and on a frame FFmpeg
// decodes, from 8-bit RGB: luma with the BT.709 weights.
struct FrameLook {
    static constexpr int kGridSide = 8;
    double meanLuma = 0;      // 0 to 255
    double lumaSpread = 0;    // the standard deviation of the luma: 0 for a uniform frame
    double litFraction = 0;   // the share of pixels brighter than near black (luma above 24)
    double colourfulness = 0; // the mean of max(R,G,B) - min(R,G,B): 0 for a grey frame
    QList<double> cells;      // the mean luma of kGridSide x kGridSide cells, row by row
};

// The same measure as the page's script takes of the canvas, of packed RGB bytes.
inline FrameLook LookOfRgb(const QByteArray& rgb, int width, int height) {
    FrameLook look;
    const qsizetype pixels = qsizetype(width) * height;
    if (width <= 0 || height <= 0 || rgb.size() < pixels * 3)
        return look;
    const int side = FrameLook::kGridSide;
    QList<double> sums(side * side, 0.0);
    QList<double> counts(side * side, 0.0);
    double sum = 0, squares = 0, lit = 0, colour = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(rgb.constData());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x, p += 3) {
            const double luma = 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
            sum += luma;
            squares += luma * luma;
            lit += luma > 24 ? 1 : 0;
            colour += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
            const int cell = (y * side / height) * side + x * side / width;
            sums[cell] += luma;
            counts[cell] += 1;
        }
    }
    look.meanLuma = sum / double(pixels);
    look.lumaSpread =
        std::sqrt(std::max(0.0, squares / double(pixels) - look.meanLuma * look.meanLuma));
    look.litFraction = lit / double(pixels);
    look.colourfulness = colour / double(pixels);
    for (int i = 0; i < side * side; ++i)
        look.cells.append(counts[i] > 0 ? sums[i] / counts[i] : 0.0);
    return look;
}

namespace detail {

// Each value's rank in the list, from 0; equal values share the mean of their ranks.
inline QList<double> Ranks(const QList<double>& values) {
    QList<qsizetype> order(values.size());
    for (qsizetype i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&values](qsizetype a, qsizetype b) { return values[a] < values[b]; });
    QList<double> ranks(values.size());
    for (qsizetype first = 0; first < order.size();) {
        qsizetype last = first;
        while (last + 1 < order.size() && values[order[last + 1]] == values[order[first]])
            ++last;
        for (qsizetype i = first; i <= last; ++i)
            ranks[order[i]] = (first + last) / 2.0;
        first = last + 1;
    }
    return ranks;
}

inline double Pearson(const QList<double>& a, const QList<double>& b) {
    const qsizetype n = a.size();
    double meanA = 0, meanB = 0;
    for (qsizetype i = 0; i < n; ++i) {
        meanA += a[i] / double(n);
        meanB += b[i] / double(n);
    }
    double ab = 0, aa = 0, bb = 0;
    for (qsizetype i = 0; i < n; ++i) {
        ab += (a[i] - meanA) * (b[i] - meanB);
        aa += (a[i] - meanA) * (a[i] - meanA);
        bb += (b[i] - meanB) * (b[i] - meanB);
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

} // namespace detail

// How alike two frames' cells are: the rank correlation of their brightness, near 1 when
// the same picture is shown, whatever curve each side maps its brightness by (a browser
// maps an HDR picture to the screen by one of its own), near 0 for an unrelated or flat one.
inline double Alike(const FrameLook& a, const FrameLook& b) {
    if (a.cells.size() != b.cells.size() || a.cells.isEmpty())
        return 0;
    return detail::Pearson(detail::Ranks(a.cells), detail::Ranks(b.cells));
}

// How the frame at the given time looks when Debian's ffmpeg decodes the file, shown upright
// (ffmpeg turns a frame by its display matrix) and scaled to width x height. Empty when
// ffmpeg fails.
inline std::optional<FrameLook> FfmpegFrameLook(const QString& file, double seconds, int width,
                                                int height) {
    QProcess ffmpeg;
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    ffmpeg.start(QStringLiteral(CLIPVANE_FFMPEG),
                 {"-nostdin", "-hide_banner", "-v", "error", "-ss",
                  QString::number(seconds, 'f', 3), "-i", file, "-frames:v", "1", "-vf",
                  QStringLiteral("scale=%1:%2,format=rgb24").arg(width).arg(height), "-f",
                  "rawvideo", "-"});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitStatus() != QProcess::NormalExit ||
        ffmpeg.exitCode() != 0) {
        qWarning("ffmpeg could not decode a frame of %s: %s", qPrintable(file),
                 ffmpeg.readAllStandardError().constData());
        return std::nullopt;
    }
    const QByteArray rgb = ffmpeg.readAllStandardOutput();
    if (rgb.size() != qsizetype(width) * height * 3) {
        qWarning("ffmpeg gave %lld bytes for a %dx%d frame of %s", qlonglong(rgb.size()), width,
                 height, qPrintable(file));
        return std::nullopt;
    }
    return LookOfRgb(rgb, width, height);
}

// What a web browser made of a video file in a page's <video> element.
struct BrowserPlay {
    // Set when the browser could not be started or gave no answer in time: a fault of the
    // test's machine, not of the file.
    QString failure;
    // The MediaError code of the element's error event (1 aborted, 2 network, 3 decode,
    // 4 source not supported), 0 when none came; with the browser's own message.
    int mediaError = 0;
    QString mediaErrorMessage;
    bool metadata = false; // loadedmetadata came
    double duration = 0;   // the element's duration in seconds, -1 when not finite
    int width = 0;         // videoWidth and videoHeight: the size the browser shows
    int height = 0;
    bool frameShown = false; // the seek to the middle ended and its frame was drawn
    double shownAt = 0;      // currentTime after that seek
    int drawings = 0;        // how often the frame was drawn before the canvas showed it
    FrameLook frame;         // the canvas the middle frame was drawn on

    bool played() const { return failure.isEmpty() && mediaError == 0 && frameShown; }
    // What the browser said, for a failing check's message.
    QString describe() const {
        if (!failure.isEmpty())
            return failure;
        QString text = QStringLiteral("MediaError %1").arg(mediaError);
        if (!mediaErrorMessage.isEmpty())
            text += QStringLiteral(" \"%1\"").arg(mediaErrorMessage);
        if (!metadata)
            return text + QStringLiteral(", no metadata");
        text += QStringLiteral(", duration %1 s, shown %2x%3").arg(duration).arg(width).arg(height);
        if (!frameShown)
            return text + QStringLiteral(", no frame drawn");
        return text + QStringLiteral(", frame at %1 s (drawn %2 times): mean %3, spread %4, "
                                     "lit %5, colour %6")
                          .arg(shownAt)
                          .arg(drawings)
                          .arg(frame.meanLuma, 0, 'f', 1)
                          .arg(frame.lumaSpread, 0, 'f', 1)
                          .arg(frame.litFraction, 0, 'f', 2)
                          .arg(frame.colourfulness, 0, 'f', 1);
    }
};

// Debian's chromium where it is installed, else empty.
inline QString BrowserProgram() {
    return QStandardPaths::findExecutable(QStringLiteral("chromium"));
}

namespace detail {

// The page the file is played in. Its script waits on the element's events only: the
// metadata, then the seek to the middle; the outcome is a promise the test awaits through
// the browser's debugging pipe. The canvas is measured exactly as LookOfRgb measures.
inline QByteArray BrowserPage(const QString& videoUrl) {
    // A fully encoded URL holds no quote, backslash or angle bracket; as a JSON string it is
    // a valid script literal.
    const QByteArray source =
        QJsonDocument(QJsonArray{videoUrl}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    return QByteArrayLiteral(R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"></head><body>
<video id="video" muted preload="auto"></video>
<canvas id="canvas"></canvas>
<script>
const side = )") +
           QByteArray::number(FrameLook::kGridSide) + QByteArrayLiteral(R"(;
window.outcome = new Promise((resolve) => {
  const video = document.getElementById('video');
  const out = {metadata: false, frameShown: false};
  const next = (name) => new Promise((done) => video.addEventListener(name, done, {once: true}));
  video.addEventListener('error', () => {
    out.error = video.error ? video.error.code : -1;
    out.message = video.error ? video.error.message : '';
    resolve(out);
  }, {once: true});
  next('loadedmetadata').then(async () => {
    out.metadata = true;
    out.duration = Number.isFinite(video.duration) ? video.duration : -1;
    out.width = video.videoWidth;
    out.height = video.videoHeight;
    if (out.duration <= 0 || out.width <= 0 || out.height <= 0) {
      resolve(out);
      return;
    }
    const seeked = next('seeked');
    video.currentTime = video.duration / 2;
    await seeked;
    if (video.readyState < video.HAVE_CURRENT_DATA)
      await next('canplay');
    out.shownAt = video.currentTime;
    const canvas = document.getElementById('canvas');
    canvas.width = out.width;
    canvas.height = out.height;
    const context = canvas.getContext('2d', {willReadFrequently: true});
    // A frame drawn is opaque, even a black one; until the element has the frame of the new
    // position at hand, drawing leaves the canvas transparent. Try again at each of the
    // page's frames until it is there, for some seconds at most.
    let rgba;
    for (out.drawings = 1; ; ++out.drawings) {
      context.clearRect(0, 0, out.width, out.height);
      context.drawImage(video, 0, 0, out.width, out.height);
      rgba = context.getImageData(0, 0, out.width, out.height).data;
      if (rgba.some((value, i) => i % 4 == 3 && value > 0))
        break;
      if (out.drawings == 1000) {
        resolve(out);
        return;
      }
      await new Promise((done) => requestAnimationFrame(done));
    }
    const sums = new Array(side * side).fill(0);
    const counts = new Array(side * side).fill(0);
    let sum = 0, squares = 0, lit = 0, colour = 0;
    for (let y = 0, i = 0; y < out.height; ++y) {
      for (let x = 0; x < out.width; ++x, i += 4) {
        const r = rgba[i], g = rgba[i + 1], b = rgba[i + 2];
        const luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        sum += luma;
        squares += luma * luma;
        lit += luma > 24 ? 1 : 0;
        colour += Math.max(r, g, b) - Math.min(r, g, b);
        const cell = Math.floor(y * side / out.height) * side + Math.floor(x * side / out.width);
        sums[cell] += luma;
        counts[cell] += 1;
      }
    }
    const pixels = out.width * out.height;
    out.meanLuma = sum / pixels;
    out.lumaSpread = Math.sqrt(Math.max(0, squares / pixels - out.meanLuma * out.meanLuma));
    out.litFraction = lit / pixels;
    out.colourfulness = colour / pixels;
    out.cells = sums.map((s, i) => counts[i] ? s / counts[i] : 0);
    out.frameShown = true;
    resolve(out);
  }).catch((error) => {
    out.scriptError = String(error);
    resolve(out);
  });
  video.src = )") +
           source + QByteArrayLiteral(R"(;
});
</script>
</body></html>
)");
}

// The browser's end of the debugging pipe: commands and answers are JSON messages, each
// ended by a NUL byte, on one socket the browser knows as its descriptors 3 and 4.
class DevToolsPipe {
public:
    DevToolsPipe(int socket, QDeadlineTimer deadline)
        : m_socket(socket)
        , m_deadline(deadline) {}

    QString failure() const { return m_failure; }
    // Keeps the first reason the exchange went wrong.
    std::nullopt_t fail(const QString& why) {
        if (m_failure.isEmpty())
            m_failure = why;
        return std::nullopt;
    }

    // Sends a command and waits for its answer's "result"; the events that come meanwhile
    // are kept for waitForEvent.
    std::optional<QJsonObject> call(const QString& method, const QJsonObject& params = {},
                                    const QString& session = {}) {
        const int id = m_nextId++;
        QJsonObject command{{"id", id}, {"method", method}, {"params", params}};
        if (!session.isEmpty())
            command.insert(QStringLiteral("sessionId"), session);
        QByteArray bytes = QJsonDocument(command).toJson(QJsonDocument::Compact);
        bytes.append('\0');
        for (qsizetype sent = 0; sent < bytes.size();) {
            const ssize_t n = ::send(m_socket, bytes.constData() + sent,
                                     size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return fail(QStringLiteral("the browser's pipe took no command: %1")
                                .arg(QString::fromLocal8Bit(::strerror(errno))));
            sent += n;
        }
        while (const std::optional<QJsonObject> message = next()) {
            if (message->value(QStringLiteral("id")).toInt() != id) {
                m_events.append(message->value(QStringLiteral("method")).toString());
                continue;
            }
            if (message->contains(QStringLiteral("error")))
                return fail(
                    QStringLiteral("the browser refused %1: %2")
                        .arg(method,
                             QString::fromUtf8(
                                 QJsonDocument(message->value(QStringLiteral("error")).toObject())
                                     .toJson(QJsonDocument::Compact))));
            return message->value(QStringLiteral("result")).toObject();
        }
        return std::nullopt;
    }

    bool waitForEvent(const QString& method) {
        while (!m_events.contains(method)) {
            const std::optional<QJsonObject> message = next();
            if (!message)
                return false;
            m_events.append(message->value(QStringLiteral("method")).toString());
        }
        return true;
    }

private:
    std::optional<QJsonObject> next() {
        while (!m_buffer.contains('\0')) {
            const qint64 remaining = m_deadline.remainingTime();
            if (remaining == 0)
                return fail(QStringLiteral("the browser gave no answer in time"));
            pollfd readable{m_socket, POLLIN, 0};
            const int ready = ::poll(&readable, 1, int(std::min<qint64>(remaining, 1000)));
            if (ready < 0 && errno != EINTR)
                return fail(QStringLiteral("the browser's pipe could not be read"));
            if (ready <= 0)
                continue;
            char chunk[65536];
            const ssize_t n = ::recv(m_socket, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return fail(QStringLiteral("the browser closed its pipe"));
            m_buffer.append(chunk, n);
        }
        const qsizetype end = m_buffer.indexOf('\0');
        const QByteArray text = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        if (!document.isObject())
            return fail(QStringLiteral("the browser sent what is not JSON: ") +
                        error.errorString());
        return document.object();
    }

    int m_socket;
    QDeadlineTimer m_deadline;
    QByteArray m_buffer;
    QStringList m_events;
    QString m_failure;
    int m_nextId = 1;
};

// The headless switch the installed browser takes: the new headless mode from version 112,
// the old one before it.
inline QString HeadlessSwitch(const QString& program) {
    static const QString chosen = [&program] {
        QProcess version;
        version.setStandardInputFile(QProcess::nullDevice());
        version.start(program, {QStringLiteral("--version")});
        version.waitForFinished(60000);
        const QRegularExpressionMatch major =
            QRegularExpression(QStringLiteral(R"((\d+)\.\d+)"))
                .match(QString::fromUtf8(version.readAllStandardOutput()));
        return major.hasMatch() && major.captured(1).toInt() >= 112
                   ? QStringLiteral("--headless=new")
                   : QStringLiteral("--headless");
    }();
    return chosen;
}

// The end of the browser's error output, without the lines about the session bus that a
// machine without a desktop always gets.
inline QString BrowserErrorTail(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList kept;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
        if (!line.contains(QStringLiteral("dbus"), Qt::CaseInsensitive))
            kept.append(line);
    return kept.mid(std::max<qsizetype>(0, kept.size() - 12)).join(u'\n');
}

// Opens the page in a tab of its own and waits for its script's outcome: the object the
// page's promise gives. Empty, with the pipe's failure set, when the browser does not get
// that far.
inline std::optional<QJsonObject> PageOutcome(DevToolsPipe& pipe, const QString& pageUrl) {
    const std::optional<QJsonObject> target =
        pipe.call(QStringLiteral("Target.createTarget"), {{"url", QStringLiteral("about:blank")}});
    if (!target)
        return std::nullopt;
    const std::optional<QJsonObject> attached =
        pipe.call(QStringLiteral("Target.attachToTarget"),
                  {{"targetId", target->value(QStringLiteral("targetId"))}, {"flatten", true}});
    if (!attached)
        return std::nullopt;
    const QString session = attached->value(QStringLiteral("sessionId")).toString();
    if (!pipe.call(QStringLiteral("Page.enable"), {}, session) ||
        !pipe.call(QStringLiteral("Page.navigate"), {{"url", pageUrl}}, session) ||
        !pipe.waitForEvent(QStringLiteral("Page.loadEventFired")))
        return std::nullopt;
    // Only the test's page holds the outcome; any other document answers null.
    const QString url = QString::fromUtf8(
        QJsonDocument(QJsonArray{pageUrl}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
    const std::optional<QJsonObject> evaluated = pipe.call(
        QStringLiteral("Runtime.evaluate"),
        {{"expression", QStringLiteral("location.href === %1 ? window.outcome : null").arg(url)},
         {"awaitPromise", true},
         {"returnByValue", true}},
        session);
    if (!evaluated)
        return std::nullopt;
    if (evaluated->contains(QStringLiteral("exceptionDetails")))
        return pipe.fail(
            QStringLiteral("the page's script failed: ") +
            QString::fromUtf8(
                QJsonDocument(evaluated->value(QStringLiteral("exceptionDetails")).toObject())
                    .toJson(QJsonDocument::Compact)));
    const QJsonValue value =
        evaluated->value(QStringLiteral("result")).toObject().value(QStringLiteral("value"));
    if (!value.isObject())
        return pipe.fail(QStringLiteral("the tab did not show the test's page"));
    return value.toObject();
}

} // namespace detail

// Plays file in headless chromium: a page of a throwaway profile shows it in a <video>
// element, waits for its metadata, seeks to the middle and draws that frame on a canvas.
// The browser is driven through its debugging pipe (no port is opened) and is closed
// before this returns; the whole run is given timeoutMs.
inline BrowserPlay PlayInBrowser(const QString& file, int timeoutMs = 120000) {
    BrowserPlay play;
    const QString program = BrowserProgram();
    if (program.isEmpty()) {
        play.failure = QStringLiteral("chromium is not installed");
        return play;
    }
    QTemporaryDir work;
    if (!work.isValid()) {
        play.failure = QStringLiteral("no folder for the browser's profile");
        return play;
    }
    const QString page = work.filePath(QStringLiteral("play.html"));
    {
        QFile html(page);
        const QByteArray text = detail::BrowserPage(
            QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString(QUrl::FullyEncoded));
        if (!html.open(QIODevice::WriteOnly) || html.write(text) != text.size()) {
            play.failure = QStringLiteral("the page could not be written");
            return play;
        }
    }

    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        play.failure = QStringLiteral("no socket for the browser's pipe");
        return play;
    }
    const int ours = ends[0];
    const int theirs = ends[1];

    QProcess browser;
    browser.setStandardInputFile(QProcess::nullDevice());
    browser.setStandardOutputFile(work.filePath(QStringLiteral("browser.out")));
    browser.setStandardErrorFile(work.filePath(QStringLiteral("browser.err")));
    // Caches and settings stay in the throwaway folder, away from the user's own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), work.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), work.filePath(QStringLiteral("cache")));
    browser.setProcessEnvironment(environment);
    // The browser reads commands from its descriptor 3 and writes answers to 4.
    browser.setChildProcessModifier([theirs] {
        // Above 3 and 4 first, so that neither dup2 below closes the other's source.
        const int moved = ::fcntl(theirs, F_DUPFD_CLOEXEC, 10);
        ::dup2(moved, 3);
        ::dup2(moved, 4);
    });
    browser.start(program,
                  {detail::HeadlessSwitch(program),
                   // The page and the file are the test's own; as root, and in most
                   // containers, the browser has no sandbox to start.
                   QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                   QStringLiteral("--mute-audio"),
                   // Without it a page from a file may show a video from a file but not read
                   // its pixels back from the canvas.
                   QStringLiteral("--allow-file-access-from-files"),
                   // Containers give /dev/shm a few megabytes only.
                   QStringLiteral("--disable-dev-shm-usage"), QStringLiteral("--no-first-run"),
                   QStringLiteral("--no-default-browser-check"),
                   QStringLiteral("--disable-extensions"), QStringLiteral("--disable-sync"),
                   QStringLiteral("--disable-background-networking"),
                   QStringLiteral("--disable-component-update"),
                   QStringLiteral("--user-data-dir=") + work.filePath(QStringLiteral("profile")),
                   QStringLiteral("--remote-debugging-pipe"), QStringLiteral("about:blank")});
    ::close(theirs);
    const auto finish = [&] {
        ::close(ours);
        if (browser.state() != QProcess::NotRunning && !browser.waitForFinished(30000)) {
            browser.kill();
            browser.waitForFinished(30000);
        }
    };
    if (!browser.waitForStarted(60000)) {
        play.failure = QStringLiteral("chromium did not start: ") + browser.errorString();
        finish();
        return play;
    }

    detail::DevToolsPipe pipe(ours, QDeadlineTimer(timeoutMs));
    const std::optional<QJsonObject> outcome =
        detail::PageOutcome(pipe, QUrl::fromLocalFile(page).toString(QUrl::FullyEncoded));
    if (!outcome) {
        play.failure = pipe.failure();
    } else {
        const QJsonObject& out = *outcome;
        play.mediaError = out.value(QStringLiteral("error")).toInt();
        play.mediaErrorMessage = out.value(QStringLiteral("message")).toString();
        play.metadata = out.value(QStringLiteral("metadata")).toBool();
        play.duration = out.value(QStringLiteral("duration")).toDouble();
        play.width = out.value(QStringLiteral("width")).toInt();
        play.height = out.value(QStringLiteral("height")).toInt();
        play.frameShown = out.value(QStringLiteral("frameShown")).toBool();
        play.shownAt = out.value(QStringLiteral("shownAt")).toDouble();
        play.drawings = out.value(QStringLiteral("drawings")).toInt();
        play.frame.meanLuma = out.value(QStringLiteral("meanLuma")).toDouble();
        play.frame.lumaSpread = out.value(QStringLiteral("lumaSpread")).toDouble();
        play.frame.litFraction = out.value(QStringLiteral("litFraction")).toDouble();
        play.frame.colourfulness = out.value(QStringLiteral("colourfulness")).toDouble();
        for (const QJsonValue cell : out.value(QStringLiteral("cells")).toArray())
            play.frame.cells.append(cell.toDouble());
        if (out.contains(QStringLiteral("scriptError")))
            play.failure = QStringLiteral("the page's script failed: ") +
                           out.value(QStringLiteral("scriptError")).toString();
    }
    if (play.failure.isEmpty())
        pipe.call(QStringLiteral("Browser.close"));
    finish();
    if (!play.failure.isEmpty()) {
        const QString tail = detail::BrowserErrorTail(work.filePath(QStringLiteral("browser.err")));
        if (!tail.isEmpty())
            play.failure += QStringLiteral("\nThe browser's last words:\n") + tail;
    }
    return play;
}

} // namespace clipvane::test
