// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/ConverterSettings.h"
#include "engine/MediaFacts.h"
#include "engine/TranscodeProgress.h"

#include <QObject>
#include <QString>

class QTimer;

namespace clipvane {

// Where the component writes its liveness text on every tick (the window's progress bar).
class ProgressTextSink {
public:
    virtual ~ProgressTextSink() = default;
    virtual void setProgressText(const QString& text) = 0;
};

// How the last run that reached the transcoder ended.
struct ConversionOutcome {
    enum class Kind { None, Finished, Failed, Cancelled };
    Kind kind = Kind::None;
    int exitCode = 0;
    // The signal that ended the transcoder when it did not exit by itself (killed from
    // outside, or crashed); 0 when it exited.
    int stoppedBySignal = 0;
    // The transcoder's error output as far as it is kept (the last 16 KiB, whole lines);
    // TellingErrorLine picks the line that says why a conversion failed.
    QString errorTail;
};

// The transcoding component: write-only settings, ConvertMedia, CancelConvert and the
// events Converting, Complete and ErrorEvent. It borrows the window's timer and writes the
// progress text through a sink; it holds no widget.
class Avc : public QObject {
    Q_OBJECT
public:
    Avc(QTimer* timer, ProgressTextSink* progress, QObject* parent = nullptr);
    // Destroying the component inside a run (the window closing mid-file) ends the
    // transcoder it started, as CancelConvert does but waiting for it, so no transcoder
    // is left running unwatched; the pending ConvertMedia then returns without Complete.
    ~Avc() override;

    void RateControlBuffer(const QString& StrValue);
    void VideoBitrateTolerance(const QString& StrValue);
    void TargetFormat(const QString& StrValue);
    void GroupOfPictureSize(const QString& StrValue);
    void VideoQuantiserScale(const QString& StrValue);
    void MaxVideoBitrate(const QString& StrValue);
    void SourceFile(const QString& StrValue);
    void DestFile(const QString& StrValue);
    void DeInterlace(bool StrValue);
    void SameQuality(bool StrValue);
    void VideoSize(const QString& StrValue);
    void VideoBitrate(const QString& StrValue);
    void VideoFrameRate(const QString& StrValue);
    void VideoCodec(const QString& StrValue);
    void VideoFourCCTag(const QString& StrValue);
    void VideoAspectRatio(const QString& StrValue);
    void ForceFormat(const QString& StrValue);
    void AudioBitrate(const QString& StrValue);
    void AudioCodec(const QString& StrValue);
    void AudioFourCCTag(const QString& StrValue);
    void AudioSamples(const QString& StrValue);
    void AudioChannels(const QString& StrValue);

    // Checks, builds the command line, runs the transcoder and returns after Complete or
    // ErrorEvent; the event loop keeps running meanwhile. A source whose name is not UTF-8
    // (LocalNameFromBytes) is opened by its bytes and read by the transcoder through the
    // descriptor it inherits, as /proc/self/fd/N.
    void ConvertMedia(bool OverWrite);

    // Ends the transcoder process this component started, if any. Raises no event.
    void CancelConvert();

    // What the source holds, so that the transcoder's arguments fit it (a picture turned
    // upright, fitted without stretching, 8-bit, SDR, ...). Cleared with the settings after
    // every run; without it the arguments are those of the settings alone.
    void setSourceFacts(const MediaFacts& facts);
    // What the output's target needs (switches written after the settings' own, the most
    // pictures a second it plays), cleared the same way.
    void setTargetNeeds(const TargetNeeds& needs);

    // Runs the transcoder at this path instead of the one in the shared transcoder folder
    // (a command-line run keeps its own copy). Empty: the shared one, as the window does.
    void setTranscoderPath(const QString& path);

    // The transcoder of the next ConvertMedia writes through this descriptor (inherited,
    // opened as /proc/self/fd/N, with the format fixed from DestFile's name) instead of
    // opening DestFile itself, so no name is looked up while it writes. Cleared when the
    // conversion starts; -1: DestFile is opened by name.
    void setWriteDescriptor(int descriptor);

    // Starts each transcoder in a process group of its own, so that a signal aimed at the
    // terminal's foreground group (Ctrl+C) reaches only the owner, which then decides how
    // to end its conversions. Off by default.
    void setOwnProcessGroup(bool own);

    ConversionOutcome lastOutcome() const;
    QString lastCommandLine() const;

    // The process-wide tick count, never reset (the number the progress text shows).
    static int tickCount();

signals:
    void Converting();
    void Complete();
    void ErrorEvent(const QString& ErrorMessage);
    // How far the file being converted has got, as the transcoder reports it: raised when
    // that changes, at most once per read of its output. A run that finished ends at its
    // full duration when the duration is known.
    void progressChanged(const clipvane::TranscodeProgress& progress);
    // The transcoder of the running ConvertMedia has ended, however it ended (or could not
    // be started), and its last progress has been told; raised just before Complete. From
    // here until ConvertMedia returns only its caller works on the outcome (checking the
    // result and putting it in place), so a run may start its next transcoder meanwhile.
    void transcoderEnded();

private:
    struct Private;
    struct Run;

    void runTranscoder(const QString& program, const QStringList& arguments);
    void waitForTranscoder(Run& run, const QString& program, const QStringList& arguments);
    ConversionOutcome outcomeOf(const Run& run, const QString& dest) const;
    void reportProgress(Run& run);
    void onTick();

    Private* d;
};

} // namespace clipvane
